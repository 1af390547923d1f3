// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The application's icon: an amber effects pedal (two knobs, an LED, a foot switch) on a dark
    rounded tile. One table of shapes in a 512-unit square, drawn as a picture of any size and
    written as SVG, so that the two cannot differ. */
namespace AppIcon
{
/** The sizes of the hicolor theme the icon is drawn at. */
inline constexpr int sizes[] = { 16, 22, 24, 32, 48, 64, 128, 256, 512 };

/** The icon, `size` pixels square. */
juce::Image draw (int size);

/** The icon as an SVG document. */
juce::String svg();
} // namespace AppIcon
