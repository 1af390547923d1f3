// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// How long the message thread holds the transport lock (g_cLocateLock) while the user works with
// the jam: the audio callback needs the same lock for every block, so a hold longer than a block
// is a drop-out. Measured through the lock's hold-time probe (Locate.h) on the whole controller,
// with the simulated pedal's audio running in real time, the rhythm instrument the application
// ships and a Tool Set with a rhythm machine and two recorders (one with a take).
//
//     qel-bench-locks [ROUNDS]
//
// For each action (ROUNDS times, default 20) prints the longest single hold in milliseconds, the
// median over the rounds of each round's longest hold, and that longest hold as a fraction of a
// 64-sample block (1.45 ms). Goal: under 0.2 ms for every action.

#include "audio/Locate.h"
#include "audio/Recorder.h"
#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "support/AppRig.h"
#include "support/ModuleFiles.h"
#include "support/RhythmFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace K390;
using IC = InstController;
using QelTest::AppRig;

namespace
{
constexpr double smallBlockMs = 64.0 / 44.1;

std::thread::id messageThread;
std::atomic<juce::int64> longestTicks{ 0 };

/** The probe: keeps the longest hold made on the message thread. */
void keepLongest (juce::int64 ticks)
{
    if (std::this_thread::get_id() != messageThread)
        return;

    auto seen = longestTicks.load();

    while (ticks > seen && ! longestTicks.compare_exchange_weak (seen, ticks))
    {
    }
}

double ms (juce::int64 ticks) { return juce::Time::highResolutionTicksToSeconds (ticks) * 1000.0; }

/** Runs `action` `rounds` times (after `prepare`, which is not measured) and prints the holds. */
void measure (const char* what, int rounds, const std::function<void()>& prepare, const std::function<void()>& action)
{
    std::vector<double> longest;

    for (int i = 0; i < rounds; ++i)
    {
        prepare();
        longestTicks = 0;
        action();
        longest.push_back (ms (longestTicks.load()));
    }

    std::sort (longest.begin(), longest.end());
    std::printf ("%-36s %10.4f %10.4f %12.3f\n", what, longest.back(), longest[longest.size() / 2],
                 longest.back() / smallBlockMs);
}

/** The rhythm instrument, its default song (one repeating bar of drums and bass) and the modules
    a recorder uses, in the rig's private folders. */
void installContent (const QelTest::TempFolders& folders)
{
    const auto resources = folders.contents().getChildFile ("resources");

    for (const auto* name : { "Dadori_Rovur.qel", "Rivizadoduv.qel", "rhythmmachine.so" })
        QelTest::installModule (QelTest::builtResources(), name, resources);

    QelTest::OneBarSong { .key = "C", .songFile = Rhythmer::defaultSongFile }.writeInto (folders.userRoot());
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int rounds = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 20;
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    messageThread = std::this_thread::get_id();

    AppRig rig (Sim::SimPedal::AudioClock::realTime);
    rig.folders.createUserFolders();
    installContent (rig.folders);
    auto& c = rig.start();
    auto& transport = Synchronizer::getInstance()->getState();

    if (! AppRig::waitFor ([] { return DspMain::s_isConnected.load(); }))
    {
        std::fprintf (stderr, "the simulated pedal's audio did not start\n");
        return 1;
    }

    auto rhythm = [&rig]
    {
        JamArray::Ptr jam;
        rig.call (IC::GetJamArray, 0, &jam);
        return Rhythmer::Ptr (dynamic_cast<Rhythmer*> (jam->getRhythmItem()));
    };

    // The removed items die on the message thread once the audio thread has let go of them: let
    // it, and collect them (as the engine's timer does).
    auto settle = [&c]
    {
        AppRig::pump (30);
        c.getDspMain()->collectRetiredSnapshots();
    };

    // A Tool Set with a rhythm machine and two recorders, one with a take of the guitar.
    const auto toolSet = rig.folders.userFolder ("toolsets").getChildFile ("Locks");
    c.toolSets().saveInto (toolSet.getFullPathName()); // items added to a saved Tool Set join it
    rig.call (IC::AddJamItem, PlayableItem::RhythmMachine);

    while (rig.call (IC::GetRecorderCount) < 2)
        rig.call (IC::AddJamItem, PlayableItem::RecorderItem);

    if (rhythm() == nullptr || ! rhythm()->hasDrumInstance() || ! c.toolSets().saveInto (toolSet.getFullPathName()))
    {
        std::fprintf (stderr, "the Tool Set could not be made\n");
        return 1;
    }

    {
        JamArray::Ptr jam;
        rig.call (IC::GetJamArray, 0, &jam);
        auto* recorder = dynamic_cast<Recorder*> (jam->getRecorder (0));
        recorder->RecPressed (true);
        transport.Start();
        juce::Thread::sleep (500);
        recorder->RecPressed (false);
        transport.Stop();
        transport.Zero();
        c.toolSets().saveInto (toolSet.getFullPathName());
    }

    setLocateHoldProbe (keepLongest);

    std::printf ("Longest hold of the transport lock by the message thread (%d rounds each)\n", rounds);
    std::printf ("%-36s %10s %10s %12s\n", "action", "max ms", "median ms", "of 64 frames");

    transport.Start();

    measure (
        "add the rhythm machine", rounds,
        [&]
        {
            rig.call (IC::RemoveJamItem, PlayableItem::RhythmMachine);
            settle();
        },
        [&] { rig.call (IC::AddJamItem, PlayableItem::RhythmMachine); });

    measure (
        "remove the rhythm machine", rounds,
        [&]
        {
            if (rhythm() == nullptr)
                rig.call (IC::AddJamItem, PlayableItem::RhythmMachine);

            settle();
        },
        [&]
        {
            rig.call (IC::RemoveJamItem, PlayableItem::RhythmMachine);
            settle();
        });

    measure (
        "preview a song (enter, play, exit)", rounds,
        [&]
        {
            if (rhythm() == nullptr)
                rig.call (IC::AddJamItem, PlayableItem::RhythmMachine);

            settle();
        },
        [&]
        {
            rig.call (IC::SongPreviewEnter);
            rig.call (IC::SongPreviewPlay);
            AppRig::pump (20);
            rig.call (IC::SongPreviewExit);
            settle();
        });

    measure (
        "load the Tool Set", rounds, [&] { settle(); },
        [&]
        {
            c.toolSets().load (toolSet.getFullPathName());
            settle();
        });

    if (rhythm() == nullptr)
    {
        std::fprintf (stderr, "the Tool Set came without its rhythm machine\n");
        return 1;
    }

    int key = 0;
    measure (
        "change the key while playing", rounds,
        [&]
        {
            transport.Start();
            settle();
        },
        [&]
        {
            key = key == 3 ? -2 : 3;
            rhythm()->setRootChord (key);
            settle();
        });

    setLocateHoldProbe (nullptr);
    transport.Stop();
    rig.stop();
    return 0;
}
