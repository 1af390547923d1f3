// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace K390
{

/** A component's refresh clock. While started it calls back about every `periodMs`: from the
    vertical blank of the window the component is on, so that it wakes no thread of its own and
    what it draws goes out with the frame the window shows next; while the component is on no
    window (made but not shown yet, or in tests), from a timer of its own.

    A frame calls back when the period is due within slackMs, so the period is kept to the
    nearest frame: 40 ms is every fourth frame at 100 Hz, every third (48 ms) at 60 Hz. The
    ticker follows the component from window to window as it is added and removed; a window
    taken off the desktop stops its frames (the main window is, when it closes). Message thread
    only.
*/
class FrameTicker : private juce::Timer, private juce::ComponentListener
{
public:
    /** `owner` must outlive the ticker (it is usually the owner's member). */
    FrameTicker (juce::Component& owner, int periodMs, std::function<void()> callback);
    ~FrameTicker() override;

    /** Starts calling back (from now on, the first call after one period); nothing if started. */
    void start();

    /** Stops calling back. */
    void stop();

    bool isRunning() const noexcept { return running; }
    int getPeriodMs() const noexcept { return periodMs; }

    /** Whether the calls come from the window's frames now (false: from the ticker's own timer). */
    bool followsFrames() const noexcept { return running && ! isTimerRunning(); }

    static constexpr double slackMs = 5.0;

private:
    void timerCallback() override;
    void componentParentHierarchyChanged (juce::Component&) override { followPeer(); }
    void onFrame();
    void followPeer();

    juce::Component& owner;
    const int periodMs;
    std::function<void()> callback;
    std::unique_ptr<juce::VBlankAttachment> frames;
    double lastCallMs = 0.0;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameTicker)
};

} // namespace K390
