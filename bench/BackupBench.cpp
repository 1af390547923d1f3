// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// A full backup and a full restore of the pedal's 100 patches, in process, against the simulated
// pedal with no added latency: the time is the device link's own (protocol handler, backup worker,
// the pedal's answers) and the waits of the protocol.
//
//     qel-bench-backup [ROUNDS]
//
// Prints mean, median and maximum of each run in milliseconds, and the median per patch in
// microseconds.

#include "audio/PedalSession.h"
#include "lib/PatchSet.h"
#include "sim/SimBackend.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
void report (const char* what, std::vector<double> ms, int patches)
{
    std::sort (ms.begin(), ms.end());
    double sum = 0.0;

    for (auto v : ms)
        sum += v;

    const double median = ms[ms.size() / 2];
    std::printf ("%-28s %9.2f %9.2f %9.2f %12.1f\n", what, sum / (double) ms.size(), median, ms.back(),
                 median * 1000.0 / patches);
}

/** Times `rounds` runs of `run`, after a few that are not counted. False when one failed. */
bool measure (int rounds, const std::function<bool()>& run, std::vector<double>& ms)
{
    for (int i = 0; i < rounds + 3; ++i)
    {
        const auto t0 = juce::Time::getHighResolutionTicks();

        if (! run())
            return false;

        const auto ticks = juce::Time::getHighResolutionTicks() - t0;

        if (i >= 3)
            ms.push_back (juce::Time::highResolutionTicksToSeconds (ticks) * 1000.0);
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int rounds = argc > 1 ? juce::jmax (5, atoi (argv[1])) : 30;
    constexpr int patches = K390::PatchSet::numPatches;

    // The pedal's memory stays in the process (no memory file); its answers come at once.
    K390::Sim::SimPedal pedal (K390::Sim::SimPedal::AudioClock::stepped);
    K390::Sim::SimBackend backend (pedal);

    // The progress window's part: wait for the end, without drawing.
    K390::PedalSession session (backend,
                                [] (ProgressWindowListener& l)
                                {
                                    while (! l.isProgressEnd())
                                        juce::Thread::yield();
                                });

    if (! session.connect())
    {
        std::fprintf (stderr, "the simulated pedal's ports could not be opened\n");
        return 1;
    }

    for (int i = 0; i < 1000 && session.getMidi().getVersion().text.isEmpty(); ++i)
        juce::Thread::sleep (1);

    auto& worker = session.getWorker();
    K390::PatchSet group;
    group.New();

    std::vector<double> backup, restore;
    const bool ok =
        measure (
            rounds, [&] { return worker.startBackup (&group) && worker.getCount() == patches; }, backup)
        && measure (
            rounds, [&] { return worker.startRestore (&group, patches) && worker.getCount() == patches; }, restore);

    if (! ok)
    {
        std::fprintf (stderr, "a run failed:%s\n", worker.getErrorText().replace ("\n", " ").toRawUTF8());
        return 1;
    }

    std::printf ("Backup and restore of %d patches against the simulated pedal (%d rounds each; ms)\n", patches,
                 rounds);
    std::printf ("%-28s %9s %9s %9s %12s\n", "run", "mean", "median", "max", "us/patch");
    report ("backup (read 100 patches)", backup, patches);
    report ("restore (write 100 patches)", restore, patches);
    return 0;
}
