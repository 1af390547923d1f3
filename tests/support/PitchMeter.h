// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace QelTest
{

/** Measures how a steady tone of known frequency comes out of a processor: its pitch frame by
    frame and over the whole signal, and how much its level ripples.

    The pitch of a frame is taken from the phase advance of the tone between two Hann-windowed
    frames `hop` samples apart (the phase of a windowed DFT at the nominal frequency): exact for a
    steady sinusoid anywhere inside the window's main lobe. The long-term pitch adds up those
    advances over the whole signal, so any phase the signal loses or gains on the way counts.
*/
struct PitchMeter
{
    struct Result
    {
        std::vector<double> frameCents; // deviation of each frame from the nominal pitch
        double longTermCents = 0.0;
        double worstFrameCents = 0.0; // largest |deviation|
        double rippleDb = 0.0;        // highest against lowest 10 ms peak level
    };

    static Result measure (const std::vector<double>& y, double hz, double sampleRate, size_t from = 0,
                           int frame = 2048, int hop = 256)
    {
        Result r;

        if (y.size() < from + (size_t) frame + (size_t) hop)
            return r;

        auto dft = [&] (size_t start)
        {
            std::complex<double> acc = 0.0;

            for (int i = 0; i < frame; ++i)
            {
                const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / frame);
                acc += y[start + (size_t) i] * w * std::polar (1.0, -2.0 * M_PI * hz * i / sampleRate);
            }

            return acc;
        };

        const double expected = std::remainder (2.0 * M_PI * hz * hop / sampleRate, 2.0 * M_PI);
        double total = 0.0;
        auto previous = dft (from);

        for (size_t s = from + (size_t) hop; s + (size_t) frame <= y.size(); s += (size_t) hop)
        {
            const auto current = dft (s);
            const double deviation = std::remainder (std::arg (current / previous) - expected, 2.0 * M_PI);
            total += deviation;
            const double f = hz + deviation * sampleRate / (2.0 * M_PI * hop);
            r.frameCents.push_back (1200.0 * std::log2 (f / hz));
            r.worstFrameCents = std::max (r.worstFrameCents, std::abs (r.frameCents.back()));
            previous = current;
        }

        const double seconds = (double) r.frameCents.size() * hop / sampleRate;
        r.longTermCents = 1200.0 * std::log2 ((hz + total / (2.0 * M_PI * seconds)) / hz);

        const auto peakWindow = (size_t) (sampleRate / 100.0);
        double lowest = 1e300, highest = 0.0;

        for (size_t s = from; s + peakWindow <= y.size(); s += peakWindow)
        {
            double peak = 0.0;

            for (size_t i = 0; i < peakWindow; ++i)
                peak = std::max (peak, std::abs (y[s + i]));

            lowest = std::min (lowest, peak);
            highest = std::max (highest, peak);
        }

        r.rippleDb = lowest > 0.0 ? 20.0 * std::log10 (highest / lowest) : 1e9;
        return r;
    }
};

} // namespace QelTest
