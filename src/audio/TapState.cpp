// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TapState.h"

#include <juce_core/juce_core.h>

namespace K390
{

// Reads the framework's high-resolution millisecond counter and hands it to the other overload, so
// both share one tap state.
double TapState::doTap() { return doTap (juce::Time::getMillisecondCounterHiRes()); }

double TapState::doTap (double nowMs)
{
    const double d = nowMs - lastTap;

    if (! started || d > timeoutMs)
    {
        previous1 = previous2 = 0.0;
        lastTap = nowMs;
        started = true;
        lastResult = 0.0;
        return 0.0;
    }

    // With steady 500 ms gaps after a reset, the results run 166.7, 333.3, then 500.
    lastResult = (previous1 + previous2 + d) / 3.0;
    previous2 = previous1;
    previous1 = d;
    lastTap = nowMs;
    return lastResult;
}

} // namespace K390
