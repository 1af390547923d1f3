// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TunerStrobe.h"

#include "TunerModes.h"

#include <cmath>

namespace K390
{

bool TunerStrobe::deviationOf (float cents, QelJuce_Tuner_ModeBase& mode, float& deviation)
{
    float target = 0.0f;

    if (! std::isfinite (cents) || ! mode.GetTargetCents (cents, target))
        return false;

    deviation = cents - target;
    return true;
}

void TunerStrobe::setReading (float newDeviation, double nowMs) noexcept
{
    // The bands move at the old speed up to this report, and at the new one from it.
    advance (nowMs);
    reading = std::isfinite (newDeviation);
    deviation = reading ? newDeviation : 0.0f;
}

void TunerStrobe::clear() noexcept
{
    reading = false;
    deviation = 0.0f;
}

double TunerStrobe::getVelocity() const noexcept
{
    if (! reading || std::abs (deviation) < stillCents)
        return 0.0;

    return (double) deviation * periodsPerSecondPerCent;
}

void TunerStrobe::advance (double nowMs) noexcept
{
    if (timed)
    {
        const double step = juce::jlimit (0.0, longestStepMs, nowMs - lastMs);
        phase += getVelocity() * step / 1000.0;
        phase -= std::floor (phase);
    }

    lastMs = nowMs;
    timed = true;
}

juce::String TunerStrobe::readout (float deviation)
{
    const double tenths = std::round ((double) deviation * 10.0);

    if (! std::isfinite (tenths))
        return {};

    if (tenths == 0.0)
        return "0.0";

    return (tenths > 0 ? "+" : "") + juce::String (tenths / 10.0, 1);
}

} // namespace K390
