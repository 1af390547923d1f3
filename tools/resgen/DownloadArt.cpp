// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DownloadArt.h"

#include "ArtKit.h"
#include "common/RenderScale.h"
#include "look/DownloadLayout.h"
#include "look/Palette.h"

namespace DownloadArt
{
namespace
{
using namespace DownloadLayout;

// Unlike ArtKit::Canvas, this only makes the image. Each drawer below makes its own Graphics and
// calls RenderScale::inUnits on it before drawing.
juce::Image canvas (int w, int h) { return RenderScale::canvas (w, h); }

// A layout box's integer rectangle, as floats for drawing.
juce::Rectangle<float> area (Box b) { return b.rect().toFloat(); }

/** The section's panel: a dark plate with a quiet header band and the well the lists sit in. */
void panel (juce::Graphics& g)
{
    // The whole section, sized from DownloadLayout's width and height.
    const juce::Rectangle<float> all (0.0f, 0.0f, (float) width, (float) height);
    g.setGradientFill (Palette::metal (Palette::panelBackground, all, 0.08f));
    g.fillRect (all);

    g.setColour (Palette::panelRaised);
    // The header band is the top 64 units, closed by a border line on row 64.
    g.fillRect (0.0f, 0.0f, (float) width, 64.0f);
    g.setColour (Palette::panelBorder);
    g.drawHorizontalLine (64, 0.0f, (float) width);

    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (Palette::smallSize));
    // The two words are stacked in the same 84-unit column at x 122, the second 14 units below the
    // first.
    ArtKit::spacedText (g, "GET", { 122.0f, 14.0f, 84.0f, 14.0f }, 1.5f, juce::Justification::centred);
    ArtKit::spacedText (g, "CONTENT", { 122.0f, 28.0f, 84.0f, 14.0f }, 1.5f, juce::Justification::centred);
}

void listWell (juce::Graphics& g)
{
    // Grown by one unit, so the well's edge falls just outside the list's own box.
    const auto well = area (list).expanded (1.0f);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (well, 3.0f);
    g.setColour (Palette::edge);
    g.drawRoundedRectangle (well, 3.0f, 1.0f);
}

juce::Image drawSkin()
{
    auto image = canvas (width, height);
    juce::Graphics g (image);
    RenderScale::inUnits (g);
    // The panel goes first and the well is drawn on top of it.
    panel (g);
    listWell (g);
    return image;
}

/** A plug pulled out of its socket, with a break between them. */
juce::Image drawNotConnected()
{
    auto image = canvas (width, height);
    juce::Graphics g (image);
    RenderScale::inUnits (g);
    panel (g);

    // A raised card from (24, 80) to (276, 230), holding the picture and the message.
    const juce::Rectangle<float> card (24.0f, 80.0f, 252.0f, 150.0f);
    g.setColour (Palette::panelRaised);
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (Palette::panelBorder);
    g.drawRoundedRectangle (card, 6.0f, 1.0f);

    // The socket on the left, the plug on the right.
    g.setColour (Palette::textSecondary);
    // The socket spans x 40 … 74 and has two dark slots. The plug's body starts at 112, its prongs
    // reach left to 104 and its cable leaves to the right at y 113. This leaves a gap from 74 to
    // 104 for the spark.
    g.fillRoundedRectangle (40.0f, 100.0f, 34.0f, 26.0f, 4.0f);
    g.setColour (Palette::well);
    g.fillRect (48.0f, 108.0f, 4.0f, 10.0f);
    g.fillRect (62.0f, 108.0f, 4.0f, 10.0f);

    g.setColour (Palette::textSecondary);
    g.fillRoundedRectangle (112.0f, 100.0f, 30.0f, 26.0f, 4.0f);
    g.fillRect (104.0f, 106.0f, 8.0f, 4.0f);
    g.fillRect (104.0f, 116.0f, 8.0f, 4.0f);
    g.drawLine (142.0f, 113.0f, 170.0f, 113.0f, 4.0f);

    juce::Path spark;
    // A zigzag from (86, 100) down to (92, 126), inside that gap.
    spark.startNewSubPath (86.0f, 100.0f);
    spark.lineTo (92.0f, 112.0f);
    spark.lineTo (84.0f, 114.0f);
    spark.lineTo (92.0f, 126.0f);
    // The shadow is drawn from the same path with no offset, so it forms a red glow round the
    // stroke drawn over it next.
    juce::DropShadow (Palette::ledRed.withAlpha (0.7f), 5, {}).drawForPath (g, spark);
    g.setColour (Palette::ledRed);
    g.strokePath (spark, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (Palette::textPrimary);
    g.setFont (Palette::font (Palette::labelSize, true));
    g.drawText ("Not connected", juce::Rectangle<float> (40.0f, 138.0f, 150.0f, 18.0f), juce::Justification::left);
    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (Palette::smallSize));
    // The message is wrapped to at most three lines in a 150 × 40 box.
    g.drawFittedText ("The download server did not answer.", juce::Rectangle<int> (40, 160, 150, 40),
                      juce::Justification::topLeft, 3);
    return image;
}

/** A key button of `size` (the list buttons, connect): a raised key with its name; pressed, it
    glows in the accent. */
juce::Image drawKeyButton (const Box& size, const juce::String& name, bool down)
{
    auto image = canvas (size.w, size.h);
    juce::Graphics g (image);
    RenderScale::inUnits (g);
    // The face is inset 2 at the sides, 4 at the top and 8 at the bottom, which leaves room below
    // for the 2-unit shadow that keyFace draws. For example, a 60 × 28 box gives the face (2, 4,
    // 56, 16).
    const juce::Rectangle<float> face (2.0f, 4.0f, (float) size.w - 4.0f, (float) size.h - 12.0f);
    ArtKit::keyFace (g, face, down, 4.0f, 2.0f);
    g.setColour (down ? Palette::accent : Palette::textPrimary);
    g.setFont (Palette::font (Palette::smallSize, true));
    ArtKit::spacedText (g, name, face, 1.0f, juce::Justification::centred);
    return image;
}

juce::Image drawFullButton (bool enabled)
{
    auto image = canvas (fullButton.w, fullButton.h);
    juce::Graphics g (image);
    RenderScale::inUnits (g);
    // The half-unit inset keeps the 1-unit edge line inside the canvas.
    const juce::Rectangle<float> face (0.5f, 0.5f, (float) fullButton.w - 1.0f, (float) fullButton.h - 1.0f);
    // When enabled, the button has a dark accent fill, an accent edge and dark text. When
    // disabled, it takes the raised panel colour and the disabled text colour.
    g.setColour (enabled ? Palette::accentDark : Palette::panelRaised);
    g.fillRoundedRectangle (face, 3.0f);
    g.setColour (enabled ? Palette::accent : Palette::panelBorder);
    g.drawRoundedRectangle (face, 3.0f, 1.0f);
    g.setColour (enabled ? Palette::edge : Palette::textDisabled);
    g.setFont (Palette::font (8.5f, true));
    ArtKit::spacedText (g, "GET ALL", face, 1.0f, juce::Justification::centred);
    return image;
}

/** The item's state: an amber pill to download, a green tick when it is on the disk. */
juce::Image drawBadge (bool downloaded)
{
    auto image = canvas (badge.w, badge.h);
    juce::Graphics g (image);
    RenderScale::inUnits (g);
    const juce::Rectangle<float> pill (0.5f, 0.5f, (float) badge.w - 1.0f, (float) badge.h - 1.0f);
    // When downloaded, the pill is a dark panel with a green edge and green text. Otherwise it has
    // an accent fill and dark text.
    g.setColour (downloaded ? Palette::panelRaised : Palette::accent);
    g.fillRoundedRectangle (pill, 4.5f);
    g.setColour (downloaded ? Palette::ledGreen : Palette::accentDark);
    g.drawRoundedRectangle (pill, 4.5f, 1.0f);
    g.setColour (downloaded ? Palette::ledGreen : Palette::edge);
    g.setFont (Palette::font (8.0f, true));
    ArtKit::spacedText (g, downloaded ? "ON DISK" : "DOWNLOAD", pill, 0.8f, juce::Justification::centred);
    return image;
}

/** A speaker with `waves` sound waves (0 to 3) in the accent; the icon uses all three, the
    animation's frames one, two and three. */
juce::Image drawSpeaker (int waves, bool lit)
{
    auto image = canvas (audition.w, audition.h);
    juce::Graphics g (image);
    RenderScale::inUnits (g);

    juce::Path speaker;
    // The speaker's body spans y 3 … 16, with the cone's open side at x 9.
    speaker.startNewSubPath (2.0f, 7.0f);
    speaker.lineTo (5.0f, 7.0f);
    speaker.lineTo (9.0f, 3.0f);
    speaker.lineTo (9.0f, 16.0f);
    speaker.lineTo (5.0f, 12.0f);
    speaker.lineTo (2.0f, 12.0f);
    speaker.closeSubPath();
    // The waves are stroked later with this same colour, so they light up together with the
    // speaker.
    g.setColour (lit ? Palette::accent : Palette::textPrimary);
    g.fillPath (speaker);

    for (int i = 0; i < waves; ++i)
    {
        juce::Path wave;
        // The radii are 3, 5.5 and 8, all centred on (9, 9.5), the middle of the cone's open side.
        const float r = 3.0f + 2.5f * (float) i;
        // The angles run clockwise from straight up, so 0.6 to 2.55 radians is an arc on the
        // right. Its middle, about 1.575, is close to π/2, so the arc is nearly even above and
        // below the horizontal.
        wave.addCentredArc (9.0f, 9.5f, r, r, 0.0f, 0.6f, 2.55f, true);
        g.strokePath (wave, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    return image;
}

/** A small drum, beside a rhythm's number. */
juce::Image drawRhythmIcon()
{
    auto image = canvas (rhythmIcon.w, rhythmIcon.h);
    juce::Graphics g (image);
    RenderScale::inUnits (g);
    g.setColour (Palette::textSecondary);
    // A body rectangle, the drum's top as an ellipse drawn over it, and a stick line at the upper
    // left.
    g.fillRect (1.0f, 3.0f, 7.0f, 5.0f);
    g.setColour (Palette::textPrimary);
    g.fillEllipse (1.0f, 1.0f, 7.0f, 3.5f);
    g.drawLine (1.5f, 0.0f, 5.0f, 2.5f, 1.0f);
    return image;
}
} // namespace

Artwork::ImageSet imageSet()
{
    // Returns a closure that copies the box, the name pointer and the state, so each table entry
    // draws its own key when it is called.
    const auto key = [] (const Box& size, const char* name, bool down)
    { return [=] { return drawKeyButton (size, name, down); }; };

    // The up and pressed pictures of each key come from the same drawer with only `down` changed.
    // After the unlit three-wave icon, the three lit audition frames have one, two and three
    // waves.
    return { "ResDownload",
             {
                 { "download_skin.png", width, height, drawSkin },
                 { "notconnected.png", width, height, drawNotConnected },
                 { "btn_patchset_on.png", patchsetButton.w, patchsetButton.h, key (patchsetButton, "GROUPS", true) },
                 { "btn_patchset_off.png", patchsetButton.w, patchsetButton.h, key (patchsetButton, "GROUPS", false) },
                 { "btn_rhythm_on.png", rhythmButton.w, rhythmButton.h, key (rhythmButton, "RHYTHMS", true) },
                 { "btn_rhythm_off.png", rhythmButton.w, rhythmButton.h, key (rhythmButton, "RHYTHMS", false) },
                 { "btn_full_on.png", fullButton.w, fullButton.h, [] { return drawFullButton (true); } },
                 { "btn_full_off.png", fullButton.w, fullButton.h, [] { return drawFullButton (false); } },
                 { "btn_connect_off.png", connectButton.w, connectButton.h, key (connectButton, "CONNECT", false) },
                 { "btn_connect_on.png", connectButton.w, connectButton.h, key (connectButton, "CONNECT", true) },
                 { "badge_downloaded.png", badge.w, badge.h, [] { return drawBadge (true); } },
                 { "badge_download.png", badge.w, badge.h, [] { return drawBadge (false); } },
                 { "audition.png", audition.w, audition.h, [] { return drawSpeaker (3, false); } },
                 { "audition_anim0.png", audition.w, audition.h, [] { return drawSpeaker (1, true); } },
                 { "audition_anim1.png", audition.w, audition.h, [] { return drawSpeaker (2, true); } },
                 { "audition_anim2.png", audition.w, audition.h, [] { return drawSpeaker (3, true); } },
                 { "rhythm_number.png", rhythmIcon.w, rhythmIcon.h, drawRhythmIcon },
             } };
}

} // namespace DownloadArt
