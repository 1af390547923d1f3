// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TunerDisplay.h"

namespace K390
{

void TunerDisplay::setFreq (float hz, QelJuce_Tuner_ModeBase& mode, const TunerLib& tuner, double nowMs)
{
    DBG ("setFreq() freq = " << hz);

    // Written as a negated comparison so that a NaN, which compares false, clears the note as
    // silence does; ticking and the LEDs are left for tick() to fade and time out.
    if (! (hz > floorHz))
    {
        note = noSignal;
        return;
    }

    cents = (float) tuner.ConvertFreqToCent (hz);
    SetLedStep (mode.GetLedPos (cents, centreLed));

    TunerScale scale;
    TunerLib::GetScaleAndOctave (cents, scale);
    note = scale.note;
    stringIndex = mode.Get7SegNumber (cents);
    lastDetectionMs = nowMs;
    ticking = true;
}

void TunerDisplay::SetLedStep (int step)
{
    // Only real LEDs: a pitch without a target (-1) shows nothing new.
    if (! juce::isPositiveAndBelow (step, numLeds))
        return;

    ledStep = step;
    // The first target also becomes its own previous one; after that the old target is kept so
    // UpdateLedStatus() can tell a small move from a jump.
    previousTarget = target < 0 ? step : target;
    target = step;
    UpdateLedStatus();
}

bool TunerDisplay::UpdateLedStatus()
{
    const auto before = brightness;
    const int displayedBefore = displayed;

    for (auto& b : brightness)
        if (b > 0)
            --b;

    if (target >= 0)
    {
        if (displayed < 0)
            displayed = target;
        else if (displayed != target)
            displayed =
                std::abs (target - previousTarget) <= walkLimit ? displayed + (target > displayed ? 1 : -1) : target;

        brightness[(size_t) displayed] = maxBrightness;
    }

    return brightness != before || displayed != displayedBefore;
}

bool TunerDisplay::tick (double nowMs)
{
    bool changed = UpdateLedStatus();

    if (nowMs - lastDetectionMs > timeoutMs)
    {
        // The timeout counts as a change only when a note was still showing.
        changed = changed || hasSignal();
        note = noSignal;
        ticking = false;
    }

    return changed;
}

} // namespace K390
