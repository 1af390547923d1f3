// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace K390
{

/** The first start's hint over the jam: what to do first, in three steps. A click on it puts it
    away for good (`onDismissed` records that in the settings); it covers only the empty part of
    the jam, so every control around it works as before. Message thread. */
class FirstStartHint : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr const char* title = "Getting started";
    static constexpr const char* steps[] = {
        "1. Choose a patch: click one in the librarian, or turn the floor's knobs.",
        "2. Add the Drummer & Bassist (the strip above) and press Space to play.",
        "3. Press Rec on a recorder (or the R key) to record yourself.",
    };

    FirstStartHint();

    std::function<void()> onDismissed;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
};

} // namespace K390
