// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FrameTicker.h"

namespace K390
{
namespace
{
// A high-resolution millisecond counter, so that frame spacing is compared to a fraction of a
// millisecond.
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

FrameTicker::FrameTicker (juce::Component& c, int period, std::function<void()> f)
    : owner (c),
      periodMs (period),
      callback (std::move (f))
{
}

FrameTicker::~FrameTicker() { stop(); }

void FrameTicker::start()
{
    if (running)
        return;

    running = true;
    // The clock starts from now, so the first callback comes one period later.
    lastCallMs = nowMs();
    frames = std::make_unique<juce::VBlankAttachment> (&owner, [this] { onFrame(); });
    // The listener lets followPeer switch between frames and the timer whenever the component
    // moves to or from a window.
    owner.addComponentListener (this);
    followPeer();
}

void FrameTicker::stop()
{
    if (! running)
        return;

    running = false;
    frames.reset();
    owner.removeComponentListener (this);
    stopTimer();
}

void FrameTicker::followPeer()
{
    // The timer stands in exactly while there are no frames to follow.
    if (! running || owner.getPeer() != nullptr)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (periodMs);
}

void FrameTicker::timerCallback()
{
    // The timer also resets the clock, so when frames take over, the period counts from the last
    // timer call.
    lastCallMs = nowMs();
    callback();
}

void FrameTicker::onFrame()
{
    if (! running)
        return;

    // For a 40 ms period at 60 Hz, two frames give 33.3 ms, and 33.3 + 5 falls short of 40. The
    // third frame, at 50 ms, calls back.
    if (const auto t = nowMs(); t - lastCallMs + slackMs >= (double) periodMs)
    {
        lastCallMs = t;
        callback();
    }
}

} // namespace K390
