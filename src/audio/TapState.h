// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace K390
{

/** Tap tempo: the period of the last three intervals between taps, in milliseconds. */
class TapState
{
public:
    virtual ~TapState() = default;

    /** Takes a tap at `nowMs` (a monotonic millisecond clock). Answers 0 for the first tap and
        after a pause longer than the time-out; otherwise the mean of the new interval and the
        two before it, intervals not yet measured counting as 0. */
    double doTap (double nowMs);

    /** Takes a tap now, on the framework's high-resolution millisecond counter. */
    double doTap();

    static constexpr double timeoutMs = 15000.0;

private:
    double lastTap = 0.0;
    double previous1 = 0.0, previous2 = 0.0;
    double lastResult = 0.0;
    bool started = false;
};

} // namespace K390
