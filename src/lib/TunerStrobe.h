// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{
class QelJuce_Tuner_ModeBase;

/** The strobe view of the tuner, apart from drawing it: a band pattern that drifts right when the
    string is sharp and left when it is flat, at a speed proportional to how far it is off, and
    stands still within stillCents of the target, with a readout to 0.1 cent.

    Every detector report sets the deviation (setReading()); the section's timer calls advance()
    with the time, which moves the bands by the speed of the latest reading. Without a signal
    the bands stand. Times are milliseconds of any steadily rising clock, handed in so that tests
    can drive them. Message thread only.
*/
class TunerStrobe
{
public:
    /** Within this many cents of the target the bands stand still. */
    static constexpr float stillCents = 0.1f;

    /** Band periods per second for each cent off (a 1-cent error crosses half a band each
        second, a 10-cent error five bands). */
    static constexpr double periodsPerSecondPerCent = 0.5;

    /** The longest step advance() takes at once: a stalled timer does not make the bands leap. */
    static constexpr double longestStepMs = 100.0;

    /** The deviation in cents of a reading `cents` (from A4) from its target in `mode`; false
        when the mode has no target for it. */
    static bool deviationOf (float cents, QelJuce_Tuner_ModeBase& mode, float& deviation);

    /** The latest reading, `deviation` cents from the target, at `nowMs`. */
    void setReading (float deviation, double nowMs) noexcept;

    /** No signal: the bands stand and the readout is empty. */
    void clear() noexcept;

    /** Moves the bands on to `nowMs` at the speed of the latest reading. */
    void advance (double nowMs) noexcept;

    bool hasReading() const noexcept { return reading; }
    float getDeviation() const noexcept { return deviation; }

    /** Band periods per second: positive to the right (sharp), negative to the left (flat), 0
        when still or without a signal. */
    double getVelocity() const noexcept;

    /** Where the bands stand, as a fraction of a period: 0 <= phase < 1. */
    double getPhase() const noexcept { return phase; }

    /** The readout of `deviation` to 0.1 cent: "+1.3", "-0.4", "0.0". */
    static juce::String readout (float deviation);

private:
    bool reading = false;
    float deviation = 0.0f;
    double phase = 0.0;
    double lastMs = 0.0;
    bool timed = false;
};

} // namespace K390
