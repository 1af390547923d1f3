// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** A quiet note in the main window about the pedal: while none is attached, that none was found,
    that it is connected as soon as it is plugged in, and how to try the application without one;
    while its audio is held by another program, who holds it and what to do. */
class PedalNotice : public juce::Component
{
public:
    /** Starts with the note for no pedal. */
    PedalNotice();

    /** Shows `newTitle` over `newDetail` (at most two short lines); repaints when they change. */
    void setText (const juce::String& newTitle, const juce::String& newDetail);

    const juce::String& getTitle() const noexcept { return shownTitle; }
    const juce::String& getDetail() const noexcept { return shownDetail; }

    void paint (juce::Graphics& g) override;

    static constexpr const char* title = "No P4v pedal found";
    static constexpr const char* detail = "Plug it in over USB and it is connected at once. "
                                          "To try Qel Tools without one, start it with --simulated-pedal.";

private:
    juce::String shownTitle{ title }, shownDetail{ detail };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalNotice)
};

} // namespace K390
