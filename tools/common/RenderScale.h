// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The generators draw every picture in units of the layout; a pass at factor 2 draws the same
    vector shapes at twice the size, the sharp twins a scaled window shows. Pictures are made with
    canvas(), drawn on through inUnits() and measured with bounds(), so that one drawing
    function serves both passes. */
namespace RenderScale
{
/** Pixels per unit of the pass being drawn: 1, or 2 for the sharp twins. Set once by main(). */
inline int& factor()
{
    static int f = 1;
    return f;
}

/** A transparent picture of `w` × `h` units. */
inline juce::Image canvas (int w, int h, juce::Image::PixelFormat format = juce::Image::ARGB)
{
    return juce::Image (format, w * factor(), h * factor(), true);
}

/** The picture's bounds in units. */
inline juce::Rectangle<int> bounds (const juce::Image& image)
{
    return { 0, 0, image.getWidth() / factor(), image.getHeight() / factor() };
}

/** Makes `g`, drawing on a picture of canvas(), draw in units. */
inline void inUnits (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale ((float) factor())); }
} // namespace RenderScale
