// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// A flood of MIDI control messages against the real controller: the MIDI threads hand over
// without allocating, the audio callback stays free of allocations, and the message thread keeps
// answering.

#include "audio/MidiMain.h"
#include "main/CommandIds.h"
#include "main/MidiControl.h"
#include "support/AllocationCounter.h"
#include "support/AppRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace K390;
using QelTest::AppRig;

namespace
{
/** The longest time, in milliseconds, that `posts` messages posted one after another waited
    before the message thread (this one) ran them. */
double longestAnswer (int posts)
{
    double longest = 0.0;

    for (int i = 0; i < posts; ++i)
    {
        bool done = false;
        double answered = 0.0;
        const auto posted = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::callAsync (
            [&]
            {
                answered = juce::Time::getMillisecondCounterHiRes();
                done = true;
            });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        longest = std::max (longest, answered - posted);
    }

    return longest;
}

/** The i-th message of a flood: notes on and off, a controller sweeping and repeating itself,
    program changes. */
juce::MidiMessage floodMessage (int i)
{
    switch (i % 5)
    {
        case 0:
            return juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100);
        case 1:
            return juce::MidiMessage::noteOff (1, 36);
        case 2:
            return juce::MidiMessage::controllerEvent (1, 11, (i / 5) % 128);
        case 3:
            return juce::MidiMessage::controllerEvent (1, 64, 127);
        default:
            return juce::MidiMessage::programChange (1, (i / 5) % 4);
    }
}
} // namespace

TEST (AudioThread, AFloodOfTenThousandMidiMessagesASecondStallsNeitherTheAudioNorTheMessageThread)
{
    constexpr const char* floodPort = "Flood MIDI 1";
    AppRig rig;
    rig.folders.createUserFolders();
    rig.backend.controlPorts->plug (floodPort);
    rig.start();

    auto& midi = rig.controller->midiControl();
    int invoked = 0;
    midi.onCommand = [&invoked] (int) { ++invoked; };

    // The flood's note and the pedal's note are mapped, so the flood is acted on, not only read.
    midi.learn (CommandIds::tapTempo, false);
    rig.backend.controlPorts->send (floodPort, floodMessage (0));
    ASSERT_TRUE (rig.waitFor ([&] { return midi.getMap().getMappings().size() == 1; }));
    midi.learn (CommandIds::playStop, false);
    rig.controller->getMidiMain()->handleIncomingMidiMessage (nullptr,
                                                              juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90));
    ASSERT_TRUE (rig.waitFor ([&] { return midi.getMap().getMappings().size() == 2; }));

    // The baseline: how long a posted message waits with no MIDI coming in.
    const int posts = 20;
    const double baseline = longestAnswer (posts);

    std::atomic<bool> running{ true };
    std::atomic<int> audioAllocations{ -1 }, portAllocations{ -1 }, pedalAllocations{ -1 };

    std::thread audio (
        [&]
        {
            QelTest::AllocationCounter::Scope scope;

            while (running.load())
            {
                rig.step (1);
                juce::Thread::sleep (1);
            }

            audioAllocations = scope.allocations();
        });

    // 10,000 messages a second from a port for a second, as the framework's MIDI thread would
    // deliver them, and the pedal's own notes beside them on its thread.
    auto flood = [&] (std::atomic<int>& allocations, auto deliver)
    {
        return std::thread (
            [&allocations, deliver]
            {
                QelTest::AllocationCounter::Scope scope;
                const auto start = juce::Time::getMillisecondCounter();

                for (int ms = 0; ms < 1000; ++ms)
                {
                    for (int i = 0; i < 10; ++i)
                        deliver (floodMessage (ms * 10 + i));

                    while (juce::Time::getMillisecondCounter() - start < (juce::uint32) ms + 1)
                        std::this_thread::yield();
                }

                allocations = scope.allocations();
            });
    };

    auto& ports = *rig.backend.controlPorts;
    const juce::String portName (floodPort); // made here: the flood threads count every allocation
    auto* pedal = rig.controller->getMidiMain();
    std::thread port =
        flood (portAllocations, [&ports, &portName] (const juce::MidiMessage& m) { ports.send (portName, m); });
    std::thread pedalThread =
        flood (pedalAllocations,
               [pedal] (const juce::MidiMessage& m)
               {
                   pedal->handleIncomingMidiMessage (
                       nullptr, juce::MidiMessage::noteOn (1, 48, (juce::uint8) (m.getRawData()[0] & 0x7f)));
               });

    const double duringFlood = longestAnswer (posts);

    port.join();
    pedalThread.join();
    running = false;
    audio.join();
    AppRig::pump (50);

    // The counter adds up every armed thread's allocations: each figure covers the others too.
    EXPECT_EQ (portAllocations.load(), 0) << "the MIDI threads' hand-over allocates nothing";
    EXPECT_EQ (pedalAllocations.load(), 0);
    EXPECT_EQ (audioAllocations.load(), 0);
    EXPECT_GT (invoked, 0) << "the flood was acted on";
    EXPECT_LT (duringFlood, baseline + 100.0) << "baseline " << baseline << " ms";

    midi.onCommand = nullptr;
}
