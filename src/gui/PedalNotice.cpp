// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PedalNotice.h"

#include "look/Palette.h"

namespace K390
{

// The note only draws: clicks pass through it and its children to whatever lies beneath.
PedalNotice::PedalNotice() { setInterceptsMouseClicks (false, false); }

void PedalNotice::setText (const juce::String& newTitle, const juce::String& newDetail)
{
    // Unchanged text returns early, so a caller can pass the same note on every update without
    // causing a repaint each time.
    if (newTitle == shownTitle && newDetail == shownDetail)
        return;

    shownTitle = newTitle;
    shownDetail = newDetail;
    repaint();
}

void PedalNotice::paint (juce::Graphics& g)
{
    // Reduced by half a pixel so the 1-pixel outline, centred on the rectangle's edge, stays
    // inside the component.
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (Palette::panelRaised.withAlpha (0.96f));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (Palette::panelBorder);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    // A dark LED: the pedal's, unlit.
    const juce::Point<float> led (18.0f, 16.5f);
    g.setColour (Palette::edge);
    // A 10-pixel circle centred at (18, 16.5): a dark fill with a faint amber ring drawn over the
    // same rectangle.
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (led));
    g.setColour (Palette::ledAmber.withAlpha (0.35f));
    g.drawEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (led), 1.2f);

    // The text column starts 34 pixels in, clear of the LED, which ends at x = 23.
    auto text = getLocalBounds().withTrimmedLeft (34).withTrimmedRight (10).reduced (0, 7);
    g.setColour (Palette::textPrimary);
    g.setFont (Palette::font (Palette::labelSize, Palette::Weight::semibold));
    g.drawText (shownTitle, text.removeFromTop (19), juce::Justification::centredLeft, true);

    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (Palette::smallSize, Palette::Weight::regular));
    // The detail wraps to at most two lines; a minimum horizontal scale of 1.0 means text that
    // does not fit is cut, never squeezed.
    g.drawFittedText (shownDetail, text, juce::Justification::topLeft, 2, 1.0f);
}

} // namespace K390
