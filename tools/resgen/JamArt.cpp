// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "JamArt.h"

#include "ArtKit.h"
#include "look/Palette.h"
#include "common/RenderScale.h"

namespace JamArt
{
namespace
{
using Artwork::ImageItem;
using Artwork::ImageSet;
using R = juce::Rectangle<float>;

/** A recessed well: darker than its surroundings, shaded at the top, lit at the lower edge. */
void well (juce::Graphics& g, R r, float corner = 2.0f)
{
    // The base colour goes down first so the shading over it can only darken it. The fade runs
    // from half-black at the top edge to clear at most 5 pixels down; jmin keeps it inside a
    // shorter well, so a 3-pixel well fades over its full 3 pixels.
    g.setColour (Palette::well);
    g.fillRoundedRectangle (r, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), 0.0f, r.getY(),
                                             juce::Colours::transparentBlack, 0.0f,
                                             r.getY() + juce::jmin (5.0f, r.getHeight()), false));
    g.fillRoundedRectangle (r, corner);
    // The highlight lies half a pixel below the bottom edge, just outside the filled shape. It is
    // inset by the corner radius at each end so it stops where the rounded corners begin.
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawLine (r.getX() + corner, r.getBottom() + 0.5f, r.getRight() - corner, r.getBottom() + 0.5f, 1.0f);
}

/** Silk-screened small print: uppercase, letter-spaced. */
void silk (juce::Graphics& g, const juce::String& text, R area, juce::Justification j, juce::Colour c,
           float size = 9.0f)
{
    g.setColour (c);
    // A kerning factor of 0.08 adds a little space between letters at any size.
    g.setFont (Palette::font (size, Palette::Weight::bold).withExtraKerningFactor (0.08f));
    // The text is uppercased here, so callers pass ordinary case ("Take" is drawn as "TAKE"). The
    // final false turns off the ellipsis, so text too long for `area` is not shortened.
    g.drawText (text.toUpperCase(), area, j, false);
}

/** A panel of the jam: a painted enclosure with a bevel, a title band of `titleHeight` pixels and a
    hairline under it. `accent` colours the thin strip at the left end of the title band. */
void panelBody (juce::Graphics& g, int w, int h, juce::Colour accent, bool folded)
{
    // The body is inset half a pixel on every side, so the 1-pixel border drawn last falls on the
    // outermost pixel row.
    const R body (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f);
    // One vertical gradient over the panel's full height `h`, so a folded and an unfolded panel
    // shade differently.
    g.setGradientFill (juce::ColourGradient (Palette::panelRaised.brighter (0.05f), 0.0f, 0.0f,
                                             Palette::panelBackground.darker (0.05f), 0.0f, (float) h, false));
    g.fillRoundedRectangle (body, 4.0f);

    // The title band is 19 high from y 1 and ends at y 20, where the hairline below begins.
    const R title (1.0f, 1.0f, (float) w - 2.0f, 19.0f);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff343942), 0.0f, 1.0f, juce::Colour (0xff272b32), 0.0f, 20.0f, false));
    // All four corners of the band are rounded here. The next step squares the lower two when the
    // panel is unfolded.
    g.fillRoundedRectangle (title, 3.5f);

    // This fillRect reuses the title gradient still set on `g`, so the square lower half (y 11 to
    // 20) matches the rounded top. A folded panel keeps all four band corners rounded.
    if (! folded)
        g.fillRect (title.withTrimmedTop (10.0f));

    // The accent strip is 2 wide and runs from y 4 to 17, inside the 19-pixel band.
    g.setColour (accent);
    g.fillRoundedRectangle (R (2.0f, 4.0f, 2.0f, 13.0f), 1.0f);

    // The dark row at y 20 and the faint light row at y 21 separate the band from the body. A
    // folded panel has no body below the band, so it skips them.
    if (! folded)
    {
        g.setColour (Palette::edge);
        g.fillRect (1.0f, 20.0f, (float) w - 2.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (1.0f, 21.0f, (float) w - 2.0f, 1.0f);
    }

    // The top highlight is inset 4 pixels at each end to clear the 4-pixel corners. The border is
    // drawn last so it lies over every other layer.
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawLine (4.0f, 1.5f, (float) w - 4.0f, 1.5f, 1.0f);
    g.setColour (Palette::panelBorder);
    g.drawRoundedRectangle (body, 4.0f, 1.0f);
}

/** The face of a small push button: a rounded cap with a bevel; pressed is darker and lit at its
    rim in the accent colour. */
void buttonFace (juce::Graphics& g, R face, bool pressed, float corner = 3.0f)
{
    // A shadow one pixel below the face shows as a dark lip under its lower edge.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (face.translated (0.0f, 1.0f), corner);
    const auto base = pressed ? juce::Colour (0xff22252b) : juce::Colour (0xff3d424b);
    // Palette::metal gets 0.06 when pressed and 0.22 when raised, together with the darker or
    // lighter base colour.
    g.setGradientFill (Palette::metal (base, face, pressed ? 0.06f : 0.22f));
    g.fillRoundedRectangle (face, corner);
    // Only the rim shows the accent; pressed faces get no top highlight, which is what makes them
    // look sunk.
    g.setColour (pressed ? Palette::accent.withAlpha (0.75f) : Palette::edge);
    g.drawRoundedRectangle (face, corner, 1.0f);

    if (! pressed)
    {
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.drawLine (face.getX() + corner, face.getY() + 1.0f, face.getRight() - corner, face.getY() + 1.0f, 1.0f);
    }
}

//==============================================================================
// Title-bar buttons: fold (minimise), expand (maximise) and close, 23 x 16.

juce::Image titleButton (int kind, bool pressed)
{
    ArtKit::Canvas canvas (23, 16);
    auto& [image, g] = canvas;
    // The face is 20 x 13 at 1.5 in, so with its 1-pixel shadow it reaches y 15.5 of the 16-pixel
    // canvas.
    const R face (1.5f, 1.5f, 20.0f, 13.0f);
    buttonFace (g, face, pressed);

    g.setColour (pressed ? Palette::accent : Palette::textPrimary.withAlpha (0.9f));
    // A pressed glyph moves half a pixel down with the pushed-in face. Any kind other than 0 or 1
    // draws the close cross.
    const float cx = face.getCentreX(), cy = face.getCentreY() + (pressed ? 0.5f : 0.0f);

    if (kind == 0) // fold: a bar
        g.fillRect (R (cx - 4.0f, cy + 1.5f, 8.0f, 1.6f));
    else if (kind == 1) // expand: a window outline
    {
        // The outline and a filled 2-pixel bar across its top make a window with a title bar, 8 x
        // 7 around the centre.
        g.drawRect (R (cx - 4.0f, cy - 3.5f, 8.0f, 7.0f), 1.0f);
        g.fillRect (R (cx - 4.0f, cy - 3.5f, 8.0f, 2.0f));
    }
    else // close: a cross
    {
        // Two 1.6-wide diagonals span 6 x 6 around the centre.
        g.drawLine (cx - 3.0f, cy - 3.0f, cx + 3.0f, cy + 3.0f, 1.6f);
        g.drawLine (cx - 3.0f, cy + 3.0f, cx + 3.0f, cy - 3.0f, 1.6f);
    }

    return image;
}

//==============================================================================
// The add strip.

void plusBadge (juce::Graphics& g, juce::Point<float> c, juce::Colour colour)
{
    // Three layers share centre `c`: a 22-pixel halo at 18% alpha, a 20-pixel ring, then a plus of
    // two 10 x 2.2 bars.
    g.setColour (colour.withAlpha (0.18f));
    g.fillEllipse (R (22.0f, 22.0f).withCentre (c));
    g.setColour (colour);
    g.drawEllipse (R (20.0f, 20.0f).withCentre (c), 1.4f);
    g.fillRoundedRectangle (R (10.0f, 2.2f).withCentre (c), 1.0f);
    g.fillRoundedRectangle (R (2.2f, 10.0f).withCentre (c), 1.0f);
}

// Draws one card of the add strip in layers: shadow, gradient body, dashed outline, plus badge,
// then a title line and a smaller line under it.
void addTile (juce::Graphics& g, R tile, const juce::String& title, const juce::String& sub, juce::Colour accent)
{
    // The shadow is the same rounded card moved 1.5 down.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (tile.translated (0.0f, 1.5f), 5.0f);
    g.setGradientFill (juce::ColourGradient (Palette::panelRaised.brighter (0.04f), 0.0f, tile.getY(),
                                             Palette::panelBackground, 0.0f, tile.getBottom(), false));
    g.fillRoundedRectangle (tile, 5.0f);

    // A dashed outline: a place to put something.
    juce::Path outline;
    // The outline is pulled in half a pixel so the 1-pixel dashes stay inside the tile.
    outline.addRoundedRectangle (tile.reduced (0.5f), 5.0f);
    juce::Path dashed;
    const float dashes[] = { 4.0f, 3.0f };
    // Dashes are 4 on and 3 off. createDashedStroke writes the stroke's outline into `dashed`,
    // which is why the result is filled, not stroked.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (accent.withAlpha (0.55f));
    g.fillPath (dashed);

    // The badge centre sits 22 in from the tile's left edge, and its 11-pixel halo radius ends at
    // 33. The text columns start at 40, clear of it, and stop 4 short of the right edge.
    plusBadge (g, { tile.getX() + 22.0f, tile.getCentreY() }, accent);
    g.setColour (Palette::textPrimary);
    g.setFont (Palette::font (13.5f, Palette::Weight::semibold));
    // The true turns on the ellipsis, so a long title is shortened instead of running past the
    // tile.
    g.drawText (title, R (tile.getX() + 40.0f, tile.getY() + 7.0f, tile.getWidth() - 44.0f, 17.0f),
                juce::Justification::centredLeft, true);
    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (11.5f));
    g.drawText (sub, R (tile.getX() + 40.0f, tile.getY() + 23.0f, tile.getWidth() - 44.0f, 14.0f),
                juce::Justification::centredLeft, true);
}

// With a rhythm machine the strip is split into two cards; otherwise one recorder card spans the
// full width. Each card is 42 high from y 3.
juce::Image drawAdder (bool withRhythm)
{
    ArtKit::Canvas canvas (adderWidth, adderHeight);
    auto& [image, g] = canvas;

    if (withRhythm)
    {
        // The left card runs from x 1 to adderSplitLeft - 1, and the right card from
        // adderSplitRight + 1 to adderWidth - 1. The gap between the split points stays bare.
        addTile (g, R (1.0f, 3.0f, (float) adderSplitLeft - 2.0f, 42.0f), "Drummer & Bassist", "Add a rhythm machine",
                 Palette::ledBlue);
        addTile (g, R ((float) adderSplitRight + 1.0f, 3.0f, (float) (adderWidth - adderSplitRight) - 2.0f, 42.0f),
                 "Recorder", "Add a recording track", Palette::ledRed);
    }
    else
    {
        // Without the rhythm card the recorder card takes the full width, inset 1 pixel at each
        // side.
        addTile (g, R (1.0f, 3.0f, (float) adderWidth - 2.0f, 42.0f), "Recorder", "Add a recording track",
                 Palette::ledRed);
    }

    return image;
}

//==============================================================================
// Transport and small buttons.

/** 0 rewind, 1 play, 2 pause, 3 stop, 4 forward, 5 record. */
juce::Image transportButton (int kind, bool lit)
{
    // The face is 18 x 16.5 at 1.5 in, leaving 1.5 pixels for the shadow below.
    ArtKit::Canvas canvas (21, 20);
    auto& [image, g] = canvas;
    const R face (1.5f, 1.5f, 18.0f, 16.5f);
    // `lit` is passed as `pressed`, so a lit key is drawn sunk with an accent rim.
    buttonFace (g, face, lit, 3.5f);

    const float cx = face.getCentreX(), cy = face.getCentreY() + (lit ? 0.5f : 0.0f);
    // Ink defaults to the accent when lit and the primary text colour otherwise. Some cases below
    // set their own.
    auto ink = lit ? Palette::accent : Palette::textPrimary;
    juce::Path p;

    // Adds a triangle whose left edge is at `x`, centred vertically on `y`, `w` wide and `h` high.
    // With `right` true the tip is at x + w; otherwise it is at x.
    auto triangle = [&p] (float x, float y, float w, float h, bool right)
    {
        if (right)
            p.addTriangle (x, y - h * 0.5f, x, y + h * 0.5f, x + w, y);
        else
            p.addTriangle (x + w, y - h * 0.5f, x + w, y + h * 0.5f, x, y);
    };

    // Any kind outside 0 to 4 falls to the record dot.
    switch (kind)
    {
        // Rewind: a bar at cx - 5 to cx - 3.5, then left-pointing triangles over cx - 3.5 to cx +
        // 0.5 and cx + 0.5 to cx + 4.5. The first tip touches the bar.
        case 0:
            p.addRectangle (cx - 5.0f, cy - 3.5f, 1.5f, 7.0f);
            triangle (cx - 3.5f, cy, 4.0f, 7.0f, false);
            triangle (cx + 0.5f, cy, 4.0f, 7.0f, false);
            break;
        case 1:
            // Play is green while unlit and turns to the accent when lit.
            triangle (cx - 2.5f, cy, 6.5f, 8.0f, true);
            ink = lit ? Palette::accent : Palette::ledGreen;
            break;
        case 2:
            p.addRoundedRectangle (cx - 3.5f, cy - 4.0f, 2.5f, 8.0f, 0.6f);
            p.addRoundedRectangle (cx + 1.0f, cy - 4.0f, 2.5f, 8.0f, 0.6f);
            // Pause is green whether lit or not. The sets below use only its lit image.
            ink = Palette::ledGreen;
            break;
        case 3:
            p.addRoundedRectangle (cx - 3.5f, cy - 3.5f, 7.0f, 7.0f, 0.8f);
            break;
        case 4:
            // Forward mirrors rewind: right-pointing triangles over cx - 4.5 to cx + 3.5, then the
            // bar from cx + 3.5 to cx + 5.
            triangle (cx - 4.5f, cy, 4.0f, 7.0f, true);
            triangle (cx - 0.5f, cy, 4.0f, 7.0f, true);
            p.addRectangle (cx + 3.5f, cy - 3.5f, 1.5f, 7.0f);
            break;
        default:
        {
            const auto dot = R (8.0f, 8.0f).withCentre ({ cx, cy });

            // The lit glow is a radial gradient from the centre out to 8 pixels, filled straight
            // onto `g` so it lies under the dot, which is drawn only when `p` is filled at the
            // end.
            if (lit)
            {
                g.setGradientFill (juce::ColourGradient (Palette::ledRed.withAlpha (0.6f), { cx, cy },
                                                         Palette::ledRed.withAlpha (0.0f), { cx + 8.0f, cy }, true));
                g.fillEllipse (R (16.0f, 16.0f).withCentre ({ cx, cy }));
            }

            p.addEllipse (dot);
            // An unlit dot stays red but dimmed to 70% brightness, so record reads as record even
            // when off.
            ink = lit ? Palette::ledRed.brighter (0.2f) : Palette::ledRed.withMultipliedBrightness (0.7f);
            break;
        }
    }

    // Every kind ends with one fill of `p` in the ink chosen above.
    g.setColour (ink);
    g.fillPath (p);
    return image;
}

/** The power switch: a round button with the power symbol; its ring glows green while on. */
juce::Image powerButton (bool on, bool down)
{
    ArtKit::Canvas canvas (18, 18);
    auto& [image, g] = canvas;
    // Holding the button down moves the whole button half a pixel lower.
    const juce::Point<float> c (9.0f, 9.0f + (down ? 0.5f : 0.0f));

    if (on)
    {
        // The glow's radius of 9 fills the full 18-pixel canvas and fades to clear at its edge.
        g.setGradientFill (juce::ColourGradient (Palette::ledGreen.withAlpha (0.45f), c,
                                                 Palette::ledGreen.withAlpha (0.0f), c.translated (9.0f, 0.0f), true));
        g.fillEllipse (R (18.0f, 18.0f).withCentre (c));
    }

    // A 13-pixel face leaves room for the glow ring and the 1-pixel shadow.
    const auto face = R (13.0f, 13.0f).withCentre (c);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (face.translated (0.0f, 1.0f));
    g.setGradientFill (Palette::metal (down ? juce::Colour (0xff2a2e35) : juce::Colour (0xff454a54), face, 0.25f));
    g.fillEllipse (face);
    g.setColour (on ? Palette::ledGreen : Palette::edge);
    g.drawEllipse (face, 1.0f);

    const auto ink = on ? Palette::ledGreen.brighter (0.3f) : Palette::textSecondary;
    g.setColour (ink);
    juce::Path arc;
    // Arc angles run clockwise from 12 o'clock, so going from 0.6 to 2π - 0.6 leaves a 1.2-radian
    // gap at the top for the stem.
    arc.addCentredArc (c.x, c.y, 3.4f, 3.4f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f, true);
    g.strokePath (arc, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The stem runs from 4.6 above the centre to 0.8 above it. It passes through the arc's gap and
    // reaches past its 3.4 radius.
    g.drawLine (c.x, c.y - 4.6f, c.x, c.y - 0.8f, 1.3f);
    return image;
}

/** A small labelled toggle 19 x 13 whose label lights in the accent colour (or `onColour`). */
juce::Image smallToggle (const juce::String& label, bool on, juce::Colour onColour = Palette::accent)
{
    // SNAP uses the default accent; the P.I/O and A-B toggles pass red and blue.
    ArtKit::Canvas canvas (19, 13);
    auto& [image, g] = canvas;
    const R face (0.5f, 0.5f, 18.0f, 11.5f);
    buttonFace (g, face, on, 2.5f);

    // A faint wash of `onColour` inside the rim makes the whole key read as on, as well as its
    // label.
    if (on)
    {
        g.setColour (onColour.withAlpha (0.18f));
        g.fillRoundedRectangle (face.reduced (1.0f), 2.0f);
    }

    g.setColour (on ? onColour : Palette::textSecondary);
    g.setFont (Palette::font (8.0f, Palette::Weight::bold));
    // The label moves half a pixel down when on. The false turns off the ellipsis, so a label such
    // as "P.I/O" must fit the 18-pixel face at 8 points.
    g.drawText (label, face.translated (0.0f, on ? 0.5f : 0.0f), juce::Justification::centred, false);
    return image;
}

/** The repeat toggle: a looping arrow. */
juce::Image loopToggle (bool on)
{
    ArtKit::Canvas canvas (19, 13);
    auto& [image, g] = canvas;
    const R face (0.5f, 0.5f, 18.0f, 11.5f);
    buttonFace (g, face, on, 2.5f);

    juce::Path loop;
    // The loop is a rounded rectangle 9 x 5.5; its top edge lies at y 3.5.
    loop.addRoundedRectangle (5.0f, 3.5f, 9.0f, 5.5f, 2.5f);
    g.setColour (on ? Palette::accent : Palette::textSecondary);
    g.strokePath (loop, juce::PathStrokeType (1.1f));
    juce::Path head;
    // The arrow head sits on the loop's top edge at x 11 and points right to 13.8. It takes the
    // colour already set for the loop, and unlike the other keys the glyph does not move when on.
    head.addTriangle (11.0f, 1.8f, 11.0f, 5.2f, 13.8f, 3.5f);
    g.fillPath (head);
    return image;
}

/** The speaker of a mute toggle: sounding (with waves) or muted (struck through in red). */
juce::Image speaker (bool sounding)
{
    ArtKit::Canvas canvas (11, 12);
    auto& [image, g] = canvas;
    juce::Path p;
    // A closed outline: a box from x 1 to 3, then a cone widening to x 6 between y 1.5 and 10.5.
    p.startNewSubPath (1.0f, 4.5f);
    p.lineTo (3.0f, 4.5f);
    p.lineTo (6.0f, 1.5f);
    p.lineTo (6.0f, 10.5f);
    p.lineTo (3.0f, 7.5f);
    p.lineTo (1.0f, 7.5f);
    p.closeSubPath();
    g.setColour (sounding ? Palette::textPrimary : Palette::textDisabled);
    g.fillPath (p);

    if (sounding)
    {
        juce::Path waves;
        // Both waves are centred on the cone's mouth at (6, 6). They sweep 0.6 to 2.5 radians
        // clockwise from 12 o'clock, which is the right-hand side. The outer radius of 4.3 reaches
        // about x 10.3 of the 11-pixel canvas.
        waves.addCentredArc (6.0f, 6.0f, 2.5f, 2.5f, 0.0f, 0.6f, 2.5f, true);
        waves.addCentredArc (6.0f, 6.0f, 4.3f, 4.3f, 0.0f, 0.6f, 2.5f, true);
        g.strokePath (waves, juce::PathStrokeType (0.9f));
    }
    else
    {
        // The red cross fills the space on the right where the waves would be, x 7 to 10.5.
        g.setColour (Palette::ledRed);
        g.drawLine (7.0f, 4.0f, 10.5f, 8.0f, 1.2f);
        g.drawLine (7.0f, 8.0f, 10.5f, 4.0f, 1.2f);
    }

    return image;
}

/** A fader cap `w` x `h` with an accent line down its middle. */
juce::Image faderCap (int w, int h)
{
    ArtKit::Canvas canvas (w, h);
    auto& [image, g] = canvas;
    // The cap ends at y h - 1, leaving the last pixel row bare. The drawing itself is ArtKit's;
    // this function only sizes the canvas and the rectangle.
    const R cap (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.5f);
    ArtKit::faderCap (g, cap);
    return image;
}

/** A horizontal groove across `w` x `h`, for a slider to run in. */
juce::Image groove (int w, int h)
{
    ArtKit::Canvas canvas (w, h);
    auto& [image, g] = canvas;
    // The slot and the ticks are placed around the vertical centre, so any height `h` keeps the
    // slot centred.
    const float cy = (float) h * 0.5f;
    g.setColour (Palette::edge);
    // A 3-pixel slot, with a 1-pixel highlight right under it.
    g.fillRoundedRectangle (R (1.0f, cy - 1.5f, (float) w - 2.0f, 3.0f), 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRect (R (2.0f, cy + 1.5f, (float) w - 4.0f, 1.0f));

    // Five ticks run from x 3 to w - 3 in equal steps. For w 45 the step is 9.75, so the ticks
    // fall at 3, 12.75, 22.5, 32.25 and 42.
    for (int i = 0; i <= 4; ++i)
    {
        const float x = 3.0f + (float) i * ((float) w - 6.0f) / 4.0f;
        g.setColour (Palette::textDisabled);
        g.fillRect (R (x - 0.5f, 0.0f, 1.0f, 2.0f));
    }

    return image;
}

//==============================================================================
// The rhythm panel.

/** The meter's segments, 5 pixels high with a dark row between them, lit from the bottom; the
    colour follows each segment's threshold (-56 ... 0 dB). */
void meterSegments (juce::Graphics& g, float x, float y, bool lit)
{
    // Eight thresholds, one per segment, in order from the bottom segment to the top.
    const float thresholds[] = { -56.0f, -42.0f, -30.0f, -18.0f, -12.0f, -8.0f, -4.0f, 0.0f };

    for (int k = 0; k < 8; ++k)
    {
        const float db = thresholds[k];
        // The colour is red from Palette::meterRedFromDb up, yellow from meterYellowFromDb up, and
        // green below both.
        const auto c = db >= Palette::meterRedFromDb      ? Palette::meterRed
                       : db >= Palette::meterYellowFromDb ? Palette::meterYellow
                                                          : Palette::meterGreen;
        // Segment k lies at y + 45 - 6k: k 0 covers y + 45 to y + 50 and k 7 covers y + 3 to y +
        // 8. The 6-pixel step is the 5-pixel segment plus the dark row.
        const R seg (x + 1.0f, y + 45.0f - 6.0f * (float) k, 10.0f, 5.0f);
        // An unlit segment keeps its hue at half saturation and 22% brightness, so the zones still
        // show when dark.
        g.setColour (lit ? c : c.withMultipliedSaturation (0.5f).withMultipliedBrightness (0.22f));
        g.fillRoundedRectangle (seg, 1.0f);

        // A lit segment gets a 1-pixel bright line along its top, inset 1 pixel at each end.
        if (lit)
        {
            g.setColour (c.brighter (0.5f).withAlpha (0.6f));
            g.fillRect (seg.withHeight (1.0f).reduced (1.0f, 0.0f));
        }
    }
}

// The lit strip is 16 x 51, which holds the top segment's bottom edge at y 50. The skin below
// carries the unlit copies.
juce::Image drawMeterStrip()
{
    ArtKit::Canvas canvas (16, 51);
    auto& [image, g] = canvas;
    meterSegments (g, 0.0f, 0.0f, true);
    return image;
}

juce::Image drawRhythmSkin (bool folded)
{
    // Both heights share `panelWidth`, so the folded and unfolded skins line up side by side.
    const int h = folded ? foldedHeight : rhythmPanelHeight;
    ArtKit::Canvas canvas (panelWidth, h);
    auto& [image, g] = canvas;
    // Blue accent marks the rhythm panel; the recorder panel passes red.
    panelBody (g, panelWidth, h, Palette::ledBlue, folded);

    // The song name's field and the tempo field in the title band.
    well (g, R (124.0f, 3.5f, 132.0f, 14.0f), 2.5f);

    // The folded skin stops here, after the song field in the title band. Everything below, the
    // tempo field included, is drawn only on the full skin.
    if (folded)
        return image;

    well (g, R (281.0f, 5.0f, 32.0f, 14.0f), 2.0f);

    // The stages: dark windows with a thin frame.
    for (float x : { 24.0f, 259.0f })
    {
        // Each stage window is a 94 x 72 well with a border drawn over its edge; the stills below
        // are drawn to fill these windows.
        well (g, R (x, 23.0f, 94.0f, 72.0f), 3.0f);
        g.setColour (Palette::panelBorder);
        g.drawRoundedRectangle (R (x, 23.0f, 94.0f, 72.0f), 3.0f, 1.0f);
    }

    // The chord strip, the position read-outs, the locate groove and the transport plate.
    well (g, R (127.0f, 23.5f, 135.0f, 37.0f), 2.5f);
    // Position read-outs well, then the locate groove: a 3-pixel slot at y 86 with a highlight at
    // y 89. Last comes a translucent plate behind the transport keys.
    well (g, R (138.0f, 62.5f, 102.0f, 13.0f), 2.0f);
    g.setColour (Palette::edge);
    g.fillRoundedRectangle (R (131.0f, 86.0f, 117.0f, 3.0f), 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (R (132.0f, 89.0f, 115.0f, 1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (R (135.0f, 97.5f, 107.0f, 25.0f), 4.0f);

    // Meter windows with their unlit segments.
    for (float x : { 8.0f, 354.0f })
    {
        // Each window is 14 wide from x - 1 and 50 high from y 70. Segments drawn from y 68 span
        // 71 to 118, inside it.
        well (g, R (x - 1.0f, 70.0f, 14.0f, 50.0f), 2.0f);
        meterSegments (g, x, 70.0f - 2.0f, false);
    }

    return image;
}

/** A stage seen from the audience, with a spotlight, dark until the figure is drawn on it. */
void stage (juce::Graphics& g, juce::Colour light)
{
    // Fills the whole canvas with a vertical dark gradient. The coordinates that follow assume an
    // area 92 wide and 75 high.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff20242c), 46.0f, 0.0f, juce::Colour (0xff0b0c0f), 46.0f, 75.0f, false));
    g.fillAll();

    juce::Path beam;
    // The beam's apex sits 4 pixels above the top, so its narrow end is cut off, and it widens to
    // span x 10 to 82 at the bottom.
    beam.addTriangle (46.0f, -4.0f, 10.0f, 75.0f, 82.0f, 75.0f);
    g.setGradientFill (
        juce::ColourGradient (light.withAlpha (0.20f), 46.0f, 0.0f, light.withAlpha (0.02f), 46.0f, 75.0f, false));
    g.fillPath (beam);

    // The boards.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff3a2e25), 0.0f, 60.0f, juce::Colour (0xff1a1512), 0.0f, 75.0f, false));
    // The boards take the bottom 15 pixels, from y 60 to 75.
    g.fillRect (R (0.0f, 60.0f, 92.0f, 15.0f));
    g.setColour (juce::Colours::black.withAlpha (0.4f));

    // Seams start at x 4 and repeat every 11 pixels (4, 15 ... 81), each leaning 6 pixels left as
    // it goes down.
    for (float x = 4.0f; x < 92.0f; x += 11.0f)
        g.drawLine (x, 60.0f, x - 6.0f, 75.0f, 0.6f);

    // A pool of the spotlight's colour on the boards under where the figure stands.
    g.setColour (light.withAlpha (0.25f));
    g.fillEllipse (R (24.0f, 60.0f, 44.0f, 8.0f));
}

/** A player's figure: head, torso and arms, in a warm stage light. */
void figure (juce::Graphics& g, float cx, float shoulderY, juce::Colour shirt)
{
    const auto skin = juce::Colour (0xffc99a74);
    // The shadow always sits on the boards at y 60, whatever `shoulderY` is.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (R (cx - 11.0f, 60.0f, 22.0f, 5.0f));

    juce::Path torso;
    // The torso is 15 x 19, hanging from `shoulderY`.
    torso.addRoundedRectangle (cx - 7.5f, shoulderY, 15.0f, 19.0f, 4.0f);
    g.setGradientFill (Palette::metal (shirt, R (cx - 7.5f, shoulderY, 15.0f, 19.0f), 0.3f));
    g.fillPath (torso);

    // The head ends 1.5 pixels above the shoulders. Its gradient runs from upper left to lower
    // right, so the light falls from the upper left.
    g.setGradientFill (juce::ColourGradient (skin.brighter (0.2f), cx - 3.0f, shoulderY - 13.0f, skin.darker (0.4f),
                                             cx + 4.0f, shoulderY - 2.0f, false));
    g.fillEllipse (R (cx - 5.0f, shoulderY - 13.0f, 10.0f, 11.5f));
    g.setColour (juce::Colour (0xff2a1d15));
    // The hair is a flatter ellipse over the top of the head.
    g.fillEllipse (R (cx - 5.5f, shoulderY - 14.0f, 11.0f, 5.5f));
}

juce::Image drawDrummerStill()
{
    ArtKit::Canvas canvas (stillWidth, stillHeight);
    auto& [image, g] = canvas;
    // Order matters: the figure is drawn first so the kit drawn after it covers its lower body.
    stage (g, Palette::ledBlue);

    // The player sits behind the kit.
    figure (g, 46.0f, 30.0f, juce::Colour (0xff3d5f8c));

    // Cymbals on their stands.
    g.setColour (Palette::textDisabled);
    // The stands go down before the cymbals, so each cymbal covers its stand's top.
    g.drawLine (18.0f, 26.0f, 18.0f, 62.0f, 1.0f);
    g.drawLine (75.0f, 22.0f, 75.0f, 62.0f, 1.0f);
    for (auto c : { juce::Point<float> (18.0f, 26.0f), juce::Point<float> (75.0f, 22.0f) })
    {
        // Each cymbal has its own horizontal gradient, centred on its own stand.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8c66a), c.x - 8.0f, c.y, juce::Colour (0xff8a6a22),
                                                 c.x + 8.0f, c.y, false));
        g.fillEllipse (R (c.x - 10.0f, c.y - 2.0f, 20.0f, 4.0f));
    }

    // Toms, snare and the bass drum in front.
    auto drum = [&g] (R r, juce::Colour shell)
    {
        // The shell is drawn first, then a pale head ellipse is laid across its top edge so the
        // drum reads as seen from slightly above.
        g.setGradientFill (Palette::metal (shell, r, 0.35f));
        g.fillRoundedRectangle (r, 2.0f);
        g.setColour (juce::Colour (0xffe9e4da));
        g.fillEllipse (R (r.getX(), r.getY() - 2.0f, r.getWidth(), 4.0f));
        g.setColour (Palette::edge);
        g.drawEllipse (R (r.getX(), r.getY() - 2.0f, r.getWidth(), 4.0f), 0.6f);
    };

    const auto shell = juce::Colour (0xffa8332c);
    // Two toms at the shoulders, a grey snare low at left and a larger tom low at right.
    drum (R (31.0f, 36.0f, 12.0f, 8.0f), shell);
    drum (R (50.0f, 35.0f, 12.0f, 8.0f), shell);
    drum (R (20.0f, 45.0f, 14.0f, 8.0f), juce::Colour (0xff9ea4ad));
    drum (R (60.0f, 45.0f, 15.0f, 10.0f), shell);

    // The kick is drawn last of the drums, so it lies in front of them; its shadow is moved 1
    // right and 1.5 down.
    const auto kick = R (33.0f, 40.0f, 26.0f, 24.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillEllipse (kick.translated (1.0f, 1.5f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0ece4), kick.getCentreX() - 5.0f, kick.getY() + 4.0f,
                                             juce::Colour (0xffa9a39a), kick.getCentreX() + 8.0f, kick.getBottom(),
                                             false));
    g.fillEllipse (kick);
    g.setColour (shell);
    g.drawEllipse (kick, 2.0f);
    g.setColour (Palette::ledBlue.withAlpha (0.9f));
    g.setFont (Palette::font (7.0f, Palette::Weight::bold));
    // The word is drawn in the middle of the kick's head.
    g.drawText ("QEL", kick, juce::Justification::centred, false);

    // Sticks raised.
    g.setColour (juce::Colour (0xffe2c893));
    // Each stick starts near a hand at y 37 and rises outward to its tip.
    g.drawLine (38.0f, 37.0f, 29.0f, 24.0f, 1.4f);
    g.drawLine (54.0f, 37.0f, 64.0f, 25.0f, 1.4f);
    return image;
}

juce::Image drawBassistStill()
{
    ArtKit::Canvas canvas (stillWidth, stillHeight);
    auto& [image, g] = canvas;
    stage (g, Palette::ledAmber);

    // An amplifier behind the player.
    const R amp (62.0f, 34.0f, 22.0f, 27.0f);
    g.setGradientFill (Palette::metal (juce::Colour (0xff2b2d31), amp, 0.3f));
    g.fillRoundedRectangle (amp, 2.0f);
    g.setColour (juce::Colour (0xff121316));
    // The grille is inset 3 pixels and trimmed 5 from the top, leaving a control strip above it
    // where the accent pilot light sits.
    g.fillRoundedRectangle (amp.reduced (3.0f).withTrimmedTop (5.0f), 1.5f);
    g.setColour (Palette::accent);
    g.fillRect (R (65.0f, 36.0f, 3.0f, 1.5f));

    // The figure is drawn before the legs; its torso ends at y 43, and the legs start at 42 and
    // run down to the boards at 62.
    figure (g, 40.0f, 24.0f, juce::Colour (0xff6a3d7a));

    // Legs.
    g.setColour (juce::Colour (0xff23262c));
    g.fillRoundedRectangle (R (33.5f, 42.0f, 5.5f, 20.0f), 2.0f);
    g.fillRoundedRectangle (R (41.0f, 42.0f, 5.5f, 20.0f), 2.0f);

    // The bass across the body: body, neck and head.
    juce::Path bass;
    // The bass body is the union of two overlapping ellipses, filled with one gradient and
    // outlined once.
    bass.addEllipse (26.0f, 33.0f, 15.0f, 11.0f);
    bass.addEllipse (32.0f, 30.0f, 11.0f, 9.0f);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xffe0a24a), 28.0f, 31.0f, juce::Colour (0xff8c4f16), 40.0f, 44.0f, false));
    g.fillPath (bass);
    g.setColour (Palette::edge);
    g.strokePath (bass, juce::PathStrokeType (0.6f));

    // The neck runs from the body up to the head at (70, 20). It is stroked wide in brown, then
    // thin in grey to suggest a string.
    juce::Path neck;
    neck.startNewSubPath (38.0f, 35.0f);
    neck.lineTo (70.0f, 20.0f);
    g.setColour (juce::Colour (0xff5a3a1c));
    g.strokePath (neck, juce::PathStrokeType (2.6f));
    g.setColour (Palette::textSecondary);
    g.strokePath (neck, juce::PathStrokeType (0.5f));
    g.setColour (juce::Colour (0xff3a2614));
    g.fillRoundedRectangle (R (68.0f, 16.5f, 7.0f, 4.5f), 1.0f);

    // Hands: one on the neck, one over the strings.
    const auto skin = juce::Colour (0xffc99a74);
    g.setColour (skin);
    // One hand sits on the neck and one over the body where the strings are.
    g.fillEllipse (R (54.0f, 25.0f, 4.0f, 4.0f));
    g.fillEllipse (R (35.0f, 34.5f, 4.0f, 4.0f));
    return image;
}

/** The chord viewer's background: a light sheet with a header band and faint staff lines. */
juce::Image drawViewerSkin()
{
    ArtKit::Canvas canvas (viewerSize, viewerSize);
    auto& [image, g] = canvas;
    // The gradient, the top bars and the faint line use fixed coordinates (600 wide, the line at y
    // 88 from x 20 to 580), not `viewerSize`.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xfff4f4ff), 0.0f, 0.0f, juce::Colour (0xffe6e6f6), 0.0f, 600.0f, false));
    g.fillAll();
    g.setColour (juce::Colour (0xff2c3140));
    // A dark 4-pixel bar along the top, with a 2-pixel accent bar under it.
    g.fillRect (0, 0, 600, 4);
    g.setColour (Palette::accent);
    g.fillRect (0, 4, 600, 2);
    g.setColour (juce::Colour (0x18000040));
    g.fillRect (20, 88, 560, 1);
    return image;
}

/** A quarter note for the viewer's tempo line. */
juce::Image drawNoteSymbol()
{
    ArtKit::Canvas canvas (16, 21);
    auto& [image, g] = canvas;
    g.setColour (juce::Colour (0xff1e2230));
    juce::Path head;
    head.addEllipse (0.0f, 0.0f, 8.0f, 5.5f);
    // The head is rotated about the canvas origin and then moved to (1.5, 15.5), so the slanted
    // head lands at the stem's foot.
    head.applyTransform (juce::AffineTransform::rotation (-0.45f).translated (1.5f, 15.5f));
    g.fillPath (head);
    // The stem runs from y 1 to 17.5 at x 8, along the right side of the head.
    g.fillRect (R (8.0f, 1.0f, 1.4f, 16.5f));
    return image;
}

//==============================================================================
// The recorder panel.

juce::Image drawRecorderSkin (bool folded)
{
    const int h = folded ? foldedHeight : recorderPanelHeight;
    ArtKit::Canvas canvas (panelWidth, h);
    auto& [image, g] = canvas;
    // Red accent marks the recorder panel.
    panelBody (g, panelWidth, h, Palette::ledRed, folded);

    // The name field and the take counter's place between its arrows.
    well (g, R (28.5f, 4.0f, 100.0f, 14.0f), 2.5f);
    // The label is drawn before the folded return, so both skins carry it and the name field.
    silk (g, "Take", R (275.0f, 5.0f, 28.0f, 13.0f), juce::Justification::centred, Palette::textSecondary, 8.5f);

    // The folded skin stops after the title band's name field and Take label.
    if (folded)
        return image;

    // Position and length, and the level display.
    well (g, R (17.0f, 26.5f, 108.0f, 15.0f), 2.0f);
    // The level display's well, under the position and length field.
    well (g, R (14.0f, 43.5f, 109.0f, 39.0f), 2.5f);

    // The time line: locate groove, punch and loop lanes, with the lane names at the right.
    g.setColour (Palette::edge);
    // The locate groove is 208 wide, with its highlight one row below.
    g.fillRoundedRectangle (R (139.0f, 24.5f, 208.0f, 3.0f), 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (R (140.0f, 27.5f, 206.0f, 1.0f));

    // The punch lane and the loop lane, each a translucent dark band 9 high.
    for (float y : { 37.0f, 49.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (R (137.0f, y, 212.0f, 9.0f), 2.0f);
    }

    // There are 17 ticks from x 142 to 344, 12.625 apart. Every fourth (i 0, 4, 8, 12, 16) is 3
    // high and lighter, the rest 2 high.
    for (int i = 0; i <= 16; ++i)
    {
        const float x = 142.0f + (float) i * 202.0f / 16.0f;
        g.setColour (i % 4 == 0 ? Palette::textDisabled : Palette::panelBorder);
        g.fillRect (R (x - 0.5f, 59.5f, 1.0f, i % 4 == 0 ? 3.0f : 2.0f));
    }

    // The transport plate, and the speed, level and pan labels.
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    // A translucent plate behind the transport keys.
    g.fillRoundedRectangle (R (135.0f, 64.0f, 81.0f, 24.0f), 4.0f);
    silk (g, "Speed", R (222.0f, 64.0f, 22.0f, 11.0f), juce::Justification::centredLeft, Palette::textSecondary, 7.0f);
    silk (g, "Pan", R (296.0f, 64.0f, 18.0f, 11.0f), juce::Justification::centredRight, Palette::textSecondary, 7.0f);
    silk (g, "Level", R (254.0f, 76.0f, 24.0f, 11.0f), juce::Justification::centredRight, Palette::textSecondary, 7.0f);

    // Each slider slot is shrunk to 2 high and 2 narrower, kept centred. The first, 244 to 293,
    // becomes 245 to 292 at y 69 to 71.
    for (auto r : { R (244.0f, 66.0f, 49.0f, 8.0f), R (314.0f, 66.0f, 50.0f, 8.0f), R (279.0f, 76.0f, 39.0f, 10.0f) })
    {
        g.setColour (Palette::edge);
        g.fillRoundedRectangle (r.withSizeKeepingCentre (r.getWidth() - 2.0f, 2.0f), 1.0f);
    }

    // The pan slider's centre mark.
    g.setColour (Palette::textDisabled);
    // The pan slot spans 314 to 364, so its centre is 339. The 1-wide mark from 338.5 to 339.5
    // sits on it.
    g.fillRect (R (338.5f, 74.0f, 1.0f, 2.0f));
    return image;
}

/** New: a blank sheet with a plus; open: a folder. 18 x 17. */
juce::Image fileButton (bool open, bool pressed)
{
    ArtKit::Canvas canvas (18, 17);
    auto& [image, g] = canvas;
    // The face is 17 x 15 in the 18 x 17 canvas, leaving room for the shadow below.
    buttonFace (g, R (0.5f, 0.5f, 17.0f, 15.0f), pressed, 3.0f);
    // A pressed glyph moves half a pixel down; every point below adds `dy`.
    const float dy = pressed ? 0.5f : 0.0f;
    const auto ink = pressed ? Palette::accent : Palette::textPrimary;

    if (open)
    {
        juce::Path folder;
        // A folder outline: a tab along y 5 from x 4 to 7.5, a step down to y 6 at 8.5, then the
        // body out to x 14 and down to y 12.
        folder.startNewSubPath (4.0f, 5.0f + dy);
        folder.lineTo (7.5f, 5.0f + dy);
        folder.lineTo (8.5f, 6.0f + dy);
        folder.lineTo (14.0f, 6.0f + dy);
        folder.lineTo (14.0f, 12.0f + dy);
        folder.lineTo (4.0f, 12.0f + dy);
        folder.closeSubPath();
        // A translucent fill of the ink, then the outline in full ink.
        g.setColour (ink.withAlpha (0.25f));
        g.fillPath (folder);
        g.setColour (ink);
        g.strokePath (folder, juce::PathStrokeType (1.0f));
    }
    else
    {
        juce::Path sheet;
        // The sheet is 8 x 10, centred on (9, 8.5). The plus's 4 x 1 and 1 x 4 bars cross at that
        // centre.
        sheet.addRectangle (5.0f, 3.5f + dy, 8.0f, 10.0f);
        g.setColour (ink);
        g.strokePath (sheet, juce::PathStrokeType (1.0f));
        g.fillRect (R (7.0f, 8.0f + dy, 4.0f, 1.0f));
        g.fillRect (R (8.5f, 6.5f + dy, 1.0f, 4.0f));
    }

    return image;
}

/** The take arrows, 12 x 13: back (undo) or forward (redo). */
juce::Image takeArrow (bool forward, bool pressed)
{
    ArtKit::Canvas canvas (12, 13);
    auto& [image, g] = canvas;
    // Unlike the other keys, the arrow does not move when pressed; only its colour changes.
    buttonFace (g, R (0.5f, 0.5f, 11.0f, 11.5f), pressed, 2.5f);
    juce::Path p;

    // Each triangle is 6 high, centred on y 6. Forward points right to x 8.5 and back points left
    // to x 3.5.
    if (forward)
        p.addTriangle (4.5f, 3.0f, 4.5f, 9.0f, 8.5f, 6.0f);
    else
        p.addTriangle (7.5f, 3.0f, 7.5f, 9.0f, 3.5f, 6.0f);

    g.setColour (pressed ? Palette::accent : Palette::textPrimary);
    g.fillPath (p);
    return image;
}

/** The locate slider's knob, 9 x 18: a play-head with a pointer at its foot. */
juce::Image locateKnob (int h)
{
    ArtKit::Canvas canvas (9, h);
    auto& [image, g] = canvas;
    juce::Path head;
    // The body is h - 5 high. For h 18 it spans y 0.5 to 13.5, and the pointer runs from y 13 to
    // its tip at 17.5.
    const float bodyH = (float) h - 5.0f;
    head.addRoundedRectangle (0.5f, 0.5f, 8.0f, bodyH, 1.5f);
    head.addTriangle (1.0f, bodyH, 8.0f, bodyH, 4.5f, (float) h - 0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The shadow is the same path filled 1 pixel lower before the knob itself, so it shows only
    // under the knob's lower edge.
    g.fillPath (head, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setGradientFill (Palette::metal (juce::Colour (0xffc2c7cf), R (0.0f, 0.0f, 9.0f, (float) h), 0.3f));
    g.fillPath (head);
    g.setColour (Palette::edge);
    g.strokePath (head, juce::PathStrokeType (0.7f));
    g.setColour (Palette::accent);
    // For h 18 the accent line runs from y 2 to 12, ending above the body's foot.
    g.fillRect (R (4.0f, 2.0f, 1.0f, bodyH - 3.0f));
    return image;
}

/** A range bar's knob, 10 x 9: a small flag. */
juce::Image rangeKnob (juce::Colour colour)
{
    ArtKit::Canvas canvas (10, 9);
    auto& [image, g] = canvas;
    // The flag takes the colour it is given, so the punch and loop bars share one drawing in two
    // colours.
    const R r (0.5f, 0.5f, 9.0f, 8.0f);
    g.setGradientFill (Palette::metal (colour, r, 0.3f));
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (Palette::edge);
    g.drawRoundedRectangle (r, 2.0f, 0.8f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    // A white stripe down the middle marks the knob's position.
    g.fillRect (R (4.5f, 2.0f, 1.0f, 5.0f));
    return image;
}

/** One caption letter of a range bar, 7 x 7. */
juce::Image caption (juce::juce_wchar letter)
{
    ArtKit::Canvas canvas (7, 7);
    auto& [image, g] = canvas;
    g.setColour (Palette::textPrimary.withAlpha (0.85f));
    g.setFont (Palette::font (8.5f, Palette::Weight::bold));
    // The text box starts half a pixel above the canvas and is 8 high, which nudges the glyph up
    // in the 7-pixel square.
    g.drawText (juce::String::charToString (letter), R (0.0f, -0.5f, 7.0f, 8.0f), juce::Justification::centred, false);
    return image;
}

// Builds an ImageItem in the order name, width, height, drawing function, moving the function in.
// In every list below the width and height match the canvas that item's function makes; changing
// one alone makes them disagree.
ImageItem item (const char* name, int w, int h, std::function<juce::Image()> draw)
{
    return { name, w, h, std::move (draw) };
}
} // namespace

ImageSet globalImages()
{
    // The title buttons come in off and on pairs, with kinds 0 fold, 1 expand and 2 close.
    return { "ResGlobal",
             {
                 item ("add_recorder.png", adderWidth, adderHeight, [] { return drawAdder (false); }),
                 item ("add_recorder_and_rhythm.png", adderWidth, adderHeight, [] { return drawAdder (true); }),
                 item ("btnmin_off.png", 23, 16, [] { return titleButton (0, false); }),
                 item ("btnmin_on.png", 23, 16, [] { return titleButton (0, true); }),
                 item ("btnmax_off.png", 23, 16, [] { return titleButton (1, false); }),
                 item ("btnmax_on.png", 23, 16, [] { return titleButton (1, true); }),
                 item ("btnclose_off.png", 23, 16, [] { return titleButton (2, false); }),
                 item ("btnclose_on.png", 23, 16, [] { return titleButton (2, true); }),
             } };
}

ImageSet rhythmerImages()
{
    // Play has only an off image and pause only a lit one. The locate knob here is 17 high; the
    // recorder set's, under the same file name, is 18.
    return { "ResRhythmer",
             {
                 item ("rhythm_skin_normal.png", panelWidth, rhythmPanelHeight, [] { return drawRhythmSkin (false); }),
                 item ("rhythm_skin_min.png", panelWidth, foldedHeight, [] { return drawRhythmSkin (true); }),
                 item ("btnpower_off_up.png", 18, 18, [] { return powerButton (false, false); }),
                 item ("btnpower_off_down.png", 18, 18, [] { return powerButton (false, true); }),
                 item ("btnpower_on_up.png", 18, 18, [] { return powerButton (true, false); }),
                 item ("btnpower_on_down.png", 18, 18, [] { return powerButton (true, true); }),
                 item ("loop_off.png", 19, 13, [] { return loopToggle (false); }),
                 item ("loop_on.png", 19, 13, [] { return loopToggle (true); }),
                 item ("locate_knob.png", 9, 17, [] { return locateKnob (17); }),
                 item ("rhy_lvl_meter.png", 16, 51, drawMeterStrip),
                 item ("btnrew_off.png", 21, 20, [] { return transportButton (0, false); }),
                 item ("btnrew_on.png", 21, 20, [] { return transportButton (0, true); }),
                 item ("btnplay_off.png", 21, 20, [] { return transportButton (1, false); }),
                 item ("btnpause.png", 21, 20, [] { return transportButton (2, true); }),
                 item ("btnstop_off.png", 21, 20, [] { return transportButton (3, false); }),
                 item ("btnstop_on.png", 21, 20, [] { return transportButton (3, true); }),
                 item ("btnff_off.png", 21, 20, [] { return transportButton (4, false); }),
                 item ("btnff_on.png", 21, 20, [] { return transportButton (4, true); }),
                 item ("lvl_knob.png", 7, 12, [] { return faderCap (7, 12); }),
                 item ("level_fader.png", 45, 12, [] { return groove (45, 12); }),
                 item ("sp_on.png", 11, 12, [] { return speaker (true); }),
                 item ("sp_off.png", 11, 12, [] { return speaker (false); }),
                 item ("drummer_still.png", stillWidth, stillHeight, drawDrummerStill),
                 item ("bassist_still.png", stillWidth, stillHeight, drawBassistStill),
                 item ("chord_viewer.png", viewerSize, viewerSize, drawViewerSkin),
                 item ("note_symbol.png", 16, 21, drawNoteSymbol),
             } };
}

ImageSet recorderImages()
{
    // The record key reuses transportButton with kind 5. The toggles pass their label and, for
    // P.I/O and A-B, their on colour, and the range bars' caption letters are drawn one letter per
    // image.
    return { "ResRecorder",
             {
                 item ("recorder_skin_normal.png", panelWidth, recorderPanelHeight,
                       [] { return drawRecorderSkin (false); }),
                 item ("recorder_skin_min.png", panelWidth, foldedHeight, [] { return drawRecorderSkin (true); }),
                 item ("btnnew_off.png", 18, 17, [] { return fileButton (false, false); }),
                 item ("btnnew_on.png", 18, 17, [] { return fileButton (false, true); }),
                 item ("btnopen_off.png", 18, 17, [] { return fileButton (true, false); }),
                 item ("btnopen_on.png", 18, 17, [] { return fileButton (true, true); }),
                 item ("take_prev_off.png", 12, 13, [] { return takeArrow (false, false); }),
                 item ("take_prev_on.png", 12, 13, [] { return takeArrow (false, true); }),
                 item ("take_next_off.png", 12, 13, [] { return takeArrow (true, false); }),
                 item ("take_next_on.png", 12, 13, [] { return takeArrow (true, true); }),
                 item ("btnrec_off.png", 21, 20, [] { return transportButton (5, false); }),
                 item ("btnrec_on.png", 21, 20, [] { return transportButton (5, true); }),
                 item ("snap_off.png", 19, 13, [] { return smallToggle ("SNAP", false); }),
                 item ("snap_on.png", 19, 13, [] { return smallToggle ("SNAP", true); }),
                 item ("pio_off.png", 19, 13, [] { return smallToggle ("P.I/O", false); }),
                 item ("pio_on.png", 19, 13, [] { return smallToggle ("P.I/O", true, Palette::ledRed); }),
                 item ("loopsw_off.png", 19, 13, [] { return smallToggle ("A-B", false); }),
                 item ("loopsw_on.png", 19, 13, [] { return smallToggle ("A-B", true, Palette::ledBlue); }),
                 item ("locate_knob.png", 9, 18, [] { return locateKnob (18); }),
                 item ("pio_knob.png", 10, 9, [] { return rangeKnob (juce::Colour (0xffd0653a)); }),
                 item ("loop_knob.png", 10, 9, [] { return rangeKnob (juce::Colour (0xff3a86c8)); }),
                 item ("small_knob.png", 7, 8, [] { return faderCap (7, 8); }),
                 item ("level_knob.png", 7, 10, [] { return faderCap (7, 10); }),
                 item ("cap_r.png", 7, 7, [] { return caption ('R'); }),
                 item ("cap_e.png", 7, 7, [] { return caption ('E'); }),
                 item ("cap_c.png", 7, 7, [] { return caption ('C'); }),
                 item ("cap_l.png", 7, 7, [] { return caption ('L'); }),
                 item ("cap_o.png", 7, 7, [] { return caption ('O'); }),
                 item ("cap_p.png", 7, 7, [] { return caption ('P'); }),
             } };
}

} // namespace JamArt
