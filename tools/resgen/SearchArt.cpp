// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SearchArt.h"

#include "ArtKit.h"
#include "common/RenderScale.h"
#include "look/Palette.h"
#include "look/SearchLayout.h"

#include <cmath>

namespace SearchArt
{
namespace
{
using namespace SearchLayout;
using ArtKit::spacedText;

/** The colour of the song side (play buttons, the song numbers): the blue LED's hue, as the
    patch side is the accent's. */
const juce::Colour songColour = Palette::ledBlue;

/** A recessed well around a list, one pixel outside it. */
void well (juce::Graphics& g, juce::Rectangle<float> r)
{
    // Expanding by two and then filling the well colour one pixel in leaves a one-pixel dark rim
    // with the well colour starting one pixel outside the list. For a list at x = 10, the rim
    // covers x = 8 and the well starts at x = 9.
    const auto outer = r.expanded (2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (outer, 4.0f);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (outer.reduced (1.0f), 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    // The highlight sits half a pixel below the outer bottom edge, so the 1-pixel line falls on
    // one pixel row. It is inset 4 at each end, matching the corner radius, so it does not run
    // past the rounded corners.
    g.drawLine (outer.getX() + 4.0f, outer.getBottom() + 0.5f, outer.getRight() - 4.0f, outer.getBottom() + 0.5f, 1.0f);
}

/** A small heading with an accent tick before it. */
void heading (juce::Graphics& g, const juce::String& text, float x, float y, juce::Colour tick = Palette::accent)
{
    g.setColour (tick);
    // The tick is 9 tall, starting 2 below y, so it sits centred in the 13-pixel text row used
    // below (rows 2 to 11).
    g.fillRoundedRectangle (x, y + 2.0f, 3.0f, 9.0f, 1.0f);
    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (11.0f, Palette::Weight::bold));
    // The text starts 8 past x, leaving a 5-pixel gap after the 3-wide tick. The box is a fixed
    // 200 by 13.
    spacedText (g, text, { x + 8.0f, y, 200.0f, 13.0f }, 1.0f, juce::Justification::left);
}

/** A magnifying glass in `area`. */
void magnifier (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // The lens takes 62% of the shorter side and the rest of the square is left for the handle.
    // For the 11 by 11 area used by drawFreeWord, d is about 6.8.
    const float d = juce::jmin (area.getWidth(), area.getHeight()) * 0.62f;
    const juce::Rectangle<float> lens (area.getX() + 1.0f, area.getY() + 1.0f, d, d);
    g.setColour (colour);
    g.drawEllipse (lens, 1.5f);
    const float c = lens.getCentreX(), m = lens.getCentreY(), r = d * 0.5f;
    juce::Path handle;
    // 0.72 times the square root of 2 is about 1.02, so the handle starts just on the lens rim at
    // 45 degrees. From there it runs to one pixel inside the area's bottom-right corner.
    handle.startNewSubPath (c + r * 0.72f, m + r * 0.72f);
    handle.lineTo (area.getRight() - 1.0f, area.getBottom() - 1.0f);
    g.strokePath (handle, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The page-sized background: a vertical gradient, then the three headings, then the wells around
// the lists, then the groove. Each step paints over what came before it.
juce::Image drawSkin()
{
    ArtKit::Canvas canvas (page.w, page.h);
    auto& [image, g] = canvas;

    const auto r = RenderScale::bounds (image).toFloat();
    // Both gradient points have x = 0, so the shade changes only from top to bottom.
    g.setGradientFill (juce::ColourGradient (Palette::panelBackground.brighter (0.06f), 0.0f, r.getY(),
                                             Palette::panelBackground.darker (0.1f), 0.0f, r.getBottom(), false));
    g.fillRect (r);

    // SEARCH lines up with the keyword list and sits one pixel below the free-word frame's top.
    // PATCHES and SONGS sit level with their load buttons' tops. Only the song heading swaps the
    // accent tick for songColour.
    heading (g, "SEARCH", (float) wordList.x, (float) freeWordFrame.y + 1.0f);
    heading (g, "PATCHES", (float) patchList.x, (float) patchLoadButton.y);
    heading (g, "SONGS", (float) rhythmList.x, (float) rhythmLoadButton.y, songColour);

    well (g, wordList.rect().toFloat());
    well (g, patchList.rect().toFloat());
    well (g, rhythmList.rect().toFloat());

    // A groove between the keywords and the results.
    const float grooveY = (float) wordList.y + (float) wordList.h + 3.5f;
    g.setColour (Palette::edge);
    // A dark line with a faint light line one pixel under it reads as a cut in the panel. The line
    // is 3.5 below the keyword list, so a 1-pixel line falls on a single row, and it is inset 14
    // from each page edge.
    g.drawLine (14.0f, grooveY, (float) page.w - 14.0f, grooveY, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawLine (14.0f, grooveY + 1.0f, (float) page.w - 14.0f, grooveY + 1.0f, 1.0f);
    return image;
}

/** The free-word field: a white field with a magnifier at its left, the editor over the rest. */
juce::Image drawFreeWord()
{
    ArtKit::Canvas canvas (freeWordFrame.w, freeWordFrame.h);
    auto& [image, g] = canvas;
    const auto r = RenderScale::bounds (image).toFloat();

    // The black fill under the white fill, which is reduced by one pixel, leaves a one-pixel dark
    // border around the field.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (r.reduced (1.0f), 3.0f);
    magnifier (g, { 5.0f, 2.5f, 11.0f, 11.0f }, Palette::panelBorder);
    return image;
}

/** A raised key with one word on it. */
juce::Image drawKey (int w, int h, const juce::String& label, bool pressed, float textSize, float drop)
{
    ArtKit::Canvas canvas (w, h);
    auto& [image, g] = canvas;
    // The face is inset 1.5 at each side and 1 at the top, and leaves drop + 1 pixels free below
    // it for keyFace's drop. For CLEAR, with drop = 1.5, the face is h − 3.5 tall.
    const juce::Rectangle<float> face (1.5f, 1.0f, (float) w - 3.0f, (float) h - 1.0f - drop - 1.0f);
    ArtKit::keyFace (g, face, pressed, 3.0f, drop);
    g.setColour (pressed ? Palette::accent : Palette::textPrimary);
    g.setFont (Palette::font (textSize, Palette::Weight::bold));
    // A pressed label turns accent and moves down half a pixel, following the pressed face.
    spacedText (g, label, face.translated (0.0f, pressed ? 0.5f : 0.0f), 0.7f, juce::Justification::centred);
    return image;
}

/** The pill the list number sits on. */
juce::Image drawNumberCircle (juce::Colour hue)
{
    ArtKit::Canvas canvas (numberCircle.w, numberCircle.h);
    auto& [image, g] = canvas;
    // Reducing by 0.5 keeps the 1-pixel outline inside the image. A corner radius of half the
    // height makes both ends full semicircles.
    const auto r = RenderScale::bounds (image).toFloat().reduced (0.5f);
    // The body is a desaturated, darkened version of the hue, and the rim is the hue itself at
    // 70%.
    g.setGradientFill (Palette::metal (hue.withMultipliedSaturation (0.55f).withMultipliedBrightness (0.45f), r, 0.2f));
    g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
    g.setColour (hue.withAlpha (0.7f));
    g.drawRoundedRectangle (r, r.getHeight() * 0.5f, 1.0f);
    return image;
}

/** A metronome: the tempo sign before the song's BPM. */
juce::Image drawTempoSign()
{
    ArtKit::Canvas canvas (tempoSign.w, tempoSign.h);
    auto& [image, g] = canvas;
    const float w = (float) tempoSign.w, h = (float) tempoSign.h;
    juce::Path body;
    // The triangle's corners are inset 0.5 so its 1-pixel stroke stays inside the image.
    body.addTriangle (w * 0.5f, 0.5f, w - 0.5f, h - 0.5f, 0.5f, h - 0.5f);
    g.setColour (Palette::textSecondary);
    g.strokePath (body, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved));
    // The base is 2 pixels tall and ends 1 pixel above the bottom. The song-coloured pendulum then
    // rises from its middle to the upper right.
    g.fillRect (1.5f, h - 3.0f, w - 3.0f, 2.0f);
    g.setColour (songColour);
    g.drawLine (w * 0.5f, h - 3.0f, w * 0.85f, 1.5f, 1.2f);
    return image;
}

/** The round play or stop button of a song cell. */
juce::Image drawPlayButton (bool stop)
{
    ArtKit::Canvas canvas (playArea.w, playArea.h);
    auto& [image, g] = canvas;
    // The disc spans 1 to 17 on both axes. Its shadow below is shifted one pixel down, to 18.
    const juce::Rectangle<float> disc (1.0f, 1.0f, 16.0f, 16.0f);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (disc.translated (0.0f, 1.0f));
    g.setGradientFill (Palette::metal (juce::Colour (0xff3a3f48), disc, 0.22f));
    g.fillEllipse (disc);
    g.setColour (stop ? songColour : Palette::edge);
    g.drawEllipse (disc, 1.0f);

    const auto c = disc.getCentre();
    juce::Path sign;

    if (stop)
        sign.addRoundedRectangle (c.x - 3.5f, c.y - 3.5f, 7.0f, 7.0f, 1.0f);
    else
        sign.addTriangle (c.x - 2.5f, c.y - 4.0f, c.x + 4.5f, c.y, c.x - 2.5f, c.y + 4.0f);

    // Only the stop sign glows, in songColour, marking the song that is playing.
    if (stop)
        juce::DropShadow (songColour.withAlpha (0.7f), 4, {}).drawForPath (g, sign);

    g.setColour (stop ? songColour : Palette::textPrimary);
    g.fillPath (sign);
    return image;
}

/** Frame `n` (0-2) of the playing animation: three level bars. */
juce::Image drawPlaying (int n)
{
    ArtKit::Canvas canvas (playingBars.w, playingBars.h);
    auto& [image, g] = canvas;
    // Row n gives frame n's three bar heights as fractions of h, so n must be 0, 1 or 2.
    static constexpr float heights[3][3] = { { 0.4f, 0.9f, 0.6f }, { 0.8f, 0.5f, 1.0f }, { 0.6f, 1.0f, 0.35f } };
    const float h = (float) playingBars.h - 1.0f;

    for (int i = 0; i < 3; ++i)
    {
        // Bars are at least 2 pixels tall, so the shortest never vanishes. For example, with h =
        // 11, 0.35 gives 3.85.
        const float bar = juce::jmax (2.0f, h * heights[n][i]);
        // The bars are 3 wide at x = 3, 7.5 and 12, leaving 1.5-pixel gaps. All of them end at h +
        // 0.5, so they stand on a common baseline.
        const juce::Rectangle<float> r (3.0f + 4.5f * (float) i, h - bar + 0.5f, 3.0f, bar);
        g.setColour (Palette::ledGreen);
        g.fillRect (r);
    }

    return image;
}

/** The chart's background: a pentagon web with its five axes, drawn around the centre the chart's
    five points move out from. */
juce::Image drawChartBackground()
{
    ArtKit::Canvas canvas (chartBackground.w, chartBackground.h);
    auto& [image, g] = canvas;

    // The full-scale points of drive, scoop, air, effects and compression, and the points at
    // zero, in cell coordinates (the picture stands at chartBackground).
    const juce::Point<float> zero[5] = { { 72, 24 }, { 69, 27 }, { 70, 30 }, { 75, 30 }, { 76, 27 } };
    // Both tables are written in page coordinates, so subtracting origin moves each point into
    // this image. Entry i of zero and full lie on the same axis.
    const juce::Point<float> full[5] = { { 72, 7 }, { 54, 20 }, { 61, 42 }, { 84, 42 }, { 91, 20 } };
    const juce::Point<float> origin ((float) chartBackground.x, (float) chartBackground.y);

    g.setColour (Palette::panelRaised.withAlpha (0.7f));
    juce::Path outline;

    for (int i = 0; i < 5; ++i)
        i == 0 ? outline.startNewSubPath (full[i] - origin) : outline.lineTo (full[i] - origin);

    outline.closeSubPath();
    g.fillPath (outline);

    for (float level : { 0.5f, 1.0f })
    {
        juce::Path ring;

        for (int i = 0; i < 5; ++i)
        {
            // Each ring vertex lies the given fraction of the way from the axis's zero point to
            // its full point. For the first axis at 0.5, (72, 24) + ((72, 7) − (72, 24)) × 0.5
            // gives (72, 15.5) before the origin is removed.
            const auto p = zero[i] + (full[i] - zero[i]) * level - origin;
            i == 0 ? ring.startNewSubPath (p) : ring.lineTo (p);
        }

        ring.closeSubPath();
        // The half-scale ring is drawn fainter (0.6) than the outer one.
        g.setColour (Palette::textDisabled.withAlpha (level < 1.0f ? 0.6f : 1.0f));
        g.strokePath (ring, juce::PathStrokeType (0.8f));
    }

    g.setColour (Palette::textDisabled.withAlpha (0.8f));

    for (int i = 0; i < 5; ++i)
        g.drawLine ({ zero[i] - origin, full[i] - origin }, 0.6f);

    return image;
}
} // namespace

Artwork::ImageSet imageSet()
{
    Artwork::ImageSet set{ "ResSearch", {} };
    // Each entry stores a name, a size and a draw function that is not called here, so no drawing
    // happens until a caller runs it.
    auto add = [&set] (const juce::String& name, int w, int h, std::function<juce::Image()> draw) {
        set.images.push_back ({ name, w, h, std::move (draw) });
    };

    add ("search_skin.png", page.w, page.h, drawSkin);
    add ("freeword.png", freeWordFrame.w, freeWordFrame.h, drawFreeWord);

    // Each key gets an off picture and an on picture, and the on picture is the pressed key.
    for (bool on : { false, true })
    {
        const juce::String state = on ? "on" : "off";
        add ("btnclear_" + state + ".png", clearButton.w, clearButton.h,
             [on] { return drawKey (clearButton.w, clearButton.h, "CLEAR", on, 10.0f, 1.5f); });
        // load2 is the patch list's button and load is the song list's. They share the label and
        // text size and take their sizes from their own layout entries.
        add ("load2_" + state + ".png", patchLoadButton.w, patchLoadButton.h,
             [on] { return drawKey (patchLoadButton.w, patchLoadButton.h, "LOAD", on, 8.5f, 1.0f); });
        add ("load_" + state + ".png", rhythmLoadButton.w, rhythmLoadButton.h,
             [on] { return drawKey (rhythmLoadButton.w, rhythmLoadButton.h, "LOAD", on, 8.5f, 1.0f); });
    }

    // number_circle is in the song colour and number_circle2 in the accent, matching each list's
    // heading tick.
    add ("number_circle.png", numberCircle.w, numberCircle.h, [] { return drawNumberCircle (songColour); });
    add ("number_circle2.png", numberCircle.w, numberCircle.h, [] { return drawNumberCircle (Palette::accent); });
    add ("tempo_eq.png", tempoSign.w, tempoSign.h, drawTempoSign);
    add ("sp_play.png", playArea.w, playArea.h, [] { return drawPlayButton (false); });
    add ("stop.png", playArea.w, playArea.h, [] { return drawPlayButton (true); });

    for (int n = 0; n < 3; ++n)
        add ("playing_" + juce::String (n) + ".png", playingBars.w, playingBars.h, [n] { return drawPlaying (n); });

    add ("laderchart.png", chartBackground.w, chartBackground.h, drawChartBackground);
    return set;
}

} // namespace SearchArt
