// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/ProgressWindowListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** A progress bar for long work on another thread, polled every 40 ms through its listener. */
class ProgressWindow : public juce::Component, private juce::Timer
{
public:
    explicit ProgressWindow (ProgressWindowListener* listener);

    /** Runs the window in a modal dialog until the listener reports its end or the dialog is
        closed. `initializing` (first start) shows "Initializing Qel Tools..." without title bar
        buttons, below `parent` (the splash); otherwise "Processing..." over `parent`, which Escape
        closes. When the dialog was closed before the work ended, the listener is asked to cancel.
        Answers whether the work had ended. */
    static bool show (ProgressWindowListener* listener, juce::Component* parent, bool initializing);

    void paint (juce::Graphics& g) override;

    /** Replaces the embedded pictures: the background (also the window's size), the bar and its
        light. */
    void setImages (const juce::Image& background, const juce::Image& bar, const juce::Image& light);

    /** The fraction shown at the last tick. */
    float getFraction() const noexcept { return fraction; }

private:
    void timerCallback() override;

    ProgressWindowListener* listener;
    float fraction = 0.0f;
    juce::Image background, bar, light;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressWindow)
};

} // namespace K390
