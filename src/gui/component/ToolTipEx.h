// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The floating tooltip of the floor, the pedal-assign section, the recorder's markers and the
    lists: one borderless window on top of every other, holding one text.

    Message thread only. Created always-on-top and off the desktop; show() puts it there.
*/
class ToolTipEx : public juce::Component
{
public:
    ToolTipEx();
    ~ToolTipEx() override;

    JUCE_DECLARE_SINGLETON (ToolTipEx, false)

    /** Stores `text` and resizes the window to fit it. */
    void setStr (const juce::String& text);
    const juce::String& getStr() const noexcept { return text; }

    /** Places the window's top-left corner at (x + 24, y + 24), in screen coordinates. */
    void position (int x, int y);

    /** Shows the window, unless it is already visible or has no text. */
    void show();

    /** Hides the window if it is visible. */
    void hide();

    void paint (juce::Graphics& g) override;

    static constexpr int offset = 24;

private:
    juce::Font getFont() const;

    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolTipEx)
};
