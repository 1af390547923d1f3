// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ScrollBarEx.h"

ScrollBarEx::ScrollBarEx (bool vertical) : juce::ScrollBar (vertical) {}

// A running glide is stopped first, so a new call replaces the old target instead of adding to it.
void ScrollBarEx::moveScrollbarAnime (double target, int numSteps)
{
    timer.stopTimer();
    gliding = false;

    if (numSteps <= 0)
    {
        setCurrentRangeStart (target);
        return;
    }

    // Each tick adds an equal share: from 0 to 10 in 5 steps, every 20 ms adds 2.
    distance = target - getCurrentRangeStart();
    steps = numSteps;
    stepsDone = 0;
    gliding = true;
    timer.startTimer (glideStepMs);
}

void ScrollBarEx::glideStep()
{
    // The tick after the last move only stops the timer, so n steps take n + 1 ticks.
    if (++stepsDone > steps)
    {
        timer.stopTimer();
        gliding = false;
        return;
    }

    setCurrentRangeStart (getCurrentRangeStart() + distance / steps);
}

// This does not call the base handler, so the bar itself never scrolls on the wheel. The event is
// re-expressed in the parent's coordinates.
void ScrollBarEx::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (auto* parent = getParentComponent())
        parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);
}
