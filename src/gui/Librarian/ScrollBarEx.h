// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The scroll bar of an EditableTable: the framework's bar that can also glide to a position, and
    passes mouse-wheel moves over it to its parent. Message thread. */
class ScrollBarEx : public juce::ScrollBar
{
public:
    explicit ScrollBarEx (bool vertical);

    /** Glides the start of the visible part to `target` in `steps` moves, one every glideStepMs.
        With no steps (zero or fewer) it jumps there at once. The framework keeps the start
        within the bar's range. */
    void moveScrollbarAnime (double target, int steps);

    /** Whether a glide is under way. */
    bool isGliding() const noexcept { return gliding; }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    static constexpr int glideStepMs = 20;

private:
    /** The framework's bar is a timer itself: the glide has its own. */
    struct GlideTimer : juce::Timer
    {
        explicit GlideTimer (ScrollBarEx& b) : bar (b) {}
        void timerCallback() override { bar.glideStep(); }
        ScrollBarEx& bar;
    };

    void glideStep();

    GlideTimer timer{ *this };

    bool gliding = false;
    double distance = 0.0;
    int steps = 0, stepsDone = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollBarEx)
};
