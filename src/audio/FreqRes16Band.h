// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace K390
{

/** A 15-band level analyser for a recorder's level display.

    Eight one-pole low-pass stages in a row, each taking away what it passed, split the signal
    (left + right, times the input gain) into bands from the lowest up; the 15 values are the
    eight stage outputs and the averages of neighbouring pairs between them. Each value keeps its
    largest level over a block, and the block's values are published for the display.

    Threads: process() on the audio thread (no lock, no allocation); takeValue() on any other,
    reading a published value and marking it read.
*/
class FreqRes16Band : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FreqRes16Band>;

    static constexpr int numBands = 15;
    static constexpr int numStages = 8;

    explicit FreqRes16Band (float inputGain);

    /** Analyses `count` samples of both channels from index `offset`. Audio thread. */
    void process (const float* const* channels, int offset, int count) noexcept;

    /** The newest published value of `band`, or -1 when none arrived since the last call. */
    float takeValue (int band) noexcept;

private:
    const float gain;
    std::array<double, numStages> stage{};
    std::array<std::atomic<float>, numBands> published;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreqRes16Band)
};

} // namespace K390
