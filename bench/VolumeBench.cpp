// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The volume pedal module's cost per sample, through the module loaded as the application loads
// it (from the build tree's resources folder).
//
//     qel-bench-volume [BLOCKS]
//
// For each block size it runs the module BLOCKS times (default 20000) on stereo noise, once with
// the volume steady and once with the volume changing every block (a ramp in every block), and
// prints the mean cost per sample in nanoseconds and the mean fraction of the block's time budget
// at 44100 Hz.

#include "audio/FxInstance.h"
#include "lib/AppInfo.h"

#include <cstdio>
#include <vector>

namespace
{
struct Result
{
    double nsPerSample;
    double budgetFraction;
};

Result measure (Y_TypeBase& module, int frames, int blocks, bool ramping)
{
    juce::Random random (42);
    std::vector<double> left ((size_t) frames), right ((size_t) frames);
    double* channels[2] = { left.data(), right.data() };
    double total = 0.0;

    for (int i = 0; i < blocks + 100; ++i)
    {
        for (int s = 0; s < frames; ++s)
        {
            left[(size_t) s] = random.nextDouble() - 0.5;
            right[(size_t) s] = random.nextDouble() - 0.5;
        }

        if (ramping)
            module.setParameter (1, (i & 1) != 0 ? 0.3f : 0.9f);

        const auto start = juce::Time::getHighResolutionTicks();
        module.processDoubleReplacing (channels, channels, frames);
        const auto ticks = juce::Time::getHighResolutionTicks() - start;

        if (i >= 100)
            total += juce::Time::highResolutionTicksToSeconds (ticks);
    }

    const double perBlock = total / blocks;
    return { perBlock / frames * 1e9, perBlock / (frames / 44100.0) };
}
} // namespace

int main (int argc, char** argv)
{
    const int blocks = argc > 1 ? juce::jmax (100, atoi (argv[1])) : 20000;
    const auto path = AppInfo::getFullPathOfDsp ("Dadori_Rovur");
    K390::FxInstance instance (path);
    auto* module = K390::FxInstance::create (&instance);

    if (module == nullptr)
    {
        std::fprintf (stderr, "The volume module could not be loaded from %s\n", path.toRawUTF8());
        return 1;
    }

    std::printf ("Volume pedal module, stereo, 64-bit (%d blocks each)\n", blocks);
    std::printf ("%8s %10s %14s %14s\n", "frames", "volume", "ns/sample", "of budget");

    for (int frames : { 64, 256, 512 })
    {
        module->setSampleRate (44100.0f);
        module->setBlockSize (frames);

        for (bool ramping : { false, true })
        {
            const auto r = measure (*module, frames, blocks, ramping);
            std::printf ("%8d %10s %14.2f %14.6f\n", frames, ramping ? "ramping" : "steady", r.nsPerSample, r.budgetFraction);
        }
    }

    K390::FxInstance::dispose (module);
    return 0;
}
