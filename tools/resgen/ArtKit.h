// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "common/RenderScale.h"
#include "look/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Drawing steps the generator's pictures share. */
namespace ArtKit
{
/** A picture of w × h units being drawn: its transparent canvas and a graphics context on it that
    draws in units. Every picture starts as one:
        ArtKit::Canvas canvas (w, h);
        auto& [image, g] = canvas; */
struct Canvas
{
    Canvas (int w, int h) : image (RenderScale::canvas (w, h)), g (image) { RenderScale::inUnits (g); }

    juce::Image image;
    juce::Graphics g;
};

/** Text drawn letter by letter with `spacing` extra pixels between the letters, as silk-screened
    on a panel, in the current font and colour; placed in `area` by the justification's left,
    right or (otherwise) centre, and centred vertically. */
inline void spacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float spacing,
                        juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    const auto font = g.getCurrentFont();
    float x = 0.0f;

    for (auto c : text)
    {
        const auto letter = juce::String::charToString (c);
        glyphs.addLineOfText (font, letter, x, 0.0f);
        x += font.getStringWidthFloat (letter) + spacing;
    }

    const float textWidth = x - spacing;
    const float left = justification.testFlags (juce::Justification::left)    ? area.getX()
                       : justification.testFlags (juce::Justification::right) ? area.getRight() - textWidth
                                                                              : area.getCentreX() - textWidth * 0.5f;
    const float baseline = area.getCentreY() + (font.getAscent() - font.getDescent()) * 0.5f;
    glyphs.moveRangeOfGlyphs (0, -1, std::round (left), std::round (baseline));
    glyphs.draw (g);
}

/** The face of a raised metal key, up or pressed: its shadow `drop` pixels below, the brushed
    face with corners of `radius`, its edge (amber when pressed) and, when up, the light on its
    top edge. The label is the caller's. */
inline void keyFace (juce::Graphics& g, juce::Rectangle<float> face, bool pressed, float radius, float drop)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (face.translated (0.0f, drop), radius);

    const auto base = pressed ? Palette::panelBackground.darker (0.3f) : juce::Colour (0xff3a3f48);
    g.setGradientFill (Palette::metal (base, face, pressed ? 0.05f : 0.22f));
    g.fillRoundedRectangle (face, radius);
    g.setColour (pressed ? Palette::accent.withAlpha (0.9f) : Palette::edge);
    g.drawRoundedRectangle (face, radius, 1.0f);

    if (! pressed)
    {
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawLine (face.getX() + radius, face.getY() + 1.0f, face.getRight() - radius, face.getY() + 1.0f, 1.0f);
    }
}

/** A fader cap filling `cap`: light brushed metal with an accent line down its middle. */
inline void faderCap (juce::Graphics& g, juce::Rectangle<float> cap)
{
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (cap.translated (0.0f, 1.0f), 1.5f);
    g.setGradientFill (Palette::metal (juce::Colour (0xffb9bec6), cap, 0.3f));
    g.fillRoundedRectangle (cap, 1.5f);
    g.setColour (Palette::edge);
    g.drawRoundedRectangle (cap, 1.5f, 0.8f);
    g.setColour (Palette::accent);
    g.fillRect (cap.getCentreX() - 0.5f, cap.getY() + 1.5f, 1.0f, cap.getHeight() - 3.0f);
}
} // namespace ArtKit
