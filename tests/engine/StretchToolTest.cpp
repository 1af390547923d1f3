// qel-stretch end to end: a tone slowed down keeps its pitch, normal speed copies, and the
// command's usage, its one-line errors and its exit codes.

#include "audio/WaveFile.h"
#include "support/PitchMeter.h"
#include "support/ScratchFolder.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

using QelTest::ScratchFolder;
using QelTest::WavBytes;

namespace
{
struct Run
{
    int status = -1;
    juce::StringArray lines; // stdout and stderr together, without the framework's banner
};

Run runTool (const juce::StringArray& arguments)
{
    juce::StringArray command{ QEL_STRETCH_TOOL };
    command.addArray (arguments);
    juce::ChildProcess process;
    Run run;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.status = (int) process.getExitCode();
    run.lines.addLines (output);
    run.lines.removeEmptyStrings();

    for (int i = run.lines.size(); --i >= 0;)
        if (run.lines[i].startsWith ("JUCE v"))
            run.lines.remove (i);

    return run;
}

/** A mono 16-bit sine of `hz` at `rate`, `seconds` long. */
bool writeSine (const juce::File& file, int rate, int channels, double hz, double seconds)
{
    return WavBytes()
        .fmt ({ 1, channels, rate, 16 })
        .data16 ((int) (seconds * rate), channels,
                 [=] (int f, int) { return (int) std::lround (12000.0 * std::sin (2.0 * M_PI * hz * f / rate)); })
        .writeTo (file);
}

std::vector<double> leftOf (const K390::WaveFile& reader)
{
    std::vector<float> left ((size_t) reader.getLength()), right ((size_t) reader.getLength());
    float* out[2] = { left.data(), right.data() };
    reader.read (0, out, 0, (int) left.size());
    return { left.begin(), left.end() };
}
} // namespace

TEST (StretchTool, SlowsAToneDownWithoutLoweringItsPitch)
{
    ScratchFolder scratch;
    const auto in = scratch / "solo.wav";
    const auto out = scratch / "slow.wav";
    ASSERT_TRUE (writeSine (in, 48000, 1, 440.0, 2.0));

    const auto run = runTool ({ in.getFullPathName(), out.getFullPathName(), "--speed", "0.75" });
    ASSERT_EQ (run.status, 0) << run.lines.joinIntoString ("\n");
    EXPECT_TRUE (run.lines.isEmpty());

    const K390::WaveFile slowed (out, false);
    ASSERT_TRUE (slowed.isRecognised());
    EXPECT_EQ (slowed.getSampleRate(), 48000);
    EXPECT_EQ (slowed.getNumChannels(), 1);
    EXPECT_EQ (slowed.getBitsPerSample(), 16);

    // Three quarters as fast: a third longer, plus the module's short tail.
    const double seconds = (double) slowed.getLength() / 48000.0;
    EXPECT_GT (seconds, 2.0 / 0.75);
    EXPECT_LT (seconds, 2.0 / 0.75 + 0.2);

    const auto pitch = QelTest::PitchMeter::measure (leftOf (slowed), 440.0, 48000.0, 48000, 2048, 256);
    ASSERT_FALSE (pitch.frameCents.empty());
    EXPECT_LT (std::abs (pitch.longTermCents), 1.0);
}

TEST (StretchTool, NormalSpeedWritesTheSamplesUnchanged)
{
    ScratchFolder scratch;
    const auto in = scratch / "take.wav";
    const auto out = scratch / "same.wav";
    ASSERT_TRUE (writeSine (in, 44100, 2, 300.0, 0.5));

    ASSERT_EQ (runTool ({ "--speed=1.0", in.getFullPathName(), out.getFullPathName() }).status, 0);
    const K390::WaveFile original (in, false), copy (out, false);
    EXPECT_EQ (copy.getNumChannels(), 2);
    EXPECT_EQ (leftOf (copy), leftOf (original));
}

TEST (StretchTool, UsageErrorsAndBadFilesAreOneLineWithTheirExitCodes)
{
    ScratchFolder scratch;
    const auto good = scratch / "good.wav";
    ASSERT_TRUE (writeSine (good, 44100, 2, 440.0, 0.2));
    const auto wide = scratch / "wide.wav";
    ASSERT_TRUE (WavBytes().fmt ({ 1, 2, 44100, 24 }).dataRaw (600).writeTo (wide));
    const auto text = scratch / "text.wav";
    text.replaceWithText ("not audio");
    const auto oneHertz = scratch / "1hz.wav", oneGigahertz = scratch / "1ghz.wav";
    ASSERT_TRUE (WavBytes().fmt ({ 1, 1, 1, 16 }).dataRaw (600).writeTo (oneHertz));
    ASSERT_TRUE (WavBytes().fmt ({ 1, 1, 1000000000, 16 }).dataRaw (600).writeTo (oneGigahertz));
    const auto out = (scratch / "out.wav").getFullPathName();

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
        { { good.getFullPathName(), good.getFullPathName(), "--speed", "0.8" }, 2, "another file" },
        { { (scratch / "missing.wav").getFullPathName(), out, "--speed", "0.8" }, 1, "no such file" },
        { { text.getFullPathName(), out, "--speed", "0.8" }, 1, "not a WAV file" },
        { { wide.getFullPathName(), out, "--speed", "0.8" }, 1, "unsupported format" },
        { { good.getFullPathName(), (scratch / "text.wav/out.wav").getFullPathName(), "--speed", "0.8" },
          1,
          "text.wav/out.wav: Not a directory" },
        { { scratch.get().getFullPathName(), out, "--speed", "0.8" }, 1, ": is a directory" },
        { { oneHertz.getFullPathName(), out, "--speed", "0.8" }, 1, "its sample rate, 1 Hz, is out of range" },
        { { oneGigahertz.getFullPathName(), out, "--speed", "0.8" },
          1,
          "its sample rate, 1000000000 Hz, is out of range" },
    };

    const auto before = good.loadFileAsString();

    for (const auto& c : cases)
    {
        const auto run = runTool (c.arguments);
        EXPECT_EQ (run.status, c.status) << c.arguments.joinIntoString (" ");
        ASSERT_EQ (run.lines.size(), 1) << c.arguments.joinIntoString (" ") << ": " << run.lines.joinIntoString ("|");
        EXPECT_TRUE (run.lines[0].contains (c.says)) << run.lines[0];
    }

    EXPECT_EQ (good.loadFileAsString(), before) << "IN is never overwritten";
    EXPECT_FALSE (juce::File (out).exists());
}
