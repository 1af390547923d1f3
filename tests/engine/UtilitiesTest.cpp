// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/Utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <vector>

TEST (Curve, MapsThroughPowerCurvesIntoTheOutputRangeWhicheverWayItIsGiven)
{
    struct Case
    {
        int type;
        double power, value, a, b, c, d, expected;
    };

    // The value is placed in its input range, given either way round: 5 in 0 ... 10 is 0.5. Type 0
    // raises it to the power, 0.5^2 = 0.25, and type 2 takes 1 - (1 - x)^power; the result is
    // scaled from the low end of the output range, so 0.25 on 0 ... 100 gives 25. Type 1 answers
    // the value itself even for empty ranges; other types, and an empty input range for types 0
    // and 2, answer 0.
    const Case cases[] = {
        {0, 2, 5, 0, 10, 100, 0, 25}, // the output runs from 0 up to 100 although given as 100, 0
        {0, 2, 5, 0, 10, 0, 100, 25},    {0, 2, 5, 10, 0, 0, 100, 25}, // so does the input
        {0, 1, 2.5, 0, 10, -10, 10, -5}, {0, 3, 10, 0, 10, 0, 1, 1},
        {2, 2, 5, 0, 10, 0, 100, 75},                                         // 1 - (1 - 0.5)^2
        {2, 2, 0, 0, 10, 20, 40, 20},    {1, 3, 7.25, 0, 10, 100, 200, 7.25}, // no mapping: the value itself
        {1, 3, -4, 5, 5, 0, 0, -4},      {3, 2, 5, 0, 10, 0, 100, 0},         // unknown type
        {-1, 2, 5, 0, 10, 0, 100, 0},    {0, 2, 5, 5, 5, 0, 100, 0},          // empty input range
        {2, 2, 5, 5, 5, 0, 100, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " value " << c.value << " range " << c.a << ".."
                                         << c.b);
        // With power 1 on -10 ... 10, 2.5 gives 0.25 and so -5; with type 2 and value 0, 1 - 1^2 =
        // 0 gives the low end, 20; a value at the top gives 1^3 = 1.
        EXPECT_DOUBLE_EQ (Utilities::ToCurve (c.type, c.power, c.value, c.a, c.b, c.c, c.d), c.expected);
    }

    // FromCurve takes the value, then the range it lies in, then the range to map into, and undoes
    // the curve: 25 on 0 ... 100 is 0.25, its square root 0.5, which is 5 on 0 ... 10. For type 2,
    // 75 gives 1 - sqrt (0.25) = 0.5, again 5.
    EXPECT_DOUBLE_EQ (Utilities::FromCurve (0, 2, 25, 0, 100, 0, 10), 5);
    EXPECT_DOUBLE_EQ (Utilities::FromCurve (2, 2, 75, 0, 100, 0, 10), 5);
    EXPECT_DOUBLE_EQ (Utilities::FromCurve (1, 2, 42, 0, 100, 0, 10), 42);
    // An empty first range, 3 ... 3, and an unknown type 7 both answer 0, as in ToCurve.
    EXPECT_DOUBLE_EQ (Utilities::FromCurve (0, 2, 5, 3, 3, 0, 10), 0);
    EXPECT_DOUBLE_EQ (Utilities::FromCurve (7, 2, 5, 0, 10, 0, 10), 0);
}

TEST (Curve, FromCurveUndoesToCurve)
{
    // Types 0 and 2 only, since type 1 passes the value through; the powers include fractional
    // ones, and the values run from -20 to 77.5, all inside the input range.
    for (int type : {0, 2})
        for (double power : {0.5, 1.0, 2.0, 3.7})
            for (double value = -20.0; value <= 80.0; value += 7.5)
            {
                // The output range is given reversed, 1000 to 0, and FromCurve gets both ranges in
                // reverse order again, so the round trip also checks that range order does not
                // matter.
                const double mapped = Utilities::ToCurve (type, power, value, -20, 80, 1000, 0);
                EXPECT_NEAR (Utilities::FromCurve (type, power, mapped, 1000, 0, 80, -20), value, 1e-9)
                    << "type " << type << " power " << power;
            }
}

// A beat is rate * 60 / tempo samples and the position is rounded down to a whole number of beats:
// at 120 bpm and 44100 Hz a beat is 22050, so 50000 lies in the third beat and snaps to 44100,
// while 22049 is one short of the first beat and gives 0.
TEST (SnappedSamplePos, RoundsDownToAWholeBeat)
{
    struct Case
    {
        juce::int64 position;
        int tempo;
        double rate, expected;
    };

    // At 90 bpm a beat is 29400 samples, so 1000 gives 0; the last position lies far beyond 32
    // bits and is 4000000 beats of 22050 plus 5, so only the 5 is dropped.
    const Case cases[] = {
        {50000, 120, 44100, 44100},  {50000, 0, 44100, 44100}, // half-second beats when there is no tempo
        {50000, 120, 0, 44100},                                // 44100 Hz when there is no rate
        {22049, 120, 44100, 0},      {22050, 120, 44100, 22050},
        {100000, 100, 48000, 86400}, // 28800 samples a beat
        {1000, 90, 44100, 0},        {88200 * 1000000LL + 5, 120, 44100, 88200 * 1000000LL},
    };

    // expected is held as a double; every value is below 2^53, so the cast to int64 is exact.
    for (const auto& c : cases)
        EXPECT_EQ (Utilities::SnappedSamplePos (c.position, c.tempo, c.rate), (juce::int64) c.expected)
            << c.position << " at " << c.tempo << " bpm, " << c.rate << " Hz";
}

// IPExec scales a float block and IPExecToStream an interleaved stereo block of shorts by the same
// fade: sample k of a block starting at blockStart changes only if blockStart + k lies in
// [fadeStart, fadeStart + length).
TEST (Fade, ChangesOnlyTheSamplesInsideTheFade)
{
    struct Case
    {
        const char* what;
        bool fadeIn;
        int length;
        juce::int64 blockStart, fadeStart;
        int first, end; // the samples that change: [first, end)
    };

    // Block 1000 ... 1063 against a fade over 1030 ... 1129 changes samples 30 to 63; a fade over
    // 960 ... 1059 changes 0 to 59; a fade of 10 at 5 in a block at 0 changes 5 to 14.
    const Case cases[] = {
        {"fade-in starting inside the block", true, 100, 1000, 1030, 30, 64},
        {"fade-out starting inside the block", false, 100, 1000, 1030, 30, 64},
        {"fade-in ending inside the block", true, 100, 1000, 960, 0, 60},
        {"fade-out ending inside the block", false, 100, 1000, 960, 0, 60},
        {"fade inside the block", true, 10, 0, 5, 5, 15},
        {"fade over before the block", true, 100, 1000, 800, 0, 0},
        {"fade not begun yet", false, 100, 1000, 1064, 0, 0},
        {"empty fade", true, 0, 0, 10, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples (64, 0.5f);
        std::vector<short> stream (128);

        // 64 frames of left +20000 and right -20000, so both channels and the sign of the scaling
        // show.
        for (size_t i = 0; i < stream.size(); ++i)
            stream[i] = (short) (i % 2 == 0 ? 20000 : -20000);

        Utilities::IPExec (c.fadeIn, c.length, c.blockStart, c.fadeStart, 64, samples.data());
        Utilities::IPExecToStream (c.fadeIn, c.length, c.blockStart, c.fadeStart, 64, stream.data());

        for (int k = 0; k < 64; ++k)
        {
            const bool inside = k >= c.first && k < c.end;
            // rise is 0 at fadeStart and grows by 1 / length per sample; for the empty fade it
            // divides by zero, but then no sample is inside and gain goes unused.
            const double rise = (double) (c.blockStart + k - c.fadeStart) / c.length;
            const double gain = c.fadeIn ? rise : 1.0 - rise;

            EXPECT_NEAR (samples[(size_t) k], inside ? 0.5 * gain : 0.5, 1e-6) << "sample " << k;
            // The expected short is truncated to int; the tolerance of 1 accepts rounding either
            // way.
            EXPECT_NEAR (stream[(size_t) k * 2], inside ? (int) (20000 * gain) : 20000, 1) << "frame " << k;
            EXPECT_NEAR (stream[(size_t) k * 2 + 1], inside ? (int) (-20000 * gain) : -20000, 1) << "frame " << k;
        }
    }

    // The first sample of a fade-in is silent, and of a fade-out untouched.
    std::vector<float> in (64, 1.0f), out (64, 1.0f);
    Utilities::IPExec (true, 100, 0, 30, 64, in.data());
    Utilities::IPExec (false, 100, 0, 30, 64, out.data());
    EXPECT_EQ (in[30], 0.0f);
    EXPECT_EQ (out[30], 1.0f);
    // The sample before the fade starts keeps its value.
    EXPECT_EQ (in[29], 1.0f);
}

TEST (AppGetUserName, AnswersTheAccountsNameWhateverTheEnvironmentSays)
{
    // The account's own entry in the password file, found by the process's user number.
    juce::String expected;
    // The user number as text, to compare with the third field of each /etc/passwd line.
    const auto uid = juce::String ((int) ::getuid());

    for (const auto& line : juce::StringArray::fromLines (juce::File ("/etc/passwd").loadFileAsString()))
        if (const auto fields = juce::StringArray::fromTokens (line, ":", ""); fields.size() > 2 && fields[2] == uid)
            expected = fields[0];

    // The test needs the account listed in /etc/passwd; without that entry there is nothing to
    // compare against.
    ASSERT_TRUE (expected.isNotEmpty()) << "this machine lists the test's user in /etc/passwd";

    // USER and LOGNAME are set to another name so that an answer taken from them would fail the
    // check; both are restored right after the call, before any check runs.
    const juce::String savedUser (std::getenv ("USER")), savedLogName (std::getenv ("LOGNAME"));
    ::setenv ("USER", "somebody-else", 1);
    ::setenv ("LOGNAME", "somebody-else", 1);
    const auto answered = Utilities::AppGetUserName();
    ::setenv ("USER", savedUser.toRawUTF8(), 1);
    ::setenv ("LOGNAME", savedLogName.toRawUTF8(), 1);

    EXPECT_EQ (answered, expected);
    // isVista answers false on this platform.
    EXPECT_FALSE (Utilities::isVista());
}
