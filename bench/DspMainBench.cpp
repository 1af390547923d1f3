// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The cost of one DspMain audio callback, as a fraction of the block's time budget at 44100 Hz.
//
//     qel-bench-dsp [BLOCKS]
//
// For each block size it runs the callback BLOCKS times (default 20000) on the simulated pedal's
// guitar input and prints the mean, the 99th percentile and the maximum cost.

#include "audio/DspMain.h"
#include "sim/SimAudioDevice.h"

#include <algorithm>
#include <cstdio>
#include <vector>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int blocks = argc > 1 ? juce::jmax (100, atoi (argv[1])) : 20000;

    std::printf ("DspMain callback cost, fraction of the block budget (%d blocks each)\n", blocks);
    std::printf ("%8s %12s %12s %12s\n", "frames", "mean", "p99", "max");

    for (int frames : { 64, 256, 512 })
    {
        K390::Sim::SimPedal pedal (K390::Sim::SimPedal::AudioClock::stepped);
        K390::Sim::SimAudioIODevice device (pedal, "USB Audio CODEC ");
        device.open (3, 3, 44100.0, frames);

        K390::DspMain dsp (nullptr);
        dsp.audioDeviceAboutToStart (&device);

        juce::AudioBuffer<float> in (2, frames), out (2, frames);
        pedal.renderInput (in.getWritePointer (0), in.getWritePointer (1), frames);

        const double budget = frames / 44100.0;
        std::vector<double> costs;
        costs.reserve ((size_t) blocks);

        for (int i = 0; i < blocks + 100; ++i)
        {
            const auto start = juce::Time::getHighResolutionTicks();
            dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                  frames, {});
            const auto ticks = juce::Time::getHighResolutionTicks() - start;

            if (i >= 100) // warm-up blocks are not counted
                costs.push_back (juce::Time::highResolutionTicksToSeconds (ticks) / budget);
        }

        std::sort (costs.begin(), costs.end());
        double sum = 0.0;

        for (auto c : costs)
            sum += c;

        std::printf ("%8d %12.6f %12.6f %12.6f\n", frames, sum / (double) costs.size(),
                     costs[(size_t) ((double) costs.size() * 0.99)], costs.back());
    }

    return 0;
}
