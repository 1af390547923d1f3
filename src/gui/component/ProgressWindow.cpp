// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ProgressWindow.h"

#include "ResImages.h"
#include "YDialog.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace K390
{
namespace
{
// Where the bar is drawn inside the background picture.
constexpr int barX = 28;
constexpr int barY = 24;
// The poll interval, which also sets the stripe speed in paint.
constexpr int tickMs = 40;
} // namespace

ProgressWindow::ProgressWindow (ProgressWindowListener* l)
    : listener (l)
{
    // The background picture gives the component its size.
    setImages (EmbeddedPictures::get (ResGlobal::mixdown_bkgd_png, ResGlobal::mixdown_bkgd_pngSize),
               EmbeddedPictures::get (ResGlobal::mixdown_bar_png, ResGlobal::mixdown_bar_pngSize),
               EmbeddedPictures::get (ResGlobal::mixdown_light_png, ResGlobal::mixdown_light_pngSize));
    // Polling starts at construction, so the listener must be ready before show runs the dialog.
    startTimer (tickMs);
}

void ProgressWindow::setImages (const juce::Image& newBackground, const juce::Image& newBar,
                                const juce::Image& newLight)
{
    background = newBackground;
    bar = newBar;
    light = newLight;
    setSize (background.getWidth(), background.getHeight());
    repaint();
}

void ProgressWindow::timerCallback()
{
    // Without a listener the timer stops and the dialog closes on the first tick.
    if (listener == nullptr)
    {
        stopTimer();
    }
    else
    {
        // The end is read before the percentage, so the final fraction is still drawn before the
        // dialog closes.
        const bool finished = listener->isProgressEnd();

        if (finished)
            stopTimer();

        // Clamped, so a reported 1.3 is drawn as a full bar.
        fraction = juce::jlimit (0.0f, 1.0f, listener->getCurrentPercentage());
        repaint();

        if (!finished)
            return;
    }

    // Ends the enclosing dialog's modal loop with result 0; outside a DialogWindow nothing closes.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

void ProgressWindow::paint (juce::Graphics& g)
{
    K390::PictureScale::drawAt (g, background, 0, 0);

    const int w = bar.getWidth();

    if (w <= 0)
        return;

    // Filled length in pixels: with a 200-pixel bar at 0.5, d is 100.
    const int d = (int) ((float) w * fraction);
    // Stripe offset, one pixel further every 40 ms and wrapping at the bar width.
    const int c = (int) ((juce::int64) (juce::Time::getMillisecondCounterHiRes() / tickMs) % w);

    // The stripes scroll one pixel per tick inside the filled length, wrapping at its end.
    if (c < d)
        K390::PictureScale::draw (g, bar, barX + c, barY, d - c, bar.getHeight(), 0, 0, d - c, bar.getHeight());

    // Wrapped part: with w 200, c 30 and d 100, columns 170-199 go to x 28-57, and the draw above
    // puts columns 0-69 at x 58-127.
    if (const int tail = juce::jmin (c, d); tail > 0)
        K390::PictureScale::draw (g, bar, barX, barY, tail, bar.getHeight(), w - c, 0, tail, bar.getHeight());

    // The light is taken from its rightmost d columns, counted from the bar's width.
    if (d > 0)
        K390::PictureScale::draw (g, light, barX, barY, d, light.getHeight(), w - d, 0, d, light.getHeight());
}

bool ProgressWindow::show (ProgressWindowListener* listener, juce::Component* parent, bool initializing)
{
    // The content lives on the stack for as long as the modal run lasts.
    ProgressWindow content (listener);

    if (initializing)
    {
        // Under the splash, whose picture and text stay in view.
        YShowModalDialog ("Initializing Qel Tools...", &content, false, parent);
        // During initializing the result is always true, whether the work ended or not.
        return true;
    }

    // Returns once the dialog ends, either through timerCallback or because the user closed it.
    YRunPlainDialog ("Processing...", content, parent);

    // Closing the window after the work has ended cancels nothing.
    const bool ended = listener == nullptr || listener->isProgressEnd();

    // Cancel is asked only when the work had not ended by the time the dialog closed.
    if (!ended)
        listener->cancelProgressWindow();

    // True when the work ended, false when closing the window cancelled it.
    return ended;
}

} // namespace K390
