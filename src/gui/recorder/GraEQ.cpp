// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "GraEQ.h"

#include "look/Palette.h"

GraEQ::GraEQ (K390::FreqRes16Band::Ptr a) : analyser (std::move (a))
{
    setSize (105, 37);
    // The display takes no clicks, so they reach whatever lies beneath it.
    setInterceptsMouseClicks (false, false);
}

float GraEQ::nextValue (float current, float incoming) noexcept
{
    if (incoming < 0.0f)
    {
        // For example, 0.5 decays to 0.45. Dropping to exactly 0 under the floor lets a silent bar
        // stop changing, and with it the repaints.
        const float next = current * decay;
        return next < floor ? 0.0f : next;
    }

    return juce::jmin (incoming, 1.0f);
}

int GraEQ::litLines (float value) noexcept
{
    // Value 0.01 lights 3 lines (0.1 x 36 = 3.6). Any value of 0.25 or more lights all 18.
    return juce::jlimit (0, numLines, (int) (std::sqrt (juce::jmax (0.0f, value)) * 36.0f));
}

void GraEQ::tick()
{
    bool changed = false;

    for (int band = 0; band < K390::FreqRes16Band::numBands; ++band)
    {
        auto& value = shown[(size_t) band];
        // Without an analyser every band decays as if silent.
        const float incoming = analyser != nullptr ? analyser->takeValue (band) : -1.0f;
        const int litBefore = litLines (value);
        value = nextValue (value, incoming);
        // Only a change in lit lines counts, so decay that stays within one line causes no
        // repaint.
        changed = changed || litLines (value) != litBefore;
    }

    if (changed)
        repaint();
}

void GraEQ::paint (juce::Graphics& g)
{
    const int bottom = getHeight() - 1;

    for (int band = 0; band < K390::FreqRes16Band::numBands; ++band)
    {
        const int x = band * barPitch;
        const int lit = litLines (shown[(size_t) band]);

        for (int line = 0; line < numLines; ++line)
        {
            const bool red = line >= redFrom;
            const auto colour = red ? Palette::meterRed : juce::Colour (0xff9ad94a);
            g.setColour (line < lit ? colour : colour.withMultipliedSaturation (0.4f).withMultipliedBrightness (0.18f));
            g.fillRect (x, bottom - line * linePitch, barWidth, 1);
        }
    }
}
