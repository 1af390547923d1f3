// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/** A triangle oscillator between 0 and 1 that lands exactly on both ends: reaching 1 it turns
    down at 1, reaching 0 it turns up at 0. One cycle (0 to 1 and back) takes 1 / rate seconds.
    The rate glides linearly across each block from the one the previous block ended with. */
class lfoTriangle
{
public:
    void prepare (double sampleRate) noexcept
    {
        invRate = sampleRate > 0.0 ? 1.0 / sampleRate : 0.0;
        reset();
    }

    /** Value 0, rising; the next block starts its glide at its own rate. */
    void reset() noexcept
    {
        value = 0.0;
        rising = true;
        firstRun = true;
    }

    void reverse() noexcept { rising = ! rising; }

    /** Begins a block of `n` samples at `rate` (Hz). */
    void beginBlock (double rate, int n) noexcept
    {
        if (firstRun)
        {
            lastRate = rate;
            firstRun = false;
        }

        blockRate = lastRate;
        rateStep = n > 0 ? (rate - lastRate) / n : 0.0;
        lastRate = rate;
    }

    /** The value for the next sample, then one step on. */
    double next() noexcept
    {
        const double out = value > 0.0 ? value : 0.0;
        const double move = 2.0 * blockRate * invRate;
        blockRate += rateStep;

        if (rising)
        {
            value += move;

            if (value >= 1.0)
            {
                value = 1.0;
                rising = false;
            }
        }
        else
        {
            value -= move;

            if (value <= 0.0)
            {
                value = 0.0;
                rising = true;
            }
        }

        return out;
    }

    double getValue() const noexcept { return value; }

private:
    double value = 0.0;
    bool rising = true;
    double invRate = 0.0;
    double lastRate = 0.0;
    double blockRate = 0.0;
    double rateStep = 0.0;
    bool firstRun = true;
};
