// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace K390
{

/** Where a window with bounds `window` (title bar included, `titleBarHeight` pixels high) may
    stand on displays with the usable areas `displays`: where it is when its whole title bar is
    inside one of them vertically with at least minimumGrabWidth pixels of it across, so that it
    can be grabbed; otherwise moved into the display nearest to it. Without displays, unchanged. */
juce::Rectangle<int> placeOnDisplays (juce::Rectangle<int> window, const juce::Array<juce::Rectangle<int>>& displays,
                                      int titleBarHeight);

/** The usable areas of the displays attached now. Message thread. */
juce::Array<juce::Rectangle<int>> getDisplayAreas();

constexpr int minimumGrabWidth = 64;

/** A point of the desktop in screen pixels, as the settings keep the window's place so that it
    stays put whatever the window's scale, from the framework's units (which the scale divides),
    and back. Message thread. */
juce::Point<int> toScreenPixels (juce::Point<int> desktopPoint);
juce::Point<int> fromScreenPixels (juce::Point<int> screenPoint);

} // namespace K390
