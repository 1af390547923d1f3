// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ToolTipEx.h"

namespace
{
constexpr int padding = 4;
}

// The destructor clears the singleton instance, so a later request for the instance makes a new
// window.
JUCE_IMPLEMENT_SINGLETON (ToolTipEx)

ToolTipEx::ToolTipEx()
{
    setAlwaysOnTop (true);
    // The tooltip never takes clicks itself.
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
}

ToolTipEx::~ToolTipEx() { clearSingletonInstance(); }

juce::Font ToolTipEx::getFont() const { return juce::Font ("Liberation Sans", 12.0f, juce::Font::plain); }

void ToolTipEx::setStr (const juce::String& newText)
{
    text = newText;
    const auto font = getFont();
    // The size is the text width plus 4 px padding on each side by the rounded-up font height plus
    // padding. Example: a 100-px string at height 12 gives 108 × 20.
    setSize (font.getStringWidth (text) + 2 * padding, (int) std::ceil (font.getHeight()) + 2 * padding);
    repaint();
}

void ToolTipEx::position (int x, int y) { setTopLeftPosition (x + offset, y + offset); }

void ToolTipEx::show()
{
    // The visibility check keeps repeated calls from re-showing the window; an empty text is never
    // shown.
    if (isVisible() || text.isEmpty())
        return;

    // The window joins the desktop only on first show; it is temporary and ignores key presses, so
    // it takes no typing away from other windows.
    if (! isOnDesktop())
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);

    setVisible (true);
}

void ToolTipEx::hide()
{
    if (isVisible())
        setVisible (false);
}

void ToolTipEx::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfffff8d8));
    g.setColour (juce::Colour (0xff505050));
    g.drawRect (getLocalBounds());
    g.setColour (juce::Colours::black);
    g.setFont (getFont());
    // The text is inset 4 px horizontally and centred vertically, with no ellipsis.
    g.drawText (text, getLocalBounds().reduced (padding, 0), juce::Justification::centredLeft, false);
}
