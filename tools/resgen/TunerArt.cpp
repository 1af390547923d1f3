// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TunerArt.h"

#include "ArtKit.h"
#include "look/Palette.h"
#include "look/TunerLayout.h"
#include "common/RenderScale.h"

namespace TunerArt
{
namespace
{
using namespace TunerLayout;
using ArtKit::spacedText;

/** The display's colour, lit and dark (a segment that is off still shows faintly, as behind
    real display glass). */
const juce::Colour displayLit = Palette::ledAmber;
// Unlit segments, the unlit sharp and the unlit arrows are filled in this colour, so the whole
// shape stays faintly visible.
const juce::Colour displayDark = juce::Colour (0xff2a2115);

/** The enclosure's paint: a dark blue-grey, the tuner's own colour on the board. */
const juce::Colour enclosurePaint{ 0xff323a46 };

/** Draws `path` filled with `colour` and glowing in it. */
void glowing (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius = 5, float glow = 0.75f)
{
    // The glow goes down first and the solid fill then covers its inside, so the glow shows only
    // around the shape.
    juce::DropShadow (colour.withAlpha (glow), radius, {}).drawForPath (g, path);
    g.setColour (colour);
    g.fillPath (path);
}

//==============================================================================
// Music signs, drawn as paths so that they do not depend on the font.

/** A flat sign with its stem's foot at `foot`, `h` pixels tall: a stem, and a bowl on its lower
    half that narrows to a point at the foot. */
juce::Path flatSign (juce::Point<float> foot, float h)
{
    juce::Path p;
    // The stem is 13% of the height but never thinner than 1.2. At h = 11 it is about 1.43 wide.
    const float stem = juce::jmax (1.2f, h * 0.13f);
    p.addRectangle (foot.x, foot.y - h, stem, h);

    // The bowl is built from the stem's right edge down at the foot.
    const float x = foot.x + stem, y = foot.y;
    juce::Path bowl;
    bowl.startNewSubPath (x, y - h * 0.50f);
    // The outer curve leaves the stem at half height, bulges right and returns to the foot. The
    // inner curve goes from 0.18h back up to 0.36h, so the closed outline is a hollow loop that is
    // thickest at the bottom.
    bowl.cubicTo (x + h * 0.30f, y - h * 0.66f, x + h * 0.62f, y - h * 0.48f, x, y);
    bowl.lineTo (x, y - h * 0.18f);
    bowl.cubicTo (x + h * 0.34f, y - h * 0.38f, x + h * 0.26f, y - h * 0.52f, x, y - h * 0.36f);
    bowl.closeSubPath();
    p.addPath (bowl);
    return p;
}

/** A sharp sign centred on `c`, `h` pixels tall. */
juce::Path sharpSign (juce::Point<float> c, float h)
{
    juce::Path p;
    // For the 10-tall sharp in the display: w = 6.2, stem = 1.1 and bar = 1.4, with the minimums
    // guarding smaller signs.
    const float w = h * 0.62f, stem = juce::jmax (1.0f, h * 0.11f), bar = juce::jmax (1.2f, h * 0.14f);

    // The two upright stems stand 0.2w either side of the centre, ±1.24 at h = 10.
    for (float dx : { -w * 0.2f, w * 0.2f })
        p.addRectangle (c.x + dx - stem * 0.5f, c.y - h * 0.5f, stem, h);

    // The two bars rise to the right.
    for (float dy : { -h * 0.17f, h * 0.17f })
    {
        juce::Path b;
        // Each bar spans the full width w and its right end is 0.12h higher than its left, so it
        // rises to the right in screen coordinates.
        b.startNewSubPath (c.x - w * 0.5f, c.y + dy + h * 0.06f);
        b.lineTo (c.x + w * 0.5f, c.y + dy - h * 0.06f);
        // Stroking turns the thin line into an outline bar thick, so filling the combined path
        // draws the bars with width.
        juce::PathStrokeType (bar).createStrokedPath (b, b);
        p.addPath (b);
    }

    return p;
}

/** A triangle pointing left or right inside `r`. */
juce::Path triangle (juce::Rectangle<float> r, bool pointsRight)
{
    juce::Path p;

    // The tip is at the middle of the right edge, or of the left edge when the triangle points
    // left.
    if (pointsRight)
        p.addTriangle (r.getX(), r.getY(), r.getRight(), r.getCentreY(), r.getX(), r.getBottom());
    else
        p.addTriangle (r.getRight(), r.getY(), r.getX(), r.getCentreY(), r.getRight(), r.getBottom());

    return p;
}

//==============================================================================
// LEDs

/** The LED body inside an LED picture: an upright bar with rounded ends. */
const juce::Rectangle<float> ledBody{ 6.0f, 4.5f, 6.0f, 13.0f };

// Draws an unlit LED straight into the arc's graphics, moved by offset. The centre LED is dark
// green and the rest dark red, with a 1-pixel black surround and a faint highlight stripe.
void drawLedOff (juce::Graphics& g, juce::Point<float> offset, bool centre)
{
    const auto body = ledBody + offset;
    const auto hue = centre ? Palette::ledGreen : Palette::ledRed;
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (body.expanded (1.0f), 3.0f);
    g.setGradientFill (juce::ColourGradient (hue.withMultipliedBrightness (0.30f), body.getCentreX(), body.getY(),
                                             hue.withMultipliedBrightness (0.14f), body.getCentreX(), body.getBottom(),
                                             false));
    g.fillRoundedRectangle (body, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.fillRoundedRectangle (body.withWidth (2.0f).translated (1.0f, 1.5f).withTrimmedBottom (4.0f), 1.0f);
}

// Draws the same ledBody in its own image. Placed at an LED's ledX/ledY, it lands where drawLedArc
// drew that LED unlit.
juce::Image drawLedOn (juce::Colour hue)
{
    ArtKit::Canvas canvas (ledWidth, ledHeight);
    auto& [image, g] = canvas;

    juce::Path body;
    body.addRoundedRectangle (ledBody, 2.5f);
    // The strong wide glow goes under the body. The radial fill below, with its last argument
    // true, is brightest at the centre and shades to the plain hue at the corner.
    juce::DropShadow (hue.withAlpha (0.9f), 7, {}).drawForPath (g, body);

    g.setGradientFill (juce::ColourGradient (hue.brighter (0.9f), ledBody.getCentreX(), ledBody.getCentreY(), hue,
                                             ledBody.getRight(), ledBody.getBottom(), true));
    g.fillPath (body);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    // This highlight is trimmed by 5 rather than 4, so it is shorter but brighter than the unlit
    // one.
    g.fillRoundedRectangle (ledBody.withWidth (2.0f).translated (1.0f, 1.5f).withTrimmedBottom (5.0f), 1.0f);
    return image;
}

juce::Image drawLedArc()
{
    ArtKit::Canvas canvas (ledArc.w, ledArc.h);
    auto& [image, g] = canvas;

    for (int i = 0; i < numLeds; ++i)
        drawLedOff (g, { (float) (ledX[i] - ledArc.x), (float) (ledY[i] - ledArc.y) }, i == numLeds / 2);

    return image;
}

//==============================================================================
// The seven-segment display: one character cell and a sharp sign beside it.

enum Segment
{
    // Each segment is one bit, so a character is an OR of segments. As placed by segmentPath, a is
    // the top, b upper right, c lower right, d bottom, e lower left, f upper left and g the
    // middle.
    a = 1 << 0,
    b = 1 << 1,
    c = 1 << 2,
    d = 1 << 3,
    e = 1 << 4,
    f = 1 << 5,
    g = 1 << 6
};

// The character cell spans x 6 to 22 and y 7 to 37, so its centre line is at y = 22.
const juce::Rectangle<float> cell{ 6.0f, 7.0f, 16.0f, 30.0f };
constexpr float thickness = 3.2f, slant = 0.10f;

/** One segment of the cell as a six-sided bar, slanted like a real display's. */
juce::Path segmentPath (int segment)
{
    const float x0 = cell.getX(), x1 = cell.getRight(), y0 = cell.getY(), y1 = cell.getBottom();
    // gap pulls each segment's ends in by 0.7, so neighbouring segments never touch at the
    // corners.
    const float ym = cell.getCentreY(), t = thickness, h = t * 0.5f, gap = 0.7f;
    juce::Path p;

    // A horizontal segment is a hexagon pointed at both ends and thickness tall, centred on y.
    auto horizontal = [&] (float y)
    {
        p.startNewSubPath (x0 + gap, y);
        p.lineTo (x0 + gap + h, y - h);
        p.lineTo (x1 - gap - h, y - h);
        p.lineTo (x1 - gap, y);
        p.lineTo (x1 - gap - h, y + h);
        p.lineTo (x0 + gap + h, y + h);
        p.closeSubPath();
    };

    auto vertical = [&] (float x, float top, float bottom)
    {
        p.startNewSubPath (x, top + gap);
        p.lineTo (x + h, top + gap + h);
        p.lineTo (x + h, bottom - gap - h);
        p.lineTo (x, bottom - gap);
        p.lineTo (x - h, bottom - gap - h);
        p.lineTo (x - h, top + gap + h);
        p.closeSubPath();
    };

    switch (segment)
    {
        case a:
            // Centring at y0 + h puts the top segment's outer edge on the cell's top, spanning 7
            // to 10.2.
            horizontal (y0 + h);
            break;
        case b:
            // The upright segments end on the centre lines of the horizontal ones, and the points
            // and gaps keep them apart.
            vertical (x1 - h, y0 + h, ym);
            break;
        case c:
            vertical (x1 - h, ym, y1 - h);
            break;
        case d:
            horizontal (y1 - h);
            break;
        case e:
            vertical (x0 + h, ym, y1 - h);
            break;
        case f:
            vertical (x0 + h, y0 + h, ym);
            break;
        case g:
            horizontal (ym);
            break;
        default:
            break;
    }

    // Lean the top to the right.
    p.applyTransform (juce::AffineTransform::shear (-slant, 0.0f).translated (slant * ym, 0.0f));
    return p;
}

// The sharp sits right of the cell (which ends at x = 22) and in its upper half.
const juce::Point<float> sharpCentre{ 27.5f, 13.0f };

// lit is a Segment mask and sharp lights the sign beside the cell. With lit = 0 and no sharp,
// every part is dark, which gives seg_off.
juce::Image drawDisplay (int lit, bool sharp)
{
    ArtKit::Canvas canvas (displayWindow.w, displayWindow.h);
    auto& [image, g] = canvas;
    const auto r = RenderScale::bounds (image).toFloat();

    // The window: a dark glass in a thin bezel, shaded at the top.
    g.setColour (Palette::edge);
    g.fillRoundedRectangle (r, 4.0f);
    const auto glass = r.reduced (1.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d0c0b), 0.0f, glass.getY(), juce::Colour (0xff141210),
                                             0.0f, glass.getBottom(), false));
    g.fillRoundedRectangle (glass, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);

    for (int s = 0; s < 7; ++s)
    {
        // s from 0 to 6 yields the seven bits a to g in order, and bits above g in lit are
        // ignored.
        const int segment = 1 << s;
        const auto path = segmentPath (segment);

        if ((lit & segment) != 0)
            glowing (g, path, displayLit, 4, 0.55f);
        else
        {
            g.setColour (displayDark);
            g.fillPath (path);
        }
    }

    const auto sharpPath = sharpSign (sharpCentre, 10.0f);

    if (sharp)
        glowing (g, sharpPath, displayLit, 3, 0.55f);
    else
    {
        g.setColour (displayDark);
        g.fillPath (sharpPath);
    }

    // The glass catches a little light across its top.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.06f), 0.0f, glass.getY(),
                                             juce::Colours::transparentWhite, 0.0f, glass.getCentreY(), false));
    // The sheen covers only the glass's upper half and fades out by its centre line.
    g.fillRoundedRectangle (glass.withHeight (glass.getHeight() * 0.5f), 3.0f);
    return image;
}

/** The digits 1 to 7 (the string numbers). */
constexpr int digits[] = { b | c,         a | b | d | e | g, a | b | c | d | g,
                           b | c | f | g, a | c | d | f | g, a | c | d | e | f | g,
                           a | b | c };

/** The notes from A: the letter and whether a sharp follows it. */
struct NoteShape
{
    const char* file;
    // segments is the letter's Segment mask and sharp lights the sign beside it.
    int segments;
    bool sharp;
};

// The twelve notes run in semitone order from A, and each sharp reuses its letter's mask with
// sharp set. B and D use lower-case shapes.
const NoteShape notes[12] = {
    { "note_a.png", a | b | c | e | f | g, false }, { "note_as.png", a | b | c | e | f | g, true },
    { "note_b.png", c | d | e | f | g, false },     { "note_c.png", a | d | e | f, false },
    { "note_cs.png", a | d | e | f, true },         { "note_d.png", b | c | d | e | g, false },
    { "note_ds.png", b | c | d | e | g, true },     { "note_e.png", a | d | e | f | g, false },
    { "note_f.png", a | e | f | g, false },         { "note_fs.png", a | e | f | g, true },
    { "note_g.png", a | c | d | e | f, false },     { "note_gs.png", a | c | d | e | f, true },
};

//==============================================================================
// Arrows either side of the display

juce::Image drawArrow (bool pointsRight, bool lit)
{
    ArtKit::Canvas canvas (tuneUpArrow.w, tuneUpArrow.h);
    auto& [image, g] = canvas;
    // A 10 by 20 triangle starting at (4.5, 9).
    const auto path = triangle ({ 4.5f, 9.0f, 10.0f, 20.0f }, pointsRight);

    if (lit)
        glowing (g, path, displayLit, 5, 0.6f);
    else
    {
        g.setColour (displayDark);
        g.fillPath (path);
    }

    return image;
}

//==============================================================================
// Buttons: a small key inside each picture. The left-hand keys sit a little right of centre
// and the right-hand ones a little left, so each pair frames the readout between them.

juce::Rectangle<float> keyIn (bool leftHand) { return { leftHand ? 6.0f : 4.0f, 11.0f, 22.0f, 22.0f }; }

enum class KeyState
{
    normal,
    over,
    down
};

/** The key's face; answers the area its label goes in. */
juce::Rectangle<float> drawKey (juce::Graphics& g, juce::Rectangle<float> key, KeyState state)
{
    // A pressed key has no shadow, moves one pixel down, gets a flatter gradient and loses its top
    // highlight.
    const bool down = state == KeyState::down;

    if (! down)
    {
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (key.translated (0.0f, 1.5f), 4.0f);
    }

    const auto face = down ? key.translated (0.0f, 1.0f) : key;
    const auto base = state == KeyState::over ? juce::Colour (0xff4a505a)
                      : down                  ? juce::Colour (0xff2b2f36)
                                              : juce::Colour (0xff3c414a);
    g.setGradientFill (Palette::metal (base, face, down ? 0.06f : 0.22f));
    g.fillRoundedRectangle (face, 4.0f);
    g.setColour (Palette::edge);
    g.drawRoundedRectangle (face, 4.0f, 1.0f);

    if (! down)
    {
        g.setColour (juce::Colours::white.withAlpha (state == KeyState::over ? 0.2f : 0.13f));
        g.drawLine (face.getX() + 4.0f, face.getY() + 1.2f, face.getRight() - 4.0f, face.getY() + 1.2f, 1.0f);
    }

    // The face is returned after any shift so callers centre their marks on it, and a pressed
    // key's arrow or flats move down with it.
    return face;
}

juce::Image drawStepKey (bool up, KeyState state)
{
    ArtKit::Canvas canvas (buttonWidth, buttonHeight);
    auto& [image, g] = canvas;
    // keyIn(!up) treats the down key as left-hand, so it sits 2 pixels further right than the up
    // key. The triangle points right for up and left for down.
    const auto face = drawKey (g, keyIn (! up), state);
    g.setColour (state == KeyState::down ? Palette::accent : Palette::textPrimary);
    g.fillPath (triangle (juce::Rectangle<float> (6.0f, 9.0f).withCentre (face.getCentre()), up));
    return image;
}

/** A toggle key for tuning down, with one or two flats: while it is on it stays pressed, its
    flats and its rim lit amber. */
juce::Image drawFlatKey (int flats, bool on)
{
    ArtKit::Canvas canvas (buttonWidth, buttonHeight);
    auto& [image, g] = canvas;
    // The two-flat key takes the left-hand position. When on, it is drawn pressed.
    const auto face = drawKey (g, keyIn (flats == 2), on ? KeyState::down : KeyState::normal);

    if (on)
    {
        juce::Path rim;
        rim.addRoundedRectangle (face, 4.0f);
        // The accent glow goes under the face, and the face is refilled over it so the glow shows
        // only around the rim.
        juce::DropShadow (Palette::accent.withAlpha (0.5f), 4, {}).drawForPath (g, rim);
        g.setGradientFill (Palette::metal (juce::Colour (0xff2b2f36), face, 0.06f));
        g.fillPath (rim);
        g.setColour (Palette::accent.withAlpha (0.9f));
        g.strokePath (rim, juce::PathStrokeType (1.0f));
    }

    const float h = 11.0f, spacing = 5.5f;
    // Signs are 5.5 apart and the group is centred on the face, with a further 2.5 to the left
    // because each glyph extends rightwards from its foot. With one flat the foot is at centre −
    // 2.5; with two, the feet are at centre − 5.25 and centre + 0.25.
    const float startX = face.getCentreX() - 2.5f - (float) (flats - 1) * spacing * 0.5f;
    g.setColour (on ? Palette::accent : Palette::textPrimary);

    for (int i = 0; i < flats; ++i)
        g.fillPath (flatSign ({ startX + (float) i * spacing, face.getCentreY() + h * 0.5f }, h));

    return image;
}

//==============================================================================
// The skin: a tuner pedal filling the page, its display window above its controls.

const juce::Rectangle<float> enclosure{ 10.5f, 8.5f, 279.0f, 296.0f };
const juce::Rectangle<float> window{ 25.0f, 24.0f, 250.0f, 136.0f };

void screw (juce::Graphics& g, juce::Point<float> c)
{
    const float r = 3.6f;
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The shadow disc is one screw wide and 0.8 lower, then the lit-from-top-left body and a
    // diagonal slot go over it.
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c.translated (0.0f, 0.8f)));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9a9ea6), c.x - r, c.y - r, juce::Colour (0xff3c4047),
                                             c.x + r, c.y + r, false));
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c));
    g.setColour (Palette::edge.withAlpha (0.8f));
    g.drawLine (c.x - r * 0.6f, c.y + r * 0.6f, c.x + r * 0.6f, c.y - r * 0.6f, 1.1f);
}

/** A recessed readout between two keys, for the text the section writes in it. */
void readout (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // A faint dark border one pixel out, a dark vertical gradient and a light line under the
    // bottom make the readout look recessed.
    g.fillRoundedRectangle (r.expanded (1.0f), 4.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0b0c0e), 0.0f, r.getY(), juce::Colour (0xff15171b), 0.0f,
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.drawLine (r.getX() + 3.0f, r.getBottom() + 0.5f, r.getRight() - 3.0f, r.getBottom() + 0.5f, 1.0f);
}

void drawWindow (juce::Graphics& g)
{
    // The glass, sunk into the enclosure.
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    // The light lip is one pixel lower than the edge fill drawn over it, so only its bottom shows.
    // That makes the glass look sunk.
    g.fillRoundedRectangle (window.translated (0.0f, 1.0f).expanded (1.0f), 9.0f);
    g.setColour (Palette::edge);
    g.fillRoundedRectangle (window.expanded (1.0f), 9.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0a0b0d), 0.0f, window.getY(), juce::Colour (0xff121317),
                                             0.0f, window.getBottom(), false));
    g.fillRoundedRectangle (window, 8.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0.0f, window.getY(),
                                             juce::Colours::transparentBlack, 0.0f, window.getY() + 10.0f, false));
    // The inner shadow fades out within 10 pixels of the glass's top.
    g.fillRoundedRectangle (window.withHeight (12.0f), 8.0f);

    // The cents scale under the LEDs: ticks and figures at every fifth LED, flat and sharp
    // signs at the ends.
    g.setFont (Palette::font (10.5f, Palette::Weight::semibold));
    const char* const figures[] = { "-50", "-25", "0", "+25", "+50" };

    for (int i = 0; i < 5; ++i)
    {
        // Every fifth LED, 0 to 20, gets a label, so the arc needs at least 21 LEDs.
        const int led = i * 5;
        const float x = (float) ledX[led] + ledBody.getCentreX();
        // The tick starts 2.5 below the LED body and is 3 tall. The figure below it sits in a
        // 30-wide box centred on the LED.
        const float top = (float) ledY[led] + ledBody.getBottom() + 2.5f;
        g.setColour (Palette::textSecondary.withAlpha (0.75f));
        g.fillRect (x - 0.5f, top, 1.0f, 3.0f);
        // The 0 figure is green like the centre LED, and the other figures are grey.
        g.setColour (i == 2 ? Palette::ledGreen.withMultipliedBrightness (0.85f) : Palette::textSecondary);
        g.drawText (figures[i], juce::Rectangle<float> (x - 15.0f, top + 3.5f, 30.0f, 11.0f),
                    juce::Justification::centred);
    }

    g.setColour (Palette::textSecondary);
    // The flat and sharp are placed at fixed points at the scale's two ends.
    g.fillPath (flatSign ({ 29.0f, 62.0f }, 12.0f));
    g.fillPath (sharpSign ({ 268.5f, 56.0f }, 12.0f));

    // A faint arc of light through the glass.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.035f), window.getX(), window.getY(),
                                             juce::Colours::transparentWhite, window.getX() + 80.0f, window.getBottom(),
                                             false));
    // The gradient runs from the window's top-left to 80 pixels in along its bottom, so the light
    // band is diagonal.
    g.fillRoundedRectangle (window, 8.0f);
}

void drawControls (juce::Graphics& g)
{
    struct Row
    {
        const char* label;
        int y;
        bool readout;
    };

    const Row rows[] = { { "MODE", nextMode.y, true },
                         { "FLAT", twoDown.y, false },
                         { "CALIB", lowerReference.y, true } };

    for (const auto& row : rows)
    {
        // keyIn's centre is 22 below a button's top, so each label and readout lines up with the
        // key drawn in that row's button picture.
        const float centreY = (float) row.y + keyIn (true).getCentreY();

        g.setFont (Palette::font (9.5f, Palette::Weight::semibold));
        g.setColour (Palette::textSecondary);
        // Labels are right-aligned to end at x = 90. Only MODE and CALIB get a readout, at x 120
        // to 182, and the FLAT row gets none.
        spacedText (g, row.label, { 22.0f, centreY - 6.0f, 68.0f, 12.0f }, 1.4f, juce::Justification::right);

        if (row.readout)
            readout (g, { 120.0f, centreY - 10.0f, 62.0f, 20.0f });
    }

    // The name, silk-screened over the display window.
    g.setFont (Palette::font (10.0f, Palette::Weight::bold));
    g.setColour (Palette::textPrimary.withAlpha (0.85f));
    // The name spans the enclosure's width at y = 10.5, above the window that starts at y = 24.
    spacedText (g, "TUNER", { enclosure.getX(), 10.5f, enclosure.getWidth(), 11.0f }, 3.0f,
                juce::Justification::centred);
}

juce::Image drawSkin()
{
    // The layers go page, enclosure, brushing, screws, window, then controls, and each one paints
    // over the ones before it.
    ArtKit::Canvas canvas (width, height);
    auto& [image, g] = canvas;
    const auto page = RenderScale::bounds (image).toFloat();

    // The page under the pedal, as the other tab pages are.
    g.setGradientFill (juce::ColourGradient (Palette::panelBackground.brighter (0.06f), 0.0f, 0.0f,
                                             Palette::panelBackground.darker (0.08f), 0.0f, page.getBottom(), false));
    g.fillAll();
    g.setColour (Palette::panelBorder);
    g.drawRect (page, 1.0f);

    // The enclosure: painted metal with a bevel and a soft shadow.
    juce::Path body;
    body.addRoundedRectangle (enclosure, 12.0f);
    // The shadow falls 4 pixels down with radius 10. The paint fill over it leaves only the
    // outside of the shadow visible.
    juce::DropShadow (juce::Colours::black.withAlpha (0.65f), 10, { 0, 4 }).drawForPath (g, body);
    g.setGradientFill (Palette::metal (enclosurePaint, enclosure, 0.28f));
    g.fillPath (body);
    g.setColour (Palette::edge);
    g.strokePath (body, juce::PathStrokeType (1.5f));
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawRoundedRectangle (enclosure.reduced (2.0f), 10.5f, 1.0f);

    // Fine brushing across the paint.
    for (int y = (int) enclosure.getY() + 4; y < (int) enclosure.getBottom() - 4; y += 2)
    {
        // Every other row gets a faint line whose alpha comes from (y × 7919) mod 7, which ranges
        // over 0.012 to 0.022 and is the same on every run. For y = 12, 95028 mod 7 is 3, giving
        // 0.017.
        g.setColour (juce::Colours::white.withAlpha (0.012f + 0.010f * (float) ((y * 7919) % 7) / 6.0f));
        g.fillRect (enclosure.getX() + 6.0f, (float) y, enclosure.getWidth() - 12.0f, 1.0f);
    }

    // One screw goes near each corner, inside the rounded enclosure.
    for (auto c : { juce::Point<float> (19.0f, 17.0f), { 281.0f, 17.0f }, { 19.0f, 296.0f }, { 281.0f, 296.0f } })
        screw (g, c);

    drawWindow (g);
    drawControls (g);
    return image;
}
} // namespace

Artwork::ImageSet imageSet()
{
    Artwork::ImageSet set{ "ResTuner", {} };
    auto add = [&set] (const juce::String& name, int w, int h, std::function<juce::Image()> draw) {
        set.images.push_back ({ name, w, h, std::move (draw) });
    };

    add ("tuner_skin.png", width, height, drawSkin);
    add ("led_alloff.png", ledArc.w, ledArc.h, drawLedArc);
    add ("led_gon.png", ledWidth, ledHeight, [] { return drawLedOn (Palette::ledGreen); });
    add ("led_ron.png", ledWidth, ledHeight, [] { return drawLedOn (Palette::ledRed); });
    add ("seg_off.png", displayWindow.w, displayWindow.h, [] { return drawDisplay (0, false); });

    // %02d gives Img_7seg_01 to Img_7seg_07, for the digits 1 to 7 in digits[]. i is copied into
    // each lambda.
    for (int i = 0; i < 7; ++i)
        add (juce::String::formatted ("Img_7seg_%02d.png", i + 1), displayWindow.w, displayWindow.h,
             [i] { return drawDisplay (digits[i], false); });

    for (const auto& note : notes)
        add (note.file, displayWindow.w, displayWindow.h, [note] { return drawDisplay (note.segments, note.sharp); });

    add ("right_off.png", tuneUpArrow.w, tuneUpArrow.h, [] { return drawArrow (true, false); });
    add ("right_on.png", tuneUpArrow.w, tuneUpArrow.h, [] { return drawArrow (true, true); });
    add ("left_off.png", tuneDownArrow.w, tuneDownArrow.h, [] { return drawArrow (false, false); });
    add ("left_on.png", tuneDownArrow.w, tuneDownArrow.h, [] { return drawArrow (false, true); });

    const std::pair<const char*, KeyState> states[] = { { "normal", KeyState::normal },
                                                        { "over", KeyState::over },
                                                        { "down", KeyState::down } };

    for (const auto& [suffix, state] : states)
    {
        // Before C++20 a lambda cannot capture a structured binding, so state is copied in by an
        // init-capture.
        add ("tunerdown_" + juce::String (suffix) + ".png", buttonWidth, buttonHeight,
             [state = state] { return drawStepKey (false, state); });
        add ("tunerup_" + juce::String (suffix) + ".png", buttonWidth, buttonHeight,
             [state = state] { return drawStepKey (true, state); });
    }

    // tunerb is the one-flat key and tunerbb the two-flat key. Their on pictures are pressed and
    // lit.
    add ("tunerb_off.png", buttonWidth, buttonHeight, [] { return drawFlatKey (1, false); });
    add ("tunerb_on.png", buttonWidth, buttonHeight, [] { return drawFlatKey (1, true); });
    add ("tunerbb_off.png", buttonWidth, buttonHeight, [] { return drawFlatKey (2, false); });
    add ("tunerbb_on.png", buttonWidth, buttonHeight, [] { return drawFlatKey (2, true); });
    return set;
}

} // namespace TunerArt
