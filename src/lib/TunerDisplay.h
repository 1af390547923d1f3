// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "TunerModes.h"

#include <array>

namespace K390
{

/** What the tuner section shows, apart from drawing it: the note or string of the latest
    detection, and the 21 LEDs with their brightness.

    Detections arrive through setFreq(); the section's timer calls tick() every tickMs while
    isTicking() says so. The lit LED fades out over four ticks; when a new detection moves the
    target by at most five LEDs the lit LED walks towards it one LED per update, otherwise it
    jumps. Three seconds after the last detection the display shows no signal and the ticks
    stop. Times are milliseconds of any steadily rising clock, handed in so tests can drive
    them. Message thread only.
*/
class TunerDisplay
{
public:
    TunerDisplay() = default;

    /** The note while there is no signal. */
    static constexpr int noSignal = -1000;
    /** Detections at or below this many hertz clear the display. */
    static constexpr float floorHz = 15.0f;
    static constexpr int tickMs = 25;
    static constexpr double timeoutMs = 3000.0;
    static constexpr int maxBrightness = 4;
    static constexpr int numLeds = QelJuce_Tuner_ModeBase::numLeds;
    static constexpr int centreLed = QelJuce_Tuner_ModeBase::centreLed;
    /** Targets that moved by at most this many LEDs are walked to, others jumped to. */
    static constexpr int walkLimit = 5;

    /** A detected pitch in Hz (0 for silence) at time `nowMs`, read in `mode` with `tuner`'s
        reference and half tuning. */
    void setFreq (float hz, QelJuce_Tuner_ModeBase& mode, const TunerLib& tuner, double nowMs);

    /** Sets the target LED (0 ... 20; anything else is ignored). */
    void SetLedStep (int step);

    /** One update: every lit LED fades one level, the displayed LED moves to or towards the
        target and lights fully. True when anything changed. */
    bool UpdateLedStatus();

    /** A timer tick at `nowMs`: an update, and the end of the signal 3 s after the last
        detection (which also stops the ticks). True when the picture changed. */
    bool tick (double nowMs);

    /** Whether the section's timer should run. */
    bool isTicking() const noexcept { return ticking; }

    bool hasSignal() const noexcept { return note != noSignal; }
    /** The note of the latest detection (TunerScale numbering), or noSignal. */
    int getNote() const noexcept { return note; }
    int getStringIndex() const noexcept { return stringIndex; }
    /** The latest detection in cents from A4, as the mode reads it. */
    float getCents() const noexcept { return cents; }
    /** The LED step last set: the arrows show which side of the centre it is on. */
    int getLedStep() const noexcept { return ledStep; }
    int getBrightness (int led) const noexcept
    {
        return juce::isPositiveAndBelow (led, numLeds) ? brightness[(size_t) led] : 0;
    }
    int getTarget() const noexcept { return target; }
    int getPreviousTarget() const noexcept { return previousTarget; }
    int getDisplayed() const noexcept { return displayed; }

private:
    int note = noSignal;
    int stringIndex = 0;
    float cents = 0.0f;
    int ledStep = centreLed;
    std::array<int, numLeds> brightness{};
    int target = -1, previousTarget = -1, displayed = -1;
    double lastDetectionMs = 0.0;
    bool ticking = false;
};

} // namespace K390
