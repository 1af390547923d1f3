// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The device link's own overhead, in process, against the simulated pedal:
//   - a parameter change sent by MidiMain until it is in the simulated pedal's edit buffer;
//   - a knob turned on the simulated pedal until the value is in the controller's edit buffer
//     (through the pedal's MIDI thread, the decoder and the controller's listener).
//
//     qel-bench-midi [ROUNDS]
//
// Prints mean, median, 99th percentile and maximum in microseconds, and the median as a fraction
// of one MIDI byte time (320 us at 31250 baud), which a real pedal adds to every byte.

#include "audio/MidiMain.h"
#include "support/AppRig.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double midiByteMicroseconds = 320.0;

void report (const char* what, std::vector<double> us)
{
    std::sort (us.begin(), us.end());
    double sum = 0.0;

    for (auto v : us)
        sum += v;

    const double median = us[us.size() / 2];
    std::printf ("%-34s %9.2f %9.2f %9.2f %9.2f %11.4f\n", what, sum / (double) us.size(), median,
                 us[(size_t) ((double) us.size() * 0.99)], us.back(), median / midiByteMicroseconds);
}

/** Times `rounds` runs of `start` until `arrived` holds, each after a short rest. */
std::vector<double> measure (int rounds, const std::function<void (int)>& start, const std::function<bool (int)>& arrived)
{
    std::vector<double> us;
    us.reserve ((size_t) rounds);

    for (int i = 0; i < rounds + 50; ++i)
    {
        const int value = 1 + i % 2000;
        const auto t0 = juce::Time::getHighResolutionTicks();
        start (value);

        while (! arrived (value))
        {
        }

        const auto ticks = juce::Time::getHighResolutionTicks() - t0;

        if (i >= 50) // warm-up rounds are not counted
            us.push_back (juce::Time::highResolutionTicksToSeconds (ticks) * 1.0e6);

        juce::Thread::sleep (1); // let the pedal's thread go back to waiting, as between real edits
    }

    return us;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int rounds = argc > 1 ? juce::jmax (100, atoi (argv[1])) : 2000;

    QelTest::AppRig rig;
    rig.folders.createUserFolders();
    auto& controller = rig.start();
    auto& pedal = rig.pedal.getMidi();
    auto& editBuf = controller.getProject().editBuf;

    if (! controller.getMidiMain()->hasMidiOutput())
    {
        std::fprintf (stderr, "the controller did not connect to the simulated pedal\n");
        return 1;
    }

    std::printf ("Device link overhead, in process (%d rounds each; microseconds)\n", rounds);
    std::printf ("%-34s %9s %9s %9s %9s %11s\n", "path", "mean", "median", "p99", "max", "of 320 us");

    report ("parameter change to the pedal", measure (
                                                 rounds,
                                                 [&] (int v)
                                                 {
                                                     K390::PrmChg change { 5, 3, (juce::uint16) v };
                                                     controller.DirectCall (K390::InstController::SendPrmChg, 0, 0, 0, &change);
                                                 },
                                                 [&] (int v) { return pedal.getPrm (5, 3) == v; }));

    report ("knob on the pedal to the controller", measure (
                                                       rounds, [&] (int v) { pedal.turnKnob (5, 3, v); },
                                                       [&] (int v)
                                                       {
                                                           const juce::ScopedLock sl (editBuf.getLock());
                                                           return editBuf.getPrm (5, 3) == v;
                                                       }));

    rig.stop();
    return 0;
}
