// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "K390LookAndFeel.h"

#include "look/Palette.h"
#include "ResImages.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace
{
juce::LookAndFeel_V4::ColourScheme paletteScheme()
{
    // The nine colours follow the order of LookAndFeel_V4::ColourScheme's constructor, as the
    // trailing notes name them. The base class's default widgets are then drawn in the palette.
    return {Palette::windowBackground, // window background
            Palette::panelBackground,  // widget background
            Palette::well,             // menu background
            Palette::panelBorder,      // outline
            Palette::textPrimary,      // default text
            Palette::panelRaised,      // default fill
            Palette::edge,             // highlighted text
            Palette::accent,           // highlighted fill
            Palette::textPrimary};     // menu text
}

/** A title bar button: a thin glyph, lit on hover, drawn on the title bar picture. */
class TitleBarButton : public juce::Button
{
public:
    // isClose picks both the glyph and the hover colour. createDocumentWindowButton makes one of
    // each kind: close and minimise.
    TitleBarButton (const juce::String& name, bool isClose)
        : juce::Button (name),
          close (isClose)
    {
    }

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        // Inset by 3 pixels, so the hover fill sits inside the button. The glyph is an 8 by 8
        // square centred in that area.
        auto r = getLocalBounds().toFloat().reduced (3.0f);

        if (over || down)
        {
            // Close lights red and the other kind a faint white; pressing strengthens either.
            // Close goes from alpha 0.8 to 0.95, the other from 0.1 to 0.18.
            g.setColour (close ? Palette::ledRed.withAlpha (down ? 0.95f : 0.8f)
                               : juce::Colours::white.withAlpha (down ? 0.18f : 0.1f));
            g.fillRoundedRectangle (r, 3.0f);
        }

        g.setColour (over || down ? Palette::textPrimary : Palette::textSecondary);
        const auto glyph = r.withSizeKeepingCentre (8.0f, 8.0f);

        // Close draws an X along the glyph's two diagonals. The other kind draws one bar, 1.4
        // pixels thick, along the glyph's bottom edge.
        if (close)
        {
            g.drawLine ({glyph.getTopLeft(), glyph.getBottomRight()}, 1.4f);
            g.drawLine ({glyph.getTopRight(), glyph.getBottomLeft()}, 1.4f);
        }
        else
        {
            g.fillRect (glyph.getX(), glyph.getBottom() - 1.4f, glyph.getWidth(), 1.4f);
        }
    }

private:
    bool close;
};
} // namespace

K390LookAndFeel::K390LookAndFeel()
    : juce::LookAndFeel_V4 (paletteScheme())
{
    // If this picture is not valid, drawDocumentWindowTitleBar fills the bar with the window
    // background only.
    titleBar = EmbeddedPictures::get (ResGlobal::window_bar_skin_png, ResGlobal::window_bar_skin_pngSize);
    setDefaultSansSerifTypefaceName (Palette::fontFamily());

    // Black's contrasting colour is a light one, used for the title text.
    setColour (juce::DocumentWindow::textColourId, juce::Colours::black.contrasting());
    setColour (juce::ResizableWindow::backgroundColourId, Palette::windowBackground);

    setColour (juce::PopupMenu::backgroundColourId, Palette::panelRaised);
    setColour (juce::PopupMenu::textColourId, Palette::textPrimary);
    setColour (juce::PopupMenu::headerTextColourId, Palette::textSecondary);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::edge);

    setColour (juce::TextEditor::backgroundColourId, Palette::well);
    setColour (juce::TextEditor::textColourId, Palette::textPrimary);
    setColour (juce::TextEditor::highlightColourId, Palette::accent);
    setColour (juce::TextEditor::highlightedTextColourId, Palette::edge);
    // Text editors have no outline while unfocused. With focus they show one in the accent colour
    // at 70 % alpha.
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent.withAlpha (0.7f));
    setColour (juce::CaretComponent::caretColourId, Palette::accent);

    setColour (juce::Label::textColourId, Palette::textPrimary);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::panelRaised);
    setColour (juce::TooltipWindow::textColourId, Palette::textPrimary);
    setColour (juce::TooltipWindow::outlineColourId, Palette::panelBorder);

    setColour (juce::TextButton::buttonColourId, Palette::panelRaised);
    setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    setColour (juce::TextButton::textColourOffId, Palette::textPrimary);
    setColour (juce::TextButton::textColourOnId, Palette::edge);
}

void K390LookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                       int imageH, const juce::Colour& overlayColour, float imageOpacity,
                                       juce::ImageButton& button)
{
    // Nothing is drawn for a missing or invalid image. A disabled button draws at 30 % of the
    // opacity it was given.
    if (image == nullptr || ! image->isValid())
        return;

    if (! button.isEnabled())
        imageOpacity *= 0.3f;

    // The image is stretched to fill the rectangle exactly, ignoring its aspect ratio. The same
    // transform serves both passes below.
    const auto t = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                       .getTransformToFit (image->getBounds().toFloat(),
                                           juce::Rectangle<int> (imageX, imageY, imageW, imageH).toFloat());

    // An opaque overlay would hide the image, so the image pass is skipped then. A fully
    // transparent overlay adds nothing, so the overlay pass is skipped. A partly transparent
    // overlay gets both passes, image first.
    if (! overlayColour.isOpaque())
    {
        g.setOpacity (imageOpacity);
        K390::PictureScale::drawTransformed (g, *image, t, false);
    }

    if (! overlayColour.isTransparent())
    {
        g.setColour (overlayColour);
        K390::PictureScale::drawTransformed (g, *image, t, true);
    }
}

void K390LookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                  int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                  bool drawTitleTextOnLeft)
{
    // A zero width or zero height leaves nothing to draw.
    if (w * h == 0)
        return;

    const bool active = window.isActiveWindow();

    g.fillAll (Palette::windowBackground);

    if (titleBar.isValid())
        K390::PictureScale::drawAt (g, titleBar, 0, 0);

    // The title font is bold at 65 % of the bar's height; a 24-pixel bar gives 15.6.
    const juce::Font font (Palette::fontFamily(), (float) h * 0.65f, juce::Font::bold);
    g.setFont (font);

    int textW = font.getStringWidth (window.getName());
    int iconW = 0;
    int iconH = 0;

    // The height check keeps the division below from dividing by zero. The icon is scaled to the
    // font height, keeping its aspect ratio, with a 4-pixel gap added. Example: a 32 by 32 icon
    // and a font height of 15.6 give iconH 15 and iconW 32 * 15 / 32 + 4 = 19.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconH = (int) font.getHeight();
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    // Icon and text together are capped at the title space. Centred text never starts left of
    // titleSpaceX, and the next check pulls the block left so it ends at the space's right edge.
    // Example: w 700 and textW 200 give textX 250.
    textW = juce::jmin (titleSpaceW, textW + iconW);
    int textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (icon != nullptr && iconW > 0)
    {
        // An inactive window dims the icon to 60 % and the text to 70 %.
        g.setOpacity (active ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    g.setColour (window.findColour (juce::DocumentWindow::textColourId).withAlpha (active ? 1.0f : 0.7f));
    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Label* K390LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // Slider text boxes keep the base class's label but use a bold 10-point palette font.
    label->setFont (juce::Font (Palette::fontFamily(), 10.0f, juce::Font::bold));
    return label;
}

void K390LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool vertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    g.setColour (juce::Colours::black);
    g.fillRect (x, y, width, height);

    // The groove is inset 1 pixel when the bar is thinner than 16, and 2 pixels otherwise. A
    // corner of half the thickness rounds the ends. Example: a vertical bar 12 wide gets inset 1,
    // groove width 10 and corner 5.
    const float inset = (vertical ? width : height) < 16 ? 1.0f : 2.0f;
    const auto bar = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (inset);
    const float corner = (vertical ? bar.getWidth() : bar.getHeight()) * 0.5f;

    // The track: shaded across the bar, like a groove.
    const auto grooveFrom = Palette::well.brighter (0.15f);
    const auto grooveTo = Palette::well;
    g.setGradientFill (
        vertical ? juce::ColourGradient (grooveFrom, bar.getX(), 0.0f, grooveTo, bar.getRight(), 0.0f, false)
                 : juce::ColourGradient (grooveFrom, 0.0f, bar.getY(), grooveTo, 0.0f, bar.getBottom(), false));
    g.fillRoundedRectangle (bar, corner);

    // With no thumb size, only the black background and the groove are drawn.
    if (thumbSize <= 0)
        return;

    // The thumb spans the thumb range less the inset at each end, and it is exactly as thick as
    // the groove.
    const auto thumb = vertical ? juce::Rectangle<float> (bar.getX(), (float) thumbStart + inset, bar.getWidth(),
                                                          (float) thumbSize - 2.0f * inset)
                                : juce::Rectangle<float> ((float) thumbStart + inset, bar.getY(),
                                                          (float) thumbSize - 2.0f * inset, bar.getHeight());

    // The accent shows while the thumb is held, the primary text colour on hover, and the
    // secondary colour otherwise.
    g.setColour (isMouseDown ? Palette::accent : isMouseOver ? Palette::textPrimary : Palette::textSecondary);
    g.fillRoundedRectangle (thumb, corner);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.drawRoundedRectangle (thumb, corner, 0.4f);
}

void K390LookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    // A vertical gradient from the raised to the background panel colour, with a one-pixel edge
    // line along the bottom.
    g.setGradientFill (
        juce::ColourGradient (Palette::panelRaised, 0.0f, 0.0f, Palette::panelBackground, 0.0f, (float) height, false));
    g.fillAll();
    g.setColour (Palette::edge);
    g.fillRect (0, height - 1, width, 1);
}

void K390LookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                       const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                       juce::MenuBarComponent& menuBar)
{
    // A disabled menu bar draws every item in the disabled colour, with no highlight. An open item
    // is filled with the accent and a hovered one with the border colour; both leave the bottom
    // pixel row for the bar's edge line.
    if (!menuBar.isEnabled())
    {
        g.setColour (Palette::textDisabled);
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.setColour (isMenuOpen ? Palette::accent : Palette::panelBorder);
        g.fillRect (0, 0, width, height - 1);
        g.setColour (isMenuOpen ? Palette::edge : Palette::textPrimary);
    }
    else
    {
        g.setColour (Palette::textPrimary);
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height - 1, juce::Justification::centred, 1);
}

juce::Font K390LookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return Palette::font (Palette::labelSize, Palette::Weight::regular);
}

int K390LookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText)
{
    // The width is the text width plus 20 pixels, measured in the same font drawMenuBarItem uses.
    // The text is centred, so that leaves 10 pixels on each side.
    return getMenuBarFont (menuBar, itemIndex, itemText).getStringWidth (itemText) + 20;
}

int K390LookAndFeel::getDefaultMenuBarHeight() { return 24; }

juce::Font K390LookAndFeel::getPopupMenuFont() { return Palette::font (Palette::labelSize, Palette::Weight::regular); }

juce::Button* K390LookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Only close and minimise get the custom title bar button; any other type falls back to
    // LookAndFeel_V4's. The window takes ownership of the returned button.
    if (buttonType == juce::DocumentWindow::closeButton)
        return new TitleBarButton ("close", true);

    if (buttonType == juce::DocumentWindow::minimiseButton)
        return new TitleBarButton ("minimise", false);

    return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);
}
