// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{

/** Every time the jam shows reads one way, "m:ss.cc": 6.41 s is "0:06.41", 75 s "1:15.00".
    `hundredths` below zero shows as zero. */
inline juce::String timeText (juce::int64 hundredths)
{
    hundredths = juce::jmax<juce::int64> (0, hundredths);
    return juce::String::formatted ("%d:%02d.%02d", (int) (hundredths / 6000), (int) ((hundredths / 100) % 60),
                                    (int) (hundredths % 100));
}

/** The hundredths of a second in `samples` at `rate` (44100 when not positive), rounded down. */
inline juce::int64 hundredthsOf (juce::int64 samples, double rate)
{
    const double r = rate > 0.0 ? rate : 44100.0;
    return (juce::int64) ((double) juce::jmax<juce::int64> (0, samples) * 100.0 / r);
}

} // namespace K390
