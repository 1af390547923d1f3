// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button that paints only its text: white when enabled, grey when disabled, Arial 10 bold,
    right-aligned and shortened with an ellipsis when too long. */
class EditButton : public juce::Button
{
public:
    explicit EditButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditButton)
};
