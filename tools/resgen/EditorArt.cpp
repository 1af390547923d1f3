// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "EditorArt.h"

#include "look/Palette.h"
#include "common/RenderScale.h"

#include <cmath>

namespace EditorArt
{
namespace
{
/** A repeatable hash of a lattice point, 0 to 1. */
float hash (int x, int y, int seed)
{
    auto h = (juce::uint32) x * 374761393u + (juce::uint32) y * 668265263u + (juce::uint32) seed * 144665u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (float) ((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

/** Smooth noise with period `period` cells of `cell` pixels, so the tile repeats seamlessly. */
float periodicNoise (int x, int y, int cell, int period, int seed)
{
    const float fx = (float) x / (float) cell, fy = (float) y / (float) cell;
    const int x0 = (int) std::floor (fx), y0 = (int) std::floor (fy);
    const float tx = fx - (float) x0, ty = fy - (float) y0;
    const auto at = [period, seed] (int i, int j)
    { return hash (((i % period) + period) % period, ((j % period) + period) % period, seed); };
    const auto smooth = [] (float t) { return t * t * (3.0f - 2.0f * t); };
    const float a = at (x0, y0), b = at (x0 + 1, y0), c = at (x0, y0 + 1), d = at (x0 + 1, y0 + 1);
    const float sx = smooth (tx), sy = smooth (ty);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

/** A dark, slightly warm stage carpet: a fine weave over soft mottling. The weave is its own
    pixel pattern: the sharp pass repeats each of its pixels, as a carpet has no finer detail. */
juce::Image drawFloor()
{
    const int f = RenderScale::factor();
    auto image = RenderScale::canvas (floorTile, floorTile, juce::Image::RGB);
    const juce::Colour base (0xff211d1a);

    for (int py = 0; py < floorTile * f; ++py)
    {
        for (int px = 0; px < floorTile * f; ++px)
        {
            const int x = px / f, y = py / f;
            const float mottle =
                periodicNoise (x, y, 16, floorTile / 16, 3) * 0.6f + periodicNoise (x, y, 8, floorTile / 8, 7) * 0.4f;
            const float grain = hash (x, y, 11);
            const bool weave = ((x / 2 + y / 2) % 2) == 0;
            const float light = (mottle - 0.5f) * 0.10f + (grain - 0.5f) * 0.07f + (weave ? 0.012f : -0.012f);
            image.setPixelAt (px, py, light >= 0.0f ? base.brighter (light * 2.2f) : base.darker (-light * 2.2f));
        }
    }

    return image;
}

/** The patch cable that runs behind the pedals, seen side on: a soft shadow on the floor and a
    black rubber cable with a highlight along its top. Every column is the same, as the band is
    stretched along the chain. */
juce::Image drawBand()
{
    auto image = RenderScale::canvas (bandWidth, bandHeight);
    juce::Graphics g (image);
    RenderScale::inUnits (g);
    const float w = (float) bandWidth;
    const float cableTop = (float) bandCableY - 4.5f, cableHeight = 9.0f;

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), 0.0f, cableTop + cableHeight,
                                             juce::Colours::black.withAlpha (0.0f), 0.0f,
                                             cableTop + cableHeight + 12.0f, false));
    g.fillRect (0.0f, cableTop + 2.0f, w, cableHeight + 10.0f);

    juce::ColourGradient rubber (juce::Colour (0xff3b3e44), 0.0f, cableTop, juce::Colour (0xff07080a), 0.0f,
                                 cableTop + cableHeight, false);
    rubber.addColour (0.3, juce::Colour (0xff202226));
    g.setGradientFill (rubber);
    g.fillRect (0.0f, cableTop, w, cableHeight);

    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.fillRect (0.0f, cableTop + 1.5f, w, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (0.0f, cableTop + cableHeight - 1.0f, w, 1.0f);
    return image;
}

/** A scroll arrow: a dark translucent key with a triangle, lit amber while the pointer is on it. */
juce::Image drawArrow (bool pointsLeft, bool lit)
{
    auto image = RenderScale::canvas (27, 30);
    juce::Graphics g (image);
    RenderScale::inUnits (g);
    const juce::Rectangle<float> key (1.5f, 1.5f, 24.0f, 27.0f);

    g.setColour (juce::Colours::black.withAlpha (lit ? 0.7f : 0.5f));
    g.fillRoundedRectangle (key, 5.0f);
    g.setColour ((lit ? Palette::amber : Palette::text).withAlpha (lit ? 0.9f : 0.35f));
    g.drawRoundedRectangle (key, 5.0f, 1.0f);

    juce::Path triangle;
    const float cx = key.getCentreX(), cy = key.getCentreY();
    const float dir = pointsLeft ? -1.0f : 1.0f;
    triangle.addTriangle (cx + dir * 5.5f, cy, cx - dir * 4.5f, cy - 7.0f, cx - dir * 4.5f, cy + 7.0f);

    if (lit)
    {
        g.setColour (Palette::amber.withAlpha (0.35f));
        g.strokePath (triangle,
                      juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (lit ? Palette::amber : Palette::text.withAlpha (0.8f));
    g.fillPath (triangle);
    return image;
}
/** The pedal assign strip's six target LEDs, two columns of three numbered 1 to 6, with LED
    `lit` (0 to 5) lit; -1 lights none. */
juce::Image drawAssignLeds (int lit)
{
    auto image = RenderScale::canvas (35, 46);
    juce::Graphics g (image);
    RenderScale::inUnits (g);

    g.setColour (Palette::well);
    g.fillRoundedRectangle (0.5f, 0.5f, 34.0f, 45.0f, 3.0f);
    g.setColour (Palette::panelBorder);
    g.drawRoundedRectangle (0.5f, 0.5f, 34.0f, 45.0f, 3.0f, 1.0f);
    g.setFont (Palette::font (8.5f, true));

    for (int i = 0; i < 6; ++i)
    {
        const float x = i < 3 ? 4.0f : 19.0f;
        const float y = 4.0f + 14.0f * (float) (i % 3);
        const juce::Rectangle<float> dome (x, y + 2.0f, 7.0f, 7.0f);
        const bool on = i == lit;

        if (on)
        {
            g.setColour (Palette::ledAmber.withAlpha (0.45f));
            g.fillEllipse (dome.expanded (2.5f));
        }

        g.setColour (Palette::edge);
        g.fillEllipse (dome.expanded (1.0f));
        g.setGradientFill (juce::ColourGradient (
            on ? Palette::ledAmber.brighter (0.4f) : Palette::ledAmber.withMultipliedBrightness (0.25f),
            dome.getCentreX() - 1.5f, dome.getCentreY() - 1.5f,
            on ? Palette::ledAmber : Palette::ledAmber.withMultipliedBrightness (0.12f), dome.getCentreX() + 2.0f,
            dome.getCentreY() + 2.0f, true));
        g.fillEllipse (dome);

        g.setColour (on ? Palette::text : Palette::dimText);
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (x + 7.5f, y, 8.0f, 11.0f),
                    juce::Justification::centredLeft);
    }

    return image;
}

/** The assign button: a small square key marked "ASSIGN", raised or pressed. */
juce::Image drawAssignButton (bool pressed)
{
    auto image = RenderScale::canvas (39, 40);
    juce::Graphics g (image);
    RenderScale::inUnits (g);
    const juce::Rectangle<float> key (2.0f, pressed ? 3.0f : 1.5f, 35.0f, 35.0f);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (key.translated (0.0f, pressed ? 1.0f : 2.5f), 4.0f);
    g.setGradientFill (juce::ColourGradient (pressed ? Palette::panelBorder : Palette::panelRaised.brighter (0.35f),
                                             0.0f, key.getY(), pressed ? Palette::panel : Palette::panelBorder, 0.0f,
                                             key.getBottom(), false));
    g.fillRoundedRectangle (key, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.05f : 0.15f));
    g.drawRoundedRectangle (key.reduced (0.5f), 4.0f, 1.0f);

    g.setFont (Palette::font (8.0f, true));
    g.setColour (pressed ? Palette::amber : Palette::text);
    g.drawText ("ASSIGN", key.withTrimmedBottom (12.0f), juce::Justification::centred);

    // A small arrow: each press steps to the next target.
    juce::Path arrow;
    const float cx = key.getCentreX(), cy = key.getBottom() - 9.0f;
    arrow.addTriangle (cx - 4.0f, cy - 3.0f, cx + 4.0f, cy - 3.0f, cx, cy + 3.0f);
    g.setColour (pressed ? Palette::amber : Palette::dimText);
    g.fillPath (arrow);
    return image;
}
} // namespace

Artwork::ImageSet imageSet()
{
    return { "ResEditor",
             {
                 { "floor_skin.png", floorTile, floorTile, drawFloor },
                 { "shield_h_b.png", bandWidth, bandHeight, drawBand },
                 { "triangle01l.png", 27, 30, [] { return drawArrow (true, false); } },
                 { "triangle02l.png", 27, 30, [] { return drawArrow (true, true); } },
                 { "triangle01r.png", 27, 30, [] { return drawArrow (false, false); } },
                 { "triangle02r.png", 27, 30, [] { return drawArrow (false, true); } },
                 { "pa_off.png", 39, 40, [] { return drawAssignButton (false); } },
                 { "pa_on.png", 39, 40, [] { return drawAssignButton (true); } },
                 { "pa_led0.png", 35, 46, [] { return drawAssignLeds (-1); } },
                 { "pa_led1.png", 35, 46, [] { return drawAssignLeds (0); } },
                 { "pa_led2.png", 35, 46, [] { return drawAssignLeds (1); } },
                 { "pa_led3.png", 35, 46, [] { return drawAssignLeds (2); } },
                 { "pa_led4.png", 35, 46, [] { return drawAssignLeds (3); } },
                 { "pa_led5.png", 35, 46, [] { return drawAssignLeds (4); } },
                 { "pa_led6.png", 35, 46, [] { return drawAssignLeds (5); } },
             } };
}

} // namespace EditorArt
