// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The download section's places, shared by the picture generator and the section. */
namespace DownloadLayout
{
struct Box
{
    int x, y, w, h;
    juce::Rectangle<int> rect() const { return { x, y, w, h }; }
};

constexpr int width = 300, height = 313;

constexpr Box patchsetButton{ 32, 16, 87, 44 };
constexpr Box rhythmButton{ 208, 16, 87, 44 };
constexpr Box fullButton{ 105, 52, 84, 10 };
constexpr Box connectButton{ 192, 142, 84, 44 };
constexpr Box list{ 32, 67, 243, 219 };

constexpr int listColumnWidth = 227;
constexpr int itemHeight = 98;

/** Inside a list item. */
constexpr Box badge{ 158, 3, 61, 10 };
constexpr Box audition{ 134, 6, 18, 19 };
constexpr juce::Point<int> auditionAnimation{ 134, 25 };
constexpr int auditionFrames = 3;
constexpr Box rhythmIcon{ 190, 17, 9, 10 };
constexpr juce::Point<int> rhythmNumber{ 200, 24 };

/** The audition panel of a patch group. */
constexpr int attractWidth = 298, attractHeight = 163;
constexpr int attractColumns = 5;
constexpr Box attractTable{ 6, 26, 286, 104 };
constexpr Box attractCancel{ 224, 134, 68, 24 };
} // namespace DownloadLayout
