// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/TakeBeatGrid.h"

#include "audio/TakeWaveform.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{
class TakeStatus;

/** The take's waveform behind a recorder's locate slider: the peak envelope of the take over the
    slider's range, drawn where the slider's knob stands for each position, so that loop and punch
    points can be set by eye. It takes no mouse clicks: dragging (Shift for fine steps) and
    snapping stay the slider's.

    The envelopes are computed on TakeWaveform's worker when a region appears and kept; drawing
    only reads them. Message thread only.
*/
class TakeWaveformView : public juce::Component
{
public:
    TakeWaveformView();

    /** Follows `take` (asks for the envelopes of new regions) and shows positions 0 ... range - 1
        across a slider whose knob is `knobWidth` pixels wide. Repaints only when what it shows
        changed. */
    void update (const TakeStatus& take, juce::int64 range, int knobWidth);

    /** The peak of each pixel column between the knob's first and last centre (0 ... 1). */
    const std::vector<float>& getColumns() const noexcept { return columns; }

    TakeWaveform& getWaveform() noexcept { return waveform; }

    /** Shows `grid`'s bars and beats as ticks over the waveform (bars taller and brighter);
        repaints only when the grid changed. */
    void setBeatGrid (const TakeBeatGrid& grid);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void recompute();

    TakeWaveform waveform;
    std::vector<float> columns;
    TakeBeatGrid beatGrid;
    juce::int64 shownRange = 1;
    int knob = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeWaveformView)
};

} // namespace K390
