// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "EditButton.h"

EditButton::EditButton (const juce::String& name)
    : juce::Button (name)
{
}

// The highlight and down states are ignored; only the enabled state changes the colour.
void EditButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (isEnabled() ? juce::Colours::white : juce::Colours::grey);
    g.setFont (juce::Font ("Arial", 10.0f, juce::Font::bold));
    // The final `true` shortens text that is too long with an ellipsis.
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centredRight, true);
}
