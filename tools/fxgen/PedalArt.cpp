// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PedalArt.h"

#include "look/Palette.h"
#include "common/RenderScale.h"

#include <cmath>

namespace PedalArt
{
using namespace FxTable;
using FxLayout::Strip;

namespace
{
// Single-precision pi, used for the knob arc angles and the foot switch's hex nut.
constexpr float pi = juce::MathConstants<float>::pi;

/** Knob travel: 270 degrees, from 7:30 to 4:30 (angles clockwise from 12 o'clock). */
constexpr float knobStart = -0.75f * pi, knobTravel = 1.5f * pi;

// The two silk-screen inks that inkOn chooses between, so that every label on one panel shares a
// single ink.
const juce::Colour inkLight (0xfff2f0ec);
const juce::Colour inkDark (0xff1b1b1c);
// The lit colours of the red and green LED strips. drawFrame passes them to ledFrame, which also
// derives the dimmed off state from them.
const juce::Colour ledRedColour (0xffff3b30);
const juce::Colour ledGreenColour (0xff34c759);

// Relative luminance of a colour, from 0 (black) to 1 (white). Each sRGB channel is first made
// linear by the piecewise curve, then weighted, with green counting most and blue least.
float luminance (juce::Colour c)
{
    // Small channel values are on the straight part of the curve and are divided by 12.92. Larger
    // ones go through the 2.4 power. For example, 0.5 becomes about 0.214.
    const auto lin = [] (float v) { return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin (c.getFloatRed()) + 0.7152f * lin (c.getFloatGreen()) + 0.0722f * lin (c.getFloatBlue());
}

/** Silk-screen ink with the better contrast on `body`. */
juce::Colour inkOn (juce::Colour body) { return luminance (body) > 0.18f ? inkDark : inkLight; }

// Bold silk-screen font with extra letter spacing. Text on the panels passes 0.08, the logo 0.05,
// and the ms key 0.
juce::Font silkFont (float height, float kerning = 0.08f)
{
    auto f = Palette::font (height, true);
    f.setExtraKerningFactor (kerning);
    return f;
}

/** Draws at twice the size and scales down, for smooth edges on small pictures. */
template <typename Draw>
juce::Image supersampled (int w, int h, Draw draw)
{
    // The picture is drawn at 2·f times its unit size and returned at f times. For example, w = 16
    // with factor 2 draws on a 64 x 64 image and returns 32 x 32, so callers still draw in w x h
    // units.
    const int f = RenderScale::factor();
    juce::Image big (juce::Image::ARGB, w * 2 * f, h * 2 * f, true);
    {
        // The inner block ends this Graphics before big is rescaled, so all drawing into it is
        // finished by then.
        juce::Graphics g (big);
        g.addTransform (juce::AffineTransform::scale (2.0f * (float) f));
        draw (g);
    }
    // highResamplingQuality averages the doubled pixels down, which smooths the edges.
    return big.rescaled (w * f, h * f, juce::Graphics::highResamplingQuality);
}

/** A repeatable hash, 0 to 1. */
float hash (int x, int y, int seed)
{
    // Deterministic integer mix of the position and a seed. The same (x, y, seed) always gives the
    // same value, so noise such as grain and scan lines comes out identical on every run.
    auto h = (juce::uint32) x * 374761393u + (juce::uint32) y * 668265263u + (juce::uint32) seed * 144665u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps the low 16 bits and divides by 65535, so the result lies in 0 ... 1 with both ends
    // included.
    return (float) ((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// A 60 % black shadow with radius 7, moved 4 units down, drawn under the enclosure and the tolex
// shapes before they are filled.
void dropShadow (juce::Graphics& g, const juce::Path& shape)
{
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 7, {0, 4}).drawForPath (g, shape);
}

/** A painted metal enclosure: soft shadow, body with a sheen, bevelled edges. */
void enclosure (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour body, float corner = 9.0f)
{
    // The rounded shape is built once and used for the shadow, the fill and the clip of the sheen.
    juce::Path shape;
    shape.addRoundedRectangle (r, corner);
    dropShadow (g, shape);

    // Vertical gradient from a brightened body colour at the top to a darkened one at the bottom.
    // The extra stop at 0.12 keeps the top band light before the shading falls off.
    juce::ColourGradient paint (body.brighter (0.22f), r.getX(), r.getY(), body.darker (0.28f), r.getX(), r.getBottom(),
                                false);
    paint.addColour (0.12, body.brighter (0.1f));
    g.setGradientFill (paint);
    g.fillPath (shape);

    // A faint sheen across the top, as on powder-coated metal.
    g.saveState();
    // Clipping to the rounded shape keeps the sheen and the scan lines off the corners.
    // saveState/restoreState undo the clip before the bevel is drawn.
    g.reduceClipRegion (shape);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.10f), r.getX(), r.getY(),
                                             juce::Colours::white.withAlpha (0.0f), r.getX() + r.getWidth() * 0.6f,
                                             r.getY() + r.getHeight() * 0.45f, false));
    g.fillRect (r);

    // A faint line on every second row, its alpha between 0.012 and 0.024 as the hash of the row
    // gives it. This varies the sheen without visible banding.
    for (int y = (int) r.getY(); y < (int) r.getBottom(); y += 2)
    {
        g.setColour (juce::Colours::white.withAlpha (0.012f + 0.012f * hash (y, 1, 5)));
        g.fillRect (r.getX(), (float) y, r.getWidth(), 1.0f);
    }

    g.restoreState();

    // Bevel: light along the top edge, dark along the bottom, a dark outline.
    g.setColour (juce::Colours::white.withAlpha (0.28f));
    // The light bevel covers the upper 45 % of the outline, because the bottom 55 % is trimmed
    // away.
    g.drawRoundedRectangle (r.reduced (1.0f).withTrimmedBottom (r.getHeight() * 0.55f), corner - 1.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The dark bevel covers the lower 45 % of the outline, because the top 55 % is trimmed away.
    // The band in between gets neither.
    g.drawRoundedRectangle (r.reduced (1.0f).withTrimmedTop (r.getHeight() * 0.55f), corner - 1.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    // The outer outline is half a unit inside r, so the one-unit stroke stays within the shape.
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}

// A round screw head of radius r centred at (cx, cy). It is lit from the top left, with a
// horizontal slot 1.2·r long.
void screw (juce::Graphics& g, float cx, float cy, float r = 2.6f)
{
    // The gradient runs diagonally across the head's bounding square, light at the top left and
    // dark at the bottom right.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9dbe0), cx - r, cy - r, juce::Colour (0xff55585f),
                                             cx + r, cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (cx - r, cy - r, 2 * r, 2 * r, 0.6f);
    g.drawLine (cx - r * 0.6f, cy, cx + r * 0.6f, cy, 0.9f);
}

/** A jack socket on the enclosure's edge, where the patch cable goes in. */
void jack (juce::Graphics& g, float x, float y, bool left)
{
    // The 8 x 14 nut is centred vertically on y. The left jack starts 3 units before x and the
    // right one 5 units before x, so each sits mostly on its own side of its x.
    const juce::Rectangle<float> nut (left ? x - 3.0f : x - 5.0f, y - 7.0f, 8.0f, 14.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffb9bcc2), nut.getX(), nut.getY(),
                                             juce::Colour (0xff3c3f45), nut.getX(), nut.getBottom(), false));
    g.fillRoundedRectangle (nut, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (nut, 2.0f, 0.8f);
    // The socket hole is a 4-unit circle at the nut's centre, drawn in the same 70 % black as the
    // outline.
    g.fillEllipse (nut.getCentreX() - 2.0f, y - 2.0f, 4.0f, 4.0f);
}

// Draws text in upper case on one line in r. drawFittedText may squash the text to 70 % of its
// width before it shortens it.
void silk (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Colour ink, float height,
           juce::Justification j = juce::Justification::centred)
{
    g.setColour (ink);
    g.setFont (silkFont (height));
    g.drawFittedText (text.toUpperCase(), r.toNearestInt(), j, 1, 0.7f);
}

/** The name plate: the effect's name in large silk-screen, and a small mark when it opens the
    type menu. */
void namePlate (juce::Graphics& g, const juce::String& name, juce::Rectangle<int> area, juce::Colour ink, bool menu,
                float height = 11.5f)
{
    // r is a float copy, so trimming it for the menu mark leaves the caller's area unchanged.
    auto r = area.toFloat();

    if (menu)
    {
        juce::Path mark;
        // The mark is a downward triangle, 7 units wide, whose centre is 4 units in from the right
        // edge.
        const float mx = r.getRight() - 4.0f, my = r.getCentreY();
        mark.addTriangle (mx - 3.5f, my - 2.0f, mx + 3.5f, my - 2.0f, mx, my + 2.5f);
        g.setColour (ink.withAlpha (0.75f));
        g.fillPath (mark);
        // Equal trims of 9 on both sides keep the name centred while it clears the mark.
        r.removeFromRight (9.0f);
        r.removeFromLeft (9.0f);
    }

    silk (g, name, r, ink, height);
}

/** A dark slot the fader runs in, with scale marks. */
void sliderTrack (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour ink)
{
    // The slot is 4 units wide on the control's centre line and inset 4 units from its top and
    // bottom.
    const float cx = (float) bounds.getCentreX();
    const float top = (float) bounds.getY() + 4.0f, bottom = (float) bounds.getBottom() - 4.0f;
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.fillRoundedRectangle (cx - 2.0f, top, 4.0f, bottom - top, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // A faint highlight on the right lip of the slot.
    g.drawLine (cx + 2.0f, top + 2.0f, cx + 2.0f, bottom - 2.0f, 0.7f);

    g.setColour (ink.withAlpha (0.55f));

    // Five scale marks, from the top of the slot to its bottom, drawn to the left of the slot. The
    // middle one (i = 2) is 4 units long and the others 2.5. For example, with bounds 88 high the
    // slot runs 80 units and the marks are 20 apart.
    for (int i = 0; i <= 4; ++i)
    {
        const float y = top + (bottom - top) * (float) i / 4.0f;
        const float len = i == 2 ? 4.0f : 2.5f;
        g.drawLine (cx - 5.5f - len, y, cx - 5.5f, y, 0.8f);
    }
}

// Silk-screens each non-empty control label in a 48 x 9 box centred under its control, `below`
// units under the control's bottom edge.
void labels (juce::Graphics& g, const FxLayout::Panel& panel, juce::Colour ink, int below = 2)
{
    for (const auto& c : panel.ctrls)
        if (c.label.isNotEmpty())
            silk (g, c.label,
                  juce::Rectangle<float> ((float) c.bounds.getCentreX() - 24.0f, (float) (c.bounds.getBottom() + below),
                                          48.0f, 9.0f),
                  ink, 8.0f);
}

// Both jacks sit at the shared height jackY; only their x comes from the panel.
void jacks (juce::Graphics& g, const FxLayout::Panel& panel)
{
    jack (g, (float) panel.inJackX, (float) jackY, true);
    jack (g, (float) panel.outJackX, (float) jackY, false);
}

// One screw 7 units in from each corner of e.
void corners (juce::Graphics& g, juce::Rectangle<float> e)
{
    screw (g, e.getX() + 7.0f, e.getY() + 7.0f);
    screw (g, e.getRight() - 7.0f, e.getY() + 7.0f);
    screw (g, e.getX() + 7.0f, e.getBottom() - 7.0f);
    screw (g, e.getRight() - 7.0f, e.getBottom() - 7.0f);
}

//==============================================================================
void drawStomp (juce::Graphics& g, const Effect& e, const FxLayout::Panel& panel)
{
    // The enclosure rectangle comes from the panel layout, so the picture and the descriptor share
    // its geometry.
    const auto body = panel.enclosure.toFloat();
    enclosure (g, body, e.colour);
    // The ink is chosen once from the effect's colour and used for the labels, the rule and the
    // name.
    const auto ink = inkOn (e.colour);

    // A darker band behind the knobs, as a printed control area.
    g.setColour (juce::Colours::black.withAlpha (0.12f));
    // The band is 48 units high and inset 5 units at the sides and 4 at the top.
    g.fillRoundedRectangle (body.getX() + 5.0f, body.getY() + 4.0f, body.getWidth() - 10.0f, 48.0f, 5.0f);
    g.setColour (ink.withAlpha (0.35f));
    // A thin rule one unit under the name plate separates the name from the area below.
    g.drawLine (body.getX() + 12.0f, (float) panel.typeChangeArea.getBottom() + 1.0f, body.getRight() - 12.0f,
                (float) panel.typeChangeArea.getBottom() + 1.0f, 0.8f);

    labels (g, panel, ink);
    // The noise gate gets no menu mark, while every other stomp does. Names longer than 12
    // characters use 9.5 instead of 11.5 so they fit the plate.
    namePlate (g, e.name, panel.typeChangeArea, ink, e.layout != Layout::noiseGate,
               e.name.length() > 12 ? 9.5f : 11.5f);

    // Only controls of type "PushKey" get the ring, which is 2 units wider than the control all
    // round. The foot switch itself comes from the footSwitch frames.
    for (const auto& c : panel.ctrls)
    {
        if (c.type == "PushKey")
        {
            // A ring printed round the foot switch.
            g.setColour (juce::Colours::black.withAlpha (0.25f));
            g.fillEllipse (c.bounds.toFloat().expanded (2.0f));
        }
    }

    // Only the two bottom corners get screws; the top of the pedal holds the knob band.
    screw (g, body.getX() + 7.0f, body.getBottom() - 7.0f);
    screw (g, body.getRight() - 7.0f, body.getBottom() - 7.0f);
    jacks (g, panel);
}

// A dark vinyl-covered box with shadow, grain, a top highlight and a dark outline, shared by the
// amplifiers and the cabinet.
void tolex (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    juce::Path shape;
    shape.addRoundedRectangle (r, corner);
    dropShadow (g, shape);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2826), r.getX(), r.getY(), juce::Colour (0xff121110),
                                             r.getX(), r.getBottom(), false));
    g.fillPath (shape);

    // The grain of the vinyl covering.
    g.saveState();
    g.reduceClipRegion (shape);

    // The grain samples every second column. Only pixels whose hash is above 0.8 get a speck, with
    // alpha up to (1 − 0.8) × 0.18 = 0.036.
    for (int y = (int) r.getY(); y < (int) r.getBottom(); ++y)
        for (int x = (int) r.getX(); x < (int) r.getRight(); x += 2)
        {
            const float h = hash (x, y, 9);

            if (h > 0.8f)
            {
                g.setColour (juce::Colours::white.withAlpha ((h - 0.8f) * 0.18f));
                g.fillRect ((float) x, (float) y, 1.0f, 1.0f);
            }
        }

    // The clip is restored before the edges are drawn, so the outlines are not cut by the shape's
    // clip.
    g.restoreState();
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // The highlight covers the upper 40 % of the outline, because the bottom 60 % is trimmed away.
    g.drawRoundedRectangle (r.reduced (1.0f).withTrimmedBottom (r.getHeight() * 0.6f), corner, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}

// Draws the amplifier panels, both the amp-model head and the clean amplifier. They differ in the
// plate colour and the "CLEAN" print.
void drawAmp (juce::Graphics& g, const Effect& e, const FxLayout::Panel& panel)
{
    const auto body = panel.enclosure.toFloat();
    tolex (g, body, 7.0f);

    // Piping round the faceplate, then the brushed faceplate itself.
    const bool model = e.layout == Layout::ampHead;
    // The faceplate is 6 units in at the sides and at the bottom, and 30 units down from the top.
    // This leaves the tolex strip above it for the logo.
    const juce::Rectangle<float> face (body.getX() + 6.0f, body.getY() + 30.0f, body.getWidth() - 12.0f,
                                       body.getHeight() - 36.0f);
    // Amp models get the warmer plate colour and the clean amplifier the cooler one.
    const juce::Colour plate = model ? juce::Colour (0xffcdb983) : juce::Colour (0xffc4c8ce);
    g.setColour (juce::Colour (0xffe9e1cc));
    g.drawRoundedRectangle (face.expanded (1.5f), 4.0f, 1.2f);
    g.setGradientFill (juce::ColourGradient (plate.brighter (0.15f), face.getX(), face.getY(), plate.darker (0.2f),
                                             face.getX(), face.getBottom(), false));
    g.fillRoundedRectangle (face, 3.0f);

    // Each row of the faceplate is lightened or darkened a little, as its hash decides, to look
    // like brushed metal.
    for (int y = (int) face.getY(); y < (int) face.getBottom(); ++y)
    {
        g.setColour ((hash (y, 3, 2) > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (0.035f));
        g.fillRect (face.getX(), (float) y, face.getWidth(), 1.0f);
    }

    // The faceplate is always light, so its ink is always the dark one and inkOn is not used here.
    const auto ink = inkDark;

    // Slider tracks are drawn before any label, so the labels print over them.
    for (const auto& c : panel.ctrls)
        if (c.type == "Slider")
            sliderTrack (g, c.bounds, ink);

    for (const auto& c : panel.ctrls)
    {
        if (c.label.isEmpty())
            continue;

        // Switch labels go under their LED; slider and knob labels under the control.
        const int below = c.type == "ImgKey" ? 34 : 1;
        silk (g, c.label,
              juce::Rectangle<float> ((float) c.bounds.getCentreX() - 24.0f, (float) (c.bounds.getBottom() + below),
                                      48.0f, 9.0f),
              ink, 8.0f);
    }

    // Only the clean amplifier prints "CLEAN" on its plate, faded to 55 %.
    if (!model)
        silk (g, "CLEAN", {face.getX() + 8.0f, face.getY() + 30.0f, 60.0f, 14.0f}, ink.withAlpha (0.55f), 11.0f);

    // The model's name on the tolex, in a cream logo.
    const auto logo = panel.typeChangeArea.toFloat();
    g.setColour (juce::Colour (0xffefe6cf));
    g.setFont (silkFont (12.0f, 0.05f).italicised());
    // The logo box is trimmed by 9 units at each side, the same as namePlate, so the name clears
    // the menu mark drawn below in the same cream colour.
    g.drawFittedText (e.name, logo.reduced (9.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.7f);

    // The mark is always drawn, because the amplifier's logo always opens the type menu.
    juce::Path mark;
    const float mx = logo.getRight() - 5.0f, my = logo.getCentreY();
    mark.addTriangle (mx - 3.5f, my - 2.0f, mx + 3.5f, my - 2.0f, mx, my + 2.5f);
    g.fillPath (mark);

    // The handle's fixings on top.
    for (float x : {body.getCentreX() - 30.0f, body.getCentreX() + 30.0f})
    {
        // Two handle fixings, 60 units apart and centred on the body.
        g.setColour (juce::Colour (0xff8d8f94));
        g.fillRoundedRectangle (x - 4.0f, body.getY() + 1.0f, 8.0f, 4.0f, 1.5f);
    }

    jacks (g, panel);
}

void drawCabinet (juce::Graphics& g, const Effect& e, const FxLayout::Panel& panel)
{
    const auto body = panel.enclosure.toFloat();
    tolex (g, body, 5.0f);

    // The grille is 7 units inside the body and a further 22 units down from the top, which leaves
    // room for the logo plate.
    const auto grille = body.reduced (7.0f).withTrimmedTop (22.0f);
    g.setColour (juce::Colour (0xff2b2a27));
    g.fillRoundedRectangle (grille, 3.0f);

    // The speakers, dark behind the cloth.
    const int n = juce::jmax (1, e.speakers);
    // One speaker gives a single cell and two give a row of two. Anything above two gives a 2 x 2
    // grid. For example, a grille of 100 x 60 with 4 speakers has cells of 50 x 30 and a radius of
    // 0.42 × 30 = 12.6.
    const int columns = n == 1 ? 1 : 2;
    const int rows = n <= 2 ? 1 : 2;
    const float cellW = grille.getWidth() / (float) columns, cellH = grille.getHeight() / (float) rows;
    const float radius = juce::jmin (cellW, cellH) * 0.42f;

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const juce::Point<float> centre (grille.getX() + cellW * ((float) c + 0.5f),
                                             grille.getY() + cellH * ((float) r + 0.5f));
            // Radial gradient from almost black at the cone's centre to the grille colour at its
            // rim. The speaker therefore fades into the cloth.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff121212), centre, juce::Colour (0xff2b2a27),
                                                     centre.translated (radius, 0), true));
            g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
            g.setColour (juce::Colours::white.withAlpha (0.05f));
            g.drawEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre), 1.0f);
        }

    // The weave of the grille cloth.
    g.saveState();
    g.reduceClipRegion (grille.toNearestInt());

    // Every pixel with (x + y) % 3 == 0 gets a faint light dot, which forms diagonal lines of
    // weave across the grille.
    for (int y = (int) grille.getY(); y < (int) grille.getBottom(); ++y)
        for (int x = (int) grille.getX(); x < (int) grille.getRight(); ++x)
            if (((x + y) % 3) == 0)
            {
                g.setColour (juce::Colour (0xffc9bfa4).withAlpha (0.16f));
                g.fillRect ((float) x, (float) y, 1.0f, 1.0f);
            }

    // The clip is restored before the grille's outline is drawn, so the outline is not cut.
    g.restoreState();
    g.setColour (juce::Colour (0xffe9e1cc).withAlpha (0.8f));
    g.drawRoundedRectangle (grille, 3.0f, 1.0f);

    // The logo plate, which opens the cabinet menu.
    const auto logo = panel.typeChangeArea.toFloat();
    g.setColour (juce::Colour (0xff0c0c0c));
    g.fillRoundedRectangle (logo, 3.0f);
    g.setColour (juce::Colour (0xffcdb983));
    g.drawRoundedRectangle (logo.reduced (0.5f), 3.0f, 0.8f);
    // The name plate here is small (8.5) and always has the menu mark.
    namePlate (g, e.name, panel.typeChangeArea, juce::Colour (0xffefe6cf), true, 8.5f);

    // Metal corners.
    for (auto p : {body.getTopLeft(), body.getTopRight(), body.getBottomLeft(), body.getBottomRight()})
    {
        g.setColour (juce::Colour (0xffa9acb2));
        // Each corner piece is a 10 x 10 square centred on a body corner and then moved inside the
        // body. The result is a 10 x 10 square in each corner.
        g.fillRoundedRectangle (juce::Rectangle<float> (10.0f, 10.0f).withCentre (p).constrainedWithin (body), 2.0f);
    }

    jacks (g, panel);
}

/** A plain steel plate for a place that is empty: its name, a line of small print, the menu. */
void drawPlate (juce::Graphics& g, const Effect& e, const FxLayout::Panel& panel, const juce::String& top,
                const juce::String& note)
{
    const auto body = panel.enclosure.toFloat();
    // The enclosure has tighter corners (6 instead of 9) than a pedal.
    enclosure (g, body, e.colour, 6.0f);
    const auto ink = inkOn (e.colour);

    // `top` names the empty place in small, faded print, 22 units below the body's top edge.
    silk (g, top, {body.getX() + 6.0f, body.getY() + 22.0f, body.getWidth() - 12.0f, 10.0f}, ink.withAlpha (0.6f),
          8.0f);
    namePlate (g, e.name, panel.typeChangeArea, ink, true, 10.0f);

    g.setColour (ink.withAlpha (0.35f));
    g.drawLine (body.getX() + 12.0f, (float) panel.typeChangeArea.getBottom() + 2.0f, body.getRight() - 12.0f,
                (float) panel.typeChangeArea.getBottom() + 2.0f, 0.8f);

    g.setColour (ink.withAlpha (0.55f));
    g.setFont (Palette::font (8.0f));
    // `note` may wrap to up to three lines in a 30-unit box, starting 8 units under the name
    // plate.
    g.drawFittedText (note,
                      juce::Rectangle<float> (body.getX() + 8.0f, (float) panel.typeChangeArea.getBottom() + 8.0f,
                                              body.getWidth() - 16.0f, 30.0f)
                          .toNearestInt(),
                      juce::Justification::centredTop, 3, 0.8f);

    // Screws go in all four corners, unlike the stomp, which has only the bottom two.
    corners (g, body);
    jacks (g, panel);
}

// The equaliser on its own: slider tracks, labels one unit under the controls, and a fixed name
// with no menu mark.
void drawEq (juce::Graphics& g, const Effect& e, const FxLayout::Panel& panel)
{
    const auto body = panel.enclosure.toFloat();
    enclosure (g, body, e.colour);
    const auto ink = inkOn (e.colour);

    for (const auto& c : panel.ctrls)
        if (c.type == "Slider")
            sliderTrack (g, c.bounds, ink);

    labels (g, panel, ink, 1);
    // The plate always reads "Equalizer" and ignores e.name. Without the menu mark the name is not
    // trimmed at the sides.
    namePlate (g, "Equalizer", panel.typeChangeArea, ink, false);
    jacks (g, panel);
}
} // namespace

//==============================================================================
juce::Image drawPanel (const Effect& e, const FxLayout::Panel& panel)
{
    // The canvas is sized from the panel's bounds through RenderScale, and every routine below
    // draws into it with the panel's coordinates.
    auto image = RenderScale::canvas (panel.bounds.getWidth(), panel.bounds.getHeight());
    juce::Graphics g (image);
    RenderScale::inUnits (g);

    // Every Layout value has a case. The two stomp layouts share drawStomp, the two amplifier
    // layouts share drawAmp, and the two empty places share drawPlate with their own texts.
    switch (e.layout)
    {
        case Layout::stomp:
        case Layout::noiseGate:
            drawStomp (g, e, panel);
            break;
        case Layout::ampHead:
        case Layout::cleanAmp:
            drawAmp (g, e, panel);
            break;
        case Layout::cabinet:
            drawCabinet (g, e, panel);
            break;
        case Layout::shieldDrive:
            drawPlate (g, e, panel, "Drive", "The drive is part of the amp model");
            break;
        case Layout::shieldCabinet:
            drawPlate (g, e, panel, "Cabinet", "Straight to the output");
            break;
        case Layout::eqPedal:
            drawEq (g, e, panel);
            break;
    }

    return image;
}

juce::Image drawThumb (const juce::Image& panel)
{
    // Thumbnails are 56 units wide. Their height keeps the panel's aspect ratio, with integer
    // division. For example, a panel of 112 x 136 units gives a 56 x 68 thumbnail.
    constexpr int width = 56;
    const auto units = RenderScale::bounds (panel);
    // Both jmax calls keep the division and the height from being zero for degenerate sizes.
    const int height = juce::jmax (1, units.getHeight() * width / juce::jmax (1, units.getWidth()));
    return panel.rescaled (width * RenderScale::factor(), height * RenderScale::factor(),
                           juce::Graphics::highResamplingQuality);
}

//==============================================================================
namespace
{
/** Frame `frame` of `frames` of a knob in a `w` x `h` picture, the knob's centre at (cx, cy). */
juce::Image knobFrame (int frame, int frames, int w, int h, float cx, float cy)
{
    // The frame maps linearly to a value from 0 to 1. With knobFrames = 49, frame 0 is fully left,
    // frame 24 is 0.5, and frame 48 is fully right.
    const float value = (float) frame / (float) (frames - 1);

    return supersampled (
        w, h,
        [value, cx, cy] (juce::Graphics& g)
        {
            // The knob is drawn around (cx, cy) in the picture's units; the caller passes the
            // centre for each strip's size.
            const juce::Point<float> c (cx, cy);

            // The range: a faint track, the value in the accent colour.
            juce::Path track, lit;
            // The track is stroked twice, first dark and wide, then light and narrow, to look like
            // a groove. Its radius of 13.3 puts it outside the 10-unit skirt.
            track.addCentredArc (c.x, c.y, 13.3f, 13.3f, 0.0f, knobStart, knobStart + knobTravel, true);
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.strokePath (track,
                          juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (juce::Colours::white.withAlpha (0.16f));
            g.strokePath (track,
                          juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            // Angles run clockwise from 12 o'clock, which is the convention addCentredArc and
            // getPointOnCircumference use. A value of 0.5 gives 0, so the pointer is straight up.
            const float angle = knobStart + knobTravel * value;

            // At the lowest frame no lit arc is drawn, so the accent colour appears only once the
            // knob is turned.
            if (value > 0.0f)
            {
                lit.addCentredArc (c.x, c.y, 13.3f, 13.3f, 0.0f, knobStart, angle, true);
                g.setColour (Palette::amber);
                g.strokePath (lit,
                              juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }

            // Shadow, skirt and cap.
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            // The shadow ellipse is one unit taller and sits half a unit lower than the skirt, so
            // it shows under the knob.
            g.fillEllipse (c.x - 10.5f, c.y - 9.5f, 21.0f, 22.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4d55), c.x, c.y - 10.0f,
                                                     juce::Colour (0xff141518), c.x, c.y + 10.0f, false));
            g.fillEllipse (c.x - 10.0f, c.y - 10.0f, 20.0f, 20.0f);

            // Knurling round the skirt.
            g.setColour (juce::Colours::black.withAlpha (0.35f));

            // Twenty-four radial ticks, 15 degrees apart, on the skirt between radii 8.3 and 9.8.
            for (int i = 0; i < 24; ++i)
            {
                const float a = 2.0f * pi * (float) i / 24.0f;
                g.drawLine ({c.getPointOnCircumference (8.3f, a), c.getPointOnCircumference (9.8f, a)}, 0.6f);
            }

            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3d44), c.x - 4.0f, c.y - 7.0f,
                                                     juce::Colour (0xff16171a), c.x + 4.0f, c.y + 7.0f, false));
            // The cap is smaller than the skirt and lit from the top left, so the knurled ring
            // stays visible round it.
            g.fillEllipse (c.x - 7.5f, c.y - 7.5f, 15.0f, 15.0f);
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawEllipse (c.x - 7.5f, c.y - 7.5f, 15.0f, 15.0f, 0.6f);

            // The pointer.
            g.setColour (juce::Colour (0xfff4f2ee));
            // The pointer starts at radius 2.5, leaving the centre clear, and ends at 9.6, just
            // short of the skirt's edge.
            g.drawLine ({c.getPointOnCircumference (2.5f, angle), c.getPointOnCircumference (9.6f, angle)}, 2.0f);
        });
}

// A 16 x 16 LED in `colour`. When on, it has a glow and a bright dome; when off, a darkened, less
// saturated dome.
juce::Image ledFrame (juce::Colour colour, bool on)
{
    return supersampled (
        16, 16,
        [colour, on] (juce::Graphics& g)
        {
            const juce::Point<float> c (8.0f, 8.0f);

            if (on)
            {
                // The glow fades radially from 65 % to fully transparent at radius 8, which is the
                // picture's edge.
                g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.65f), c, colour.withAlpha (0.0f),
                                                         c.translated (8.0f, 0.0f), true));
                g.fillEllipse (0.0f, 0.0f, 16.0f, 16.0f);
            }

            // Bezel, then the dome.
            g.setColour (juce::Colour (0xff101012));
            g.fillEllipse (c.x - 4.6f, c.y - 4.6f, 9.2f, 9.2f);
            // The off dome keeps only 28 % of the brightness and 60 % of the saturation, so unlit
            // LEDs still show their colour.
            const auto dome =
                on ? colour.brighter (0.25f) : colour.withMultipliedBrightness (0.28f).withMultipliedSaturation (0.6f);
            g.setGradientFill (juce::ColourGradient (dome.brighter (on ? 0.6f : 0.2f), c.x - 1.5f, c.y - 2.0f, dome,
                                                     c.x + 2.5f, c.y + 3.0f, true));
            g.fillEllipse (c.x - 3.6f, c.y - 3.6f, 7.2f, 7.2f);
            g.setColour (juce::Colours::white.withAlpha (on ? 0.85f : 0.35f));
            // The small highlight is much brighter when the LED is on.
            g.fillEllipse (c.x - 2.0f, c.y - 2.4f, 1.8f, 1.4f);
        });
}

juce::Image footSwitchFrame (bool pressed)
{
    return supersampled (
        36, 36,
        [pressed] (juce::Graphics& g)
        {
            const juce::Point<float> c (18.0f, 18.0f);

            // The hex nut.
            juce::Path nut;

            // The six corners start at 30 degrees and step by 60, which puts corners at 3 and 9
            // o'clock and flat sides at the top and bottom.
            for (int i = 0; i < 6; ++i)
            {
                const auto p = c.getPointOnCircumference (15.5f, pi / 6.0f + (float) i * pi / 3.0f);
                i == 0 ? nut.startNewSubPath (p) : nut.lineTo (p);
            }

            nut.closeSubPath();
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            // The same nut path, moved 1.5 units down, serves as its shadow.
            g.fillPath (nut, juce::AffineTransform::translation (0.0f, 1.5f));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc7cad0), c.x - 10.0f, c.y - 12.0f,
                                                     juce::Colour (0xff4b4e55), c.x + 10.0f, c.y + 12.0f, false));
            g.fillPath (nut);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.strokePath (nut, juce::PathStrokeType (0.7f));

            // The chrome cap: pushed in and darker while pressed.
            const float r = pressed ? 9.6f : 10.5f;
            const auto cap = c.translated (0.0f, pressed ? 0.8f : -0.4f);
            g.setColour (juce::Colours::black.withAlpha (pressed ? 0.3f : 0.5f));
            g.fillEllipse (cap.x - r, cap.y - r + 1.5f, 2.0f * r, 2.0f * r);
            g.setGradientFill (juce::ColourGradient (pressed ? juce::Colour (0xffb9bcc2) : juce::Colour (0xfff6f7f9),
                                                     cap.x - r * 0.6f, cap.y - r * 0.7f,
                                                     pressed ? juce::Colour (0xff4a4d54) : juce::Colour (0xff6a6d74),
                                                     cap.x + r * 0.6f, cap.y + r * 0.8f, false));
            g.fillEllipse (cap.x - r, cap.y - r, 2.0f * r, 2.0f * r);
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.drawEllipse (cap.x - r, cap.y - r, 2.0f * r, 2.0f * r, 0.7f);
            g.setColour (juce::Colours::white.withAlpha (pressed ? 0.25f : 0.6f));
            g.drawEllipse (cap.x - r * 0.55f, cap.y - r * 0.55f, r * 1.1f, r * 1.1f, 0.6f);
        });
}

// A 16 x 24 toggle switch with a round base at the centre and a lever pointing up (on) or down
// (off).
juce::Image toggleFrame (bool on)
{
    return supersampled (
        16, 24,
        [on] (juce::Graphics& g)
        {
            const juce::Point<float> c (8.0f, 12.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd4d6da), c.x - 5.0f, c.y - 5.0f,
                                                     juce::Colour (0xff50535a), c.x + 5.0f, c.y + 5.0f, false));
            g.fillEllipse (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.drawEllipse (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f, 0.6f);
            g.setColour (juce::Colour (0xff1a1b1d));
            g.fillEllipse (c.x - 2.8f, c.y - 2.8f, 5.6f, 5.6f);

            // The lever: up for on, down for off.
            const float tipY = on ? 2.5f : 21.5f;
            g.setColour (juce::Colours::black.withAlpha (0.4f));
            // The lever's shadow is offset 0.8 units down and to the right and drawn before the
            // lever itself.
            g.drawLine (c.x + 0.8f, c.y + 0.8f, c.x + 0.8f, tipY + 0.8f, 3.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffafafa), c.x - 1.5f, 0.0f,
                                                     juce::Colour (0xff8a8d93), c.x + 1.5f, 0.0f, false));
            g.drawLine (c.x, c.y, c.x, tipY, 2.6f);
            g.fillEllipse (c.x - 2.2f, tipY - 2.2f, 4.4f, 4.4f);
        });
}

juce::Image timeKeyFrame (bool pressed)
{
    // A 26 x 14 key labelled "ms". When pressed it turns darker, gets an amber outline and text,
    // and its text drops half a unit.
    return supersampled (
        26, 14,
        [pressed] (juce::Graphics& g)
        {
            const juce::Rectangle<float> key (1.0f, 1.0f, 24.0f, 12.0f);
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRoundedRectangle (key.translated (0.0f, 1.0f), 3.0f);
            g.setGradientFill (juce::ColourGradient (
                pressed ? juce::Colour (0xff1a1b1e) : juce::Colour (0xff3c3f46), 0.0f, key.getY(),
                pressed ? juce::Colour (0xff26282c) : juce::Colour (0xff1b1c20), 0.0f, key.getBottom(), false));
            g.fillRoundedRectangle (key, 3.0f);
            g.setColour (pressed ? Palette::amber : juce::Colours::white.withAlpha (0.25f));
            g.drawRoundedRectangle (key.reduced (0.5f), 3.0f, 0.7f);
            g.setColour (pressed ? Palette::amber : juce::Colour (0xffe8e6e3));
            g.setFont (silkFont (8.0f, 0.0f));
            g.drawText ("ms", key.translated (0.0f, pressed ? 0.5f : 0.0f), juce::Justification::centred);
        });
}

juce::Image sliderCapFrame()
{
    // The slider cap is a single frame: a dark rounded block with a light centre line that marks
    // the slider's position.
    return supersampled (18, 10,
                         [] (juce::Graphics& g)
                         {
                             const juce::Rectangle<float> cap (1.0f, 1.0f, 16.0f, 8.0f);
                             g.setColour (juce::Colours::black.withAlpha (0.5f));
                             g.fillRoundedRectangle (cap.translated (0.0f, 1.0f), 2.0f);
                             g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4d54), 0.0f, cap.getY(),
                                                                      juce::Colour (0xff15161a), 0.0f, cap.getBottom(),
                                                                      false));
                             g.fillRoundedRectangle (cap, 2.0f);
                             g.setColour (juce::Colour (0xfff4f2ee));
                             g.fillRect (cap.getX() + 2.0f, cap.getCentreY() - 0.6f, cap.getWidth() - 4.0f, 1.2f);
                         });
}
} // namespace

juce::Image drawFrame (const Strip& strip, int frame)
{
    // Strips are matched by name against the FxLayout strips. Two-state strips treat frame 0 as
    // off or up and any other frame as on or pressed.
    const juce::String name (strip.name);

    if (name == FxLayout::knob.name)
        return knobFrame (frame, knobFrames, FxTable::knobSize, FxTable::knobSize, 15.0f, 15.0f);
    if (name == FxLayout::levelKnob.name)
        return knobFrame (frame, FxLayout::levelKnob.frames, FxLayout::levelKnob.width, FxLayout::levelKnob.height,
                          16.0f, 17.0f);
    if (name == FxLayout::ledRed.name)
        return ledFrame (ledRedColour, frame != 0);
    if (name == FxLayout::ledGreen.name)
        return ledFrame (ledGreenColour, frame != 0);
    if (name == FxLayout::footSwitch.name)
        return footSwitchFrame (frame != 0);
    if (name == FxLayout::toggle.name)
        return toggleFrame (frame != 0);
    if (name == FxLayout::timeKey.name)
        return timeKeyFrame (frame != 0);
    if (name == FxLayout::sliderCap.name)
        return sliderCapFrame();

    // An unknown strip name gives an empty image.
    return {};
}

} // namespace PedalArt
