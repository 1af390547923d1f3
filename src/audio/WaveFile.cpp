#include "WaveFile.h"

#include "TakeStatus.h"
#include "../lib/RegularFileInput.h"
#include "../lib/ThreadName.h"
#include "../lib/Utilities.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace K390
{
namespace
{
/** The largest data chunk a RIFF file can describe (its sizes are 32-bit). */
constexpr juce::int64 maxDataBytes = 0xffffffffLL - WavFormat::riffSizeBeyondData;

/** The largest file read: what a RIFF header can describe (its 32-bit size and the 8 bytes before). */
constexpr juce::int64 maxReadBytes = 0xffffffffLL + 8;

/** The writer thread's pause between looks at the FIFO. */
constexpr int streamerPollMs = 25;

/** How long recFlush() waits for the writer thread before it gives up on the rest. */
constexpr int flushTimeoutMs = 30000;

/** While recording, the writer puts the sizes of what it has written into the header this often,
    so that a file cut short by a crash says how much it holds. */
constexpr juce::uint32 headerRefreshMs = 1000;

/** The merge works through its region in chunks of one second. */
constexpr int mergeChunkFrames = WavFormat::sampleRate;

/** 10 ms fades at the joins of merged regions. */
constexpr int mergeFadeFrames = WavFormat::sampleRate / 100;

bool isId (const char* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

bool isPcmTag (int tag) { return tag == WavFormat::formatPcm || tag == WavFormat::formatExtensible; }

enum class PathKind
{
    missing,
    regular,
    brokenLink,
    other // a folder, a pipe, a device, a socket
};

/** What stands at `file` (a link is followed), without opening it: opening a pipe would wait for
    a writer. `size` receives a regular file's size. */
PathKind kindOf (const juce::File& file, juce::int64* size = nullptr)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info;

    if (::stat (path, &info) != 0)
        return ::lstat (path, &info) == 0 ? PathKind::brokenLink : PathKind::missing;

    if (! S_ISREG (info.st_mode))
        return PathKind::other;

    if (size != nullptr)
        *size = (juce::int64) info.st_size;

    return PathKind::regular;
}

/** The 44 bytes the writer puts before the data, for `frames` frames of `channels` channels. */
juce::MemoryBlock headerBytes (juce::int64 frames, int channels, int rate)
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

/** Reads exactly `bytes` bytes, in pieces that one read call can take. */
bool readFully (juce::InputStream& in, void* destination, juce::int64 bytes)
{
    auto* dst = static_cast<char*> (destination);

    for (juce::int64 done = 0; done < bytes;)
    {
        const int piece = (int) juce::jmin (bytes - done, (juce::int64) (1 << 30));

        if (in.read (dst + done, piece) != piece)
            return false;

        done += piece;
    }

    return true;
}
} // namespace

/** The file a WaveFile writes: written at explicit offsets and unbuffered, so that every block
    reaches the system at once (a program killed while it records leaves all it had written). A
    failed write does not stop later ones (the header can still be put right after a full disk).
    Guarded by the owner's streamLock. */
class WaveFile::Output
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
/** The data chunk of a reader, converted to native 16-bit samples (8-bit data to its 16-bit value),
    channels interleaved. */
struct WaveFile::Samples
{
    std::vector<juce::int16> values;
};

//==============================================================================
/** The "wav streaming thread": takes the blocks the audio thread queued and writes them. */
class WaveFile::Streamer : public juce::Thread
{
public:
    struct Segment
    {
        juce::int64 position = 0;
        int frames = 0;
    };

    Streamer (WaveFile& fileToWrite, int fifoFrames)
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

    WaveFile& owner;
    juce::AbstractFifo frameFifo;
    std::vector<juce::int16> ring;
    juce::AbstractFifo segmentFifo;
    std::vector<Segment> segments;
};

//==============================================================================
WaveFile::WaveFile (const juce::File& fileToOpen, bool forWriting) : file (fileToOpen) { _init (forWriting); }

WaveFile::WaveFile (const juce::File& fileToWrite, int rate, int channels)
    : file (fileToWrite),
      numChannels (juce::jlimit (1, WavFormat::channels, channels)),
      sampleRate (rate)
{
    _init (true);
}

WaveFile::WaveFile (const WaveFile& reader, std::shared_ptr<const Samples> shared)
    : file (reader.file),
      recognised (reader.recognised),
      playable (reader.playable),
      convertible (reader.convertible),
      formatTag (reader.formatTag),
      numChannels (reader.numChannels),
      sampleRate (reader.sampleRate),
      blockAlign (reader.blockAlign),
      bitsPerSample (reader.bitsPerSample),
      dataOffset (reader.dataOffset),
      dataFrames (reader.dataFrames),
      samples (std::move (shared))
{
}

std::unique_ptr<WaveFile> WaveFile::shareReader (const WaveFile& reader)
{
    if (reader.writing)
        return std::make_unique<WaveFile> (reader.file, false);

    return std::unique_ptr<WaveFile> (new WaveFile (reader, reader.samples));
}

WaveFile::~WaveFile()
{
    if (! writing)
        return;

    // The writer ends once everything queued is on the disk; then the header gets the final sizes.
    streamer.reset();

    if (output != nullptr)
        _refreshHeader (true);

    output.reset();
}

juce::int64 WaveFile::getLength() const noexcept { return writing ? writtenFrames.load() : dataFrames; }

//==============================================================================
void WaveFile::_init (bool forWriting)
{
    writing = forWriting;

    if (forWriting)
    {
        // What stands at the path is replaced only when it holds no audio: a file beyond a bare
        // header may be a recording that has not been kept yet, and anything but a plain file (a
        // pipe, a device, a folder) is not ours to remove.
        juce::int64 size = 0;

        switch (kindOf (file, &size))
        {
            case PathKind::missing:
                break;
            case PathKind::regular:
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
            case PathKind::brokenLink:
                failureReason = "it is a link to nothing";
                return;
            case PathKind::other:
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
        formatTag = WavFormat::formatPcm;
        numChannels = numChannels > 0 ? numChannels : WavFormat::channels;
        sampleRate = sampleRate > 0 ? sampleRate : WavFormat::sampleRate;
        bitsPerSample = WavFormat::bitsPerSample;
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
        return;
    }

    if (! file.exists())
    {
        openError = "no such file";
        return;
    }

    // A pipe would keep the open waiting for a writer, a device would never end.
    if (kindOf (file) != PathKind::regular)
    {
        openError = "not a regular file";
        failureReason = "it is " + openError;
        juce::Logger::writeToLog ("Did not open " + file.getFullPathName() + " as a WAV file: " + failureReason + ".");
        return;
    }

    // Opened only as a regular file, checked again on what was opened, and read within its limit.
    RegularFileInput in (file, maxReadBytes);

    if (! in.openedOk())
    {
        openError = in.getStatus().getErrorMessage();
        return;
    }

    if (! _parse (in))
    {
        openError = "not a WAV file";
        return;
    }

    recognised = true;
    convertible = isPcmTag (formatTag) && (bitsPerSample == 8 || bitsPerSample == 16)
                  && blockAlign == numChannels * (bitsPerSample / 8) && sampleRate >= WavFormat::minConvertibleRate
                  && sampleRate <= WavFormat::maxConvertibleRate;
    const bool workingForm = convertible && sampleRate == WavFormat::sampleRate && numChannels == WavFormat::channels
                             && bitsPerSample == WavFormat::bitsPerSample;

    if (! convertible)
        return;

    // The samples go into memory now, so that playback never reads the disk.
    try
    {
        auto loaded = std::make_shared<Samples>();
        const auto values = (size_t) dataFrames * (size_t) numChannels;
        loaded->values.resize (values);
        in.setPosition (dataOffset);

        if (bitsPerSample == 16)
        {
            if (! readFully (in, loaded->values.data(), (juce::int64) values * 2))
                return;

            for (auto& v : loaded->values)
                v = (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) v);
        }
        else
        {
            std::vector<juce::uint8> bytes (values);

            if (! readFully (in, bytes.data(), (juce::int64) values))
                return;

            for (size_t i = 0; i < values; ++i)
                loaded->values[i] = (juce::int16) (((int) bytes[i] - 128) * 256);
        }

        samples = std::move (loaded);
    }
    catch (const std::bad_alloc&)
    {
        juce::Logger::writeToLog ("Not enough memory to open " + file.getFullPathName());
        convertible = false;
        return;
    }

    playable = workingForm;
}

bool WaveFile::_parse (juce::InputStream& in)
{
    const auto fileLength = in.getTotalLength();
    char header[12];

    if (fileLength < 12 || in.read (header, 12) != 12 || ! isId (header, "RIFF") || ! isId (header + 8, "WAVE"))
        return false;

    bool haveFormat = false;
    juce::int64 position = 12;

    // Every chunk is an id, a 32-bit size and the body, padded to an even length. "fmt " and
    // "data" are read wherever they stand; everything else is stepped over.
    while (position + WavFormat::chunkHeaderSize <= fileLength)
    {
        char id[4];

        if (! in.setPosition (position) || in.read (id, 4) != 4)
            return false;

        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto body = position + WavFormat::chunkHeaderSize;

        if (isId (id, "fmt "))
        {
            if (size < WavFormat::fmtChunkSize || body + WavFormat::fmtChunkSize > fileLength)
                return false;

            formatTag = (juce::uint16) in.readShort();
            numChannels = (juce::uint16) in.readShort();
            sampleRate = (int) juce::jmin ((juce::uint32) in.readInt(), (juce::uint32) std::numeric_limits<int>::max());
            in.readInt(); // byte rate: implied by the others
            blockAlign = (juce::uint16) in.readShort();
            bitsPerSample = (juce::uint16) in.readShort();

            // Nothing can be read from a format without frames.
            if (numChannels == 0 || sampleRate == 0 || blockAlign == 0 || bitsPerSample == 0)
                return false;

            haveFormat = true;
        }
        else if (isId (id, "data"))
        {
            if (! haveFormat)
                return false;

            // The data reaches no further than the file does (a recording cut short keeps what it has).
            dataOffset = body;
            dataFrames = juce::jmin (size, fileLength - body) / blockAlign;
            return true;
        }

        position = body + size + (size & 1);
    }

    return false;
}

//==============================================================================
int WaveFile::_sampleAt (juce::int64 frame, int channel) const noexcept
{
    if (samples == nullptr || frame < 0 || frame >= dataFrames)
        return 0;

    return samples->values[(size_t) (frame * numChannels + juce::jmin (channel, numChannels - 1))];
}

void WaveFile::processPlay (juce::int64 position, float* const* out, int offset, int count) const noexcept
{
    if (! playable || samples == nullptr || count <= 0)
        return;

    const auto from = juce::jmax ((juce::int64) 0, position);
    const auto to = juce::jmin (position + count, dataFrames);

    if (from >= to)
        return;

    const auto* src = samples->values.data() + from * WavFormat::channels;
    float* left = out[0] + offset + (from - position);
    float* right = out[1] + offset + (from - position);

    for (auto f = from; f < to; ++f)
    {
        *left++ = (float) *src++ * WavFormat::fromShort;
        *right++ = (float) *src++ * WavFormat::fromShort;
    }
}

void WaveFile::read (juce::int64 position, float* const* out, int offset, int count) const noexcept
{
    if (! convertible || samples == nullptr || count <= 0)
        return;

    const auto from = juce::jmax ((juce::int64) 0, position);
    const auto to = juce::jmin (position + count, dataFrames);

    for (auto f = from; f < to; ++f)
    {
        const auto k = offset + (int) (f - position);
        out[0][k] = (float) _sampleAt (f, 0) * WavFormat::fromShort;
        out[1][k] = (float) _sampleAt (f, 1) * WavFormat::fromShort;
    }
}

//==============================================================================
bool WaveFile::_writeHeader (bool toDisk)
{
    const auto frames = writtenFrames.load();
    const auto h = headerBytes (frames, numChannels, sampleRate);

    if (output->writeAt (0, h.getData(), (juce::int64) h.getSize()) != (juce::int64) h.getSize())
        return false;

    headerFrames = frames;
    return ! toDisk || output->sync();
}

void WaveFile::_refreshHeader (bool final)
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

bool WaveFile::_finalHeader()
{
    // A write cut short may have left part of a frame behind the data: the file ends with it.
    if (failed.load())
        output->truncate (dataOffset + writtenFrames.load() * blockAlign);

    return _writeHeader (true);
}

void WaveFile::_fail (const juce::String& reason)
{
    if (! failed.exchange (true))
        failureReason = reason;
}

int WaveFile::_writeAt (juce::int64 frameIndex, const juce::int16* frames, int count)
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

void WaveFile::_streamed (juce::int64 position, const juce::int16* frames, int count, int skipped)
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

bool WaveFile::startStreaming (int fifoFrames)
{
    // Recordings are in the working form only.
    if (! writing || output == nullptr || ! playable)
        return false;

    if (streamer == nullptr)
    {
        streamer = std::make_unique<Streamer> (*this, juce::jmax (1024, fifoFrames));
        streamer->startThread (juce::Thread::Priority::high);
    }

    return true;
}

void WaveFile::processRec (juce::int64 position, int index, const float* const* in, int count) noexcept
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

bool WaveFile::_waitRecProcess()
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

bool WaveFile::recFlush()
{
    if (! writing || output == nullptr)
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

juce::String WaveFile::getFailureReason() const
{
    const juce::ScopedLock sl (streamLock);

    if (failureReason.isNotEmpty())
        return failureReason;

    if (overflowed.load())
        return "the disk did not keep up, so the recording could not go on";

    return openError;
}

bool WaveFile::writeFrames (juce::int64 frameIndex, const float* const* in, int index, int count)
{
    jassert (streamer == nullptr);
    std::vector<juce::int16> frames ((size_t) juce::jmax (0, count) * (size_t) numChannels);

    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            frames[(size_t) (i * numChannels + ch)] = WavFormat::toSample (in[ch][index + i]);

    return writeSamples (frameIndex, frames.data(), count);
}

bool WaveFile::writeSamples (juce::int64 frameIndex, const juce::int16* frames, int count)
{
    const juce::ScopedLock sl (streamLock);
    return count <= 0 ? output != nullptr : _writeAt (frameIndex, frames, count) == count;
}

bool WaveFile::finish()
{
    if (! writing || output == nullptr)
        return false;

    const juce::ScopedLock sl (streamLock);
    return _finalHeader() && ! hasFailed();
}

//==============================================================================
bool WaveFile::isRegularFile (const juce::File& f, juce::int64* size) { return kindOf (f, size) == PathKind::regular; }

juce::Result WaveFile::repairInterruptedRecording (const juce::File& recording, juce::int64& frames)
{
    frames = 0;
    juce::int64 length = 0;

    if (kindOf (recording, &length) != PathKind::regular)
        return juce::Result::fail ("it is not a regular file");

    juce::MemoryBlock header;

    {
        juce::FileInputStream in (recording);

        if (! in.openedOk())
            return juce::Result::fail (in.getStatus().getErrorMessage());

        if (in.readIntoMemoryBlock (header, WavFormat::headerSize) != (size_t) WavFormat::headerSize)
            return juce::Result::fail ("it is shorter than a WAV header");
    }

    // Only this application's own layout is put right: the header it writes, the data behind it.
    const auto expected = headerBytes (0, WavFormat::channels, WavFormat::sampleRate);
    const auto* have = static_cast<const char*> (header.getData());
    const auto* want = static_cast<const char*> (expected.getData());

    if (std::memcmp (have, want, 4) != 0 || std::memcmp (have + 8, want + 8, WavFormat::dataSizeOffset - 8) != 0)
        return juce::Result::fail ("it is not a recording in the form this application writes");

    frames = juce::jmin (length - WavFormat::headerSize, maxDataBytes) / WavFormat::blockAlign;
    const auto fixed = headerBytes (frames, WavFormat::channels, WavFormat::sampleRate);

    if (header == fixed && length == WavFormat::headerSize + frames * WavFormat::blockAlign)
        return juce::Result::ok();

    // The sizes are rewritten in place, and a frame cut short at the end is dropped.
    juce::FileOutputStream out (recording, 0);

    if (! out.openedOk())
        return juce::Result::fail (out.getStatus().getErrorMessage());

    if (! out.setPosition (0) || ! out.write (fixed.getData(), fixed.getSize()))
        return juce::Result::fail ("its header cannot be written (" + out.getStatus().getErrorMessage() + ")");

    if (length > WavFormat::headerSize + frames * WavFormat::blockAlign)
        if (! out.setPosition (WavFormat::headerSize + frames * WavFormat::blockAlign) || out.truncate().failed())
            return juce::Result::fail ("it cannot be shortened to whole frames");

    out.flush();
    return out.getStatus();
}

//==============================================================================
bool WaveFile::copyWaveFileAndResampleIfNeeded (const juce::File& destination, const juce::File& source)
{
    const WaveFile reader (source, false);

    if (! reader.isRecognised())
        return false;

    if (reader.isPlayable())
    {
        const juce::TemporaryFile temp (destination);
        return source.copyFileTo (temp.getFile()) && temp.overwriteTargetFileWithTemporary();
    }

    return reader._resampleTo (destination);
}

bool WaveFile::_resampleTo (const juce::File& destination) const
{
    if (writing || ! convertible || samples == nullptr || sampleRate <= 0)
        return false;

    try
    {
        const juce::TemporaryFile temp (destination);
        WaveFile out (temp.getFile(), true);

        if (! out.isPlayable())
            return false;

        // Whole seconds: the source's duration rounded up.
        const juce::int64 seconds = (dataFrames + sampleRate - 1) / sampleRate;
        std::vector<juce::int16> second ((size_t) WavFormat::sampleRate * WavFormat::channels);

        for (juce::int64 s = 0; s < seconds; ++s)
        {
            const juce::int64 base = s * sampleRate;

            for (int i = 0; i < WavFormat::sampleRate; ++i)
            {
                const double x = (double) i * sampleRate / WavFormat::sampleRate;
                const auto n = (juce::int64) x;
                const double f = x - (double) n;

                for (int ch = 0; ch < WavFormat::channels; ++ch)
                {
                    const double a = _sampleAt (base + n, ch);
                    const double b = _sampleAt (base + n + 1, ch);
                    second[(size_t) i * 2 + (size_t) ch] = (juce::int16) (a * (1.0 - f) + b * f);
                }
            }

            if (! out.writeSamples (s * WavFormat::sampleRate, second.data(), WavFormat::sampleRate))
                return false;
        }

        return out.finish() && temp.overwriteTargetFileWithTemporary();
    }
    catch (...)
    {
        return false;
    }
}

//==============================================================================
namespace
{
/** A 10 ms fade of one region in a merge: rising from `at` on, or falling to end at `at`. */
struct MergeFade
{
    bool in;
    juce::int64 at;

    juce::int64 startsAt() const noexcept { return in ? at : at - mergeFadeFrames; }
};
} // namespace

std::unique_ptr<OneRecord> WaveFile::mergeWavAndCreateRecord (const juce::File& destination, const OneRecord& first,
                                                              const OneRecord& second)
{
    if (! first.canPlay() || ! second.canPlay())
        return nullptr;

    const juce::int64 fs = first.start, fe = first.end, ss = second.start, se = second.end;
    const juce::int64 mergedStart = juce::jmin (fs, ss);
    const juce::int64 mergedEnd = juce::jmax (fe, se);

    if (mergedEnd <= mergedStart)
        return nullptr;

    // The joins, by how `second` lies against `first`:
    //   second inside first:                 first out to ss, in from se;  second in from ss, out to se
    //   second starts before, ends inside:   first in from se;             second out to se
    //   second starts inside, ends after:    first out to ss;              second in from ss
    //   second at or after first's end:      first out to fe;              second in from ss
    //   second at or before first's start:   first in from fs;             second out to se
    //   same start, same end, or covering:   no fades
    std::vector<MergeFade> firstFades, secondFades;

    if (ss > fs && se < fe)
    {
        firstFades = { { false, ss }, { true, se } };
        secondFades = { { true, ss }, { false, se } };
    }
    else if (ss < fs && se > fs && se < fe)
    {
        firstFades = { { true, se } };
        secondFades = { { false, se } };
    }
    else if (ss > fs && ss < fe && se > fe)
    {
        firstFades = { { false, ss } };
        secondFades = { { true, ss } };
    }
    else if (ss >= fe)
    {
        firstFades = { { false, fe } };
        secondFades = { { true, ss } };
    }
    else if (se <= fs)
    {
        firstFades = { { true, fs } };
        secondFades = { { false, se } };
    }

    try
    {
        const juce::TemporaryFile temp (destination);

        {
            WaveFile out (temp.getFile(), true);

            if (! out.isPlayable())
                return nullptr;

            std::vector<float> left ((size_t) mergeChunkFrames), right ((size_t) mergeChunkFrames);
            float* channels[2] = { left.data(), right.data() };

            for (juce::int64 chunk = mergedStart; chunk < mergedEnd; chunk += mergeChunkFrames)
            {
                const auto chunkEnd = juce::jmin (chunk + mergeChunkFrames, mergedEnd);

                for (int which = 0; which < 2; ++which)
                {
                    const auto& record = which == 0 ? first : second;
                    const auto& fades = which == 0 ? firstFades : secondFades;
                    const juce::int64 start = record.start;
                    const auto end = juce::jmin ((juce::int64) record.end, start + record.reader->getLength());
                    const auto from = juce::jmax (chunk, start);
                    const auto to = juce::jmin (chunkEnd, end);

                    if (from >= to)
                        continue;

                    const int n = (int) (to - from);
                    std::fill (left.begin(), left.begin() + n, 0.0f);
                    std::fill (right.begin(), right.begin() + n, 0.0f);
                    record.reader->processPlay (from - start, channels, 0, n);

                    for (const auto& fade : fades)
                        for (auto* ch : channels)
                            Utilities::IPExec (fade.in, mergeFadeFrames, from, fade.startsAt(), n, ch);

                    if (! out.writeFrames (from - mergedStart, channels, 0, n))
                        return nullptr;
                }
            }

            // The merged region is whole even where neither record has frames (its tail stays silent).
            const auto total = mergedEnd - mergedStart;

            if (out.getLength() < total)
            {
                const juce::int16 silence[WavFormat::channels] = {};

                if (! out.writeSamples (total - 1, silence, 1))
                    return nullptr;
            }

            if (! out.finish())
                return nullptr;
        }

        if (! temp.overwriteTargetFileWithTemporary())
            return nullptr;
    }
    catch (...)
    {
        return nullptr;
    }

    auto merged =
        std::make_unique<OneRecord> ((juce::uint32) mergedStart, (juce::uint32) mergedEnd, destination.getFileName());
    merged->reader = std::make_unique<WaveFile> (destination, false);

    if (! merged->canPlay())
    {
        merged->reader.reset();
        destination.deleteFile();
        return nullptr;
    }

    return merged;
}

} // namespace K390
