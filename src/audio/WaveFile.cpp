#include "WaveFile.h"

#include "TakeStatus.h"
#include "../lib/RegularFileInput.h"
#include "../lib/ThreadName.h"
#include "../lib/Utilities.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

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

/** The merge works through its region in chunks of one second. */
constexpr int mergeChunkFrames = WavFormat::sampleRate;

/** 10 ms fades at the joins of merged regions. */
constexpr int mergeFadeFrames = WavFormat::sampleRate / 100;

bool isId (const char* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

bool isPcmTag (int tag) { return tag == WavFormat::formatPcm || tag == WavFormat::formatExtensible; }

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

    ~Streamer() override { stopThread (2000); }

    void run() override
    {
        setShortThreadName ("qel-wav-stream");

        while (! threadShouldExit())
        {
            wait (streamerPollMs);
            drain();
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

            const auto scope = frameFifo.read (segment.frames);
            owner._streamed (segment.position, ring.data() + scope.startIndex1 * WavFormat::channels, scope.blockSize1,
                             0);
            owner._streamed (segment.position, ring.data() + scope.startIndex2 * WavFormat::channels, scope.blockSize2,
                             scope.blockSize1);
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

    if (output != nullptr)
        recFlush();

    streamer.reset();
    output.reset();
}

juce::int64 WaveFile::getLength() const noexcept { return writing ? writtenFrames.load() : dataFrames; }

//==============================================================================
void WaveFile::_init (bool forWriting)
{
    writing = forWriting;

    if (forWriting)
    {
        if (file.exists() && ! file.deleteFile())
            return;

        if (! file.create().wasOk())
            return;

        output = std::make_unique<juce::FileOutputStream> (file, 32768);

        if (! output->openedOk())
        {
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

        if (! _writeHeader())
        {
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

    // Only a regular file is opened (a pipe would block the open, a device never end).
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
bool WaveFile::_writeHeader()
{
    const auto dataBytes = (juce::uint32) (writtenFrames.load() * blockAlign);
    juce::MemoryOutputStream h (WavFormat::headerSize);
    h.write ("RIFF", 4);
    h.writeInt ((int) (dataBytes + WavFormat::riffSizeBeyondData));
    h.write ("WAVE", 4);
    h.write ("fmt ", 4);
    h.writeInt (WavFormat::fmtChunkSize);
    h.writeShort ((short) WavFormat::formatPcm);
    h.writeShort ((short) numChannels);
    h.writeInt (sampleRate);
    h.writeInt (sampleRate * blockAlign);
    h.writeShort ((short) blockAlign);
    h.writeShort ((short) WavFormat::bitsPerSample);
    h.write ("data", 4);
    h.writeInt ((int) dataBytes);
    jassert (h.getDataSize() == (size_t) WavFormat::headerSize);

    const auto resume = output->getPosition();

    if (! output->setPosition (0) || ! output->write (h.getData(), h.getDataSize()))
        return false;

    output->flush();

    if (resume > WavFormat::headerSize)
        output->setPosition (resume);

    return output->getStatus().wasOk();
}

bool WaveFile::_writeAt (juce::int64 frameIndex, const juce::int16* frames, int count)
{
    if (output == nullptr || count <= 0)
        return output != nullptr;

    // A data chunk cannot grow past what its 32-bit size can say.
    const auto room = maxDataBytes / blockAlign - frameIndex;

    if (room <= 0)
        return false;

    count = (int) juce::jmin ((juce::int64) count, room);
    const auto target = dataOffset + frameIndex * blockAlign;

    if (output->getPosition() != target && ! output->setPosition (target))
        return false;

#if JUCE_BIG_ENDIAN
    for (int i = 0; i < count * numChannels; ++i)
        if (! output->writeShort (frames[i]))
            return false;
#else
    if (! output->write (frames, (size_t) count * (size_t) blockAlign))
        return false;
#endif

    writtenFrames = juce::jmax (writtenFrames.load(), frameIndex + count);
    return true;
}

void WaveFile::_streamed (juce::int64 position, const juce::int16* frames, int count, int skipped)
{
    if (count <= 0)
        return;

    const juce::ScopedLock sl (streamLock);

    if (firstWritten.load() < 0)
        firstWritten = position;

    if (! _writeAt (position + skipped - firstWritten.load(), frames, count))
        writeError = true;

    endOfLastWrite = position + skipped + count;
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

    if (! streamer->hasRoomFor (count))
    {
        droppedFrames.fetch_add (count);
        return;
    }

    pendingFrames.fetch_add (count);
    streamer->push (position, index, in, count);
    queuedEnd = position + count;
}

void WaveFile::_waitRecProcess()
{
    if (streamer == nullptr)
        return;

    for (int waited = 0; pendingFrames.load() > 0; waited += 2)
    {
        if (waited > flushTimeoutMs)
        {
            juce::Logger::writeToLog ("Gave up waiting for a recording to reach the disk: " + file.getFullPathName());
            return;
        }

        streamer->notify();
        juce::Thread::sleep (2);
    }
}

bool WaveFile::recFlush()
{
    if (! writing || output == nullptr)
        return false;

    _waitRecProcess();

    const juce::ScopedLock sl (streamLock);

    if (const auto dropped = droppedFrames.load(); dropped > droppedLogged)
    {
        juce::Logger::writeToLog ("A recording lost " + juce::String (dropped - droppedLogged)
                                  + " frames: " + file.getFullPathName());
        droppedLogged = dropped;
    }

    return _writeHeader() && ! writeError;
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

    if (! _writeAt (frameIndex, frames, count))
    {
        writeError = true;
        return false;
    }

    return true;
}

bool WaveFile::finish()
{
    if (! writing || output == nullptr)
        return false;

    const juce::ScopedLock sl (streamLock);
    return _writeHeader() && ! writeError;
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
