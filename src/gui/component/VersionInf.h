// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/MidiRecvEv.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** The "Version Info" window (Help > Version): the application's picture with the application's
    version and the pedal's firmware version, and beside them the copyright, the licence and the
    framework's credit, as `--version` says them. */
class VersionInf : public juce::Component
{
public:
    explicit VersionInf (const VersionInfo& pedal);

    /** Runs the window modally over `parent` until Escape or its close button closes it. */
    static void show (juce::Component* parent, const VersionInfo& pedal);

    void paint (juce::Graphics& g) override;

    /** The two version lines shown. */
    juce::String getSystemLine() const;
    juce::String getPedalLine() const;

    /** The copyright, the licence and the framework's credit, one a line. */
    static juce::StringArray getLicenceLines();

    /** Where the licence lines are drawn, flush right: in the picture's bottom band, below its
        pedal and beside the version lines. */
    static juce::Rectangle<int> getLicenceArea();

private:
    juce::Image image;
    VersionInfo pedal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionInf)
};

} // namespace K390
