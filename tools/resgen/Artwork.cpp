// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Artwork.h"
#include "ArtKit.h"
#include "EditorArt.h"
#include "JamArt.h"
#include "SearchArt.h"
#include "TunerArt.h"
#include "DownloadArt.h"
#include "LibrarianArt.h"
#include "MainWindowArt.h"

#include "look/Palette.h"
#include "common/RenderScale.h"

namespace Artwork
{
namespace
{

/** Fine horizontal lines, as on brushed aluminium. */
void brush (juce::Graphics& g, juce::Rectangle<int> r, float alpha)
{
    // Every second row gets a one-unit line, so lines and gaps alternate. Each line's alpha is
    // scaled by a factor between 0.5 and 1 taken from (y * 7919) % 13, which changes from row to
    // row with no randomness, so the same picture comes out on every run. For y = 2 the remainder
    // is 4 and the factor is 0.5 + 0.5 × 4 / 12 ≈ 0.67.
    for (int y = r.getY(); y < r.getBottom(); y += 2)
    {
        g.setColour (juce::Colours::white.withAlpha (alpha * (0.5f + 0.5f * (float) ((y * 7919) % 13) / 12.0f)));
        g.fillRect (r.getX(), y, r.getWidth(), 1);
    }
}

// A screw head of radius r at (cx, cy), lit from the top left by a gradient across its diagonal,
// with one slot line rising from lower left to upper right over 60% of the radius each way.
void screw (juce::Graphics& g, float cx, float cy, float r)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9a9ea6), cx - r, cy - r, juce::Colour (0xff3c4047), cx + r,
                                             cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
    g.setColour (Palette::edge.withAlpha (0.8f));
    g.drawLine (cx - r * 0.6f, cy + r * 0.6f, cx + r * 0.6f, cy - r * 0.6f, 1.2f);
}

// Draws a knob of radius r centred on (cx, cy) with its pointer at `angle` radians.
// getPointOnCircumference measures that angle clockwise from straight up, so 0 points at twelve
// o'clock and a negative angle turns the pointer to the left.
void knob (juce::Graphics& g, float cx, float cy, float r, float angle)
{
    // Skirt, cap, then the pointer: the look of a pedal's control knob seen from above.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The shadow is the skirt's circle moved 2 right and 3 down, drawn first so the skirt covers
    // all of it but its lower right rim.
    g.fillEllipse (cx - r + 2, cy - r + 3, 2 * r, 2 * r);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff50545c), cx, cy - r, juce::Colour (0xff15171a), cx, cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
    // The cap is 72% of the skirt's radius, which leaves a ring of the skirt's lighter gradient
    // round it.
    const float cap = r * 0.72f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2c2f35), cx, cy - cap, juce::Colour (0xff0e0f11), cx, cy + cap, false));
    g.fillEllipse (cx - cap, cy - cap, 2 * cap, 2 * cap);
    g.setColour (Palette::amber);
    // The pointer runs from a quarter of the cap's radius out to 92% of it, so it starts off the
    // centre and stops short of the cap's edge.
    const auto tip = juce::Point<float> (cx, cy).getPointOnCircumference (cap * 0.92f, angle);
    const auto base = juce::Point<float> (cx, cy).getPointOnCircumference (cap * 0.25f, angle);
    g.drawLine ({ base, tip }, 2.2f);
}

// Draws the effects pedal in `body`: positions follow body, while the LED, footswitch, labels and
// screws have fixed sizes in units. With the version picture's body (292, 34, 130, 200) the plate
// is (302, 44, 110, 84), the knobs have radius about 15.1 and sit at y ≈ 79.3 and x 324, 357 and
// 390, the LED is at y 146 and the footswitch at y 190.
void pedal (juce::Graphics& g, juce::Rectangle<float> body)
{
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The drop shadow is the body moved 4 right and 6 down, drawn first so only its lower right
    // part shows.
    g.fillRoundedRectangle (body.translated (4, 6), 14.0f);

    g.setGradientFill (Palette::metal (juce::Colour (0xff3a3e46), body, 0.35f));
    g.fillRoundedRectangle (body, 14.0f);
    g.setColour (Palette::edge);
    // Reducing by half a unit pulls the 1.5-unit edge line inwards, so most of it lies on the body
    // rather than outside it.
    g.drawRoundedRectangle (body.reduced (0.5f), 14.0f, 1.5f);

    // Control plate across the top.
    auto plate = body.reduced (10.0f).withHeight (body.getHeight() * 0.42f);
    g.setColour (juce::Colour (0xff1a1c20));
    g.fillRoundedRectangle (plate, 8.0f);
    g.setColour (Palette::amber.withAlpha (0.8f));
    g.drawRoundedRectangle (plate, 8.0f, 1.0f);

    // The plate is the body reduced by 10 on each side but given 42% of the full body height, not
    // of the reduced one. The knob radius and the knobs' row follow the plate's height, at 18% and
    // 42% of it.
    const float kr = plate.getHeight() * 0.18f;
    const float ky = plate.getY() + plate.getHeight() * 0.42f;
    // Pointer angles in radians for the three knobs, left to right, so each knob shows a different
    // setting.
    const float angles[] = { -2.1f, 0.4f, 1.6f };

    // The knobs sit at 20%, 50% and 80% of the plate's width. The label loop below uses the same
    // formula, so each name stays centred under its knob.
    for (int i = 0; i < 3; ++i)
        knob (g, plate.getX() + plate.getWidth() * (0.2f + 0.3f * (float) i), ky, kr, angles[i]);

    g.setColour (Palette::dimText);
    g.setFont (Palette::font (9.0f, true));
    const char* labels[] = { "GAIN", "TONE", "LEVEL" };

    // Each label box is 50 units wide and starts 25 left of its knob's centre, 4 units below the
    // knob's skirt.
    for (int i = 0; i < 3; ++i)
        g.drawText (labels[i], juce::Rectangle<float> (plate.getX() + plate.getWidth() * (0.2f + 0.3f * (float) i) - 25,
                                                        ky + kr + 4, 50, 12),
                    juce::Justification::centred);

    // Status LED with its glow.
    const juce::Point<float> ledCentre (body.getCentreX(), plate.getBottom() + 18);
    // A radial gradient from the LED's centre that fades to nothing at 14 units, the radius of the
    // 28-unit circle it fills, so the glow has no hard edge.
    g.setGradientFill (juce::ColourGradient (Palette::led.withAlpha (0.55f), ledCentre, Palette::led.withAlpha (0.0f),
                                             ledCentre.translated (14, 0), true));
    g.fillEllipse (juce::Rectangle<float> (28, 28).withCentre (ledCentre));
    g.setColour (Palette::led);
    g.fillEllipse (juce::Rectangle<float> (7, 7).withCentre (ledCentre));

    // Footswitch.
    const juce::Point<float> fs (body.getCentreX(), body.getBottom() - body.getHeight() * 0.22f);
    // The footswitch sits 22% of the body's height above its bottom. Its 34-unit ring and 20-unit
    // top each use a gradient running light to dark from upper left to lower right.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd5d8dd), fs.translated (-10, -12), juce::Colour (0xff5d6168),
                                             fs.translated (10, 12), false));
    g.fillEllipse (juce::Rectangle<float> (34, 34).withCentre (fs));
    g.setColour (Palette::edge);
    g.drawEllipse (juce::Rectangle<float> (34, 34).withCentre (fs), 1.2f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeef0f3), fs.translated (-6, -6), juce::Colour (0xff8a8e95),
                                             fs.translated (6, 6), false));
    g.fillEllipse (juce::Rectangle<float> (20, 20).withCentre (fs));

    g.setColour (Palette::text.withAlpha (0.85f));
    g.setFont (Palette::font (13.0f, true));
    // The name's box is the body's bottom 26 units less the last 6, a 20-unit strip above the
    // lower edge.
    g.drawText ("P4v", body.withTrimmedTop (body.getHeight() - 26).withTrimmedBottom (6), juce::Justification::centred);

    // Two screws of radius 3, 9 units in from the top corners.
    screw (g, body.getX() + 9, body.getY() + 9, 3.0f);
    screw (g, body.getRight() - 9, body.getY() + 9, 3.0f);
}

// The version picture, 452 × 283: a dark background, the pedal on the right, and the title with
// two lines of text on the left.
juce::Image drawVersion()
{
    ArtKit::Canvas canvas (452, 283);
    auto& [image, g] = canvas;

    // A radial gradient centred at (120, 60) that darkens towards the far bottom right corner.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff23272e), 120, 60, juce::Colour (0xff0c0d10), 452, 283, true));
    g.fillAll();
    brush (g, RenderScale::bounds (image), 0.018f);

    // A quiet band at the bottom for the version lines drawn by the application.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The band runs from y 214 to the bottom (214 + 69 = 283), with an amber line on its top row.
    g.fillRect (0, 214, 452, 69);
    g.setColour (Palette::amber.withAlpha (0.6f));
    g.fillRect (0, 214, 452, 1);

    // Drawn after the band, so the pedal's lower part, which reaches y 234, lies over it. The
    // body's right edge at 422 leaves 30 units to the canvas edge.
    pedal (g, { 292.0f, 34.0f, 130.0f, 200.0f });

    g.setColour (Palette::text);
    g.setFont (Palette::font (46.0f, true));
    g.drawText ("Qel Tools", 24, 62, 260, 54, juce::Justification::centredLeft);

    g.setColour (Palette::amber);
    // A short amber rule under the title, whose box ends at y 116.
    g.fillRect (26, 118, 70, 3);

    g.setColour (Palette::dimText);
    g.setFont (Palette::font (14.0f));
    g.drawText ("Editor, librarian and jam partner", 26, 130, 260, 18, juce::Justification::centredLeft);
    g.drawText ("for the P4v multi-effects pedal", 26, 148, 260, 18, juce::Justification::centredLeft);

    g.setColour (Palette::edge);
    // A one-unit edge round the whole picture, drawn last so nothing covers it.
    g.drawRect (RenderScale::bounds (image), 1);
    return image;
}

// The background the mixdown bar is shown over: a brushed panel with a recessed slot and four
// corner screws.
juce::Image drawMixdownBackground()
{
    ArtKit::Canvas canvas (300, 79);
    auto& [image, g] = canvas;
    const auto r = RenderScale::bounds (image).toFloat();

    // Palette::metal gives a gradient over r. fillAll spreads it over the whole canvas before the
    // brushing lines go on top.
    g.setGradientFill (Palette::metal (Palette::panel, r, 0.18f));
    g.fillAll();
    brush (g, RenderScale::bounds (image), 0.02f);

    // The recessed slot the bar runs in: the bar sits at (28, 24), 243 x 29.
    const juce::Rectangle<float> slot (25.0f, 21.0f, 250.0f, 37.0f);
    g.setColour (Palette::edge);
    g.fillRoundedRectangle (slot, 5.0f);
    // The second fill is a shadow that starts black at the slot's top and fades out 8 units down,
    // so the slot looks sunk into the panel.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0, slot.getY(),
                                             juce::Colours::transparentBlack, 0, slot.getY() + 8, false));
    g.fillRoundedRectangle (slot, 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    // A faint light line one unit outside the slot's edge.
    g.drawRoundedRectangle (slot.expanded (1.0f), 6.0f, 1.0f);

    // Screws 9 units in from each corner: 300 − 9 = 291 and 79 − 9 = 70.
    screw (g, 9, 9, 3.0f);
    screw (g, 291, 9, 3.0f);
    screw (g, 9, 70, 3.0f);
    screw (g, 291, 70, 3.0f);

    g.setColour (Palette::edge);
    g.drawRect (RenderScale::bounds (image), 1);
    return image;
}

// The lit mixdown bar, 243 × 29: amber shading from a lighter top to darker amber at the bottom,
// under dark stripes.
juce::Image drawMixdownBar()
{
    // Diagonal stripes with a period of 27 pixels, which divides the width (243), so the pattern
    // wraps without a seam as the bar scrolls.
    ArtKit::Canvas canvas (243, 29);
    auto& [image, g] = canvas;

    g.setGradientFill (juce::ColourGradient (Palette::amber.brighter (0.2f), 0, 0, Palette::amberDark, 0, 29, false));
    g.fillAll();

    g.setColour (juce::Colours::black.withAlpha (0.22f));

    // Stripe origins run from −54 up to 270 in steps of 27. Starting two periods before the left
    // edge makes sure a stripe whose slanted lower part reaches x 0 is drawn; any part off the
    // canvas is clipped.
    for (int x = -54; x < 243 + 54; x += 27)
    {
        juce::Path stripe;
        // Each stripe is 12 wide and leans 14 units left from top to bottom. Its top spans x to x
        // + 12 and its bottom x − 14 to x − 2, which makes a parallelogram.
        stripe.addQuadrilateral ((float) x, 0.0f, (float) x + 12.0f, 0.0f, (float) x + 12.0f - 14.0f, 29.0f,
                                 (float) x - 14.0f, 29.0f);
        g.fillPath (stripe);
    }

    return image;
}

// The highlight laid over the bar: a white glow fading out over the top 15 rows, a brighter line
// on the first row and a dark line on the last (y 30 of 31).
juce::Image drawMixdownLight()
{
    ArtKit::Canvas canvas (244, 31);
    auto& [image, g] = canvas;

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.38f), 0, 0,
                                             juce::Colours::white.withAlpha (0.0f), 0, 15, false));
    g.fillRect (0, 0, 244, 15);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.fillRect (0, 0, 244, 1);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRect (0, 30, 244, 1);
    return image;
}
/** The CPU meter's face: "CPU" engraved on the left, and the recessed well the bar lights up in
    (the bar sits at (51, 6), 144 x 12). */
juce::Image drawCpuMeterSkin()
{
    ArtKit::Canvas canvas (200, 24);
    auto& [image, g] = canvas;
    const auto r = RenderScale::bounds (image).toFloat();

    // The same background steps as the mixdown background: a metal gradient, then the brushing.
    g.setGradientFill (Palette::metal (Palette::panel, r, 0.18f));
    g.fillAll();
    brush (g, RenderScale::bounds (image), 0.02f);

    g.setFont (Palette::font (12.0f, true));
    // The word is drawn twice, first in black one unit right and down, then in the dim text colour
    // at its place, so it reads as engraved with a shadow.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawText ("CPU", juce::Rectangle<float> (9.0f, 5.0f, 36.0f, 15.0f), juce::Justification::centredLeft);
    g.setColour (Palette::dimText);
    g.drawText ("CPU", juce::Rectangle<float> (8.0f, 4.0f, 36.0f, 15.0f), juce::Justification::centredLeft);

    // The well is the bar's area (51, 6, 144 × 12) grown by 2 on each side: 49 + 148 = 197 = 51 +
    // 144 + 2.
    const juce::Rectangle<float> well (49.0f, 4.0f, 148.0f, 16.0f);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (well, 2.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), 0, well.getY(),
                                             juce::Colours::transparentBlack, 0, well.getY() + 5, false));
    g.fillRoundedRectangle (well, 2.5f);

    // Unlit segments, so the scale reads even at no load.
    for (int x = 51; x < 195; x += 6)
    {
        // The unlit segments start at 51 and step by 6, which gives 24 of them at x 51 … 189, each
        // 4 wide with a 2-unit gap. The lit bar uses the same step and width from its own x 0, so
        // when it is drawn at (51, 6) its segments lie over these.
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect ((float) x, 6.0f, 4.0f, 12.0f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (well.expanded (0.5f), 3.0f, 1.0f);
    g.setColour (Palette::edge);
    g.drawRect (RenderScale::bounds (image), 1);
    return image;
}

/** The lit bar: segments from green through yellow to red, drawn cut to the load. */
juce::Image drawCpuMeterBar()
{
    ArtKit::Canvas canvas (144, 12);
    auto& [image, g] = canvas;

    for (int x = 0; x < 144; x += 6)
    {
        // The colour is chosen from the segment's start as a share of the width. Segments at x 0 …
        // 84 (share up to about 0.58) are green, 90 … 120 are yellow and 126 … 138 are red: 15
        // green, 6 yellow and 3 red of the 24.
        const float share = (float) x / 144.0f;
        const auto colour = share < 0.6f    ? Palette::meterGreen
                            : share < 0.85f ? Palette::meterYellow
                                            : Palette::meterRed;
        const juce::Rectangle<float> segment ((float) x, 0.0f, 4.0f, 12.0f);
        // Each segment fades from lighter at the top to darker at the bottom, and gets a white
        // line on its top row.
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.35f), 0, 0, colour.darker (0.3f), 0, 12, false));
        g.fillRect (segment);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.fillRect (segment.withHeight (1.0f));
    }

    return image;
}

// The dialog background, 309 × 177: a brushed panel, a dark well for the message and a darker
// footer for the buttons.
juce::Image drawDialogBackground()
{
    ArtKit::Canvas canvas (309, 177);
    auto& [image, g] = canvas;
    const auto r = RenderScale::bounds (image).toFloat();

    g.setGradientFill (Palette::metal (Palette::panel, r, 0.12f));
    g.fillAll();
    brush (g, RenderScale::bounds (image), 0.02f);

    // The message well, and the footer that carries the buttons.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (34.0f, 26.0f, 241.0f, 92.0f, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // The highlight is inset by half a unit and is one unit smaller, so its 1-unit line falls
    // inside the well's edge (34 … 275 across, 26 … 118 down).
    g.drawRoundedRectangle (34.5f, 26.5f, 240.0f, 91.0f, 6.0f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // The footer covers y 124 to 177, the last 53 rows, six below the well's bottom at 118, with
    // an amber line on its top row.
    g.fillRect (0, 124, 309, 53);
    g.setColour (Palette::amber.withAlpha (0.5f));
    g.fillRect (0, 124, 309, 1);

    // Only the two top screws: 309 − 9 = 300.
    screw (g, 9, 9, 3.0f);
    screw (g, 300, 9, 3.0f);
    g.setColour (Palette::edge);
    g.drawRect (RenderScale::bounds (image), 1);
    return image;
}

// A 70 × 30 dialog key, up or pressed, with `label` centred on it.
juce::Image drawDialogButton (const juce::String& label, bool pressed)
{
    ArtKit::Canvas canvas (70, 30);
    auto& [image, g] = canvas;
    // Reduced by one on every side to leave room for the shadow, which is the same shape moved one
    // unit down.
    const auto body = RenderScale::bounds (image).toFloat().reduced (1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (body.translated (0, 1), 5.0f);

    // A pressed key is darker and has less sheen, with an amber edge and amber text.
    const auto base = pressed ? juce::Colour (0xff26292f) : juce::Colour (0xff4a4f58);
    g.setGradientFill (Palette::metal (base, body, pressed ? 0.1f : 0.3f));
    g.fillRoundedRectangle (body, 5.0f);
    g.setColour (pressed ? Palette::amber : Palette::edge);
    g.drawRoundedRectangle (body.reduced (0.5f), 5.0f, 1.0f);

    g.setColour (pressed ? Palette::amber : Palette::text);
    g.setFont (Palette::font (13.0f, true));
    // When pressed, the label moves one unit down, so it seems to sink with the key.
    g.drawText (label, body.translated (0, pressed ? 1.0f : 0.0f), juce::Justification::centred);
    return image;
}

// An amber disc with a question mark, on a 27 × 24 canvas.
juce::Image drawQuestionIcon()
{
    ArtKit::Canvas canvas (27, 24);
    auto& [image, g] = canvas;
    // The 22-unit disc is centred in the canvas: 2.5 + 11 = 13.5 = 27 / 2 and 1 + 11 = 12 = 24 /
    // 2.
    const juce::Rectangle<float> disc (2.5f, 1.0f, 22.0f, 22.0f);

    g.setGradientFill (juce::ColourGradient (Palette::amber.brighter (0.3f), 0, 1, Palette::amberDark, 0, 23, false));
    g.fillEllipse (disc);
    g.setColour (Palette::edge);
    g.setFont (Palette::font (17.0f, true));
    g.drawText ("?", disc, juce::Justification::centred);
    return image;
}

// A red octagon with a white exclamation mark, on a 49 × 48 canvas.
juce::Image drawErrorIcon()
{
    ArtKit::Canvas canvas (49, 48);
    auto& [image, g] = canvas;
    juce::Path octagon;
    const juce::Point<float> c (24.5f, 24.0f);

    for (int i = 0; i < 8; ++i)
    {
        // The angle is measured clockwise from straight up. Starting at π/8 and stepping by π/4
        // puts the eight corners between the axes, so the octagon has flat edges at the top, the
        // bottom and the sides.
        const auto p = c.getPointOnCircumference (22.0f, juce::MathConstants<float>::pi * (0.125f + 0.25f * (float) i));
        // The first corner starts the path and each later one is joined on with a line.
        i == 0 ? octagon.startNewSubPath (p) : octagon.lineTo (p);
    }

    octagon.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffff5a4a), 0, 2, juce::Colour (0xffa31d12), 0, 46, false));
    g.fillPath (octagon);
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.strokePath (octagon, juce::PathStrokeType (2.0f));
    // The mark's bar and dot share the octagon's centre line: 21.5 + 6 / 2 = 24.5.
    g.fillRoundedRectangle (21.5f, 10.0f, 6.0f, 19.0f, 3.0f);
    g.fillEllipse (21.5f, 32.0f, 6.0f, 6.0f);
    return image;
}
//==============================================================================
// Mouse cursors of the floor. Each is a light shape with a dark outline, readable on the dark
// floor and on light panels alike; the hot spots are noted where the pictures are listed.

/** Fills `shape` with `fill` inside a dark outline. The outline is stroked first so that the
    fill hides where overlapping parts of the shape meet. */
void outlined (juce::Graphics& g, const juce::Path& shape, juce::Colour fill)
{
    // The stroke is centred on the shape's edge, so once the fill goes over it only its outer
    // half, one unit wide, still shows.
    g.setColour (Palette::edge);
    g.strokePath (shape, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (fill);
    g.fillPath (shape);
}

// The fill colour of the three hand cursors.
const juce::Colour skin { 0xfff2f0ec };

/** Adds a hand's thumb: a finger of `length` from (x, y), turned down by `turns` of a half turn. */
void addThumb (juce::Path& hand, float length, float turns, float x, float y)
{
    // The thumb is built along the x axis from the origin, 2.6 wide and centred on y 0. The
    // rotation therefore turns it about its root before the translation moves that root to (x, y).
    // A turn of 0.2 is 36°.
    juce::Path thumb;
    thumb.addRoundedRectangle (0.0f, -1.3f, length, 2.6f, 1.3f);
    thumb.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi * turns).translated (x, y));
    hand.addPath (thumb);
}

/** A guitar cable's jack plug, tip up-left at the hot spot (2, 2). */
juce::Image drawJackCursor()
{
    ArtKit::Canvas canvas (24, 24);
    auto& [image, g] = canvas;

    // Drawn lying along the x axis with the tip at the origin, then turned down-right.
    const auto toCursor = juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f).translated (2.0f, 2.0f);

    // Along the axis, the tip covers 0 … 3.4, the sleeve 4.2 … 11, the barrel 10.5 … 20 and the
    // cable 19 … 29. At 45° the cable's far end lands near (22.5, 22.5), inside the 24-unit
    // canvas.
    juce::Path cable, barrel, sleeve, tip;
    cable.addRoundedRectangle (19.0f, -1.3f, 10.0f, 2.6f, 1.0f);
    barrel.addRoundedRectangle (10.5f, -3.2f, 9.5f, 6.4f, 1.6f);
    sleeve.addRectangle (4.2f, -1.6f, 6.8f, 3.2f);
    tip.addEllipse (0.0f, -1.7f, 3.4f, 3.4f);

    // Every part is turned with the same transform, so the parts stay lined up as drawn.
    for (auto* p : { &cable, &barrel, &sleeve, &tip })
        p->applyTransform (toCursor);

    // The cable goes first and the barrel last, so the barrel covers the ends of the cable and the
    // sleeve where it overlaps them.
    outlined (g, cable, Palette::panelLight);
    outlined (g, sleeve, juce::Colour (0xffd9dce2));
    outlined (g, tip, juce::Colour (0xffd9dce2));
    outlined (g, barrel, Palette::amber);

    // The black insulating ring between tip and sleeve.
    g.setColour (Palette::edge);
    // The ring's centre, 3.8 along the axis, lies in the gap between the tip's end at 3.4 and the
    // sleeve's start at 4.2. It is mapped with the same transform as the parts.
    g.fillEllipse (juce::Rectangle<float> (2.4f, 2.4f).withCentre (juce::Point<float> (3.8f, 0.0f).transformedBy (toCursor)));
    return image;
}

/** A closed hand (grabbing), centred on the hot spot (12, 12). */
juce::Image drawHandClosedCursor()
{
    ArtKit::Canvas canvas (24, 24);
    auto& [image, g] = canvas;
    juce::Path hand;
    // The palm comes first, then four knuckles 3.1 apart and 3.4 wide. Neighbouring knuckles
    // overlap by 0.3, and the row ends at 18.2, inside the palm's right edge at 18.5.
    hand.addRoundedRectangle (5.5f, 8.0f, 13.0f, 11.5f, 4.0f);

    for (int i = 0; i < 4; ++i)
        hand.addEllipse (5.5f + 3.1f * (float) i, 5.5f, 3.4f, 5.0f);

    outlined (g, hand, skin);

    // The folded fingers and the thumb across them.
    g.setColour (Palette::edge.withAlpha (0.6f));
    // The creases fall at x 8.6, 11.7 and 14.8, where neighbouring knuckles meet.
    for (int i = 1; i < 4; ++i)
        g.drawLine (5.5f + 3.1f * (float) i, 7.0f, 5.5f + 3.1f * (float) i, 10.5f, 1.0f);
    g.drawLine (7.0f, 13.0f, 13.0f, 12.0f, 1.2f);
    return image;
}

/** An open hand, fingers spread, centred on the hot spot (12, 12). */
juce::Image drawHandOpenCursor()
{
    ArtKit::Canvas canvas (24, 24);
    auto& [image, g] = canvas;
    juce::Path hand;
    hand.addRoundedRectangle (6.5f, 10.0f, 11.5f, 11.0f, 4.0f);

    // Four fingers, 2.6 wide and 2.9 apart. Each is 13 − top tall, so every finger ends at y 13,
    // inside the palm that starts at y 10, and only the tops differ.
    const float tops[] = { 3.5f, 1.5f, 2.0f, 4.0f };

    for (int i = 0; i < 4; ++i)
        hand.addRoundedRectangle (7.0f + 2.9f * (float) i, tops[i], 2.6f, 13.0f - tops[i], 1.3f);

    // The thumb starts at the palm's left side and turns 36° down-right across it.
    addThumb (hand, 7.0f, 0.2f, 2.5f, 10.5f);

    outlined (g, hand, skin);
    return image;
}

/** A hand pointing up with its index finger, the fingertip at the hot spot (6, 0). */
juce::Image drawHandPointCursor()
{
    ArtKit::Canvas canvas (24, 24);
    auto& [image, g] = canvas;
    juce::Path hand;
    // The index finger runs from y 0.5 to 13.5 with its middle at x 6, and the palm starts at y
    // 9.5.
    hand.addRoundedRectangle (4.6f, 0.5f, 2.8f, 13.0f, 1.4f);
    hand.addRoundedRectangle (4.6f, 9.5f, 12.5f, 11.5f, 4.0f);

    // Three curled fingers to the right of the index finger, each 0.6 lower than the one before.
    for (int i = 0; i < 3; ++i)
        hand.addEllipse (7.4f + 3.1f * (float) i, 8.0f + 0.6f * (float) i, 3.2f, 4.6f);

    // A quarter of a half turn, 45°.
    addThumb (hand, 6.0f, 0.25f, 1.0f, 12.0f);

    outlined (g, hand, skin);
    return image;
}

/** An arrow with a "no entry" sign: dragging is not possible here. Hot spot (0, 0). */
juce::Image drawNoDragCursor()
{
    ArtKit::Canvas canvas (24, 24);
    auto& [image, g] = canvas;
    juce::Path arrow;
    // The outline starts and ends at the tip (1, 1), next to the hot spot.
    arrow.startNewSubPath (1.0f, 1.0f);
    arrow.lineTo (1.0f, 15.0f);
    arrow.lineTo (4.6f, 11.6f);
    arrow.lineTo (7.2f, 17.0f);
    arrow.lineTo (9.6f, 16.0f);
    arrow.lineTo (7.0f, 10.6f);
    arrow.lineTo (12.0f, 10.6f);
    arrow.closeSubPath();
    outlined (g, arrow, juce::Colours::white);

    // The sign fills the lower right of the canvas, 12.5 to 23 both ways. Its bar runs from lower
    // left to upper right, 3 units in from the sign's box.
    const juce::Rectangle<float> sign (12.5f, 12.5f, 10.5f, 10.5f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (sign);
    g.setColour (Palette::led);
    g.drawEllipse (sign.reduced (1.0f), 2.0f);
    g.drawLine (sign.getX() + 3.0f, sign.getBottom() - 3.0f, sign.getRight() - 3.0f, sign.getY() + 3.0f, 2.0f);
    return image;
}

/** Two arrows turning round each other: the module's type can be changed. Hot spot (10, 10). */
juce::Image drawTypeChangeCursor()
{
    ArtKit::Canvas canvas (21, 21);
    auto& [image, g] = canvas;
    const float pi = juce::MathConstants<float>::pi;
    juce::Path arrows;

    for (int half = 0; half < 2; ++half)
    {
        juce::Path arc;
        // The two arcs start half a turn apart, at 0.35 and π + 0.35 radians, and each spans π −
        // 0.9. That leaves two gaps of 0.9 radians where the arrowheads sit.
        const float start = pi * (float) half + 0.35f;
        arc.addCentredArc (10.0f, 10.0f, 6.5f, 6.5f, 0.0f, start, start + pi - 0.9f, true);

        juce::Path stroke;
        // Only the end of each arc gets a head, 6 wide and 5 long; the head at the start has zero
        // size.
        juce::PathStrokeType (2.2f).createStrokeWithArrowheads (stroke, arc, 0.0f, 0.0f, 6.0f, 5.0f);
        arrows.addPath (stroke);
    }

    // A dot marks the hot spot in the middle.
    arrows.addEllipse (8.6f, 8.6f, 2.8f, 2.8f);
    // The arcs' strokes and the dot are filled as one amber path with one outline.
    outlined (g, arrows, Palette::amber);
    return image;
}
} // namespace

std::vector<ImageSet> getImageSets()
{
    // The sets of pictures, each a namespace name and its files. The width and height given with
    // each entry match the canvas size its drawer uses. The lambdas bind a label and a state to
    // drawDialogButton, so every entry's draw takes no arguments.
    return {
        { "ResGlobal",
          {
              { "version.png", 452, 283, drawVersion },
              { "mixdown_bkgd.png", 300, 79, drawMixdownBackground },
              { "mixdown_bar.png", 243, 29, drawMixdownBar },
              { "mixdown_light.png", 244, 31, drawMixdownLight },
              { "cpumeter_skin.png", 200, 24, drawCpuMeterSkin },
              { "cpumeter.png", 144, 12, drawCpuMeterBar },
              { "close_off.png", 70, 30, [] { return drawDialogButton ("Close", false); } },
              { "close_on.png", 70, 30, [] { return drawDialogButton ("Close", true); } },
          } },
        { "ResLib",
          {
              { "dialog_bkgd.jpg", 309, 177, drawDialogBackground },
              { "dialog_ok_off.png", 70, 30, [] { return drawDialogButton ("OK", false); } },
              { "dialog_ok_on.png", 70, 30, [] { return drawDialogButton ("OK", true); } },
              { "dialog_cancel_off.png", 70, 30, [] { return drawDialogButton ("Cancel", false); } },
              { "dialog_cancel_on.png", 70, 30, [] { return drawDialogButton ("Cancel", true); } },
              { "dialog_renameoff.png", 70, 30, [] { return drawDialogButton ("Rename", false); } },
              { "dialog_renameon.png", 70, 30, [] { return drawDialogButton ("Rename", true); } },
              { "dialog_icon_certain.png", 27, 24, drawQuestionIcon },
              { "dialog_icon_error.png", 49, 48, drawErrorIcon },
          } },
        { "ResCursor",
          {
              { "orenojack.png", 24, 24, drawJackCursor },
              { "orenokobushi.png", 24, 24, drawHandClosedCursor },
              { "orenote.png", 24, 24, drawHandOpenCursor },
              { "orenotsumami.png", 24, 24, drawHandPointCursor },
              { "nodrag.png", 24, 24, drawNoDragCursor },
              { "typechg_cur.png", 21, 21, drawTypeChangeCursor },
          } },
        mainWindowImages(),
        projectSectionImages(),
        tabSectionImages(),
        EditorArt::imageSet(),
        JamArt::globalImages(),
        JamArt::rhythmerImages(),
        JamArt::recorderImages(),
        TunerArt::imageSet(),
        DownloadArt::imageSet(),
        librarianImages(),
        SearchArt::imageSet(),
    };
}

} // namespace Artwork
