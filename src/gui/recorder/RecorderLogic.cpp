// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RecorderLogic.h"

#include "gui/jam/TimeText.h"

namespace RecorderLogic
{
int panelMode (bool power, int transportState) noexcept
{
    if (! power)
        return Off;

    // Transport states 1 to 3 all count as Starting. Only 0 is Stopped and only 4 is Playing, and
    // with the power off the panel is Off whatever the transport does.
    if (transportState == 0)
        return Stopped;

    return transportState == 4 ? Playing : Starting;
}

// Speed 0 counts as normal along with 100, so a status that never set a speed plays and records as
// if at 100 %.
bool isNormalSpeed (int speed) noexcept { return speed == 0 || speed == 100; }

Enables enablesFor (int mode, bool recording, int speed, bool hasRhythm, bool transportStopped, bool canUndo,
                    bool canRedo) noexcept
{
    Enables e;

    // Starting falls to the default case and enables nothing, so every control stays greyed until
    // playback actually begins.
    switch (mode)
    {
        case Stopped:
            e.power = e.newOpen = e.transport = e.ranges = e.close = true;
            e.undo = canUndo;
            e.redo = canRedo;
            e.speed = ! recording;
            e.record = isNormalSpeed (speed);
            e.snap = hasRhythm;
            break;

        case Playing:
            e.transport = true;
            e.speed = ! recording;
            e.record = isNormalSpeed (speed);
            e.snap = hasRhythm;
            break;

        case Off:
            // With the power off, the power toggle can be turned back on only once the transport
            // has stopped.
            e.power = transportStopped;
            e.close = true;
            break;

        default:
            break;
    }

    return e;
}

// Steps outside 0 to speedSteps are clamped first: step 4 gives 4 x 5 + 50 = 70 %, step 12 gives
// 100 %.
int speedForStep (int step) noexcept { return juce::jlimit (0, speedSteps, step) * 5 + 50; }

int stepForSpeed (int speed) noexcept
{
    // Integer division rounds down, so 72 % gives (72 - 50) / 5 = 4, the 70 % step. Normal speed,
    // 0 included, maps to the top step.
    return isNormalSpeed (speed) ? speedSteps : juce::jlimit (0, speedSteps, (speed - 50) / 5);
}

bool speedChangeAllowed (int from, int to, int mode) noexcept
{
    return isNormalSpeed (from) == isNormalSpeed (to) || mode == Stopped;
}

juce::int64 sliderRange (juce::int64 longestItem, double sampleRate, juce::int64 position) noexcept
{
    // At 48000 Hz a minute is 2,880,000 samples, so a longest item of 1,000,000 gives 3,880,000,
    // unless the position is already further on.
    const auto minute = (juce::int64) (60.0 * (sampleRate > 0.0 ? sampleRate : 44100.0));
    return juce::jmax (juce::jmax<juce::int64> (0, longestItem) + minute, position);
}

void openEmptyRange (juce::int64& start, juce::int64& end, juce::int64 sliderMaximum) noexcept
{
    // Only both points at zero count as empty. With a maximum of 100 the end becomes 99, and a
    // maximum of 0 leaves it at 0.
    if (start == 0 && end == 0)
        end = juce::jmax<juce::int64> (0, sliderMaximum - 1);
}

juce::String timeText (juce::int64 samples, double rate) { return K390::timeText (K390::hundredthsOf (samples, rate)); }

juce::String speedText (int speed) { return juce::String (isNormalSpeed (speed) ? 100 : speed) + " %"; }

juce::String recordRefusal (int speed, int pitchCents)
{
    // The speed is checked first, so a track that is both slowed and transposed is told only about
    // its speed.
    if (! isNormalSpeed (speed))
        return "Rec is off while the track plays slowed (" + speedText (speed)
               + "): set the speed to 100 % to record.";

    if (pitchCents != 0)
        return "Rec is off while the track is transposed: set the pitch to 0 to record.";

    return {};
}
} // namespace RecorderLogic
