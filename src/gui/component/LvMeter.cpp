// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "LvMeter.h"

#include "look/MainLayout.h"
#include "ResImages.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace K390
{
using namespace MainLayout;

LvMeter::LvMeter (LvMeterListener* l)
    : listener (l)
{
    // One picture holds the caps, both bars and the overload light, and paint copies regions of it
    // at the same coordinates.
    strip = EmbeddedPictures::get (ResGlobal::level_bar_png, ResGlobal::level_bar_pngSize);
    setOpaque (false);
    // Polling starts here, so the listener must answer from construction on.
    ticker.start();
}

void LvMeter::tick()
{
    if (listener == nullptr)
        return;

    bool changed = false;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto& c = channels[channel];
        const auto before = c;
        const int answer = listener->getValue (this, channel);

        if (answer < 0)
        {
            // No new level: the bar keeps 80 % per tick, truncated, so 400 falls to 320, then 256,
            // and a value of 1 drops to 0.
            c.value = (int) (c.value * 0.8);
        }
        else if (answer < overloadFrom)
        {
            c.value = answer;
        }
        else
        {
            // Both 510 and 511 fill the bar, and the overload stays latched until mouseDown clears
            // it.
            c.value = fullScale;
            c.overload = true;
        }

        // Drawn lengths are compared rather than raw values, so a change smaller than one pixel
        // does not repaint.
        changed = changed || barLength (c.value) != barLength (before.value) || c.overload != before.overload;
    }

    if (changed)
        repaint();
}

void LvMeter::setPolling (bool shouldPoll)
{
    if (shouldPoll)
        ticker.start();
    else
        ticker.stop();
}

// Integer division truncates: 0 gives 0 and fullScale gives exactly meterBarLength.
int LvMeter::barLength (int level) noexcept { return level * meterBarLength / fullScale; }

void LvMeter::paint (juce::Graphics& g)
{
    if (!strip.isValid())
        return;

    K390::PictureScale::draw (g, strip, 0, 0, meterCapWidth, meterStripHeight, 0, 0, meterCapWidth, meterStripHeight);

    for (int channel = 0; channel < 2; ++channel)
    {
        // The right channel sits at row meterRightRow, both in the strip and on screen.
        const int row = channel == 0 ? 0 : meterRightRow;
        const int length = barLength (channels[channel].value);

        if (length > 0)
            K390::PictureScale::draw (g, strip, meterCapWidth, row, length, meterBarHeight, meterCapWidth, row, length,
                                      meterBarHeight);

        // The overload light is a one-pixel-wide column of the strip, copied to the same place.
        if (channels[channel].overload)
            K390::PictureScale::draw (g, strip, meterOverloadColumn, row, 1, meterBarHeight, meterOverloadColumn, row,
                                      1, meterBarHeight);
    }
}

void LvMeter::mouseDown (const juce::MouseEvent&)
{
    // A click on either bar clears both lights; the levels are left as they are.
    channels[0].overload = false;
    channels[1].overload = false;
    repaint();
}

} // namespace K390
