// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/FreqRes16Band.h"
#include "gui/component/FrameTicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The recorder's 15-band level display: bars of lit lines, fed by its FreqRes16Band.

    Every 120 ms (on the window's frames, K390::FrameTicker) it takes the analyser's published
    values: a new value (above 1 counts as 1) replaces the shown one; no new value lets the shown
    one fall to 0.9 of itself (0 below 0.001), so silence empties the display within about six
    seconds. A bar lights the whole part of sqrt (value) x 36 of its 18 lines; the top four are
    red. It repaints only when a bar's lit lines change. Message thread only.
*/
class GraEQ : public juce::Component
{
public:
    static constexpr int tickMs = 120;
    static constexpr int numLines = 18, redFrom = 14, barPitch = 7, barWidth = 6, linePitch = 2;
    static constexpr float decay = 0.9f, floor = 0.001f;

    explicit GraEQ (K390::FreqRes16Band::Ptr analyser);

    void start() { ticker.start(); }
    void stop() { ticker.stop(); }
    bool isRunning() const noexcept { return ticker.isRunning(); }

    /** One tick: takes the new values and lets the others decay. */
    void tick();

    /** The next shown value from the shown one and a new one (negative: none arrived). */
    static float nextValue (float shown, float incoming) noexcept;

    /** Lit lines for a shown value. */
    static int litLines (float value) noexcept;

    float getShown (int band) const noexcept { return shown[(size_t) band]; }

    void paint (juce::Graphics& g) override;

private:
    K390::FreqRes16Band::Ptr analyser;
    std::array<float, K390::FreqRes16Band::numBands> shown{};
    K390::FrameTicker ticker{ *this, tickMs, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraEQ)
};
