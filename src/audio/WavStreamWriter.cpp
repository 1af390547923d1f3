// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "WavStreamWriter.h"

#include "WaveFile.h"
#include "lib/ThreadName.h"

#include <cstring>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace K390
{
namespace
{
/** The writer thread's pause between looks at the FIFO. */
constexpr int streamerPollMs = 25;

/** How long recFlush() waits for the writer thread before it gives up on the rest. */
constexpr int flushTimeoutMs = 30000;

/** While recording, the writer puts the sizes of what it has written into the header this often,
    so that a file cut short by a crash says how much it holds. */
constexpr juce::uint32 headerRefreshMs = 1000;
} // namespace

/** The file a WavStreamWriter writes: written at explicit offsets and unbuffered, so that every block
    reaches the system at once (a program killed while it records leaves all it had written). A
    failed write does not stop later ones (the header can still be put right after a full disk).
    Guarded by the owner's streamLock. */
class WavStreamWriter::Output
{
public:
    /** Creates `file`, which must not exist. */
    explicit Output (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fd < 0)
            error = std::strerror (errno);
    }

    ~Output()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isOpen() const noexcept { return fd >= 0; }

    /** Writes `bytes` bytes at `offset`; answers how many reached the file: all of them, or fewer
        with `error` saying why the rest did not. */
    juce::int64 writeAt (juce::int64 offset, const void* data, juce::int64 bytes)
    {
        juce::int64 done = 0;

        while (done < bytes)
        {
            const auto n =
                ::pwrite (fd, static_cast<const char*> (data) + done, (size_t) (bytes - done), (off_t) (offset + done));

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
            {
                error = n < 0 ? juce::String (std::strerror (errno)) : juce::String ("the disk takes nothing more");
                break;
            }

            done += n;
        }

        return done;
    }

    bool truncate (juce::int64 size) { return check (::ftruncate (fd, (off_t) size)); }

    /** Waits until what was written is on the disk. */
    bool sync() { return check (::fsync (fd)); }

    juce::String error;

private:
    bool check (int result)
    {
        if (result != 0)
            error = std::strerror (errno);

        return result == 0;
    }

    int fd = -1;
};

//==============================================================================
/** The "wav streaming thread": takes the blocks the audio thread queued and writes them. */
class WavStreamWriter::Streamer : public juce::Thread
{
public:
    struct Segment
    {
        juce::int64 position = 0;
        int frames = 0;
    };

    Streamer (WavStreamWriter& fileToWrite, int fifoFrames)
        : juce::Thread ("wav streaming thread"),
          owner (fileToWrite),
          frameFifo (fifoFrames),
          ring ((size_t) fifoFrames * WavFormat::channels),
          segmentFifo (juce::jmax (minSegments, fifoFrames / smallestBlock)),
          segments ((size_t) segmentFifo.getTotalSize())
    {
    }

    /** Asks the writer to end and waits until it has written everything queued: a write on a
        slow disk is never cut off. */
    ~Streamer() override
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    void run() override
    {
        setShortThreadName ("qel-wav-stream");

        while (! threadShouldExit())
        {
            wait (streamerPollMs);
            drain();
            owner._refreshHeader (false);
        }

        drain();
    }

    /** Audio thread: whether `count` frames and their segment fit. */
    bool hasRoomFor (int count) const noexcept
    {
        return frameFifo.getFreeSpace() >= count && segmentFifo.getFreeSpace() >= 1;
    }

    /** Audio thread: copies the frames, then publishes their segment. */
    void push (juce::int64 position, int index, const float* const* in, int count) noexcept
    {
        const auto scope = frameFifo.write (count);
        convert (in, index, scope.startIndex1, scope.blockSize1);
        convert (in, index + scope.blockSize1, scope.startIndex2, scope.blockSize2);

        const auto segmentScope = segmentFifo.write (1);
        segments[(size_t) (segmentScope.blockSize1 > 0 ? segmentScope.startIndex1 : segmentScope.startIndex2)] =
            Segment{ position, count };
    }

    /** Writes every published segment. Writer thread (or the flushing thread once it has stopped). */
    void drain()
    {
        while (segmentFifo.getNumReady() > 0)
        {
            Segment segment;

            {
                int start1, size1, start2, size2;
                segmentFifo.prepareToRead (1, start1, size1, start2, size2);
                segment = segments[(size_t) (size1 > 0 ? start1 : start2)];
            }

            {
                const auto scope = frameFifo.read (segment.frames);
                owner._streamed (segment.position, ring.data() + scope.startIndex1 * WavFormat::channels,
                                 scope.blockSize1, 0);
                owner._streamed (segment.position, ring.data() + scope.startIndex2 * WavFormat::channels,
                                 scope.blockSize2, scope.blockSize1);
            }

            // Only once the frames' room is free again: a caller pacing itself by the pending count
            // (as the audio thread's FIFO has room for what is not pending) never finds it full.
            segmentFifo.finishedRead (1);
            owner.pendingFrames.fetch_sub (segment.frames);
        }
    }

private:
    void convert (const float* const* in, int index, int start, int count) noexcept
    {
        auto* dst = ring.data() + (size_t) start * WavFormat::channels;

        for (int i = 0; i < count; ++i)
        {
            *dst++ = WavFormat::toSample (in[0][index + i]);
            *dst++ = WavFormat::toSample (in[1][index + i]);
        }
    }

    /** Room for as many blocks as the frames fill when every block is this short. */
    static constexpr int smallestBlock = 16;
    static constexpr int minSegments = 512;

    WavStreamWriter& owner;
    juce::AbstractFifo frameFifo;
    std::vector<juce::int16> ring;
    juce::AbstractFifo segmentFifo;
    std::vector<Segment> segments;
};

//==============================================================================
/** The 44 bytes the writer puts before the data, for `frames` frames of `channels` channels. */
juce::MemoryBlock WavStreamWriter::headerBytes (juce::int64 frames, int channels, int rate)
{
    const int align = channels * WavFormat::bytesPerSample;
    const auto dataBytes = (juce::uint32) (frames * align);
    juce::MemoryOutputStream h (WavFormat::headerSize);
    h.write ("RIFF", 4);
    h.writeInt ((int) (dataBytes + WavFormat::riffSizeBeyondData));
    h.write ("WAVE", 4);
    h.write ("fmt ", 4);
    h.writeInt (WavFormat::fmtChunkSize);
    h.writeShort ((short) WavFormat::formatPcm);
    h.writeShort ((short) channels);
    h.writeInt (rate);
    h.writeInt (rate * align);
    h.writeShort ((short) align);
    h.writeShort ((short) WavFormat::bitsPerSample);
    h.write ("data", 4);
    h.writeInt ((int) dataBytes);
    jassert (h.getDataSize() == (size_t) WavFormat::headerSize);
    return h.getMemoryBlock();
}

WavStreamWriter::WavStreamWriter (const juce::File& fileToWrite) : file (fileToWrite) { open(); }

WavStreamWriter::WavStreamWriter (const juce::File& fileToWrite, int rate, int channels)
    : file (fileToWrite),
      numChannels (juce::jlimit (1, WavFormat::channels, channels)),
      sampleRate (rate)
{
    open();
}

WavStreamWriter::~WavStreamWriter()
{
    // The writer ends once everything queued is on the disk; then the header gets the final sizes.
    streamer.reset();

    if (output != nullptr)
        _refreshHeader (true);

    output.reset();
}

void WavStreamWriter::open()
{
    // What stands at the path is replaced only when it holds no audio: a file beyond a bare
    // header may be a recording that has not been kept yet, and anything but a plain file (a
    // pipe, a device, a folder) is not ours to remove.
    juce::int64 size = 0;

    switch (WaveFile::pathKind (file, &size))
    {
        case WaveFile::PathKind::missing:
            break;
        case WaveFile::PathKind::regular:
            if (size > WavFormat::headerSize)
            {
                failureReason = "it already holds audio";
                return;
            }

            if (! file.deleteFile())
            {
                failureReason = "it cannot be replaced";
                return;
            }

            break;
        case WaveFile::PathKind::brokenLink:
            failureReason = "it is a link to nothing";
            return;
        case WaveFile::PathKind::other:
            failureReason = "it is not a regular file";
            return;
    }

    output = std::make_unique<Output> (file);

    if (! output->isOpen())
    {
        failureReason = output->error;
        output.reset();
        return;
    }

    // The working form unless another rate or channel count was asked for.
    numChannels = numChannels > 0 ? numChannels : WavFormat::channels;
    sampleRate = sampleRate > 0 ? sampleRate : WavFormat::sampleRate;
    blockAlign = numChannels * WavFormat::bytesPerSample;
    dataOffset = WavFormat::headerSize;

    if (! _writeHeader (true))
    {
        failureReason = "its header cannot be written";
        output.reset();
        return;
    }

    recognised = true;
    playable = sampleRate == WavFormat::sampleRate && numChannels == WavFormat::channels;
}

bool WavStreamWriter::_writeHeader (bool toDisk)
{
    const auto frames = writtenFrames.load();
    const auto h = headerBytes (frames, numChannels, sampleRate);

    if (output->writeAt (0, h.getData(), (juce::int64) h.getSize()) != (juce::int64) h.getSize())
        return false;

    headerFrames = frames;
    return ! toDisk || output->sync();
}

void WavStreamWriter::_refreshHeader (bool final)
{
    const juce::ScopedLock sl (streamLock);

    if (output == nullptr)
        return;

    if (final)
    {
        _finalHeader();
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();

    if (writtenFrames.load() != headerFrames && now - lastHeaderRefresh >= headerRefreshMs)
    {
        lastHeaderRefresh = now;
        _writeHeader (false);
    }
}

bool WavStreamWriter::_finalHeader()
{
    // A write cut short may have left part of a frame behind the data: the file ends with it.
    if (failed.load())
        output->truncate (dataOffset + writtenFrames.load() * blockAlign);

    return _writeHeader (true);
}

void WavStreamWriter::_fail (const juce::String& reason)
{
    if (! failed.exchange (true))
        failureReason = reason;
}

int WavStreamWriter::_writeAt (juce::int64 frameIndex, const juce::int16* frames, int count)
{
    if (output == nullptr)
    {
        _fail ("the file is not open");
        return 0;
    }

    if (count <= 0)
        return 0;

    // A data chunk cannot grow past what its 32-bit size can say.
    const auto room = maxDataBytes / blockAlign - frameIndex;
    const int fits = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, room);
#if JUCE_BIG_ENDIAN
    std::vector<juce::int16> little ((size_t) fits * (size_t) numChannels);

    for (size_t i = 0; i < little.size(); ++i)
        little[i] = (juce::int16) juce::ByteOrder::swap ((juce::uint16) frames[i]);

    const auto* bytes = reinterpret_cast<const char*> (little.data());
#else
    const auto* bytes = reinterpret_cast<const char*> (frames);
#endif

    const auto done = output->writeAt (dataOffset + frameIndex * blockAlign, bytes, (juce::int64) fits * blockAlign);
    const int written = (int) (done / blockAlign);

    if (written > 0)
        writtenFrames = juce::jmax (writtenFrames.load(), frameIndex + written);

    if (written < count)
        _fail (written < fits ? output->error
                              : juce::String ("it has reached the largest size a WAV file can describe"));

    return written;
}

void WavStreamWriter::_streamed (juce::int64 position, const juce::int16* frames, int count, int skipped)
{
    if (count <= 0)
        return;

    const juce::ScopedLock sl (streamLock);

    // Nothing is written after a failed write, so the file holds an unbroken run of what was
    // recorded. (After an overflow, what was queued before it is still written.)
    if (failed.load())
        return;

    const auto first = firstWritten.load() < 0 ? position : firstWritten.load();
    const int written = _writeAt (position + skipped - first, frames, count);

    if (written > 0)
    {
        firstWritten = first;
        endOfLastWrite = position + skipped + written;
    }
}

bool WavStreamWriter::startStreaming (int fifoFrames)
{
    // Recordings are in the working form only.
    if (output == nullptr || ! playable)
        return false;

    if (streamer == nullptr)
    {
        streamer = std::make_unique<Streamer> (*this, juce::jmax (1024, fifoFrames));
        streamer->startThread (juce::Thread::Priority::high);
    }

    return true;
}

void WavStreamWriter::processRec (juce::int64 position, int index, const float* const* in, int count) noexcept
{
    if (streamer == nullptr || count <= 0)
        return;

    // Blocks keep their order on the timeline; one that would land on what is already queued (a
    // transport that jumped back) is not written over it.
    if (queuedEnd >= 0 && position < queuedEnd)
    {
        droppedFrames.fetch_add (count);
        return;
    }

    // A full FIFO (the disk did not keep up) ends what the file takes: a recording with a hole
    // in it would claim samples that were never written.
    if (overflowed.load (std::memory_order_relaxed) || ! streamer->hasRoomFor (count))
    {
        droppedFrames.fetch_add (count);
        overflowed.store (true);
        return;
    }

    pendingFrames.fetch_add (count);
    streamer->push (position, index, in, count);
    queuedEnd = position + count;
}

bool WavStreamWriter::_waitRecProcess()
{
    if (streamer == nullptr)
        return true;

    for (int waited = 0; pendingFrames.load() > 0; waited += 2)
    {
        if (waited > flushTimeoutMs)
        {
            juce::Logger::writeToLog ("Gave up waiting for a recording to reach the disk: " + file.getFullPathName());
            return false;
        }

        streamer->notify();
        juce::Thread::sleep (2);
    }

    return true;
}

bool WavStreamWriter::recFlush()
{
    if (output == nullptr)
        return false;

    const bool drained = _waitRecProcess();

    const juce::ScopedLock sl (streamLock);

    if (const auto dropped = droppedFrames.load(); dropped > droppedLogged)
    {
        juce::Logger::writeToLog ("A recording lost " + juce::String (dropped - droppedLogged)
                                  + " frames: " + file.getFullPathName());
        droppedLogged = dropped;
    }

    if (! drained)
        _fail ("the disk did not take the recording within " + juce::String (flushTimeoutMs / 1000) + " s");

    return _finalHeader() && ! hasFailed();
}

juce::String WavStreamWriter::getFailureReason() const
{
    const juce::ScopedLock sl (streamLock);

    if (failureReason.isNotEmpty())
        return failureReason;

    if (overflowed.load())
        return "the disk did not keep up, so the recording could not go on";

    return {};
}

bool WavStreamWriter::writeFrames (juce::int64 frameIndex, const float* const* in, int index, int count)
{
    jassert (streamer == nullptr);
    std::vector<juce::int16> frames ((size_t) juce::jmax (0, count) * (size_t) numChannels);

    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            frames[(size_t) (i * numChannels + ch)] = WavFormat::toSample (in[ch][index + i]);

    return writeSamples (frameIndex, frames.data(), count);
}

bool WavStreamWriter::writeSamples (juce::int64 frameIndex, const juce::int16* frames, int count)
{
    const juce::ScopedLock sl (streamLock);
    return count <= 0 ? output != nullptr : _writeAt (frameIndex, frames, count) == count;
}

bool WavStreamWriter::finish()
{
    if (output == nullptr)
        return false;

    const juce::ScopedLock sl (streamLock);
    return _finalHeader() && ! hasFailed();
}

} // namespace K390
