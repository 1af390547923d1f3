// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// WAV files: the header written, the files recognised and played, recording through the
// streaming thread, conversion on import and the merging of two regions.

#include "audio/TakeStatus.h"
#include "audio/WaveFile.h"
#include "audio/TakeOperations.h"
#include "audio/WavStreamWriter.h"
#include "support/FileSizeLimit.h"
#include "support/HostileFiles.h"
#include "support/ScratchFolder.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace K390;
using QelTest::ScratchFolder;
using QelTest::WavBytes;

namespace
{
// Sizes in a WAV header are stored as little-endian 32-bit values, so this reads one from any byte
// offset in the loaded file.
juce::uint32 u32At (const juce::MemoryBlock& b, int offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + offset);
}

/** Both channels of a reader, frame by frame. */
struct Decoded
{
    std::vector<float> left, right;
};

// Both vectors are sized to the reader's length and zero-filled, then a single processPlay from
// position 0 at output offset 0 fills them, giving one entry per frame.
Decoded decode (const WaveFile& reader)
{
    Decoded d;
    const auto n = (int) reader.getLength();
    d.left.assign ((size_t) n, 0.0f);
    d.right.assign ((size_t) n, 0.0f);
    float* out[2] = { d.left.data(), d.right.data() };
    reader.processPlay (0, out, 0, n);
    return d;
}

// One step of a 16-bit sample: what playback returns for a stored sample s is s * lsb, so 16384
// reads back as 0.5.
constexpr float lsb = 1.0f / 32768.0f;
} // namespace

//==============================================================================
TEST (WaveFileWriting, AnEmptyFileIsTheBareHeaderAndASecondAddsItsBytes)
{
    ScratchFolder scratch;
    const auto file = scratch / "empty.wav";
    {
        // The inner scope destroys the writer, closing its file, before the bytes are read.
        WavStreamWriter out (file);
        ASSERT_TRUE (out.isPlayable());
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    // The exact 44 bytes expected; later the second file must match bytes 8 to 39 of it, which lie
    // between the two size fields at offsets 4 and 40.
    const unsigned char expected[44] = { 'R',  'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                         ' ',  16,  0,   0,   0,  1, 0,   2,   0,   0x44, 0xAC, 0,   0,   0x10, 0xB1,
                                         0x02, 0,   4,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0 };
    ASSERT_EQ (bytes.getSize(), 44u);
    EXPECT_EQ (std::memcmp (bytes.getData(), expected, 44), 0);

    // One second, in blocks, through the recording path.
    const auto second = scratch / "second.wav";
    {
        WavStreamWriter out (second);
        ASSERT_TRUE (out.startStreaming());
        // 100 blocks of 441 frames at positions 1000 + i * 441 leave no gap between them: 44100
        // frames written from position 1000, ending at 45100.
        std::vector<float> block (441, 0.25f);
        const float* in[2] = { block.data(), block.data() };

        for (int i = 0; i < 100; ++i)
            out.processRec (1000 + i * 441, 0, in, 441);

        EXPECT_TRUE (out.recFlush());
        EXPECT_EQ (out.getFirstWrittenPosition(), 1000);
        EXPECT_EQ (out.getEndOfLastWrite(), 1000 + 44100);
    }

    bytes.reset(); // loadFileAsData appends
    ASSERT_TRUE (second.loadFileAsData (bytes));
    // 44100 frames of two 16-bit channels are 176400 data bytes, and with the 44-byte header the
    // file is 176444; the RIFF size leaves out the first 8 bytes, giving 176436.
    EXPECT_EQ (bytes.getSize(), 176444u);
    EXPECT_EQ (u32At (bytes, 4), 176436u);
    EXPECT_EQ (u32At (bytes, 40), 176400u);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (bytes.getData()) + 8, expected + 8, 32), 0);
}

// A float becomes a 16-bit sample by scaling by 32768 and clipping to the range: 0.5 gives 16384,
// 1.0 and anything above give 32767 rather than wrapping to the negative end, -1.0 and below give
// -32768, and NaN gives 0.
TEST (WaveFileWriting, SamplesAtAndBeyondFullScaleAreClippedNotWrapped)
{
    const struct
    {
        float in;
        int out;
    } cases[] = {
        { 0.0f, 0 },       { 0.5f, 16384 },     { -0.5f, -16384 },     { 1.0f, 32767 },
        { -1.0f, -32768 }, { 1.5f, 32767 },     { -7.0f, -32768 },     { 0.99999f, 32767 },
        { 3.0f * lsb, 3 }, { -2.5f * lsb, -2 }, { std::nanf (""), 0 }, { INFINITY, 32767 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WavFormat::toSample (c.in), c.out) << c.in;

    // The same through a file: +1.0 must come back as the largest positive value, not -1.0.
    ScratchFolder scratch;
    const auto file = scratch / "loud.wav";
    // Four frames alternating 1.0 and -1.25 per frame; the second clips to -32768 and so reads
    // back as exactly -1.0.
    ASSERT_TRUE (QelTest::writeWorkingWav (file, 4, [] (int f, int) { return f % 2 == 0 ? 1.0f : -1.25f; }));
    const auto d = decode (WaveFile (file));
    ASSERT_EQ (d.left.size(), 4u);
    EXPECT_FLOAT_EQ (d.left[0], 32767.0f * lsb);
    EXPECT_FLOAT_EQ (d.left[1], -1.0f);
}

TEST (WaveFileStreaming, BlocksOfRandomSizesFromTheAudioThreadLandAtTheirPositions)
{
    ScratchFolder scratch;
    const auto file = scratch / "take.wav";
    WavStreamWriter out (file);
    // A FIFO of only 4096 frames, fed blocks of up to 700, wraps many times over the roughly 85000
    // frames.
    ASSERT_TRUE (out.startStreaming (4096)); // small, so that the FIFO wraps many times

    // Depends only on position and channel, so any frame can be checked after the fact; the
    // numerator runs from -1000 to 999, keeping every value inside full scale.
    auto value = [] (juce::int64 position, int channel)
    { return (float) ((position * 37 + channel * 11) % 2000 - 1000) / 1024.0f; };

    constexpr juce::int64 first = 5000;
    constexpr juce::int64 gapAt = 30000, gap = 300;
    // Written by the audio thread and read only after join, which orders the write before the
    // read.
    juce::int64 end = first;
    std::thread audio (
        [&]
        {
            std::mt19937 random (5);
            std::vector<float> left (1000), right (1000);

            for (juce::int64 position = first; position < 90000;)
            {
                // Block sizes of 1 to 700 frames from a fixed seed, so every run sends the same
                // sequence.
                const int n = 1 + (int) (random() % 700);

                // Paced like a device: never more than the FIFO holds.
                while (out._getUnrecordedSize() > 4096 - 1 - n)
                    std::this_thread::yield();

                for (int i = 0; i < n; ++i)
                {
                    left[(size_t) i] = value (position + i, 0);
                    right[(size_t) i] = value (position + i, 1);
                }

                const float* in[2] = { left.data(), right.data() };
                out.processRec (position, 0, in, n);
                position += n;
                end = position;

                // The transport skipped forward once: the gap stays silent.
                if (position > gapAt && position - n <= gapAt)
                    position += gap;
            }
        });
    audio.join();

    ASSERT_TRUE (out.recFlush());
    EXPECT_EQ (out.getDroppedFrames(), 0);
    EXPECT_EQ (out.getFirstWrittenPosition(), first);
    EXPECT_EQ (out.getEndOfLastWrite(), end);

    const WaveFile reader (file);
    ASSERT_TRUE (reader.isPlayable());
    // The length runs from the first to the last frame written and includes the silent gap.
    ASSERT_EQ (reader.getLength(), end - first);
    const auto d = decode (reader);
    int mismatches = 0, silentInGap = 0;

    for (juce::int64 f = 0; f < reader.getLength(); ++f)
    {
        const auto position = first + f;
        // A frame counts as gap when both channels are silent and it lies between gapAt and gapAt
        // + gap + 700, which covers wherever the block crossing gapAt can end; value never gives 0
        // on both channels at once, so only true gap frames are counted.
        const bool inGap = d.left[(size_t) f] == 0.0f && d.right[(size_t) f] == 0.0f && position > gapAt
                           && position <= gapAt + gap + 700;

        if (inGap)
            ++silentInGap;
        else if (d.left[(size_t) f] != WavFormat::toSample (value (position, 0)) * lsb
                 || d.right[(size_t) f] != WavFormat::toSample (value (position, 1)) * lsb)
            ++mismatches;
    }

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (silentInGap, gap);

    // A block that would land on what was already written is dropped and counted.
    std::vector<float> block (10, 0.5f);
    const float* in[2] = { block.data(), block.data() };
    // Position first lies inside what has already been written, so all 10 frames are refused and
    // added to the dropped count.
    out.processRec (first, 0, in, 10);
    EXPECT_EQ (out.getDroppedFrames(), 10);
}

namespace
{
/** Streams `frames` frames of value(position, channel) from timeline position `first`, in blocks
    of 441, as the audio thread does (paced to the FIFO). */
void streamFrames (WavStreamWriter& out, juce::int64 first, int frames, const std::function<float (juce::int64, int)>& value)
{
    // Blocks of 441 frames, with the wait below holding the FIFO under half full, so the writer
    // thread is never outrun.
    std::vector<float> left (441), right (441);

    for (int done = 0; done < frames;)
    {
        const int n = juce::jmin (441, frames - done);
        const auto position = first + done;

        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = value (position + i, 0);
            right[(size_t) i] = value (position + i, 1);
        }

        while (out._getUnrecordedSize() > WavStreamWriter::defaultFifoFrames / 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const float* in[2] = { left.data(), right.data() };
        out.processRec (position, 0, in, n);
        done += n;
    }
}

/** A value every frame keeps exactly in 16 bits, different from frame to frame. */
float rampValue (juce::int64 position, int channel)
{
    // The numerator is a whole number from -15000 to 14999, so each value is exactly one 16-bit
    // sample and compares equal after a round trip; position 0 gives -15000 / 32768 on the left
    // and -14997 / 32768 on the right.
    return (float) ((position * 7 + channel * 3) % 30000 - 15000) / 32768.0f;
}

/** Frames of `file` that are not rampValue() from timeline position `first` on; -1 when the file
    does not play exactly `frames` frames. */
int rampMismatches (const juce::File& file, juce::int64 first, juce::int64 frames)
{
    // Returns -1 when the file does not play or its length differs; otherwise it counts each frame
    // where either channel differs from rampValue, an exact comparison that is possible because
    // rampValue stores without loss.
    const WaveFile reader (file);

    if (! reader.isPlayable() || reader.getLength() != frames)
        return -1;

    const auto d = decode (reader);
    int wrong = 0;

    for (juce::int64 f = 0; f < frames; ++f)
        wrong += d.left[(size_t) f] != rampValue (first + f, 0) || d.right[(size_t) f] != rampValue (first + f, 1);

    return wrong;
}

/** The data size the file's header gives. */
juce::uint32 dataSizeOnDisk (const juce::File& file)
{
    // Opens a new stream on every call so it reads what is on disk at that moment; it returns 0
    // when the file cannot be opened or the offset cannot be reached.
    juce::FileInputStream in (file);
    return in.openedOk() && in.setPosition (WavFormat::dataSizeOffset) ? (juce::uint32) in.readInt() : 0;
}

/** Waits (up to `ms`) for `condition`. */
template <typename Condition>
bool eventually (Condition condition, int ms = 5000)
{
    // Checks the condition before each 5 ms sleep and returns true as soon as it holds, giving up
    // only once the time waited exceeds ms.
    for (int waited = 0; ! condition(); waited += 5)
    {
        if (waited > ms)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}
} // namespace

TEST (WaveFileWriting, NeverReplacesAFileHoldingAudioNorAnythingButARegularFile)
{
    ScratchFolder scratch;
    const auto fifo = scratch / "pipe.wav";
    // A named pipe: a blocking open for reading on it waits until a writer appears.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folder = scratch / "folder.wav";
    folder.createDirectory();
    const auto dangling = scratch / "dangling.wav";
    // The link's target sits in a folder that does not exist, so the link points at nothing.
    ASSERT_TRUE ((scratch / "nowhere").getChildFile ("target.wav").createSymbolicLink (dangling, true));

    const struct
    {
        const char* name;
        juce::File file;
        juce::String content; // written first when not empty
        bool replaced;
        const char* reason;
    } cases[] = {
        { "missing", scratch / "new.wav", {}, true, "" },
        { "empty file", scratch / "empty.wav", " ", true, "" },
        { "bare header", scratch / "header.wav", juce::String::repeatedString ("h", WavFormat::headerSize), true, "" },
        { "one byte of audio", scratch / "audio.wav", juce::String::repeatedString ("a", WavFormat::headerSize + 1),
          false, "it already holds audio" },
        { "pipe", fifo, {}, false, "it is not a regular file" },
        { "folder", folder, {}, false, "it is not a regular file" },
        { "link to nothing", dangling, {}, false, "it is a link to nothing" },
    };

    for (const auto& c : cases)
    {
        // Only non-empty content is written first, so the missing file stays missing and the pipe,
        // folder and link keep their kind.
        if (c.content.isNotEmpty())
        {
            ASSERT_TRUE (c.file.replaceWithText (c.content));
        }

        {
            // The scope closes each writer before the file is examined.
            WavStreamWriter out (c.file);
            EXPECT_EQ (out.isPlayable(), c.replaced) << c.name;
            EXPECT_EQ (out.getFailureReason(), juce::String (c.reason)) << c.name;
        }

        if (c.replaced)
        {
            // A replaced file is exactly the bare header.
            EXPECT_EQ (c.file.getSize(), WavFormat::headerSize) << c.name;
        }
        else if (c.content.isNotEmpty())
        {
            // A refused file keeps its content byte for byte.
            EXPECT_EQ (c.file.loadFileAsString(), c.content) << c.name;
        }
    }

    EXPECT_TRUE (folder.isDirectory());
    // The writer must not create the missing folder that the broken link points into.
    EXPECT_FALSE ((scratch / "nowhere").exists()) << "nothing is written where a broken link points";

    // Reading a pipe is refused at once instead of waiting for a writer (if it ever waits, the
    // pipe is opened from here to let it go, and the test fails).
    auto reader = std::async (std::launch::async, [&fifo] { return WaveFile (fifo).isRecognised(); });

    if (reader.wait_for (std::chrono::seconds (3)) != std::future_status::ready)
    {
        // Opening the write end without blocking releases a reader stuck in open, so the thread
        // can finish and the failure is recorded.
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "opening a pipe waited";

        if (fd >= 0)
            ::close (fd);
    }

    EXPECT_FALSE (reader.get());
}

TEST (WaveFileStreaming, TheHeaderFollowsTheRecordingSoThatAKilledProgramLeavesAFileThatIsPutRight)
{
    ScratchFolder scratch;
    const auto file = scratch / "take.wav";
    const auto crash = scratch / "crash.wav";
    constexpr juce::int64 first = 3000;

    {
        WavStreamWriter out (file);
        ASSERT_TRUE (out.startStreaming());
        // 44100 frames from timeline position 3000, with no flush to follow.
        streamFrames (out, first, 44100, rampValue);

        // Without a flush, the writer has put what it wrote into the header.
        ASSERT_TRUE (eventually ([&] { return dataSizeOnDisk (file) > 0; }, 3000));
        // 44 + 44100 * 4 = 176444 bytes, the size once every frame handed in is on disk.
        ASSERT_TRUE (eventually ([&] { return file.getSize() == 44 + 44100 * 4; }, 3000))
            << "every block is in the file at once, none waits in a buffer";

        // The file as a kill -9 would leave it now.
        ASSERT_TRUE (file.copyFileTo (crash));
    }

    juce::int64 frames = 0;
    // The repair reports 44100 frames and writes a data size of 176400 bytes, and the samples stay
    // exact.
    ASSERT_TRUE (TakeOperations::repairInterruptedRecording (crash, frames).wasOk());
    EXPECT_EQ (frames, 44100);
    EXPECT_EQ (dataSizeOnDisk (crash), 44100u * 4);
    EXPECT_EQ (rampMismatches (crash, first, 44100), 0);

    // A header that never got its sizes, and a frame cut in half at the end.
    const auto stale = scratch / "stale.wav";
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (crash.loadFileAsData (bytes));
        // Header, 1000 whole frames of 4 bytes, and 3 bytes of a frame cut short.
        bytes.setSize (44 + 1000 * 4 + 3);
        // The data size is set to 0 and the RIFF size to 36, the sizes of an empty file, stored
        // little-endian whatever the machine's byte order.
        std::memset (static_cast<char*> (bytes.getData()) + WavFormat::dataSizeOffset, 0, 4);
        const juce::uint32 riff = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 36);
        std::memcpy (static_cast<char*> (bytes.getData()) + WavFormat::riffSizeOffset, &riff, 4);
        ASSERT_TRUE (stale.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    ASSERT_EQ (WaveFile (stale).getLength(), 0) << "as found, the header says there is nothing";
    // The repair counts whole frames from the bytes present, so the 3 extra bytes are cut and the
    // file ends at 44 + 4000 bytes.
    ASSERT_TRUE (TakeOperations::repairInterruptedRecording (stale, frames).wasOk());
    EXPECT_EQ (frames, 1000);
    EXPECT_EQ (stale.getSize(), 44 + 1000 * 4);
    EXPECT_EQ (rampMismatches (stale, first, 1000), 0);

    // Anything else is left exactly as it is.
    const auto foreign = scratch / "foreign.wav";
    // A mono 22050 Hz file, which is not the form the writer produces; the repair refuses it and
    // leaves its bytes unchanged.
    ASSERT_TRUE (WavBytes().fmt ({ 1, 1, 22050, 16 }).data16 (300, 1, [] (int f, int) { return f; }).writeTo (foreign));
    juce::MemoryBlock foreignBytes, after;
    ASSERT_TRUE (foreign.loadFileAsData (foreignBytes));
    EXPECT_TRUE (TakeOperations::repairInterruptedRecording (foreign, frames).failed());
    ASSERT_TRUE (foreign.loadFileAsData (after));
    EXPECT_EQ (after, foreignBytes);
}

TEST (WaveFileStreaming, AFailedWriteEndsTheFileAtTheLastWholeFrameWritten)
{
    ScratchFolder scratch;
    const auto file = scratch / "full.wav";
    constexpr juce::int64 first = 700;

    // Room for 10000 frames and half of the next.
    const QelTest::FileSizeLimit limit (44 + 10000 * 4 + 2);
    ASSERT_TRUE (limit.isApplied());

    WavStreamWriter out (file);
    ASSERT_TRUE (out.startStreaming());
    // 20000 frames, twice what fits, so the failure happens while streaming.
    streamFrames (out, first, 20000, rampValue);
    ASSERT_TRUE (eventually ([&] { return out.hasFailed(); }));

    // Blocks that come after the failure are not written, even where they would fit.
    EXPECT_FALSE (out.recFlush());
    EXPECT_TRUE (out.getFailureReason().isNotEmpty());
    EXPECT_EQ (out.getFirstWrittenPosition(), first);
    // 700 + 10000 = 10700: the end counts only frames that reached the disk.
    EXPECT_EQ (out.getEndOfLastWrite(), first + 10000) << "the end advances only for what was written";
    EXPECT_EQ (out.getLength(), 10000);
    EXPECT_EQ (dataSizeOnDisk (file), 10000u * 4);
    // The two stray bytes of the half-written frame are cut off.
    EXPECT_EQ (file.getSize(), 44 + 10000 * 4) << "the half frame is cut";
    EXPECT_EQ (rampMismatches (file, first, 10000), 0);
}

TEST (WaveFileStreaming, AFullFifoEndsTheRecordingWithoutAHole)
{
    ScratchFolder scratch;
    const auto file = scratch / "slow.wav";
    WavStreamWriter out (file);
    // A FIFO of 1024 frames fed 40 blocks of 100 without pause, 4000 frames in all, overflows
    // unless the writer empties it in time.
    ASSERT_TRUE (out.startStreaming (1024));

    // The writer looks at its FIFO every 25 ms; blocks handed in at once overflow it.
    std::vector<float> left (100), right (100);
    juce::int64 position = 0;
    juce::int64 accepted = -1;

    for (int b = 0; b < 40; ++b, position += 100)
    {
        for (int i = 0; i < 100; ++i)
        {
            left[(size_t) i] = rampValue (position + i, 0);
            right[(size_t) i] = rampValue (position + i, 1);
        }

        const float* in[2] = { left.data(), right.data() };
        out.processRec (position, 0, in, 100);

        // Positions start at 0, so the position of the first block seen failing equals the number
        // of frames accepted before it; that block and every later one are dropped, 4000 -
        // accepted frames.
        if (accepted < 0 && out.hasFailed())
            accepted = position;
    }

    // Greater than 0 because the first block always fits in the empty FIFO.
    ASSERT_GT (accepted, 0);
    EXPECT_EQ (out.getDroppedFrames(), 4000 - accepted);

    // Later blocks are refused although the FIFO has room again: the file would have a hole.
    ASSERT_TRUE (eventually ([&] { return out._getUnrecordedSize() == 0; }));
    const float* in[2] = { left.data(), right.data() };
    // The FIFO is empty again, yet this block is refused too, since writing it would leave the
    // frames dropped before it as a hole.
    out.processRec (position, 0, in, 100);

    EXPECT_FALSE (out.recFlush());
    EXPECT_TRUE (out.getFailureReason().contains ("disk did not keep up")) << out.getFailureReason();
    // The file ends at the last accepted frame and holds frames 0 to accepted - 1 exactly.
    EXPECT_EQ (out.getEndOfLastWrite(), accepted);
    EXPECT_EQ (rampMismatches (file, 0, accepted), 0);
}

//==============================================================================
TEST (WaveFileReading, FilesAreRecognisedPlayableOrConvertibleByTheirFormat)
{
    using F = WavBytes::Format;
    auto ramp = [] (int f, int c) { return f * 10 + c; };
    auto byte = [] (int f, int) { return 128 + f % 100; };

    const struct
    {
        const char* name;
        WavBytes file;
        bool recognised, playable, convertible;
        // Only 44100 Hz stereo 16-bit plays as it stands, whether plain or extensible; other
        // rates, mono and 8-bit can be converted, while 24-bit, float and 1 Hz are recognised but
        // not convertible; 24-bit has 60 / (2 * 3) = 10 frames and float 80 / (2 * 4) = 10.
        juce::int64 frames;
    } cases[] = {
        { "plain", WavBytes().fmt (F{}).data16 (100, 2, ramp), true, true, true, 100 },
        { "LIST before data", WavBytes().fmt (F{}).filler ("LIST", 26).data16 (100, 2, ramp), true, true, true, 100 },
        { "odd chunk, pad byte", WavBytes().fmt (F{}).filler ("bext", 601).data16 (50, 2, ramp), true, true, true, 50 },
        { "unknown chunk first", WavBytes().filler ("JUNK", 28).fmt (F{}).data16 (10, 2, ramp), true, true, true, 10 },
        { "data size beyond the file", WavBytes().fmt (F{}).data16 (100, 2, ramp, 400000), true, true, true, 100 },
        { "48 kHz", WavBytes().fmt (F{ 1, 2, 48000, 16 }).data16 (48, 2, ramp), true, false, true, 48 },
        { "mono", WavBytes().fmt (F{ 1, 1, 44100, 16 }).data16 (30, 1, ramp), true, false, true, 30 },
        { "8-bit", WavBytes().fmt (F{ 1, 2, 44100, 8 }).data8 (30, 2, byte), true, false, true, 30 },
        { "24-bit", WavBytes().fmt (F{ 1, 2, 44100, 24 }).dataRaw (60), true, false, false, 10 },
        { "1 Hz", WavBytes().fmt (F{ 1, 2, 1, 16 }).data16 (10, 2, ramp), true, false, false, 10 },
        { "float", WavBytes().fmt (F{ 3, 2, 44100, 32 }).dataRaw (80), true, false, false, 10 },
        { "extensible 16-bit", WavBytes().fmt (F{ 0xFFFE, 2, 44100, 16 }).data16 (5, 2, ramp), true, true, true, 5 },
        { "block align 0", WavBytes().fmt (F{ 1, 2, 44100, 16, 0 }).data16 (10, 2, ramp), false, false, false, 0 },
        { "sample rate 0", WavBytes().fmt (F{ 1, 2, 0, 16 }).data16 (10, 2, ramp), false, false, false, 0 },
        { "no channels", WavBytes().fmt (F{ 1, 0, 44100, 16, 4 }).data16 (10, 2, ramp), false, false, false, 0 },
        { "no data chunk", WavBytes().fmt (F{}).filler ("LIST", 40), false, false, false, 0 },
        { "data before fmt", WavBytes().data16 (10, 2, ramp).fmt (F{}), false, false, false, 0 },
    };

    ScratchFolder scratch;

    for (const auto& c : cases)
    {
        // The file name comes from the case name, with spaces and commas turned into underscores.
        const auto file = scratch / (juce::String (c.name).replaceCharacters (" ,", "__") + ".wav");
        ASSERT_TRUE (c.file.writeTo (file));
        const WaveFile reader (file);
        EXPECT_EQ (reader.isRecognised(), c.recognised) << c.name;
        EXPECT_EQ (reader.isPlayable(), c.playable) << c.name;
        EXPECT_EQ (reader.isConvertible(), c.convertible) << c.name;

        // A length is only checked when the file is recognised; in the case where the header
        // claims 400000 bytes, the frames are counted from the 400 bytes actually present, giving
        // 100.
        if (c.recognised)
        {
            EXPECT_EQ (reader.getLength(), c.frames) << c.name;
        }
    }

    // Not a WAV file at all, or cut off inside its header.
    const auto text = scratch / "text.wav";
    // Only 16 bytes, ending partway through the format chunk's header.
    text.replaceWithText ("RIFF....WAVEfmt ");
    EXPECT_FALSE (WaveFile (text).isRecognised());
    EXPECT_FALSE (WaveFile (scratch / "missing.wav").isRecognised());
}

TEST (WaveFileReading, OnlyRegularFilesAreOpenedAndNeverWaitedOn)
{
    using QelTest::HostileFiles;
    ScratchFolder scratch;
    const auto good = scratch / "good.wav";
    ASSERT_TRUE (WavBytes().fmt (WavBytes::Format{}).data16 (10, 2, [] (int f, int) { return f; }).writeTo (good));

    const struct
    {
        const char* what;
        juce::File file;
        const char* error;
    } cases[] = {
        { "a pipe nobody writes", HostileFiles::fifo (scratch / "pipe.wav"), "not a regular file" },
        { "a link to /dev/zero", HostileFiles::linkToZero (scratch / "zero.wav"), "not a regular file" },
        { "a folder", HostileFiles::make (HostileFiles::Kind::folder, scratch / "folder.wav"), "not a regular file" },
        { "missing", scratch / "missing.wav", "no such file" },
        { "not a WAV file", HostileFiles::sized (scratch / "zeros.wav", 4096), "not a WAV file" },
        { "a WAV file", good, "" },
    };

    // For every kind of file, the open error decides both recognition and whether an import
    // succeeds.
    for (const auto& c : cases)
    {
        const WaveFile reader (c.file);
        EXPECT_EQ (reader.getOpenError(), juce::String (c.error)) << c.what;
        EXPECT_EQ (reader.isRecognised(), juce::String (c.error).isEmpty()) << c.what;

        // Importing it either copies a playable file or refuses it, without waiting.
        const auto imported = scratch / "imported.wav";
        EXPECT_EQ (TakeOperations::copyWaveFileAndResampleIfNeeded (imported, c.file).wasOk(), juce::String (c.error).isEmpty())
            << c.what;
        imported.deleteFile();
    }
}

TEST (WaveFileReading, PlaybackWritesOnlyTheFramesTheDataChunkHas)
{
    ScratchFolder scratch;
    const auto file = scratch / "trailing.wav";

    // 100 frames of known samples, then a chunk of bytes that must never be heard as noise.
    ASSERT_TRUE (WavBytes()
                     .fmt ({})
                     .data16 (100, 2, [] (int f, int c) { return c == 0 ? f : -f; })
                     .filler ("LIST", 4000, 'z')
                     .writeTo (file));
    const WaveFile reader (file);
    ASSERT_TRUE (reader.isPlayable());

    std::vector<float> left (512, 7.0f), right (512, 7.0f);
    float* out[2] = { left.data(), right.data() };

    // From position -100 with a block of 512: 100 frames untouched, the file's 100 frames, and
    // nothing after the data.
    reader.processPlay (-100, out, 0, 512);

    for (int i = 0; i < 512; ++i)
    {
        const float expectedLeft = i < 100 || i >= 200 ? 7.0f : (float) (i - 100) * lsb;
        ASSERT_EQ (left[(size_t) i], expectedLeft) << i;
        ASSERT_EQ (right[(size_t) i], i < 100 || i >= 200 ? 7.0f : -(float) (i - 100) * lsb) << i;
    }

    // An offset into the output, and a position inside the file.
    std::fill (left.begin(), left.end(), 7.0f);
    // File frames 90 to 99 land at output indices 5 to 14; the data ends there, so index 15 keeps
    // its 7.0 although 20 frames were asked for.
    reader.processPlay (90, out, 5, 20);
    EXPECT_EQ (left[4], 7.0f);
    EXPECT_EQ (left[5], 90 * lsb);
    EXPECT_EQ (left[14], 99 * lsb);
    EXPECT_EQ (left[15], 7.0f);

    // A data chunk without frames plays nothing, wherever it is asked to.
    const auto empty = scratch / "empty.wav";
    ASSERT_TRUE (WavBytes().fmt ({}).data16 (0, 2, [] (int, int) { return 0; }).writeTo (empty));
    const WaveFile silent (empty);
    ASSERT_TRUE (silent.isPlayable());
    std::fill (left.begin(), left.end(), 7.0f);

    // Positions before the start, at the start and past the end all fall outside an empty data
    // chunk, so none of the 512 outputs may change.
    for (const juce::int64 position : { -600, -5, 0, 100 })
        silent.processPlay (position, out, 0, 512);

    EXPECT_EQ (std::count (left.begin(), left.end(), 7.0f), 512);

    // A shared reader plays the same samples.
    const auto shared = WaveFile::shareReader (reader);
    EXPECT_EQ (decode (*shared).left, decode (reader).left);
}

//==============================================================================
TEST (WaveFileImport, OtherFormatsAreConvertedAndTheWorkingFormIsCopied)
{
    using F = WavBytes::Format;
    ScratchFolder scratch;

    auto s48 = [] (int f, int c) { return (f * 7 + c * 1000) % 20000 - 10000; };
    auto s22 = [] (int f, int) { return (f * 13) % 30000 - 15000; };
    auto s8 = [] (int f, int c) { return (f + c * 50) % 256; };

    // Converted (libsoxr, see AudioFileImportTest for what the sound keeps) to the exact length
    // of the source's duration; 8-bit at the working rate is widened sample for sample.
    const struct
    {
        const char* name;
        WavBytes source;
        bool succeeds;
        juce::int64 frames;
    } cases[] = {
        { "48 kHz, 2.5 s", WavBytes().fmt (F{ 1, 2, 48000, 16 }).data16 (120000, 2, s48), true, 110250 },
        { "22050 mono", WavBytes().fmt (F{ 1, 1, 22050, 16 }).data16 (22050, 1, s22), true, 44100 },
        { "8-bit stereo", WavBytes().fmt (F{ 1, 2, 44100, 8 }).data8 (1000, 2, s8), true, 1000 },
        { "24-bit", WavBytes().fmt (F{ 1, 2, 44100, 24 }).dataRaw (600), true, 100 },
        { "not a wav", WavBytes(), false, 0 },
    };

    for (const auto& c : cases)
    {
        const auto source = scratch / "source.wav";
        const auto target = scratch / "Audio.wav";
        // Deleted first so that, for the failing case, the check that no target exists means
        // something.
        target.deleteFile();
        ASSERT_TRUE (c.source.writeTo (source));

        EXPECT_EQ (TakeOperations::copyWaveFileAndResampleIfNeeded (target, source).wasOk(), c.succeeds) << c.name;

        if (! c.succeeds)
        {
            EXPECT_FALSE (target.exists()) << c.name;
            continue;
        }

        const WaveFile result (target);
        ASSERT_TRUE (result.isPlayable()) << c.name;
        EXPECT_EQ (result.getLength(), c.frames) << c.name;
    }

    // 8-bit samples at the working rate keep their values.
    {
        const auto source = scratch / "eight.wav";
        ASSERT_TRUE (WavBytes().fmt (F{ 1, 2, 44100, 8 }).data8 (1000, 2, s8).writeTo (source));
        const auto target = scratch / "Audio8.wav";
        ASSERT_TRUE (TakeOperations::copyWaveFileAndResampleIfNeeded (target, source).wasOk());
        const auto d = decode (WaveFile (target));

        for (int i = 0; i < 1000; i += 37)
        {
            // An unsigned 8-bit sample s widens to (s - 128) * 256 in 16 bits: s = 0 gives -32768,
            // or -1.0, and s = 128 gives 0.
            EXPECT_EQ (d.left[(size_t) i], (float) ((s8 (i, 0) - 128) * 256) * lsb) << i;
            EXPECT_EQ (d.right[(size_t) i], (float) ((s8 (i, 1) - 128) * 256) * lsb) << i;
        }
    }

    // A mono source has equal channels, and a constant level stays that level (within the
    // dither's one step) up to the end: no silence is padded on.
    {
        const auto source = scratch / "half.wav";
        ASSERT_TRUE (
            WavBytes().fmt (F{ 1, 1, 48000, 16 }).data16 (120000, 1, [] (int, int) { return 1000; }).writeTo (source));
        const auto target = scratch / "Audio2.wav";
        ASSERT_TRUE (TakeOperations::copyWaveFileAndResampleIfNeeded (target, source).wasOk());
        const auto d = decode (WaveFile (target));
        ASSERT_EQ (d.left.size(), 110250u);
        // Frame 100000 lies near the end of the 110250, where padded silence would show up as 0
        // instead of about 1000 steps.
        EXPECT_NEAR (d.left[100000], 1000 * lsb, 1.01f * lsb);
        EXPECT_EQ (d.right, d.left);
    }

    // A file already in the working form is copied byte for byte, extra chunks and all.
    {
        const auto source = scratch / "working.wav";
        ASSERT_TRUE (WavBytes().fmt (F{}).filler ("LIST", 10).data16 (300, 2, s48).writeTo (source));
        const auto target = scratch / "Audio3.wav";
        ASSERT_TRUE (TakeOperations::copyWaveFileAndResampleIfNeeded (target, source).wasOk());
        EXPECT_TRUE (target.hasIdenticalContentTo (source));
    }
}

//==============================================================================
TEST (WaveFileMerge, TwoRegionsBecomeOneWithFadesAtTheJoinsForEveryArrangement)
{
    ScratchFolder scratch;
    const auto firstFile = scratch / "first.wav";
    const auto secondFile = scratch / "second.wav";
    ASSERT_TRUE (QelTest::writeWorkingWav (firstFile, 20000, [] (int, int) { return 0.5f; }));
    ASSERT_TRUE (QelTest::writeWorkingWav (secondFile, 20000, [] (int, int) { return 0.25f; }));

    // The first file holds 0.5 throughout and the second 0.25, so each probe shows which region
    // plays there and how far its fade has gone.
    constexpr float a = 0.5f, b = 0.25f;
    constexpr int fade = 441;

    // The level of `value` at step k of a fade: rising k / 441, falling 1 - k / 441.
    auto rising = [] (float value, int k) { return value * (float) k / (float) fade; };
    auto falling = [] (float value, int k) { return value * (1.0f - (float) k / (float) fade); };

    struct Probe
    {
        juce::int64 position;
        float value;
    };

    const struct
    {
        const char* name;
        juce::uint32 fs, fe, ss, se;
        std::vector<Probe> probes;
    } cases[] = {
        { "second inside first",
          0,
          10000,
          4000,
          6000,
          { { 3000, a },
            { 3559, a },
            { 3779, falling (a, 220) },
            { 3999, falling (a, 440) },
            { 4000, 0.0f },
            { 4220, rising (b, 220) },
            { 5000, b },
            { 5999, falling (b, 440) },
            { 6000, 0.0f },
            { 6300, rising (a, 300) },
            { 6441, a },
            { 9999, a } } },
        { "second starts before, ends inside",
          5000,
          10000,
          2000,
          7000,
          { { 2000, b },
            { 5000, b },
            { 6600, falling (b, 41) },
            { 7000, 0.0f },
            { 7100, rising (a, 100) },
            { 9000, a } } },
        { "second starts inside, ends after",
          1000,
          5000,
          3000,
          8000,
          { { 1000, a }, { 2600, falling (a, 41) }, { 3000, 0.0f }, { 3010, rising (b, 10) }, { 7999, b } } },
        { "second after first, with a gap",
          0,
          3000,
          5000,
          6000,
          { { 100, a }, { 2600, falling (a, 41) }, { 3000, 0.0f }, { 4000, 0.0f }, { 5000, 0.0f }, { 5441, b } } },
        { "second before first",
          6000,
          9000,
          1000,
          4000,
          { { 1000, b }, { 3600, falling (b, 41) }, { 5000, 0.0f }, { 6000, 0.0f }, { 6200, rising (a, 200) } } },
        { "same extent", 1000, 4000, 1000, 4000, { { 1000, b }, { 3999, b } } },
        { "second covers first", 2000, 3000, 1000, 4000, { { 1000, b }, { 2000, b }, { 3999, b } } },
    };

    for (const auto& c : cases)
    {
        // A record with start, end and file name; its reader is attached separately, and without
        // one the record cannot play.
        OneRecord first (c.fs, c.fe, firstFile.getFileName());
        OneRecord second (c.ss, c.se, secondFile.getFileName());
        first.reader = std::make_unique<WaveFile> (firstFile);
        second.reader = std::make_unique<WaveFile> (secondFile);

        const auto target = scratch / "Audio.wav";
        const auto merged = TakeOperations::mergeWavAndCreateRecord (target, first, second);
        ASSERT_NE (merged, nullptr) << c.name;
        // The merged record spans from the earlier start to the later end, and its length equals
        // that span, so a gap between regions is filled with silence, as in the case where nothing
        // plays from 3000 to 5000.
        EXPECT_EQ (merged->start, juce::jmin (c.fs, c.ss)) << c.name;
        EXPECT_EQ (merged->end, juce::jmax (c.fe, c.se)) << c.name;
        EXPECT_EQ (merged->fileName, "Audio.wav");
        ASSERT_TRUE (merged->canPlay());
        ASSERT_EQ (merged->reader->getLength(), (juce::int64) (merged->end - merged->start)) << c.name;

        const auto d = decode (*merged->reader);

        for (const auto& p : c.probes)
            EXPECT_NEAR (d.left[(size_t) (p.position - merged->start)], p.value, 2 * lsb)
                << c.name << " at " << p.position;
    }

    // A record that cannot play makes no merge, and leaves no file behind.
    OneRecord playable (0, 100, firstFile.getFileName());
    playable.reader = std::make_unique<WaveFile> (firstFile);
    OneRecord silent (50, 150, "missing.wav");
    const auto target = scratch / "Audio9.wav";
    EXPECT_EQ (TakeOperations::mergeWavAndCreateRecord (target, playable, silent), nullptr);
    EXPECT_FALSE (target.exists());
}
