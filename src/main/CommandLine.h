// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{

/** What the command line asks of the application. */
struct CommandLineOptions
{
    bool simulatedPedal = false;

    /** "--simulated-pedal-reset": the simulated pedal starts with its factory memory. */
    bool simulatedPedalReset = false;
    bool help = false;
    bool version = false;

    /** "--demo-jam": open a playing jam of a rhythm machine and two recorders. */
    bool demoJam = false;

    /** "--demo-jam-record" (for testing): the demo jam, with the first recorder recording at once. */
    bool demoRecord = false;

    /** "--midi-log FILE": where the MIDI monitor appends its lines (empty: no monitor). */
    juce::String midiLogFile;

    /** "--screenshot FILE": write the main window to this PNG file once it is painted, then quit
        (empty: run as usual). */
    juce::String screenshotFile;

    /** "--show SECTION" with --screenshot: the section in view, one of screenshotSections. */
    juce::String screenshotSection = "editor";

    /** "--scale F": the window's scale as given (a number; clamped to 1-4 when it is applied),
        empty when the option is absent. */
    juce::String scale;

    /** Set when the command line cannot be used; a one-line message. */
    juce::String error;
};

/** The sections --show accepts: the effects editor (with the first tab), one of the tabs, or the
    jam section scrolled to its top. */
inline const char* const screenshotSections[] = { "editor", "search",          "librarian", "tuner", "download",
                                                  "jam",    "restore-preview", "compare",   "strobe", "hint" };

/** Reads the arguments (without the program name). */
CommandLineOptions parseCommandLine (const juce::StringArray& args);

/** The text printed for --help. */
juce::String getHelpText();

} // namespace K390
