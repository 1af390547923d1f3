// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where everything of the tuner section sits, in pixels from the section's top left (the
    section is the tab page, 300 x 313). The section places its controls and pictures from this
    table and the picture generator draws its skin to fit it. */
namespace TunerLayout
{
struct Box
{
    int x, y, w, h;

    juce::Rectangle<int> rect() const noexcept { return { x, y, w, h }; }
};

constexpr int width = 300;
constexpr int height = 313;

/** The dark LED arc, and the 21 LEDs (top left of each LED picture), flat to sharp. */
constexpr Box ledArc{ 33, 37, 234, 34 };
constexpr int numLeds = 21;
constexpr int ledWidth = 18;
constexpr int ledHeight = 22;
constexpr int ledX[numLeds] = { 34,  44,  55,  66,  77,  88,  98,  109, 119, 129, 140,
                                152, 163, 174, 184, 195, 206, 216, 227, 237, 248 };
constexpr int ledY[numLeds] = { 49, 47, 45, 43, 42, 41, 40, 40, 40, 40, 40, 40, 40, 40, 40, 41, 42, 43, 45, 47, 49 };

/** The display of the string number or the note, and the arrows either side of it: the one at
    the left points right (tune up), the one at the right points left (tune down). */
constexpr Box displayWindow{ 133, 101, 34, 44 };
constexpr Box tuneUpArrow{ 76, 104, 19, 38 };
constexpr Box tuneDownArrow{ 205, 104, 19, 38 };

/** The buttons (38 x 40 each, their key drawn smaller within, so the rows may overlap). */
constexpr int buttonWidth = 38;
constexpr int buttonHeight = 40;
// The left arrow steps the modes back, the right arrow on, as the reference's arrows do.
constexpr juce::Point<int> previousMode{ 90, 182 };
constexpr juce::Point<int> nextMode{ 180, 182 };
constexpr juce::Point<int> lowerReference{ 90, 252 };
constexpr juce::Point<int> raiseReference{ 180, 252 };
constexpr juce::Point<int> twoDown{ 90, 217 };
constexpr juce::Point<int> oneDown{ 180, 217 };
/** The key within a button picture. */
constexpr Box key{ 7, 9, 24, 22 };

/** The texts: the mode's name and the reference ("440 Hz "), centred. */
constexpr Box modeName{ 121, 197, 60, 14 };
constexpr Box reference{ 126, 267, 50, 14 };
constexpr float textHeight = 13.333f;

/** The caption under the display: what it shows ("STRING", "NOTE") and the note's name. */
constexpr Box captionBox{ 100, 147, 100, 12 };

/** The strobe view, in place of the LED arc and its scale: the switch beside the caption, the
    well it draws in, the band of stripes and the readout in cents under it. */
constexpr Box strobeSwitch{ 222, 146, 56, 14 };
constexpr Box strobeWell{ 26, 31, 248, 56 };
constexpr Box strobeBand{ 38, 37, 224, 26 };
constexpr Box strobeReadout{ 38, 66, 224, 16 };
/** Stripes (dark and light) across the band. */
constexpr int strobeStripes = 8;

/** The radio group of the two half-tuning buttons. */
constexpr int halfTuningGroup = 24000;
} // namespace TunerLayout
