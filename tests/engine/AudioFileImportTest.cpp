// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/AudioFileImport.h"
#include "audio/TakeOperations.h"
#include "audio/WaveFile.h"
#include "support/AudioFixtures.h"
#include "support/HostileFiles.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace K390;
using QelTest::AudioFixtures;
using QelTest::ScratchFolder;

namespace
{
using Kind = AudioFixtures::Kind;

// Generates source files in many formats through AudioFixtures and converts them into a take WAV
// with AudioFileImport::convert or TakeOperations::copyWaveFileAndResampleIfNeeded. It then reads
// the take back to measure its length, tone levels, aliasing and sample exactness. Every
// measurement reads the take at 44100 Hz. The refusal and cancel cases check the error text and
// that the output folder gains nothing and keeps any older file. Each Kind pairs a libsndfile
// major and sub format; isLossy marks the Ogg and MPEG containers, whose lengths and levels get
// wider tolerances.
const Kind wav8{ "WAV 8-bit", SF_FORMAT_WAV, SF_FORMAT_PCM_U8 };
const Kind wav16{ "WAV 16-bit", SF_FORMAT_WAV, SF_FORMAT_PCM_16 };
const Kind wav24{ "WAV 24-bit", SF_FORMAT_WAV, SF_FORMAT_PCM_24 };
const Kind wavFloat{ "WAV float", SF_FORMAT_WAV, SF_FORMAT_FLOAT };
const Kind aiff8{ "AIFF 8-bit", SF_FORMAT_AIFF, SF_FORMAT_PCM_S8 };
const Kind aiff16{ "AIFF 16-bit", SF_FORMAT_AIFF, SF_FORMAT_PCM_16 };
const Kind aiff24{ "AIFF 24-bit", SF_FORMAT_AIFF, SF_FORMAT_PCM_24 };
const Kind aiffFloat{ "AIFF float", SF_FORMAT_AIFF, SF_FORMAT_FLOAT };
const Kind flac8{ "FLAC 8-bit", SF_FORMAT_FLAC, SF_FORMAT_PCM_S8 };
const Kind flac16{ "FLAC 16-bit", SF_FORMAT_FLAC, SF_FORMAT_PCM_16 };
const Kind flac24{ "FLAC 24-bit", SF_FORMAT_FLAC, SF_FORMAT_PCM_24 };
const Kind vorbis{ "Ogg Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS };
const Kind opus{ "Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS };
const Kind mp3{ "MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III };

bool isLossy (const Kind& k) { return k.major == SF_FORMAT_OGG || k.major == SF_FORMAT_MPEG; }

constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

/** Left: 440 Hz at -6 dBFS; right: 660 Hz at -12 dBFS. A mono file holds the left. */
float testTone (juce::int64 frame, int channel, int rate)
{
    // An amplitude of 0.5 is -6.02 dBFS and 0.25 is -12.04 dBFS, the levels the first test
    // expects. The two frequencies let each channel be measured apart from the other.
    const double t = (double) frame / rate;
    return channel == 0 ? (float) (0.5 * std::sin (twoPi * 440.0 * t)) : (float) (0.25 * std::sin (twoPi * 660.0 * t));
}

/** Files in `folder` besides those named (temporaries left behind, say). */
juce::StringArray strayFiles (const juce::File& folder, const juce::StringArray& expected)
{
    juce::StringArray stray;

    // Lists only the folder's own entries, not recursively, and counts folders as well as files,
    // so a leftover temporary directory is reported too.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (! expected.contains (entry.getFile().getFileName()))
            stray.add (entry.getFile().getFileName());

    return stray;
}
} // namespace

//==============================================================================
TEST (AudioFileImport, EveryFormatWidthRateAndLayoutBecomesATakeOfTheSameSoundAndLength)
{
    // There are 14 kinds × 4 rates × 2 layouts, giving 112 combinations. Each reuses the same
    // source path and a freshly emptied take folder.
    ScratchFolder scratch;
    const Kind kinds[] = { wav8, wav16, wav24, wavFloat, aiff8, aiff16, aiff24, aiffFloat,
                           flac8, flac16, flac24, vorbis, opus, mp3 };
    juce::StringArray notWritable;
    int converted = 0;

    for (const auto& kind : kinds)
        for (const int rate : { 22050, 44100, 48000, 96000 })
            for (const int channels : { 1, 2 })
            {
                const juce::String what = juce::String (kind.name) + ", " + juce::String (rate) + " Hz, "
                                          + (channels == 1 ? "mono" : "stereo");
                const auto source = scratch / "source";
                const auto take = (scratch / "take").getChildFile ("Audio.wav");
                source.deleteFile();
                // The take folder is removed and recreated so that strayFiles sees only what this
                // combination's conversion left.
                take.getParentDirectory().deleteRecursively();
                take.getParentDirectory().createDirectory();
                // Half a second of audio: 11025 frames at 22050 Hz, 48000 frames at 96000 Hz.
                const juce::int64 frames = rate / 2;

                if (! AudioFixtures::write (source, kind, rate, channels, frames,
                                            [rate] (juce::int64 f, int c) { return testTone (f, c, rate); }))
                {
                    // A combination libsndfile refuses to encode is noted and skipped. The check
                    // after the loops accepts this only for Opus and MP3.
                    notWritable.add (what);
                    continue;
                }

                const auto result = TakeOperations::copyWaveFileAndResampleIfNeeded (take, source);
                ASSERT_TRUE (result.wasOk()) << what << ": " << result.getErrorMessage();
                ++converted;

                const WaveFile reader (take);
                ASSERT_TRUE (reader.isPlayable()) << what;

                // Lossless sources come out at the exact conversion's length; lossy ones may
                // differ by what the codec keeps of its frames.
                // (An 8-bit AIFF file of an odd byte count holds a pad byte that libsndfile
                // reads as one more frame: the length the file declares is what is converted.)
                AudioSourceInfo declared;
                // probe may report one frame more or fewer than were generated. The expected take
                // length is taken from the declared count, expressed at 44100 Hz by framesAt.
                ASSERT_TRUE (AudioFileImport::probe (source, declared).wasOk()) << what;
                EXPECT_LE (std::abs (declared.frames - frames), 1) << what;
                const auto exact = declared.framesAt (44100);

                // For lossy kinds the length may be off by 441 frames, which is 10 ms at 44100 Hz.
                // For lossless kinds it may be off by one frame.
                if (isLossy (kind))
                    EXPECT_NEAR ((double) reader.getLength(), (double) exact, 0.01 * 44100) << what;
                else
                    EXPECT_NEAR ((double) reader.getLength(), (double) exact, 1.0) << what;

                // The tones at their levels, each on its side (a mono file on both).
                const auto s = AudioFixtures::read (take);
                // Measures from 0.1 s (frame 4410) to 0.4 s (frame 17640) of a take of about 22050
                // frames, capped at its length, so both ends are left out.
                const size_t from = 4410, to = juce::jmin<size_t> (s.left.size(), 17640);
                // Tolerances in dB: 0.5 for lossy codecs, 0.1 for 8-bit sources with their coarser
                // steps, 0.02 for the rest.
                const double tolerance = isLossy (kind) ? 0.5 : (kind.sub == SF_FORMAT_PCM_U8 || kind.sub == SF_FORMAT_PCM_S8 ? 0.1 : 0.02);
                EXPECT_NEAR (AudioFixtures::dB (AudioFixtures::toneAmplitude (s.left, 44100, 440, from, to)), -6.02, tolerance) << what;

                if (channels == 1)
                {
                    // A mono source must come out with identical left and right channels, sample
                    // for sample.
                    EXPECT_EQ (s.left, s.right) << what;
                }
                else
                {
                    EXPECT_NEAR (AudioFixtures::dB (AudioFixtures::toneAmplitude (s.right, 44100, 660, from, to)), -12.04, tolerance) << what;
                    // The left side must hold no 660 Hz above -40 dB, so the right channel's tone
                    // has neither leaked across nor swapped sides.
                    EXPECT_LT (AudioFixtures::dB (AudioFixtures::toneAmplitude (s.left, 44100, 660, from, to)), -40.0) << what;
                }

                // Only the take itself may remain in its folder; any temporary file left by the
                // conversion fails the combination.
                EXPECT_EQ (strayFiles (take.getParentDirectory(), { "Audio.wav" }), juce::StringArray()) << what;
            }

    // What this libsndfile cannot write (Opus only at its own rates, MP3 not above 48 kHz) is named
    // here, so a narrower build shows up; everything lossless must have been written.
    for (const auto& what : notWritable)
    {
        SCOPED_TRACE ("not written by libsndfile: " + what.toStdString());
        EXPECT_TRUE (what.startsWith ("Opus") || what.startsWith ("MP3")) << what;
    }

    // The 11 lossless kinds × 4 rates × 2 layouts give 88 conversions that must all succeed. At
    // least 8 more must come from the three lossy kinds.
    EXPECT_GE (converted, 11 * 8 + 8);
}

TEST (AudioFileImport, RateConversionKeepsTheBandAndStopsWhatWouldAlias)
{
    ScratchFolder scratch;

    // aliasHz is where a tone above 22050 Hz would fold back at 44100 Hz if left unfiltered: 44100
    // − 23000 = 21100 and 44100 − 30000 = 14100. Raising 22.05 kHz to 44.1 kHz has nothing to
    // fold, so that case uses 0.
    const struct
    {
        const char* what;
        int rate;
        double seconds;
        std::vector<std::pair<double, double>> tones; // Hz, amplitude
        double keptHz, keptTolerance;
        double aliasHz; // 0: none to look for
    } cases[] = {
        { "48 kHz with a 1 kHz and a 23 kHz tone", 48000, 2.0, { { 1000, 0.45 }, { 23000, 0.45 } }, 1000, 0.05, 21100 },
        { "22.05 kHz with a 10 kHz tone", 22050, 2.0, { { 10000, 0.5 } }, 10000, 0.1, 0 },
        { "96 kHz with a 15 kHz and a 30 kHz tone", 96000, 1.0, { { 15000, 0.45 }, { 30000, 0.45 } }, 15000, 0.05, 14100 },
    };

    for (const auto& c : cases)
    {
        const auto source = scratch / "tones.wav";
        const auto take = scratch / "Audio.wav";
        take.deleteFile();
        const auto frames = (juce::int64) (c.seconds * c.rate);
        ASSERT_TRUE (AudioFixtures::write (source, wavFloat, c.rate, 1, frames,
                                           [&] (juce::int64 f, int)
                                           {
                                               double v = 0;
                                               // Each frame is the sum of every listed tone at that
                                               // frame's time.
                                               for (const auto& [hz, a] : c.tones)
                                                   v += a * std::sin (twoPi * hz * (double) f / c.rate);
                                               return (float) v;
                                           }));

        ASSERT_TRUE (AudioFileImport::convert (source, take).wasOk()) << c.what;
        const auto s = AudioFixtures::read (take);
        // The frame count scales by 44100 / rate. For example, 96000 frames at 48 kHz become
        // 88200, 44100 frames at 22.05 kHz become 88200, and 96000 frames at 96 kHz become 44100.
        const auto exact = (double) frames * 44100.0 / c.rate;
        EXPECT_NEAR ((double) s.left.size(), exact, 1.0) << c.what;

        // The kept tone is the first one listed, and its expected level is its own amplitude.
        const double expected = c.tones.front().second;
        // Leaves out 8820 frames (0.2 s) at each end of the take, so only the middle is measured.
        const size_t from = 8820, to = s.left.size() - 8820;
        EXPECT_NEAR (AudioFixtures::dB (AudioFixtures::toneAmplitude (s.left, 44100, c.keptHz, from, to)),
                     AudioFixtures::dB (expected), c.keptTolerance)
            << c.what;

        if (c.aliasHz > 0)
            EXPECT_LT (AudioFixtures::dB (AudioFixtures::strongestBetween (s.left, 44100, c.aliasHz - 100, c.aliasHz + 100, from, 16384)),
                       -100.0)
                << c.what;
    }
}

TEST (AudioFileImport, SixteenBitAtTheWorkingRateIsCopiedExactlyAndWiderSourcesAreDitheredByOneStep)
{
    ScratchFolder scratch;
    // The left channel moves 37 sixteen-bit steps a frame and wraps after 60000, staying within
    // −30000 to 29999 steps. The right channel starts 1000 steps further on. Neighbouring frames
    // and the two channels therefore never hold equal values.
    auto ramp = [] (juce::int64 f, int c) { return (float) ((f * 37 + c * 1000) % 60000 - 30000) / 32768.0f; };

    const struct
    {
        Kind kind;
        int channels;
        int maxDifference; // in 16-bit steps
    } cases[] = {
        { aiff16, 2, 0 },
        { flac16, 1, 0 },
        { wav24, 2, 1 },
        { wavFloat, 2, 1 },
    };

    for (const auto& c : cases)
    {
        const auto source = scratch / "source";
        const auto take = scratch / "Audio.wav";
        take.deleteFile();
        // Written at 44100 Hz, so no resampling happens and any difference comes from the sample
        // format alone.
        ASSERT_TRUE (AudioFixtures::write (source, c.kind, 44100, c.channels, 20000, ramp));
        ASSERT_TRUE (AudioFileImport::convert (source, take).wasOk()) << c.kind.name;
        const auto s = AudioFixtures::read (take);
        ASSERT_EQ (s.left.size(), 20000u);

        // What the source holds as libsndfile reads it back (its writer rounds to its own scale).
        SF_INFO info{};
        // The reference is the source as libsndfile decodes it, not the ramp formula, so the
        // writer's own rounding is not counted against the conversion.
        SNDFILE* f = sf_open (source.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (f, nullptr);
        std::vector<float> held ((size_t) info.frames * (size_t) info.channels);
        sf_readf_float (f, held.data(), info.frames);
        sf_close (f);
        int worst = 0;

        for (size_t i = 0; i < s.left.size(); ++i)
        {
            // Only the left channel is compared; in interleaved data, frame i's left sample sits
            // at i × channels. Both sides are scaled to 16-bit steps and rounded to the nearest.
            const auto want = (int) std::lrint (held[i * (size_t) c.channels] * 32768.0f);
            const auto got = (int) std::lrint (s.left[i] * 32768.0f);
            worst = std::max (worst, std::abs (got - want));
        }

        // An equality, not a bound: 16-bit sources must match exactly, while 24-bit and float
        // sources must differ by exactly one step somewhere and by no more anywhere.
        EXPECT_EQ (worst, c.maxDifference) << c.kind.name;
    }
}

TEST (AudioFileImport, MoreThanTwoChannelsAreMixedDownWithoutClipping)
{
    ScratchFolder scratch;
    const auto source = scratch / "six.wav";
    const auto take = scratch / "Audio.wav";

    // Full scale on every channel stays full scale; a tone on the third channel (a centre) is
    // heard on both sides alike.
    ASSERT_TRUE (AudioFixtures::write (source, wavFloat, 44100, 6, 44100,
                                       [] (juce::int64 f, int c)
                                       {
                                           // The first half-second is near full scale on all six
                                           // channels. The second half is silent except a 500 Hz
                                           // tone on channel 2.
                                           if (f < 22050)
                                               return 0.999f;
                                           return c == 2 ? (float) (0.5 * std::sin (twoPi * 500.0 * (double) f / 44100)) : 0.0f;
                                       }));
    ASSERT_TRUE (AudioFileImport::convert (source, take).wasOk());
    const auto s = AudioFixtures::read (take);
    // A full-scale sample may move by at most two 16-bit steps after the mixdown.
    EXPECT_NEAR (s.left[1000], 0.999f, 2.0f / 32768);
    EXPECT_NEAR (s.right[1000], 0.999f, 2.0f / 32768);
    const double side = AudioFixtures::toneAmplitude (s.left, 44100, 500, 22050, 44100);
    EXPECT_NEAR (side, AudioFixtures::toneAmplitude (s.right, 44100, 500, 22050, 44100), 1e-4);
    // 0.5 × 0.70710678 ≈ 0.3536, divided by 1 + 4 × 0.70710678 ≈ 3.828, gives about 0.0924. Both
    // sides must carry the tone at that amplitude within 0.001.
    EXPECT_NEAR (side, 0.5 * 0.70710678 / (1 + 4 * 0.70710678), 1e-3);
}

TEST (AudioFileImport, MP3EncoderDelayAndPaddingAreRemoved)
{
    ScratchFolder scratch;
    const auto source = scratch / "click.mp3";
    const auto take = scratch / "Audio.wav";

    // Silence with one burst at 0.5 s: after decoding, the burst is where it was written and the
    // take is as long as the input, not the encoder's whole frames.
    const juce::int64 frames = 44100, burstAt = 22050;
    ASSERT_TRUE (AudioFixtures::write (source, mp3, 44100, 1, frames,
                                       [&] (juce::int64 f, int)
                                       {
                                           // The burst is 441 frames, 10 ms at 44100 Hz, holding
                                           // ten cycles of 1 kHz.
                                           return f >= burstAt && f < burstAt + 441 ? (float) (0.8 * std::sin (twoPi * 1000.0 * (double) (f - burstAt) / 44100))
                                                                                       : 0.0f;
                                       }));
    ASSERT_TRUE (AudioFileImport::convert (source, take).wasOk());
    const auto s = AudioFixtures::read (take);
    // The take may differ from the 44100 input frames by two frames at most.
    EXPECT_NEAR ((double) s.left.size(), (double) frames, 2.0);

    size_t loudest = 0;

    for (size_t i = 0; i < s.left.size(); ++i)
        if (std::abs (s.left[i]) > std::abs (s.left[loudest]))
            loudest = i;

    // The loudest sample of a 441-frame burst of 1 kHz lies in its span.
    EXPECT_GE ((juce::int64) loudest, burstAt);
    EXPECT_LT ((juce::int64) loudest, burstAt + 441);

    size_t firstSound = 0;

    // The first sample reaching 0.05 must lie within 30 frames of frame 22050, so any decoder
    // delay left in the take fails here.
    while (firstSound < s.left.size() && std::abs (s.left[firstSound]) < 0.05f)
        ++firstSound;

    EXPECT_NEAR ((double) firstSound, (double) burstAt, 30.0);
}

//==============================================================================
TEST (AudioFileImport, FilesThatCannotBecomeATakeAreRefusedWithTheirNameAndReasonAndLeaveNothing)
{
    ScratchFolder scratch;
    const auto outFolder = scratch / "out";
    outFolder.createDirectory();

    auto text = scratch / "notes.mp3";
    // A text file with an audio extension must be refused for its content, not accepted for its
    // name.
    ASSERT_TRUE (text.replaceWithText ("These are my notes for the song, not a song.\n"));

    // A FLAC file missing its last third.
    const auto whole = scratch / "whole.flac";
    ASSERT_TRUE (AudioFixtures::write (whole, flac16, 44100, 2, 88200,
                                       [] (juce::int64 f, int) { return (float) std::sin ((double) f * 0.05) * 0.5f; }));
    const auto cut = scratch / "cut.flac";
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));
        // Keeps the first two thirds of the encoded bytes, so the header is intact but the frames
        // it announces are not all there.
        ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() * 2 / 3));
    }

    const auto empty = scratch / "empty.wav";
    // A file of zero bytes.
    ASSERT_TRUE (empty.create());

    const auto noFrames = scratch / "no-frames.wav";
    // A valid header with zero frames.
    ASSERT_TRUE (AudioFixtures::write (noFrames, wav16, 44100, 2, 0, [] (juce::int64, int) { return 0.0f; }));

    // Two hours at 8 kHz, 8-bit mono: its header says so, its body is a hole the file system
    // does not store.
    const auto long2h = scratch / "two-hours.wav";
    {
        // 2 × 3600 × 8000 = 57,600,000 data bytes. At 8000 frames a second and one byte a frame,
        // that is exactly two hours.
        const juce::uint32 dataBytes = 2u * 3600u * 8000u;
        juce::MemoryOutputStream h;
        // A 44-byte RIFF header, written little-endian by MemoryOutputStream. It holds the RIFF
        // size (36 + data), a 16-byte fmt chunk with format 1, one channel, 8000 Hz, 8000 bytes a
        // second, block align 1 and 8 bits, then the data chunk's size.
        h.write ("RIFF", 4);
        h.writeInt ((int) (36 + dataBytes));
        h.write ("WAVEfmt ", 8);
        h.writeInt (16);
        h.writeShort (1);
        h.writeShort (1);
        h.writeInt (8000);
        h.writeInt (8000);
        h.writeShort (1);
        h.writeShort (8);
        h.write ("data", 4);
        h.writeInt ((int) dataBytes);
        ASSERT_TRUE (long2h.replaceWithData (h.getData(), h.getDataSize()));
        // truncate grows the file to 44 + 57,600,000 bytes, so its size agrees with the header.
        ASSERT_EQ (::truncate (long2h.getFullPathName().toRawUTF8(), (off_t) (44 + dataBytes)), 0);
    }

    const auto fifo = QelTest::HostileFiles::fifo (scratch / "pipe.flac");
    const auto fine = scratch / "fine.wav";
    ASSERT_TRUE (AudioFixtures::write (fine, wav24, 48000, 2, 48000, [] (juce::int64, int) { return 0.1f; }));

    AudioImportLimits tinyDisk;
    // One second of stereo as a 44100 Hz 16-bit take is 44100 × 2 × 2 = 176,400 bytes, the 0.2 MB
    // the message names. 100,000 free bytes are shown as 0.1 MB.
    tinyDisk.freeBytes = 100000;

    const struct
    {
        const char* what;
        juce::File file;
        AudioImportLimits limits;
        const char* reason;
    } cases[] = {
        { "text named .mp3", text, {}, "it is not an audio file" },
        { "a truncated FLAC file", cut, {}, "it is cut short" },
        { "an empty file", empty, {}, "it is not an audio file" },
        { "a WAV file without frames", noFrames, {}, "it holds no sound" },
        { "a two-hour file", long2h, {}, "it is longer than 60 minutes (2:00:00)" },
        { "a pipe", fifo, {}, "FIFO" },
        { "a missing file", scratch / "gone.ogg", {}, "no such file" },
        { "a file larger than the free disk", fine, tinyDisk, "it needs 0.2 MB as a take and the disk has 0.1 MB free" },
    };

    for (const auto& c : cases)
    {
        const auto take = outFolder.getChildFile ("Audio.wav");
        // No progress callback is given, and each case supplies its own limits, default apart from
        // the disk case.
        const auto result = AudioFileImport::convert (c.file, take, {}, c.limits);
        ASSERT_TRUE (result.failed()) << c.what;
        const auto message = result.getErrorMessage();
        // Every message starts with the quoted file name and a colon, such as "cut.flac": , and
        // stays on one line.
        EXPECT_TRUE (message.startsWith ("\"" + c.file.getFileName() + "\": ")) << c.what << ": " << message;
        EXPECT_TRUE (message.contains (c.reason)) << c.what << ": " << message;
        EXPECT_FALSE (message.containsChar ('\n')) << c.what;
        // A refused file leaves neither a partial take nor a temporary file in the output folder.
        EXPECT_EQ (strayFiles (outFolder, {}), juce::StringArray()) << c.what;
    }

    // The same file imports once there is room.
    EXPECT_TRUE (AudioFileImport::convert (fine, outFolder.getChildFile ("Audio.wav")).wasOk());
}

TEST (AudioFileImport, ACancelStopsTheConversionAndLeavesNothingNorTheOldFileChanged)
{
    ScratchFolder scratch;
    const auto source = scratch / "long.flac";
    // Twenty seconds at 48 kHz, 960,000 frames: long enough for several progress reports before
    // the cancel.
    ASSERT_TRUE (AudioFixtures::write (source, flac24, 48000, 2, 48000 * 20,
                                       [] (juce::int64 f, int) { return (float) std::sin ((double) f * 0.01) * 0.3f; }));
    const auto take = (scratch / "out").getChildFile ("Audio.wav");
    take.getParentDirectory().createDirectory();
    // An older file already at the take's path must survive a cancelled conversion untouched.
    ASSERT_TRUE (take.replaceWithText ("an older file of this name"));

    std::vector<double> seen;
    const auto result = AudioFileImport::convert (source, take,
                                                  [&] (double fraction)
                                                  {
                                                      seen.push_back (fraction);
                                                      // Returning false asks the conversion to stop, so
                                                      // the first report at or past 0.3 cancels it.
                                                      return fraction < 0.3;
                                                  });

    EXPECT_EQ (result.getErrorMessage(), juce::String (AudioFileImport::cancelled));
    // There must be at least three reports, in rising order, and the conversion must stop before
    // half way.
    ASSERT_GE (seen.size(), 3u);
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    EXPECT_LT (seen.back(), 0.5);
    EXPECT_EQ (take.loadFileAsString(), "an older file of this name");
    EXPECT_EQ (strayFiles (take.getParentDirectory(), { "Audio.wav" }), juce::StringArray());
}
