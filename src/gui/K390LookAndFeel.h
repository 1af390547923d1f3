// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the whole application: dark panels, one sans-serif family, the amber accent for
    selection and focus, and the window's title bar drawn over its own picture.

    The application installs one as the window's and the default look-and-feel, so that the menus,
    dialogs and every section share it. Message thread only.
*/
class K390LookAndFeel : public juce::LookAndFeel_V4
{
public:
    K390LookAndFeel();

    /** The title bar picture, drawn unscaled from the left; the title in white (70 % when the
        window is not active), bold at 0.65 of the bar's height, centred, after the icon if any. */
    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;

    /** The slider's text box with a bold 10-pixel font. */
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    /** A dark track (filled first with black) and a light thumb, rounded, inset by 1 pixel on bars
        narrower than 16 pixels and by 2 on wider ones. */
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent& menuBar) override;
    void drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent& menuBar) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText) override;
    int getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText) override;
    int getDefaultMenuBarHeight() override;
    juce::Font getPopupMenuFont() override;

    /** As the framework draws an image button (stretched over the button's image area, faded
        when disabled, with its overlay colour), in a scaled window from the picture's sharp twin. */
    void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button) override;

    /** The title bar's buttons: flat glyphs that light on hover, the close button in red. */
    juce::Button* createDocumentWindowButton (int buttonType) override;

    /** The height of the title bar's picture. */
    static constexpr int titleBarHeight = 26;

private:
    juce::Image titleBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (K390LookAndFeel)
};
