// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PrmPropLib.h"

#include <cmath>
#include <cstring>

namespace K390
{
namespace
{
// The step count used when a description yields 0, e.g. integer limits with equal minimum and
// maximum.
constexpr int defaultSteps = 300;
}

PrmPropLib::PrmPropLib (std::unique_ptr<Y_ParameterProperties> r) : record (std::move (r))
{
    if (record != nullptr)
        steps = stepsOf (record->vst);
}

int PrmPropLib::stepsOf (const VstParameterProperties& p)
{
    int result = 0;

    // Integer limits take precedence over a float step, and both over the switch flag.
    if ((p.flags & kVstParameterUsesIntegerMinMax) != 0)
        result = p.maxInteger - p.minInteger;
    else if ((p.flags & kVstParameterUsesFloatStep) != 0 && p.smallStepFloat != 0.0f)
        result = (int) std::floor (1.0f / p.smallStepFloat);
    else if ((p.flags & kVstParameterIsSwitch) != 0)
        result = 1;

    return result == 0 ? defaultSteps : result;
}

bool PrmPropLib::isSwitch() const noexcept
{
    // Without a record there is no switch, so toStep() falls back to `steps`.
    return record != nullptr && (record->vst.flags & kVstParameterIsSwitch) != 0;
}

void PrmPropLib::describe (bool asSwitch, int maximum)
{
    record = std::make_unique<Y_ParameterProperties>();
    // Zeroing the fresh record leaves every field but the flags and limits set below at 0.
    std::memset (record.get(), 0, sizeof (Y_ParameterProperties));

    if (asSwitch)
    {
        record->vst.flags = kVstParameterIsSwitch;
    }
    else
    {
        record->vst.flags = kVstParameterUsesIntegerMinMax;
        record->vst.minInteger = 0;
        record->vst.maxInteger = maximum;
    }

    steps = stepsOf (record->vst);
}

float PrmPropLib::toFloat (int step) const
{
    if (record == nullptr)
        return 0.0f;

    if (isSwitch())
        return step > 0 ? 1.0f : 0.0f;

    const int m = steps;

    if (step <= 0)
        return 0.0f;

    if (step >= m)
        return 1.0f;

    const float width = (float) (m + 1);
    // The middle of the step's interval: with 4 steps the width is 5, and step 2 gives (0.4 + 0.6)
    // / 2 = 0.5.
    const float value = ((float) step / width + (float) (step + 1) / width) * 0.5f;
    return juce::jmin (value, 1.0f);
}

int PrmPropLib::toStep (float value) const
{
    if (isSwitch())
        return value >= 1.0f ? 1 : 0;

    // Truncation after scaling recovers the step: 0.5 gives 2.6, so 2; 1.0 gives 5.1, so 5,
    // clamped to 4.
    const int step = (int) (value * (float) (steps + 1) + 0.1f);
    return juce::jlimit (0, steps, step);
}

} // namespace K390
