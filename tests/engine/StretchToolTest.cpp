// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// qel-stretch end to end: a tone slowed down and transposed comes out in time, as long as the
// speed makes it, at the pitch asked for and at its level; normal speed copies; and the command's
// usage, its one-line errors and its exit codes.

#include "audio/WaveFile.h"
#include "support/AudioFixtures.h"
#include "support/PitchMeter.h"
#include "support/ScratchFolder.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

using QelTest::ScratchFolder;
using QelTest::WavBytes;

namespace
{
// status stays -1 when the process cannot be started.
struct Run
{
    int status = -1;
    juce::StringArray lines; // stdout and stderr together, without the framework's banner
};

Run runTool (const juce::StringArray& arguments)
{
    // QEL_STRETCH_TOOL is the executable; the arguments follow it.
    juce::StringArray command{ QEL_STRETCH_TOOL };
    command.addArray (arguments);
    juce::ChildProcess process;
    Run run;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // Output is read until the child's streams close, and then the exit code is taken after
    // waiting up to 60 s.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.status = (int) process.getExitCode();
    run.lines.addLines (output);
    run.lines.removeEmptyStrings();

    // The loop runs backwards so that removing a line does not shift the lines not yet visited.
    for (int i = run.lines.size(); --i >= 0;)
        if (run.lines[i].startsWith ("JUCE v"))
            run.lines.remove (i);

    return run;
}

/** A mono 16-bit sine of `hz` at `rate`, `seconds` long. */
bool writeSine (const juce::File& file, int rate, int channels, double hz, double seconds)
{
    // A peak of 12000 counts out of 32768, the same sample in every channel (the channel argument
    // is ignored).
    return WavBytes()
        .fmt ({ 1, channels, rate, 16 })
        .data16 ((int) (seconds * rate), channels,
                 [=] (int f, int) { return (int) std::lround (12000.0 * std::sin (2.0 * M_PI * hz * f / rate)); })
        .writeTo (file);
}

std::vector<double> leftOf (const K390::WaveFile& reader)
{
    // A right buffer is supplied so a stereo read has somewhere to write. Only the left one is
    // returned, as doubles.
    std::vector<float> left ((size_t) reader.getLength()), right ((size_t) reader.getLength());
    float* out[2] = { left.data(), right.data() };
    reader.read (0, out, 0, (int) left.size());
    return { left.begin(), left.end() };
}
} // namespace

TEST (StretchTool, SlowsAndTransposesAToneInTimeAtTheRightPitchAndLevel)
{
    // A quarter second of silence, then a steady 440 Hz tone: the output keeps the silence in
    // proportion (the module's delay taken out), lasts input / speed, and holds the tone at the
    // transposed pitch, at the input's level, without a step larger than a clean tone makes.
    constexpr int rate = 48000;
    // level is the peak as a float sample: 12000 / 32768 ≈ 0.366.
    constexpr double hz = 440.0, level = 12000.0 / 32768.0, silence = 0.25, seconds = 2.0;
    ScratchFolder scratch;
    const auto in = scratch / "solo.wav";
    const auto out = scratch / "slow.wav";
    ASSERT_TRUE (WavBytes()
                     .fmt ({ 1, 1, rate, 16 })
                     .data16 ((int) (seconds * rate), 1,
                              [] (int f, int)
                              {
                                  // t is negative for the first quarter second, giving zeros.
                                  // After that the sine starts at phase 0.
                                  const double t = (double) f / rate - silence;
                                  return t < 0.0 ? 0 : (int) std::lround (12000.0 * std::sin (2.0 * M_PI * hz * t));
                              })
                     .writeTo (in));

    const struct
    {
        const char* speed;
        int semitones;
        int cents;
    } cases[] = { { "0.5", 0, 0 },  { "0.75", 0, 0 },   { "1.0", 5, 0 },  { "0.75", -5, 0 },
                  { "0.5", 12, 0 }, { "0.75", -12, 0 }, { "1.0", 0, 25 }, { "0.5", 1, -50 } };

    for (const auto& c : cases)
    {
        const juce::String what = juce::String ("speed ") + c.speed + ", " + juce::String (c.semitones) + " semitones, "
                                  + juce::String (c.cents) + " cents";
        const auto run = runTool ({ in.getFullPathName(), out.getFullPathName(), "--speed", c.speed, "--semitones",
                                    juce::String (c.semitones), "--cents=" + juce::String (c.cents) });
        ASSERT_EQ (run.status, 0) << what << ": " << run.lines.joinIntoString ("\n");
        EXPECT_TRUE (run.lines.isEmpty()) << what;

        const K390::WaveFile slowed (out);
        ASSERT_TRUE (slowed.isRecognised()) << what;
        EXPECT_EQ (slowed.getSampleRate(), rate);
        EXPECT_EQ (slowed.getNumChannels(), 1);
        EXPECT_EQ (slowed.getBitsPerSample(), 16);

        const double speed = juce::String (c.speed).getDoubleValue();
        // At speed 0.5 this is 2 × 48000 / 0.5 = 192000 frames, with a tolerance of 0.1 %, or 192
        // frames.
        const double expectedLength = seconds * rate / speed;
        EXPECT_NEAR ((double) slowed.getLength(), expectedLength, expectedLength * 0.001) << what;

        const auto y = leftOf (slowed);
        // The steady part starts 0.3 s of input time after the onset and ends 0.1 s before the
        // end. At speed 0.5 that is frames 52800 to 187200, and the check below requires at least
        // half a second between them.
        const auto steadyFrom = (size_t) ((silence + 0.3) / speed * rate);
        const auto steadyTo = (size_t) (expectedLength - 0.1 * rate);
        ASSERT_LT (steadyFrom + (size_t) rate / 2, steadyTo) << what;

        // The tone comes in where the input's did, at the new speed (within the smear of the
        // pitch shifter's two taps, which read up to half a window apart).
        const auto onset = (size_t) std::distance (
            y.begin(), std::find_if (y.begin(), y.end(), [] (double v) { return std::abs (v) > 0.5 * level; }));
        EXPECT_NEAR ((double) onset / rate, silence / speed, 0.03) << what;

        // Semitones and cents combine into cents. Case 1, -50 gives +50 cents: 440 × 2^(50/1200) ≈
        // 452.9 Hz.
        const double target = hz * std::pow (2.0, (100.0 * c.semitones + c.cents) / 1200.0);
        const std::vector<double> steady (y.begin() + (long) steadyFrom, y.begin() + (long) steadyTo);
        const auto pitch = QelTest::PitchMeter::measure (steady, target, rate, 0, 2048, 256);
        ASSERT_FALSE (pitch.frameCents.empty()) << what;
        EXPECT_LT (std::abs (pitch.longTermCents), 1.0) << what;

        double squares = 0.0, largestStep = 0.0;

        // Starting at 1 lets each sample be compared with the one before. The sum then covers size
        // - 1 samples, which is why the mean below divides by size - 1.
        for (size_t i = 1; i < steady.size(); ++i)
        {
            squares += steady[i] * steady[i];
            largestStep = std::max (largestStep, std::abs (steady[i] - steady[i - 1]));
        }

        // A sine of peak A has mean square A²/2, so 0 dB means the output keeps the input's level.
        const double rmsDb = 10.0 * std::log10 (squares / (double) (steady.size() - 1) / (level * level / 2.0));
        EXPECT_LT (std::abs (rmsDb), 0.5) << what;
        EXPECT_LT (pitch.rippleDb, 0.5) << what;

        // A clean tone of the target pitch steps by at most 2 A sin (pi f / rate); the WAV's
        // rounding adds a count either side.
        const double cleanStep = 2.0 * level * std::sin (M_PI * target / rate) + 2.0 / 32768.0;
        EXPECT_LE (largestStep, cleanStep) << what;
    }
}

TEST (StretchTool, NormalSpeedWritesTheSamplesUnchanged)
{
    ScratchFolder scratch;
    const auto in = scratch / "take.wav";
    const auto out = scratch / "same.wav";
    // A half-second stereo 300 Hz sine at 44100 Hz.
    ASSERT_TRUE (writeSine (in, 44100, 2, 300.0, 0.5));

    // The option may be written as "--speed=1.0" and placed before the file names.
    ASSERT_EQ (runTool ({ "--speed=1.0", in.getFullPathName(), out.getFullPathName() }).status, 0);
    const K390::WaveFile original (in), copy (out);
    EXPECT_EQ (copy.getNumChannels(), 2);
    // The output's left channel must match the input's sample for sample.
    EXPECT_EQ (leftOf (copy), leftOf (original));
}

TEST (StretchTool, ReadsEveryAudioFormatAtItsRateAndWritesItsChannelsSlowed)
{
    using Kind = QelTest::AudioFixtures::Kind;
    ScratchFolder scratch;
    const auto out = scratch / "out.wav";

    const struct
    {
        Kind kind;
        int rate;
        int channels;
        int outChannels;
    } cases[] = {
        { { "FLAC 24-bit", SF_FORMAT_FLAC, SF_FORMAT_PCM_24 }, 48000, 2, 2 },
        { { "AIFF float", SF_FORMAT_AIFF, SF_FORMAT_FLOAT }, 22050, 1, 1 },
        { { "Ogg Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS }, 44100, 2, 2 },
        { { "Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS }, 48000, 1, 1 },
        { { "MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III }, 44100, 2, 2 },
        { { "WAV 6 channels", SF_FORMAT_WAV, SF_FORMAT_PCM_16 }, 44100, 6, 2 },
    };

    for (const auto& c : cases)
    {
        const auto in = scratch / "in";
        const auto seconds = 1.0;
        ASSERT_TRUE (QelTest::AudioFixtures::write (in, c.kind, c.rate, c.channels, (juce::int64) (seconds * c.rate),
                                                    [&] (juce::int64 f, int) { return (float) (0.4 * std::sin (2.0 * M_PI * 440.0 * (double) f / c.rate)); }))
            << c.kind.name;
        const auto run = runTool ({ in.getFullPathName(), out.getFullPathName(), "--speed", "0.8" });
        ASSERT_EQ (run.status, 0) << c.kind.name << ": " << run.lines.joinIntoString ("|");

        const K390::WaveFile result (out);
        EXPECT_EQ (result.getSampleRate(), c.rate) << c.kind.name;
        EXPECT_EQ (result.getNumChannels(), c.outChannels) << c.kind.name;
        // At speed 0.8 one second becomes 1.25 s, within 30 ms.
        EXPECT_NEAR ((double) result.getLength() / c.rate, seconds / 0.8, 0.03) << c.kind.name;
    }
}

TEST (StretchTool, UsageErrorsAndBadFilesAreOneLineWithTheirExitCodes)
{
    ScratchFolder scratch;
    const auto good = scratch / "good.wav";
    ASSERT_TRUE (writeSine (good, 44100, 2, 440.0, 0.2));
    const auto wide = scratch / "wide.wav";
    // A WAV header of a format no reader knows (tag 0x1234).
    ASSERT_TRUE (WavBytes().fmt ({ 0x1234, 2, 44100, 24 }).dataRaw (600).writeTo (wide));
    const auto text = scratch / "text.wav";
    text.replaceWithText ("not audio");
    const auto oneHertz = scratch / "1hz.wav", oneGigahertz = scratch / "1ghz.wav";
    // Sample rates of 1 Hz and 10^9 Hz, both to be refused as out of range.
    ASSERT_TRUE (WavBytes().fmt ({ 1, 1, 1, 16 }).dataRaw (600).writeTo (oneHertz));
    ASSERT_TRUE (WavBytes().fmt ({ 1, 1, 1000000000, 16 }).dataRaw (600).writeTo (oneGigahertz));
    const auto out = (scratch / "out.wav").getFullPathName();

    // --help exits 0 and starts with the usage line.
    const auto help = runTool ({ "--help" });
    EXPECT_EQ (help.status, 0);
    EXPECT_TRUE (help.lines[0].startsWith ("usage: qel-stretch"));

    const struct
    {
        juce::StringArray arguments;
        int status;
        const char* says;
    } cases[] = {
        { {}, 2, "usage:" },
        { { good.getFullPathName(), out }, 2, "usage:" },
        { { good.getFullPathName(), out, "--speed", "0.4" }, 2, "0.5 to 1.0" },
        { { good.getFullPathName(), out, "--speed", "fast" }, 2, "0.5 to 1.0" },
        { { good.getFullPathName(), out, "--speed", "0.8", "--loud" }, 2, "unknown option" },
        { { good.getFullPathName(), out, "--speed", "0.8", "--semitones", "13" }, 2, "-12 to 12" },
        { { good.getFullPathName(), out, "--speed", "0.8", "--semitones", "1.5" }, 2, "-12 to 12" },
        { { good.getFullPathName(), out, "--speed", "1", "--cents", "-51" }, 2, "-50 to 50" },
        { { good.getFullPathName(), good.getFullPathName(), "--speed", "0.8" }, 2, "another file" },
        { { (scratch / "missing.wav").getFullPathName(), out, "--speed", "0.8" }, 1, "no such file" },
        { { text.getFullPathName(), out, "--speed", "0.8" }, 1, "it is not an audio file" },
        { { wide.getFullPathName(), out, "--speed", "0.8" }, 1, "it is not an audio file" },
        { { good.getFullPathName(), (scratch / "text.wav/out.wav").getFullPathName(), "--speed", "0.8" },
          1,
          "text.wav/out.wav: Not a directory" },
        { { scratch.get().getFullPathName(), out, "--speed", "0.8" }, 1, ": is a directory" },
        { { oneHertz.getFullPathName(), out, "--speed", "0.8" }, 1, "its sample rate, 1 Hz, is out of range" },
        { { oneGigahertz.getFullPathName(), out, "--speed", "0.8" },
          1,
          "its sample rate, 1000000000 Hz, is out of range" },
    };

    // The input's content is kept, so the case naming good.wav as both input and output can be
    // shown to leave it untouched.
    const auto before = good.loadFileAsString();

    for (const auto& c : cases)
    {
        const auto run = runTool (c.arguments);
        EXPECT_EQ (run.status, c.status) << c.arguments.joinIntoString (" ");
        ASSERT_EQ (run.lines.size(), 1) << c.arguments.joinIntoString (" ") << ": " << run.lines.joinIntoString ("|");
        EXPECT_TRUE (run.lines[0].contains (c.says)) << run.lines[0];
    }

    EXPECT_EQ (good.loadFileAsString(), before) << "IN is never overwritten";
    // Every case fails before it writes the output, so no out.wav is left behind.
    EXPECT_FALSE (juce::File (out).exists());
}
