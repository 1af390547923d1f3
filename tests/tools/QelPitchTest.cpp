// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// qel-pitch end to end: WAV files of plucked strings in, one line per report out, and its errors.

#include "support/SyntheticStrings.h"
#include "support/ToolRun.h"
#include "support/WavBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using Result = QelTest::ToolResult;

// Each test gets a temporary folder of its own, holding the WAV files it writes and the tool's
// captured output. TearDown removes the folder again.
class QelPitch : public ::testing::Test
{
protected:
    // The folder is deleted whole, so writeWav and run need not clean up after themselves.
    void TearDown() override { folder.deleteRecursively(); }

    /** Writes `channels` copies of `samples` as a WAV file of `bits` at `rate`. */
    juce::File writeWav (const juce::String& name, const std::vector<double>& samples, double rate, int channels,
                         int bits = 16)
    {
        // The folder may not exist yet, and TearDown takes it away after every test, so it is made
        // here on each call.
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        // A stream on an existing file writes on at its end, and the first case's loop reuses
        // "note.wav". Removing the old file keeps an earlier case's audio out of the new one.
        file.deleteFile();
        juce::AudioBuffer<float> buffer (channels, (int) samples.size());

        // Every channel gets the same samples, so a stereo file carries the note the same as a
        // mono one.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < (int) samples.size(); ++i)
                buffer.setSample (ch, i, (float) samples[(size_t) i]);

        juce::WavAudioFormat wav;
        // The writer is built with no metadata and no quality option, and it writes to the file's
        // new stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned) channels, bits, {}, 0));
        // ASSERT cannot be used in a function that returns a value. A failure is recorded here,
        // and the path is still returned so that the caller's checks report it.
        EXPECT_NE (writer, nullptr);

        // The writer is destroyed when the function returns. That completes the file before the
        // tool reads it.
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());

        return file;
    }

    // The tool runs with no environment assignments, and its stdout and stderr files land in this
    // test's folder.
    Result run (const juce::StringArray& args) { return QelTest::runTool (QEL_TEST_QEL_PITCH, args, folder); }

    /** The lines with a pitch, split into their fields. */
    static std::vector<juce::StringArray> pitchLines (const Result& r)
    {
        std::vector<juce::StringArray> lines;

        for (const auto& line : r.out)
        {
            // Report fields are split on single spaces, and quotes are not treated specially.
            auto fields = juce::StringArray::fromTokens (line, " ", "");

            // Lines whose second field is "0" are silence reports, so only lines with a measured
            // pitch are kept.
            if (fields.size() >= 2 && fields[1] != "0")
                lines.push_back (fields);
        }

        return lines;
    }

    juce::File folder = juce::File::createTempFile ("qel-pitch-test");
};
} // namespace

TEST_F (QelPitch, PrintsEachReportWithTheNoteCentsAndStringOfAMode)
{
    struct Case
    {
        const char* what;
        double hz, rate;
        int channels;
        juce::StringArray options;
        const char* note;
        double cents;
        const char* string;
    };

    // Worked cents: 1200·log2(0.9885) ≈ −20, so the flat E reads −20. A G2 of 98 Hz against the A2
    // string of 110 Hz gives 1200·log2(98/110) ≈ −200. With --down 1, a 77.78 Hz note (a semitone
    // below E2) lands on E2 at 0 cents.
    const Case cases[] = {
        { "a flat low E, stereo 48 kHz", 82.41 * 0.9885, 48000.0, 2, { "--mode", "Guitar" }, "E2", -20.0, "6" },
        { "Drop D: G2 goes to the A2 string", 98.0, 22050.0, 1, { "--mode", "drop d" }, "G2", -200.0, "5" },
        { "mode by number, a semitone down", 77.78, 44100.0, 1, { "--mode", "2", "--down", "1" }, "E2", 0.0, "6" },
        { "chromatic, reference 442: no string",
          442.0,
          44100.0,
          1,
          { "--mode", "Chromatic", "--reference", "442" },
          "A4",
          0.0,
          "-" },
        { "bass low B", 30.87, 44100.0, 1, { "--mode", "Bass", "--block", "512" }, "B0", 0.0, "5" },
    };

    for (const auto& k : cases)
    {
        QelTest::StringNote note;
        note.hz = k.hz;
        // The same rendered note is written at each case's own rate and channel count. The file
        // name is reused from case to case.
        const auto file = writeWav ("note.wav", note.render (k.rate, 1.0, 0.2), k.rate, k.channels);

        auto args = k.options;
        args.add (file.getFullPathName());
        const auto r = run (args);

        ASSERT_EQ (r.status, 0) << k.what << ": " << r.err.joinIntoString ("|");
        EXPECT_TRUE (r.err.isEmpty()) << k.what;
        // More than 40 lines are needed, so that the per-line checks below cover a real stretch of
        // the note.
        ASSERT_GT (r.out.size(), 40) << k.what;

        // Silence first, reported as 0, then the note.
        EXPECT_TRUE (r.out[0].endsWith (" 0")) << k.what << ": " << r.out[0];

        const auto lines = pitchLines (r);
        ASSERT_GT (lines.size(), 40u) << k.what;
        double previous = 0.0;

        for (const auto& f : lines)
        {
            // A mode adds three fields after the time and the frequency: the note, its cents and
            // the string, or "-" when there is none.
            ASSERT_EQ (f.size(), 5) << k.what << ": " << f.joinIntoString (" ");
            // Times must rise strictly from one report to the next, starting above zero.
            EXPECT_GT (f[0].getDoubleValue(), previous) << k.what;
            previous = f[0].getDoubleValue();
            // The measured frequency must lie within 3 cents of the frequency that was rendered,
            // whatever the mode.
            EXPECT_NEAR (QelTest::centsBetween (k.hz, f[1].getDoubleValue()), 0.0, 3.0) << k.what << ": " << f[1];
            EXPECT_EQ (f[2], k.note) << k.what;
            EXPECT_NEAR (f[3].getDoubleValue(), k.cents, 3.0) << k.what << ": " << f[3];
            EXPECT_EQ (f[4], k.string) << k.what;
        }

        const double lastTime = lines.back()[0].getDoubleValue();
        EXPECT_LE (lastTime, 1.2 + 1.0e-3) << k.what << ": times are seconds into the file";
    }
}

TEST_F (QelPitch, WithoutAModeItPrintsTimeAndFrequencyOnly)
{
    QelTest::StringNote note;
    note.hz = 110.0;
    const auto r = run ({ writeWav ("a.wav", note.render (44100.0, 0.5, 0.1), 44100.0, 1).getFullPathName() });

    ASSERT_EQ (r.status, 0);
    const auto lines = pitchLines (r);
    ASSERT_FALSE (lines.empty());

    for (const auto& f : lines)
    {
        EXPECT_EQ (f.size(), 2) << f.joinIntoString (" ");
        // The time must be digits and a dot only, with exactly three decimals. The frequency below
        // must have two.
        EXPECT_TRUE (f[0].containsOnly ("0123456789.") && f[0].fromFirstOccurrenceOf (".", false, false).length() == 3);
        EXPECT_TRUE (f[1].fromFirstOccurrenceOf (".", false, false).length() == 2) << f[1];
    }
}

TEST_F (QelPitch, RefusesBadFilesWithOneLineAndBadUsageWithStatusTwo)
{
    folder.createDirectory();
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");
    // These files are valid for the framework's writer, but each breaks one of the tool's limits:
    // three channels, a rate of 4 kHz, or 24 bits.
    const auto threeChannels = writeWav ("three.wav", std::vector<double> (4410, 0.1), 44100.0, 3);
    const auto tooSlow = writeWav ("slow.wav", std::vector<double> (400, 0.1), 4000.0, 1);
    // This silent, acceptable file serves the usage cases, so that only the arguments can cause
    // their errors.
    const auto good = writeWav ("good.wav", std::vector<double> (4410, 0.0), 44100.0, 1);
    const auto deep = writeWav ("deep.wav", std::vector<double> (4410, 0.1), 44100.0, 1, 24);
    const auto oneHertz = folder.getChildFile ("1hz.wav"), oneGigahertz = folder.getChildFile ("1ghz.wav");
    // Format tag 3 at 32 bits on a 1 Hz file: the rate error must be the one reported, even though
    // the sample format would also be refused.
    ASSERT_TRUE (QelTest::WavBytes().fmt ({ 3, 1, 1, 32 }).dataRaw (64).writeTo (oneHertz)); // 32-bit float too
    ASSERT_TRUE (QelTest::WavBytes().fmt ({ 1, 1, 1000000000, 16 }).dataRaw (64).writeTo (oneGigahertz));

    struct Case
    {
        const char* what;
        juce::StringArray args;
        int status;
        juce::String text;
    };

    // Bad files exit with 1 and bad arguments with 2. Each case names a piece of text that stderr
    // must contain.
    const Case cases[] = {
        { "missing file", { folder.getChildFile ("none.wav").getFullPathName() }, 1, "no such file" },
        { "not a WAV file", { text.getFullPathName() }, 1, "not a WAV file" },
        { "three channels", { threeChannels.getFullPathName() }, 1, "mono or stereo" },
        { "24 bits", { deep.getFullPathName() }, 1, "8- or 16-bit PCM" },
        { "4 kHz", { tooSlow.getFullPathName() }, 1, "8 to 192 kHz" },
        { "1 Hz, whatever its format", { oneHertz.getFullPathName() }, 1, "its sample rate, 1 Hz, is out of range" },
        { "1 GHz", { oneGigahertz.getFullPathName() }, 1, "its sample rate, 1000000000 Hz, is out of range" },
        { "a folder", { folder.getFullPathName() }, 1, folder.getFullPathName() + ": is a directory" },
        { "no file", {}, 2, "usage:" },
        { "two files", { good.getFullPathName(), good.getFullPathName() }, 2, "usage:" },
        { "unknown option", { "--loud", good.getFullPathName() }, 2, "usage:" },
        { "unknown mode", { "--mode", "Ukulele", good.getFullPathName() }, 2, "no tuning mode" },
        { "mode 10", { "--mode", "10", good.getFullPathName() }, 2, "no tuning mode" },
        { "reference 450", { "--reference", "450", good.getFullPathName() }, 2, "435 to 445" },
        { "reference 436.5", { "--reference", "436.5", good.getFullPathName() }, 2, "a whole number of hertz" },
        { "down 3", { "--down", "3", good.getFullPathName() }, 2, "0, 1 or 2" },
        { "block 0", { "--block", "0", good.getFullPathName() }, 2, "--block" },
        { "option without value", { good.getFullPathName(), "--mode" }, 2, "usage:" },
    };

    for (const auto& k : cases)
    {
        const auto r = run (k.args);
        EXPECT_EQ (r.status, k.status) << k.what;
        // No case may print a report before failing.
        EXPECT_TRUE (r.out.isEmpty()) << k.what;
        ASSERT_FALSE (r.err.isEmpty()) << k.what;
        EXPECT_TRUE (r.err.joinIntoString ("\n").contains (k.text)) << k.what << ": " << r.err.joinIntoString ("|");

        // File errors must come as exactly one stderr line. Usage errors may print more, such as
        // the usage text.
        if (k.status == 1)
        {
            EXPECT_EQ (r.err.size(), 1) << k.what;
        }
    }

    // Whole-number checking goes by value: "441.0" is accepted where 436.5 is refused.
    EXPECT_EQ (run ({ "--reference", "441.0", good.getFullPathName() }).status, 0) << "whole hertz with decimals";

    const auto help = run ({ "--help" });
    EXPECT_EQ (help.status, 0);
    // Help goes to stdout with status 0, unlike the usage errors, which go to stderr with status
    // 2.
    EXPECT_TRUE (help.out[0].startsWith ("usage: qel-pitch"));
}
