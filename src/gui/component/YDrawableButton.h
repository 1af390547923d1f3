// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class YDrawableButton;

/** Told when the mouse leaves a YDrawableButton. */
class YDrawableButtonListener
{
public:
    virtual ~YDrawableButtonListener() = default;

    /** `event` is in the coordinates of the button's parent. Called before the button's own
        mouse-exit handling. */
    virtual void YDrawableButtonMouseExit (YDrawableButton* button, const juce::MouseEvent& event) = 0;
};

/** The framework's image button, telling an optional listener when the mouse leaves it. */
class YDrawableButton : public juce::DrawableButton
{
public:
    YDrawableButton (const juce::String& name, ButtonStyle style);

    /** The listener (not owned; nullptr for none). */
    void setYListener (YDrawableButtonListener* listener) noexcept { yListener = listener; }

    void mouseExit (const juce::MouseEvent& event) override;

private:
    YDrawableButtonListener* yListener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YDrawableButton)
};
