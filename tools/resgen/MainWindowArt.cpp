// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MainWindowArt.h"

#include "ArtKit.h"
#include "look/Palette.h"
#include "look/MainLayout.h"
#include "common/RenderScale.h"

namespace Artwork
{
namespace
{
using namespace MainLayout;
using ArtKit::spacedText;

juce::Rectangle<float> toFloat (const Box& b) { return b.rect().toFloat(); }

/** A recessed well: darker than its surroundings, shaded at the top, lit at the lower edge. */
void well (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.setColour (Palette::well);
    g.fillRoundedRectangle (r, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, r.getY(),
                                             juce::Colours::transparentBlack, 0.0f,
                                             r.getY() + juce::jmin (6.0f, r.getHeight()), false));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawLine (r.getX() + corner, r.getBottom() + 0.5f, r.getRight() - corner, r.getBottom() + 0.5f, 1.0f);
}

/** A panel of a section: its background, a hairline border and a faint light along the top. */
void sectionPanel (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour base)
{
    g.setGradientFill (
        juce::ColourGradient (base.brighter (0.06f), 0.0f, r.getY(), base.darker (0.08f), 0.0f, r.getBottom(), false));
    g.fillRect (r);
    g.setColour (Palette::panelBorder);
    g.drawRect (r, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));
    g.fillRect (r.getX() + 1.0f, r.getY() + 1.0f, r.getWidth() - 2.0f, 1.0f);
}

//==============================================================================
// Level meter: the colour of each column follows its level in dBFS.

/** The level, in dBFS, at which bar column `column` (0 = first) lights: the meter shows
    511 x sqrt (peak), and the bar is value x 39 / 511 pixels long. */
float columnLevelDb (int column) { return 40.0f * std::log10 ((float) (column + 1) / (float) meterBarLength); }

juce::Colour meterColour (int column)
{
    const float db = columnLevelDb (column);

    if (db >= Palette::meterRedFromDb)
        return Palette::meterRed;

    if (db >= Palette::meterYellowFromDb)
        return Palette::meterYellow;

    return Palette::meterGreen;
}

/** One channel's bar: segments of two lit columns and one dark one, each in the colour of its
    level. `lit` draws the bright strip; otherwise the unlit LEDs drawn under it. */
void meterBar (juce::Graphics& g, int x, int y, bool lit)
{
    for (int column = 0; column < meterBarLength; ++column)
    {
        if (column % 3 == 2 && column != meterBarLength - 1)
            continue;

        const auto c = meterColour (column);
        g.setColour (lit ? c : c.withMultipliedSaturation (0.55f).withMultipliedBrightness (0.22f));
        g.fillRect (x + column, y, 1, meterBarHeight);

        if (lit)
        {
            // A lighter top row makes the segment read as a lens.
            g.setColour (c.brighter (0.5f).withAlpha (0.7f));
            g.fillRect (x + column, y, 1, 1);
        }
    }
}

juce::Image drawLevelBar()
{
    ArtKit::Canvas canvas (meterStripWidth, meterStripHeight);
    auto& [image, g] = canvas;

    // The cap: a small mark at the start of each channel's row.
    for (int row : {0, meterRightRow})
    {
        g.setColour (Palette::textSecondary.withAlpha (0.8f));
        g.fillRect (0, row, 2, meterBarHeight);
    }

    meterBar (g, meterCapWidth, 0, true);
    meterBar (g, meterCapWidth, meterRightRow, true);
    return image;
}

//==============================================================================
// The main window's background.

void drawProjectHeader (juce::Graphics& g)
{
    const auto section = toFloat (projectSection);
    g.setGradientFill (juce::ColourGradient (Palette::panelRaised.brighter (0.08f), 0.0f, section.getY(),
                                             Palette::panelRaised.darker (0.12f), 0.0f, section.getBottom(), false));
    g.fillRect (section);
    g.setColour (Palette::edge);
    g.fillRect (section.getX(), section.getBottom(), section.getWidth(), 1.0f);
    g.setColour (Palette::panelBorder);
    g.fillRect (section.getX(), section.getY(), 1.0f, section.getHeight());

    const int ox = projectSection.x, oy = projectSection.y;

    // The Tool Set name field.
    well (g, projectName.translated (ox, oy).toFloat().expanded (1.0f), 2.0f);

    // Labels over the master slider and the two meters.
    g.setFont (Palette::font (8.5f, Palette::Weight::semibold));
    g.setColour (Palette::textSecondary);
    spacedText (g, "MASTER", masterSlider.translated (ox, oy - 13).toFloat().withHeight (10.0f), 1.2f,
                juce::Justification::centred);
    spacedText (g, "IN", inputMeter.translated (ox, oy - 13).toFloat().withHeight (10.0f), 1.2f,
                juce::Justification::centred);
    spacedText (g, "OUT", outputMeter.translated (ox, oy - 13).toFloat().withHeight (10.0f), 1.2f,
                juce::Justification::centred);

    // The slider's groove, with ticks at 0, 50 and 100 %.
    const auto slider = masterSlider.translated (ox, oy).toFloat();
    const float grooveY = slider.getCentreY() - 1.0f;
    const float half = (float) masterThumbWidth * 0.5f;
    well (g, {slider.getX() + half - 1.0f, grooveY, slider.getWidth() - 2.0f * half + 2.0f, 3.0f}, 1.5f);

    // The meters' wells and their unlit LEDs.
    for (const auto& meter : {inputMeter, outputMeter})
    {
        const auto r = meter.translated (ox, oy);
        well (g,
              juce::Rectangle<float> ((float) r.getX() - 2.0f, (float) r.getY() - 2.0f, (float) meterStripWidth + 4.0f,
                                      (float) meterStripHeight + 4.0f),
              2.0f);
        meterBar (g, r.getX() + meterCapWidth, r.getY(), false);
        meterBar (g, r.getX() + meterCapWidth, r.getY() + meterRightRow, false);
    }
}

void drawTabArea (juce::Graphics& g)
{
    // The page of the chosen tab: the tabs stand on its top edge.
    sectionPanel (g, tabPage.rect().toFloat(), Palette::panelBackground);
}

void drawFloor (juce::Graphics& g)
{
    // A frame round the editor's floor and the pedal assign strip: the board the pedals stand on.
    const juce::Rectangle<float> board (0.0f, (float) pedalAssignSection.y - 1.0f, 700.0f,
                                        500.0f - (float) pedalAssignSection.y + 1.0f);
    g.setColour (Palette::edge);
    g.fillRect (board);

    // The floor: darker than the panels, slightly warm, lit from above like a stage.
    const auto floor = toFloat (editorSection);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff221e1b), floor.getCentreX(), floor.getY(),
                                             juce::Colour (0xff0e0d0c), floor.getCentreX(), floor.getBottom() + 60.0f,
                                             false));
    g.fillRect (floor);

    // A faint grain across the boards.
    for (int y = (int) floor.getY() + 3; y < (int) floor.getBottom(); y += 3)
    {
        const float alpha = 0.018f + 0.012f * (float) ((y * 7919) % 5) / 4.0f;
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect (floor.getX(), (float) y, floor.getWidth(), 1.0f);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0.0f, floor.getY(),
                                             juce::Colours::transparentBlack, 0.0f, floor.getY() + 14.0f, false));
    g.fillRect (floor.withHeight (14.0f));

    // The pedal assign strip: a narrow raised panel at the board's right end.
    sectionPanel (g, toFloat (pedalAssignSection).withWidth (700.0f - (float) pedalAssignSection.x),
                  Palette::panelRaised);
}

juce::Image drawSkin()
{
    ArtKit::Canvas canvas (mainComponent.w, mainComponent.h);
    auto& [image, g] = canvas;

    g.setGradientFill (juce::ColourGradient (Palette::windowBackground.brighter (0.05f), 350.0f, 0.0f,
                                             Palette::windowBackground.darker (0.1f), 350.0f, 500.0f, false));
    g.fillAll();

    drawTabArea (g);
    sectionPanel (g, toFloat (jamSection), Palette::panelBackground);
    drawProjectHeader (g);
    drawFloor (g);
    return image;
}

//==============================================================================
juce::Image drawTitleBar()
{
    ArtKit::Canvas canvas (titleBarWidth, titleBarHeight);
    auto& [image, g] = canvas;
    const auto r = RenderScale::bounds (image).toFloat();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2e35), 0.0f, 0.0f, juce::Colour (0xff191b20), 0.0f,
                                             r.getBottom(), false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (0.0f, 0.0f, r.getWidth(), 1.0f);
    g.setColour (Palette::edge);
    g.fillRect (0.0f, r.getBottom() - 1.0f, r.getWidth(), 1.0f);

    // An amber pilot light at the left end, as on the pedal.
    const juce::Point<float> pilot (12.0f, r.getCentreY());
    g.setGradientFill (juce::ColourGradient (Palette::ledAmber.withAlpha (0.45f), pilot,
                                             Palette::ledAmber.withAlpha (0.0f), pilot.translated (8.0f, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (pilot));
    g.setColour (Palette::ledAmber);
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (pilot));
    return image;
}

juce::Image drawMasterThumb()
{
    ArtKit::Canvas canvas (masterThumbWidth, masterThumbHeight);
    auto& [image, g] = canvas;

    // A fader cap: the middle rows carry it, so that it also reads in a 10-pixel slider.
    const juce::Rectangle<float> cap (0.5f, 2.5f, (float) masterThumbWidth - 1.0f, (float) masterThumbHeight - 5.0f);
    ArtKit::faderCap (g, cap);
    return image;
}

//==============================================================================
// Project section: buttons and the pedal icon.

/** A button face in the top 18 pixels of a 53 x 23 picture, 43 pixels wide, so that the row of
    overlapping buttons shows each whole with a gap between them. */
juce::Image drawProjectButton (const juce::String& label, bool pressed)
{
    ArtKit::Canvas canvas (projectButtonWidth, projectButtonHeight);
    auto& [image, g] = canvas;
    const juce::Rectangle<float> face (5.5f, 0.5f, 42.0f, 15.0f);

    ArtKit::keyFace (g, face, pressed, 3.0f, 1.0f);

    g.setColour (pressed ? Palette::accent : Palette::textPrimary);
    g.setFont (Palette::font (9.0f, Palette::Weight::bold));
    spacedText (g, label, face.translated (0.0f, pressed ? 0.5f : 0.0f), 0.8f, juce::Justification::centred);
    return image;
}

/** The pedal seen from above: its enclosure, two knobs, a foot switch and the LED, lit green when
    the pedal is attached. */
juce::Image drawPedalIcon (bool lit)
{
    ArtKit::Canvas canvas (pedalIconWidth, pedalIconHeight);
    auto& [image, g] = canvas;

    // The USB cable leaving its back.
    g.setColour (lit ? Palette::textSecondary : Palette::textDisabled);
    juce::Path cable;
    cable.startNewSubPath (33.0f, 4.0f);
    cable.cubicTo (38.0f, 4.0f, 39.0f, 1.5f, 43.5f, 1.5f);
    g.strokePath (cable, juce::PathStrokeType (1.4f));

    const juce::Rectangle<float> body (2.0f, 2.5f, 31.0f, 22.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (body.translated (0.5f, 1.0f), 3.5f);
    const auto paint = lit ? juce::Colour (0xff4a5260) : juce::Colour (0xff30343b);
    g.setGradientFill (Palette::metal (paint, body, 0.3f));
    g.fillRoundedRectangle (body, 3.5f);
    g.setColour (Palette::edge);
    g.drawRoundedRectangle (body, 3.5f, 1.0f);

    for (float kx : {9.0f, 17.5f, 26.0f})
    {
        const auto knob = juce::Rectangle<float> (5.0f, 5.0f).withCentre ({kx, 8.0f});
        g.setColour (Palette::edge);
        g.fillEllipse (knob);
        g.setColour (lit ? Palette::textPrimary : Palette::textDisabled);
        g.drawLine (kx, 8.0f, kx + 1.2f, 6.0f, 0.9f);
    }

    // The foot switch.
    const auto foot = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({17.5f, 18.0f});
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd5d8dd), foot.getX(), foot.getY(),
                                             juce::Colour (0xff5d6168), foot.getRight(), foot.getBottom(), false));
    g.fillEllipse (foot);
    g.setColour (Palette::edge);
    g.drawEllipse (foot, 0.8f);

    // The LED: a glow of its own hue when lit, a dark lens otherwise.
    const juce::Point<float> led (28.0f, 18.0f);

    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (Palette::ledGreen.withAlpha (0.6f), led,
                                                 Palette::ledGreen.withAlpha (0.0f), led.translated (6.0f, 0.0f),
                                                 true));
        g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (led));
    }

    g.setColour (lit ? Palette::ledGreen : juce::Colour (0xff1b2a1f));
    g.fillEllipse (juce::Rectangle<float> (3.6f, 3.6f).withCentre (led));

    if (lit)
    {
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.fillEllipse (juce::Rectangle<float> (1.2f, 1.2f).withCentre (led.translated (-0.5f, -0.5f)));
    }

    return image;
}

//==============================================================================
// Tab buttons: folder tabs with slanted sides, overlapping their neighbours. The chosen one
// joins the page below it; the others stand behind, a shade darker.

enum class TabIcon
{
    search,
    librarian,
    tuner,
    download
};

void drawTabIcon (juce::Graphics& g, TabIcon icon, juce::Point<float> c, juce::Colour colour)
{
    g.setColour (colour);
    const juce::PathStrokeType stroke (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    switch (icon)
    {
        case TabIcon::search:
        {
            g.drawEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (c.translated (-1.5f, -1.5f)), 1.4f);
            juce::Path handle;
            handle.startNewSubPath (c.translated (1.5f, 1.5f));
            handle.lineTo (c.translated (5.0f, 5.0f));
            g.strokePath (handle,
                          juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            break;
        }

        case TabIcon::librarian:
        {
            // Three patch cards in a row of a rack.
            for (int i = 0; i < 3; ++i)
                g.drawRoundedRectangle (
                    juce::Rectangle<float> (3.0f, 10.0f).withCentre (c.translated (-4.0f + 4.0f * (float) i, 0.0f)),
                    0.8f, 1.2f);

            g.fillRect (juce::Rectangle<float> (13.0f, 1.2f).withCentre (c.translated (0.0f, 5.8f)));
            break;
        }

        case TabIcon::tuner:
        {
            // A needle on a dial.
            juce::Path arc;
            arc.addCentredArc (c.x, c.y + 4.0f, 7.0f, 7.0f, 0.0f, -1.1f, 1.1f, true);
            g.strokePath (arc, stroke);
            juce::Path needle;
            needle.startNewSubPath (c.translated (0.0f, 4.0f));
            needle.lineTo (c.translated (1.8f, -3.5f));
            g.strokePath (needle, stroke);
            g.fillEllipse (juce::Rectangle<float> (2.6f, 2.6f).withCentre (c.translated (0.0f, 4.0f)));
            break;
        }

        case TabIcon::download:
        {
            juce::Path arrow;
            arrow.startNewSubPath (c.translated (0.0f, -5.0f));
            arrow.lineTo (c.translated (0.0f, 2.5f));
            arrow.startNewSubPath (c.translated (-3.5f, -1.0f));
            arrow.lineTo (c.translated (0.0f, 2.5f));
            arrow.lineTo (c.translated (3.5f, -1.0f));
            g.strokePath (arrow, stroke);
            g.fillRect (juce::Rectangle<float> (11.0f, 1.4f).withCentre (c.translated (0.0f, 5.5f)));
            break;
        }
    }
}

juce::Image drawTab (const juce::String& label, TabIcon icon, bool on)
{
    ArtKit::Canvas canvas (tabButtonWidth, tabButtonHeight);
    auto& [image, g] = canvas;

    // The page's top edge runs 35 pixels down the picture (y = 37 in the section).
    const float pageTop = (float) (tabPage.y - tabButtonY);
    const float top = on ? 1.0f : 3.0f;
    const float bottom = on ? pageTop + 2.0f : pageTop;
    const float slant = 9.0f;

    juce::Path shape;
    shape.startNewSubPath (0.5f, bottom);
    shape.lineTo (slant - 2.0f, top + 2.0f);
    shape.quadraticTo (slant - 1.0f, top, slant + 2.0f, top);
    shape.lineTo ((float) tabButtonWidth - slant - 2.0f, top);
    shape.quadraticTo ((float) tabButtonWidth - slant + 1.0f, top, (float) tabButtonWidth - slant + 2.0f, top + 2.0f);
    shape.lineTo ((float) tabButtonWidth - 0.5f, bottom);

    juce::Path outline (shape);
    shape.closeSubPath();

    if (on)
    {
        g.setGradientFill (juce::ColourGradient (Palette::panelBackground.brighter (0.12f), 0.0f, top,
                                                 Palette::panelBackground.brighter (0.06f), 0.0f, bottom, false));
        g.fillPath (shape);
        g.setColour (Palette::panelBorder);
        g.strokePath (outline, juce::PathStrokeType (1.0f));

        // The accent along the top: this is the tab in use.
        g.setColour (Palette::accent);
        g.fillRect (slant + 1.0f, top, (float) tabButtonWidth - 2.0f * slant - 2.0f, 2.0f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c1f24), 0.0f, top, juce::Colour (0xff15171b), 0.0f,
                                                 bottom, false));
        g.fillPath (shape);
        g.setColour (Palette::panelBorder.darker (0.15f));
        g.strokePath (outline, juce::PathStrokeType (1.0f));
    }

    drawTabIcon (g, icon, {(float) tabButtonWidth * 0.5f, top + 11.0f}, on ? Palette::accent : Palette::textSecondary);

    g.setColour (on ? Palette::textPrimary : Palette::textSecondary);
    g.setFont (Palette::font (9.0f, Palette::Weight::semibold));
    spacedText (g, label, {0.0f, top + 20.0f, (float) tabButtonWidth, 11.0f}, 0.9f, juce::Justification::centred);
    return image;
}
} // namespace

//==============================================================================
ImageSet mainWindowImages()
{
    return {"ResGlobal",
            {
                {"skin.png", mainComponent.w, mainComponent.h, drawSkin},
                {"window_bar_skin.png", titleBarWidth, titleBarHeight, drawTitleBar},
                {"master_knob.png", masterThumbWidth, masterThumbHeight, drawMasterThumb},
                {"level_bar.png", meterStripWidth, meterStripHeight, drawLevelBar},
            }};
}

ImageSet projectSectionImages()
{
    const int w = projectButtonWidth, h = projectButtonHeight;

    return {"ResProj",
            {
                {"btnnewon.png", w, h, [] { return drawProjectButton ("NEW", true); }},
                {"btnnewoff.png", w, h, [] { return drawProjectButton ("NEW", false); }},
                {"btnloadon.png", w, h, [] { return drawProjectButton ("OPEN", true); }},
                {"btnloadoff.png", w, h, [] { return drawProjectButton ("OPEN", false); }},
                {"btnsaveon.png", w, h, [] { return drawProjectButton ("SAVE", true); }},
                {"btnsaveoff.png", w, h, [] { return drawProjectButton ("SAVE", false); }},
                {"btnfolderon.png", w, h, [] { return drawProjectButton ("FOLDER", true); }},
                {"btnfolderoff.png", w, h, [] { return drawProjectButton ("FOLDER", false); }},
                {"pedal_on.png", pedalIconWidth, pedalIconHeight, [] { return drawPedalIcon (true); }},
                {"pedal_off.png", pedalIconWidth, pedalIconHeight, [] { return drawPedalIcon (false); }},
            }};
}

ImageSet tabSectionImages()
{
    const int w = tabButtonWidth, h = tabButtonHeight;

    return {"ResTab",
            {
                {"btnsearchon.png", w, h, [] { return drawTab ("SEARCH", TabIcon::search, true); }},
                {"btnsearchoff.png", w, h, [] { return drawTab ("SEARCH", TabIcon::search, false); }},
                {"btnlibrarianon.png", w, h, [] { return drawTab ("LIBRARIAN", TabIcon::librarian, true); }},
                {"btnlibrarianoff.png", w, h, [] { return drawTab ("LIBRARIAN", TabIcon::librarian, false); }},
                {"btntuneron.png", w, h, [] { return drawTab ("TUNER", TabIcon::tuner, true); }},
                {"btntuneroff.png", w, h, [] { return drawTab ("TUNER", TabIcon::tuner, false); }},
                {"btndownloadon.png", w, h, [] { return drawTab ("DOWNLOAD", TabIcon::download, true); }},
                {"btndownloadoff.png", w, h, [] { return drawTab ("DOWNLOAD", TabIcon::download, false); }},
            }};
}

} // namespace Artwork
