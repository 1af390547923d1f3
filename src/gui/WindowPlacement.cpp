// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

// Answers the window unchanged when its title bar can be grabbed on some display, and otherwise
// moves it inside the display nearest to its centre.
juce::Rectangle<int> placeOnDisplays (juce::Rectangle<int> window, const juce::Array<juce::Rectangle<int>>& displays,
                                      int titleBarHeight)
{
    // With no displays there is nothing to test against, so the window stays as given.
    if (displays.isEmpty())
        return window;

    // The strip is at least one pixel high: with a height of 0 the intersection's height would
    // also be 0 and match on any display.
    const auto titleBar = window.withHeight (juce::jmax (1, titleBarHeight));

    for (const auto& area : displays)
    {
        const auto visible = area.getIntersection (titleBar);

        // The intersection must keep the strip's full height and be at least minimumGrabWidth (64)
        // wide, or the whole width of a narrower window: a 50-pixel window needs only 50.
        if (visible.getHeight() == titleBar.getHeight() &&
            visible.getWidth() >= juce::jmin (minimumGrabWidth, window.getWidth()))
            return window;
    }

    const auto centre = window.getCentre();
    auto nearest = displays.getFirst();

    // Distance from the centre to the closest point of each area, 0 when the centre is inside it;
    // on a tie the earlier display is kept.
    for (const auto& area : displays)
        if (area.getConstrainedPoint (centre).getDistanceFrom (centre) <
            nearest.getConstrainedPoint (centre).getDistanceFrom (centre))
            nearest = area;

    // constrainedWithin moves the window into the area, shrinking it only where it is larger than
    // the area.
    return window.constrainedWithin (nearest);
}

juce::Array<juce::Rectangle<int>> getDisplayAreas()
{
    juce::Array<juce::Rectangle<int>> areas;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add (display.userArea);

    return areas;
}

// The framework's conversions work on points of the desktop before its global scale is divided
// out; a window's position has it divided out.
juce::Point<int> toScreenPixels (juce::Point<int> desktopPoint)
{
    const auto& desktop = juce::Desktop::getInstance();
    const auto unscaled = desktopPoint.toFloat() * desktop.getGlobalScaleFactor();
    return desktop.getDisplays().logicalToPhysical (unscaled).roundToInt();
}

juce::Point<int> fromScreenPixels (juce::Point<int> screenPoint)
{
    const auto& desktop = juce::Desktop::getInstance();
    const auto unscaled = desktop.getDisplays().physicalToLogical (screenPoint.toFloat());
    // The inverse of toScreenPixels with the steps reversed; both round, so a round trip can land
    // a pixel away.
    return (unscaled / desktop.getGlobalScaleFactor()).roundToInt();
}

} // namespace K390
