// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

/** Sharp pictures for a scaled window.

    Every picture of the application is drawn by the generators twice: at its own size, and at
    twice that size (stored under the name sharpName() gives). When the window is scaled above 1,
    a picture is loaded with its sharp twin attached (pair()); the code that lays pictures out
    keeps using the picture's own size, and draws through the functions below, which put the
    twin, halved, where the picture goes whenever the graphics context has more than one device
    pixel per unit. Text and knobs then stay as crisp at 2x as at 1x. Without a twin (or at 1x)
    they draw the picture itself, exactly as juce::Graphics does.

    A twin is attached to the picture's pixel data, so it lives as long as the picture and is
    shared with every copy of the juce::Image. Pictures are paired before they are handed out;
    after that any thread may draw them.
*/
namespace K390::PictureScale
{
/** The factor the twins are drawn at: 2 once the window is scaled above 1, otherwise 1 (no twins
    are loaded). Set at start-up, before any picture is loaded. */
void set (int factor);
int get() noexcept;

/** "knob00.png" -> "knob00@2x.png": where the twin of the picture `name` is stored. */
juce::String sharpName (const juce::String& name);

/** Attaches `sharp` (get() times the size of `picture`) to `picture` as its twin; ignored when
    either is null or the sizes do not match. */
void pair (const juce::Image& picture, const juce::Image& sharp);

/** The twin of `picture`, or a null image. */
juce::Image sharpOf (const juce::Image& picture);

/** As Graphics::drawImageAt. */
void drawAt (juce::Graphics& g, const juce::Image& picture, int x, int y);

/** As Graphics::drawImage with a destination and a source rectangle, in the picture's own units. */
void draw (juce::Graphics& g, const juce::Image& picture, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
           int sh);

/** As Graphics::drawImage into `area` with `placement`. */
void drawWithin (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area,
                 juce::RectanglePlacement placement);

/** As Graphics::drawImageTransformed: `transform` places the picture in its own units. */
void drawTransformed (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform,
                      bool fillAlphaChannelWithCurrentBrush = false);

/** Whether `g` has more than one device pixel per unit, so that twins are drawn. */
bool isDense (juce::Graphics& g);
} // namespace K390::PictureScale
