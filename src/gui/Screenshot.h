// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class HelloWorldWindow;

/** "--screenshot": writes the main window, title and menu bars included, to a PNG file (as many
    pixels as the window has on the screen, so twice its size at scale 2) once it has
    been laid out and painted (and the live meters have had a moment to show the input), then asks
    the application to quit through its normal path, with exit status 1 and one line on stderr
    when the file cannot be written. Message thread only. */
class Screenshot : private juce::Timer
{
public:
    /** Shows `section` ("editor", or one of the tabs: "search", "librarian", "tuner",
        "download"; "jam"; "compare": the editor with two knobs turned away from the first stored
        patch, its marks and its Compare button; "restore-preview": the librarian with the
        preview of restoring its first group, the pedal read as a restore reads it; "strobe": the
        tuner with its strobe view) and starts
        waiting for the window. */
    Screenshot (HelloWorldWindow& window, const juce::File& file, const juce::String& section);

    /** Set once the screenshot was written or given up on: empty when it was written. */
    std::optional<juce::String> getResult() const { return result; }

    static constexpr juce::uint32 settleMs = 500;
    static constexpr juce::uint32 giveUpMs = 30000;
    static constexpr int pollMs = 50;

private:
    void timerCallback() override;
    void finish (const juce::String& error);
    /** What a section shows once the window stands (the compare marks, the restore preview). */
    void prepare();

    HelloWorldWindow& window;
    juce::File file;
    juce::String section;
    std::unique_ptr<juce::Component> shownOver;
    bool prepared = false;
    juce::uint32 startedAt = 0, paintedAt = 0;
    std::optional<juce::String> result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screenshot)
};
