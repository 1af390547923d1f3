// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/component/ProgressWindow.h"
#include "gui/component/Splash.h"

#include <gtest/gtest.h>

using K390::ProgressWindow;

namespace
{
// Records how the window uses it: each poll of the fraction counts a tick and each cancel is
// counted, so the tests can tell how often the dialog polled and whether closing it cancelled the
// work.
struct Listener : ProgressWindowListener
{
    float getCurrentPercentage() override
    {
        ++ticks;
        return fraction;
    }

    void cancelProgressWindow() override { ++cancels; }
    // The dialog reads this to decide whether the work has ended; tests set it before showing or
    // from a timer while the dialog runs.
    bool isProgressEnd() override { return ended; }

    float fraction = 0.0f;
    bool ended = false;
    int cancels = 0;
    int ticks = 0;
};

/** Closes the modal dialog (as Escape or its close button would) after `ticks` ticks. */
struct CloseAfterTicks : juce::Timer
{
    CloseAfterTicks (Listener& l, int t)
        : listener (l),
          ticks (t)
    {
        // Polls every 5 ms on the message thread, which keeps running while the modal dialog is
        // up.
        startTimer (5);
    }

    void timerCallback() override
    {
        // Waits until the dialog has polled at least `ticks` times; for `ticks` 2, it waits until
        // the second poll has been counted.
        if (listener.ticks < ticks)
            return;

        if (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            // Stopped before closing so a later modal component is never closed by the same timer.
            stopTimer();
            modal->exitModalState (0);
        }
    }

    Listener& listener;
    int ticks;
};
} // namespace

TEST (ProgressWindow, WorkThatHasEndedClosesTheDialogAtTheFirstTickAndIsNotCancelled)
{
    // Both start modes must end at once when the work has already finished.
    for (bool initializing : {false, true})
    {
        Listener listener;
        listener.ended = true;
        listener.fraction = 1.0f;

        // `show` returns true here because the work ended rather than being closed by the user.
        EXPECT_TRUE (ProgressWindow::show (&listener, nullptr, initializing));
        EXPECT_EQ (listener.ticks, 1) << "one tick read the end";
        EXPECT_EQ (listener.cancels, 0) << "closing after the end cancels nothing";
    }
}

TEST (ProgressWindow, ClosingTheDialogBeforeTheWorkEndsCancelsIt)
{
    Listener listener;
    listener.fraction = 0.3f;
    // The work never ends (`ended` stays false), so only the closer's exit after two polls leaves
    // the dialog; `show` then returns false and cancels once.
    CloseAfterTicks closer (listener, 2);

    EXPECT_FALSE (ProgressWindow::show (&listener, nullptr, false));
    EXPECT_GE (listener.ticks, 2);
    EXPECT_EQ (listener.cancels, 1);
}

TEST (ProgressWindow, FillsTheBarToTheReportedFraction)
{
    Listener listener;
    listener.fraction = 0.5f;
    ProgressWindow window (&listener);
    ASSERT_EQ (window.getWidth(), 300);
    // The pixel positions below depend on this 300 by 79 size.
    ASSERT_EQ (window.getHeight(), 79);

    // Wait for a tick to read the fraction.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    EXPECT_FLOAT_EQ (window.getFraction(), 0.5f);

    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    // From the bar's origin at (28, 24), 40 pixels lies inside the half filled at 0.5 and 200
    // pixels lies beyond it.
    const auto filled = image.getPixelAt (28 + 40, 24 + 20);
    const auto empty = image.getPixelAt (28 + 200, 24 + 20);

    // The stripes scroll, so the pixel may be on one: amber, light or shaded.
    EXPECT_GT (filled.getRed(), 110) << "amber inside the filled half";
    EXPECT_GT (filled.getRed(), 2 * filled.getBlue()) << "amber inside the filled half";
    EXPECT_LT (empty.getBrightness(), 0.25f) << "the dark slot beyond it";

    // A missing bar picture draws the background alone.
    juce::Image background (juce::Image::RGB, 300, 79, true);
    // A black background with empty bar pictures leaves the same pixel black.
    window.setImages (background, {}, {});
    const auto withoutBar = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (withoutBar.getPixelAt (28 + 40, 24 + 20), juce::Colours::black);
}

TEST (ProgressWindow, FirstStartProgressStandsClearOfTheSplash)
{
    K390::Splash splash;
    splash.showSplash();

    Listener listener;
    juce::Rectangle<int> progressBounds;

    struct Watch : juce::Timer
    {
        Watch (Listener& l, juce::Rectangle<int>& b)
            : listener (l),
              bounds (b)
        {
            startTimer (5);
        }

        void timerCallback() override
        {
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
            {
                bounds = modal->getScreenBounds();
                // Once the dialog's bounds are captured, marking the work ended lets its next poll
                // close it so `show` returns true.
                listener.ended = true;
                stopTimer();
            }
        }

        Listener& listener;
        juce::Rectangle<int>& bounds;
    } watch (listener, progressBounds);

    EXPECT_TRUE (ProgressWindow::show (&listener, &splash, true));
    ASSERT_FALSE (progressBounds.isEmpty());
    EXPECT_FALSE (progressBounds.intersects (splash.getScreenBounds()))
        << progressBounds.toString() << " over the splash at " << splash.getScreenBounds().toString();
}
