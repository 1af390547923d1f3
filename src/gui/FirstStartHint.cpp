// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/FirstStartHint.h"

#include "look/Palette.h"

namespace K390
{

// The height of 112 fits what paint() lays out. The steps start at y = 32 and take 18 pixels each,
// so three steps end at 86. The closing line then fills 88 to 104, inside the border that is drawn
// 1 pixel in from the edge.
FirstStartHint::FirstStartHint()
{
    setSize (372, 112);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Click to close this hint");
}

void FirstStartHint::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (Palette::well.withAlpha (0.94f));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (Palette::accent);
    g.drawRoundedRectangle (area, 6.0f, 1.5f);

    g.setFont (Palette::font (Palette::labelSize, true));
    g.drawText (title, 14, 8, getWidth() - 28, 20, juce::Justification::centredLeft);

    g.setColour (Palette::textPrimary);
    g.setFont (Palette::font (Palette::smallSize));
    int y = 32;

    for (const auto* step : steps)
    {
        g.drawFittedText (step, 14, y, getWidth() - 28, 18, juce::Justification::centredLeft, 1, 0.9f);
        y += 18;
    }

    g.setColour (Palette::textSecondary);
    g.drawText ("Click to close. Help > Getting Started has the whole guide.", 14, y + 2, getWidth() - 28, 16,
                juce::Justification::centredLeft);
}

void FirstStartHint::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag does not count as a click. Only a plain click hides the hint
    // and then calls onDismissed; with no callback set, the hint is only hidden.
    if (! e.mouseWasClicked())
        return;

    setVisible (false);

    if (onDismissed)
        onDismissed();
}

} // namespace K390
