// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where everything sits in the main window, in pixels. The sections place their children from
    this table and the picture generator draws the window's background to fit it, so the two
    cannot drift apart. */
namespace MainLayout
{
struct Box
{
    int x, y, w, h;

    juce::Rectangle<int> rect() const noexcept { return {x, y, w, h}; }
    juce::Rectangle<int> translated (int dx, int dy) const noexcept { return rect().translated (dx, dy); }
};

/** The main component and its five sections. */
constexpr Box mainComponent{0, 0, 700, 500};
constexpr Box tabSection{0, 0, 300, 350};
constexpr Box projectSection{300, 0, 400, 37};
constexpr Box jamSection{300, 38, 400, 308};
constexpr Box editorSection{1, 354, 652, 146};
constexpr Box pedalAssignSection{656, 349, 45, 152};

/** Inside the tab section: the page of the chosen tab, and the four tab buttons (search,
    librarian, tuner, download), overlapping like folder tabs. */
constexpr Box tabPage{0, 37, 300, 313};
constexpr int tabButtonY = 2;
constexpr int tabButtonWidth = 87;
constexpr int tabButtonHeight = 44;
constexpr int tabButtonX[4] = {1, 77, 152, 227};

/** Inside the project section. The buttons reach below the section, which shows their top
    18 pixels. */
constexpr Box projectName{8, 4, 160, 14};
constexpr int projectButtonY = 19;
constexpr int projectButtonWidth = 53;
constexpr int projectButtonHeight = 23;
constexpr int projectButtonX[4] = {2, 45, 88, 131}; // new, open, save, folder
constexpr Box masterSlider{182, 18, 54, 10};
constexpr Box inputMeter{242, 18, 43, 14};
constexpr Box outputMeter{290, 18, 43, 14};
constexpr int pedalIconX = 350;
constexpr int pedalIconY = 8;
constexpr int pedalIconWidth = 44;
constexpr int pedalIconHeight = 26;

/** The level meter's strip: a 4-pixel cap, then 39 pixels of bar; the left channel in rows 0-3,
    the right one in rows 5-8; the overload column is the bar's last. */
constexpr int meterCapWidth = 4;
constexpr int meterBarLength = 39;
constexpr int meterBarHeight = 4;
constexpr int meterRightRow = 5;
constexpr int meterOverloadColumn = 42;
constexpr int meterStripWidth = 43;
constexpr int meterStripHeight = 9;

/** The master slider's thumb. */
constexpr int masterThumbWidth = 8;
constexpr int masterThumbHeight = 15;

/** The window's title bar picture. */
constexpr int titleBarWidth = 700;
constexpr int titleBarHeight = 26;
} // namespace MainLayout
