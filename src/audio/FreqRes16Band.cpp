// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FreqRes16Band.h"

namespace K390
{
namespace
{
/** The one-pole stages, lowest first: y = a x + b y. */
constexpr double stageA[FreqRes16Band::numStages] = { 0.00228889, 0.00598163, 0.01571703, 0.0405591,
                                                      0.10275582, 0.2458571,  0.50907928, 0.77858824 };
// Each stage k uses the pair stageA[k], stageB[k], and keeps its previous output in stage[k] from
// one call to the next, so the filters run on across blocks.
constexpr double stageB[FreqRes16Band::numStages] = { 0.99768060, 0.99398786, 0.98425245, 0.95941037,
                                                      0.89721364, 0.75411236, 0.49089023, 0.22138126 };
} // namespace

FreqRes16Band::FreqRes16Band (float inputGain) : gain (inputGain)
{
    // Every band starts at -1, which takeValue() reports as "nothing arrived yet".
    for (auto& p : published)
        p.store (-1.0f);
}

void FreqRes16Band::process (const float* const* channels, int offset, int count) noexcept
{
    // Peaks start at zero for every call, so a negative stage output never lowers a band below
    // zero, and a call with count 0 publishes 0 for all 15 bands.
    std::array<double, numBands> peaks{};

    for (int i = offset; i < offset + count; ++i)
    {
        // Left and right are summed to one signal, so channels must hold at least two channel
        // pointers.
        double x = ((double) channels[0][i] + (double) channels[1][i]) * gain;

        for (int k = 0; k < numStages; ++k)
        {
            // Each stage low-passes what the lower stages left over; subtracting its output passes
            // only the higher part upward, so a stage sees, say, 0.8 after the stage below took
            // 0.2 of an input of 1.
            stage[(size_t) k] = stageA[k] * x + stageB[k] * stage[(size_t) k];
            x -= stage[(size_t) k];
        }

        for (int k = 0; k < numStages; ++k)
        {
            // Even bands are the eight stage outputs and odd bands are the averages of
            // neighbouring stages, giving 8 + 7 = 15 values.
            peaks[(size_t) (2 * k)] = juce::jmax (peaks[(size_t) (2 * k)], stage[(size_t) k]);

            if (k + 1 < numStages)
                peaks[(size_t) (2 * k + 1)] =
                    juce::jmax (peaks[(size_t) (2 * k + 1)], (stage[(size_t) k] + stage[(size_t) k + 1]) / 2.0);
        }
    }

    // Values too small to matter are kept at zero, not carried as denormals.
    for (auto& s : stage)
        if (std::abs (s) < 1e-30)
            s = 0.0;

    // A new block's value overwrites one that the display has not yet taken.
    for (int b = 0; b < numBands; ++b)
        published[(size_t) b].store ((float) peaks[(size_t) b], std::memory_order_relaxed);
}

float FreqRes16Band::takeValue (int band) noexcept
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return -1.0f;

    // Exchanging reads and marks the value read in one step, so the same value is never answered
    // twice; bands outside 0 to 14 answer -1.
    return published[(size_t) band].exchange (-1.0f, std::memory_order_relaxed);
}

} // namespace K390
