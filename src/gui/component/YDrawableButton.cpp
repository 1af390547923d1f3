// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "YDrawableButton.h"

YDrawableButton::YDrawableButton (const juce::String& name, ButtonStyle style)
    : juce::DrawableButton (name, style)
{
}

void YDrawableButton::mouseExit (const juce::MouseEvent& event)
{
    if (yListener != nullptr)
    {
        auto* parent = getParentComponent();
        // The event is converted into the parent's coordinates when there is a parent, as the
        // listener expects; a button with no parent passes its own event unchanged.
        yListener->YDrawableButtonMouseExit (this, parent != nullptr ? event.getEventRelativeTo (parent) : event);
    }

    juce::DrawableButton::mouseExit (event);
}
