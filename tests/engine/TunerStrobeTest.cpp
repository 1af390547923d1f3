// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The strobe view's model (drift direction and speed from the detector's readings, the still
// band, the readout to 0.1 cent) and the reference pitch typed in tenths of a hertz.

#include "lib/TunerLib.h"
#include "lib/TunerModes.h"
#include "lib/TunerStrobe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace K390;

namespace
{
/** How far the bands moved (in periods, signed) over `ms` after a reading of `cents` off, in
    10 ms ticks. Unwraps the phase tick by tick. */
double driftOver (float cents, double ms)
{
    TunerStrobe strobe;
    strobe.setReading (cents, 1000.0);
    double moved = 0.0, last = strobe.getPhase();

    for (double t = 1010.0; t <= 1000.0 + ms; t += 10.0)
    {
        strobe.advance (t);
        double d = strobe.getPhase() - last;
        d -= std::round (d); // a tick never moves half a period at these speeds
        moved += d;
        last = strobe.getPhase();
    }

    return moved;
}
} // namespace

TEST (TunerStrobe, BandsDriftRightWhenSharpLeftWhenFlatAtASpeedProportionalToTheError)
{
    const struct
    {
        float cents;
        double periodsPerSecond;
    } cases[] = {
        { 0.0f, 0.0 },  { 0.05f, 0.0 },   { -0.09f, 0.0 }, // still within 0.1 cent
        { 0.1f, 0.05 }, { -0.1f, -0.05 }, { 1.0f, 0.5 },   { -3.0f, -1.5 }, { 12.5f, 6.25 }, { -40.0f, -20.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (driftOver (c.cents, 2000.0) / 2.0, c.periodsPerSecond, 1e-6) << c.cents << " cents";

    // Twice the error, twice the speed.
    EXPECT_NEAR (driftOver (4.0f, 1000.0), 2.0 * driftOver (2.0f, 1000.0), 1e-9);
}

TEST (TunerStrobe, EachReportSetsTheSpeedFromThenOnAndNoSignalStandsStill)
{
    TunerStrobe strobe;
    auto advanceTo = [&strobe] (double from, double to)
    {
        for (double t = from + 50.0; t <= to; t += 50.0)
            strobe.advance (t);
    };

    strobe.setReading (2.0f, 0.0);
    advanceTo (0.0, 200.0); // 0.2 s at 1 period/s
    EXPECT_NEAR (strobe.getPhase(), 0.2, 1e-9);

    strobe.setReading (-2.0f, 300.0); // 0.1 s more at the old speed, then back
    EXPECT_NEAR (strobe.getPhase(), 0.3, 1e-9);
    advanceTo (300.0, 400.0);
    EXPECT_NEAR (strobe.getPhase(), 0.2, 1e-9);
    EXPECT_LT (strobe.getVelocity(), 0.0);

    strobe.clear();
    EXPECT_FALSE (strobe.hasReading());
    advanceTo (400.0, 900.0);
    EXPECT_NEAR (strobe.getPhase(), 0.2, 1e-9) << "no signal: still";

    // A stalled timer does not throw the bands far; a reading that is not a number is no signal.
    strobe.setReading (10.0f, 1000.0);
    strobe.advance (61000.0);
    EXPECT_NEAR (strobe.getPhase(), std::fmod (0.2 + 5.0 * TunerStrobe::longestStepMs / 1000.0, 1.0), 1e-9);
    strobe.setReading (std::nanf (""), 61010.0);
    EXPECT_FALSE (strobe.hasReading());
    EXPECT_EQ (strobe.getVelocity(), 0.0);
}

TEST (TunerStrobe, TheReadingIsTheDeviationFromTheModesTargetShownToATenthOfACent)
{
    TunerLib tuner;
    QelJuce_Tuner_Mode_Chromatic chromatic;
    QelJuce_Tuner_Mode_Guitor guitar;
    float deviation = 0.0f;

    // 441 Hz at A = 440 is +3.93 cents; at A = 440.5, +1.97.
    ASSERT_TRUE (TunerStrobe::deviationOf ((float) tuner.ConvertFreqToCent (441.0f), chromatic, deviation));
    EXPECT_EQ (TunerStrobe::readout (deviation), "+3.9");
    tuner.setReferenceTenths (4405);
    ASSERT_TRUE (TunerStrobe::deviationOf ((float) tuner.ConvertFreqToCent (441.0f), chromatic, deviation));
    EXPECT_EQ (TunerStrobe::readout (deviation), "+2.0");

    // A low E a little flat, read against the string in Guitar.
    tuner.setReference (440);
    ASSERT_TRUE (TunerStrobe::deviationOf ((float) tuner.ConvertFreqToCent (82.3f), guitar, deviation));
    EXPECT_EQ (TunerStrobe::readout (deviation), "-2.2");

    const struct
    {
        float cents;
        const char* text;
    } readouts[] = { { 0.0f, "0.0" },    { 0.04f, "0.0" },    { -0.04f, "0.0" },   { 0.05f, "+0.1" },
                     { -0.26f, "-0.3" }, { 49.96f, "+50.0" }, { -12.34f, "-12.3" } };

    for (const auto& r : readouts)
        EXPECT_EQ (TunerStrobe::readout (r.cents), r.text) << r.cents;

    EXPECT_FALSE (TunerStrobe::deviationOf (std::nanf (""), chromatic, deviation));
}

TEST (TunerReference, ATypedReferenceIsTakenInTenthsWithinItsLimits)
{
    const struct
    {
        const char* text;
        int tenths; // -1: refused
    } cases[] = {
        { "440", 4400 },
        { "440.5", 4405 },
        { " 441.2 Hz", 4412 },
        { "435.0", 4350 },
        { "445", 4450 },
        { "435", 4350 },
        { "444.96", 4450 },
        { "437.25", 4373 },
        { "434.9", -1 },
        { "445.1", -1 },
        { "440,5", -1 },
        { "", -1 },
        { "Hz", -1 },
        { "-440", -1 },
        { "4.4e2", -1 },
        { "440.1.2", -1 },
        { ".", -1 },
        { "nan", -1 },
        { "99999999999999999", -1 },
    };

    for (const auto& c : cases)
    {
        const auto parsed = TunerLib::parseReference (c.text);
        EXPECT_EQ (parsed.value_or (-1), c.tenths) << "\"" << c.text << "\"";
    }

    TunerLib tuner;
    tuner.setReferenceTenths (4405);
    EXPECT_EQ (tuner.getReferenceText(), "440.5");
    EXPECT_NEAR (tuner.ConvertFreqToCent (440.5f), 0.0, 1e-4);

    // The arrows step whole hertz from there and stop at the limits.
    EXPECT_TRUE (tuner.raiseReference());
    EXPECT_EQ (tuner.getReferenceTenths(), 4415);
    tuner.setReferenceTenths (4353);
    EXPECT_TRUE (tuner.lowerReference());
    EXPECT_EQ (tuner.getReferenceText(), "435");
    EXPECT_FALSE (tuner.lowerReference());
    tuner.setReferenceTenths (9999);
    EXPECT_EQ (tuner.getReferenceTenths(), 4450);
    EXPECT_FALSE (tuner.raiseReference());
}
