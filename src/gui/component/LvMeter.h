// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "FrameTicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{
class LvMeter;

/** Where a level meter reads its levels. */
class LvMeterListener
{
public:
    virtual ~LvMeterListener() = default;

    /** The newest level of `channel` (0 left, 1 right) for `meter`: 0-511 on the meter's scale,
        or a negative value when there is no new level. */
    virtual int getValue (LvMeter* meter, int channel) = 0;
};

/** A stereo level meter of two LED bars, each with an overload light that stays on until the
    meter is clicked.

    Every 40 ms (on the window's frames, FrameTicker) it asks its listener for both channels: a new
    level is shown at once, no new level lets the bar fall to 80 % of its length, and a level of
    510 or more fills the bar and lights the overload. It repaints only when a drawn bar length or
    an overload light changes. Message thread only.
*/
class LvMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** `listener` (not owned) must outlive the meter. The meter polls from construction on. */
    explicit LvMeter (LvMeterListener* listener);

    /** One poll of the listener; the ticker calls it every tickMs. */
    void tick();

    /** Starts or stops the polling (stopped while the window is minimised or hidden). The meter
        keeps what it shows. */
    void setPolling (bool shouldPoll);
    bool isPolling() const noexcept { return ticker.isRunning(); }

    /** The drawn length in pixels of a bar showing `level`. */
    static int barLength (int level) noexcept;

    int getLevel (int channel) const noexcept { return channels[channel & 1].value; }
    bool isOverloaded (int channel) const noexcept { return channels[channel & 1].overload; }

    void paint (juce::Graphics& g) override;

    /** Clears both overload lights. */
    void mouseDown (const juce::MouseEvent&) override;

    static constexpr int tickMs = 40;
    static constexpr int fullScale = 511;
    static constexpr int overloadFrom = 510;

private:
    struct Channel
    {
        int value = 0;
        bool overload = false;
    };

    LvMeterListener* listener;
    Channel channels[2];
    juce::Image strip;
    FrameTicker ticker{ *this, tickMs, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LvMeter)
};

} // namespace K390
