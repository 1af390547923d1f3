// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The cost of recorders in the audio callback, as a fraction of the block's time budget at 256
// frames and 44100 Hz, with the allocations the callback made.
//
//     qel-bench-recorder [BLOCKS]
//
// Eight recorders, each with a take of two regions, beside a rhythm machine's place in the jam
// (an item that plays a steady level: this branch measures the recorders; the rhythm machine's own
// cost is its benchmark's). Three runs of BLOCKS blocks (default 8000): all eight playing; all
// eight playing slowed (speed 70) through the time stretch module; four playing while four record.
// Every measured block plays the takes (the transport goes back to the start before it would pass
// their end), and its cost is the callback thread's CPU time, so that other work on a busy machine
// taking the processor away does not count as the callback's.

#include "audio/DspMain.h"
#include "audio/Recorder.h"
#include "audio/Synchronizer.h"
#include "lib/EngineOwner.h"
#include "sim/SimAudioDevice.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
constexpr int frames = 256;
constexpr int numRecorders = 8;
constexpr int takeSeconds = 30;

/** Answers the transport's questions; drops posted messages. */
struct Owner : K390::EngineOwner
{
    int DirectCall (int code, int, int, int, void*) override { return code == IsTunerVisible ? 0 : -1; }
    void RequestMessage (K390::InstContMesBase* m) override { delete m; }
};

/** The rhythm machine's place: a steady level on the shared transport. */
struct RhythmStandIn : K390::PlayableItem
{
    RhythmStandIn() : PlayableItem (RhythmMachine) {}
    void prepare (double, int) override {}
    void processPlay (juce::uint32, const float**, float** out, int offset, int count) override
    {
        juce::FloatVectorOperations::fill (out[0] + offset, 0.05f, count);
        juce::FloatVectorOperations::fill (out[1] + offset, 0.05f, count);
    }
    void processPreCnt (juce::uint32, const float**, float**, int, int) override {}
    juce::uint32 getSongLength() override { return 0xffffffffu; }
    bool readSetting (const juce::String&, const juce::String&) override { return true; }
};
} // namespace

/** The recording run records faster than real time, so its recordings lose frames: not news here. */
struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** The calling thread's CPU time in seconds. */
static double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const int blocks = argc > 1 ? juce::jmax (100, atoi (argv[1])) : 8000;
    const auto folder = juce::File::createTempFile ("qel-bench-recorder");

    K390::Sim::SimPedal pedal (K390::Sim::SimPedal::AudioClock::stepped);
    K390::Sim::SimAudioIODevice device (pedal, "USB Audio CODEC ");
    device.open (3, 3, 44100.0, frames);

    Owner owner;
    K390::DspMain dsp (&owner);
    dsp.setItemFactory (
        [&owner] (K390::PlayableItem::PlayableItemType type) -> K390::PlayableItem::Ptr
        {
            if (type == K390::PlayableItem::RecorderItem)
                return new K390::Recorder (&owner);

            return new RhythmStandIn();
        });
    dsp.addItem (K390::PlayableItem::RhythmMachine);

    for (int i = 0; i < numRecorders; ++i)
        dsp.addItem (K390::PlayableItem::RecorderItem);

    dsp.audioDeviceAboutToStart (&device);
    K390::DspMain::s_isConnected = true;

    auto jam = dsp.copyJamArray();
    std::vector<K390::Recorder*> recorders;

    for (int i = 0; i < numRecorders; ++i)
    {
        recorders.push_back (dynamic_cast<K390::Recorder*> (jam->getRecorder (i)));
        recorders.back()->writeSetting (folder.getFullPathName());
    }

    juce::AudioBuffer<float> in (2, frames), out (2, frames);
    auto& transport = K390::Synchronizer::getInstance()->getState();

    auto runBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            pedal.renderInput (in.getWritePointer (0), in.getWritePointer (1), frames);
            dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                  frames, {});
        }
    };

    // Takes of two regions: a recording of 30 s, then a punch-in over its middle. The blocks are
    // paced (a millisecond apart, about six times real time) so that the takes' writers keep up
    // and every take holds all its frames: a take with holes would make the runs below measure
    // silence in places, different on every run.
    auto recordAll = [&] (int blockCount)
    {
        for (auto* r : recorders)
            r->RecPressed (true);

        transport.StopImmediately();
        transport.Zero();
        transport.Start();

        for (int b = 0; b < blockCount; ++b)
        {
            runBlocks (1);
            juce::Thread::sleep (1);
        }

        for (auto* r : recorders)
            r->RecPressed (false);

        transport.StopImmediately();
    };

    recordAll (takeSeconds * 44100 / frames);

    for (auto* r : recorders)
        r->setPunchRange ({ 5 * 44100, 20 * 44100, true });

    recordAll (25 * 44100 / frames);

    std::printf ("Recorder cost at %d frames, the callback thread's CPU time per block as a fraction\n"
                 "of its budget (%d blocks each), with the allocations made in the callback\n",
                 frames, blocks);
    std::printf ("%-44s %10s %10s %10s %12s\n", "", "mean", "p99", "max", "allocations");

    auto measure = [&] (const char* name)
    {
        const double budget = frames / 44100.0;
        std::vector<double> costs;
        costs.reserve ((size_t) blocks);
        int allocations = 0;

        {
            QelTest::AllocationCounter::Scope scope;

            for (int i = 0; i < blocks; ++i)
            {
                // Back to the start a little before the takes' end (the blocks that start again
                // are measured: a loop in a real session makes them too).
                if (transport.getPosition() > (juce::uint32) (takeSeconds - 2) * 44100u)
                {
                    transport.StopImmediately();
                    transport.Zero();

                    for (auto* r : recorders)
                        r->Start();

                    transport.Start();
                }

                pedal.renderInput (in.getWritePointer (0), in.getWritePointer (1), frames);
                const auto start = threadSeconds();
                dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                      frames, {});
                costs.push_back ((threadSeconds() - start) / budget);
            }

            allocations = scope.allocations();
        }

        std::sort (costs.begin(), costs.end());
        double sum = 0.0;

        for (auto c : costs)
            sum += c;

        std::printf ("%-44s %10.5f %10.5f %10.5f %12d\n", name, sum / (double) costs.size(),
                     costs[(size_t) ((double) costs.size() * 0.99)], costs.back(), allocations);
    };

    for (auto* r : recorders)
        r->setPunchRange ({});

    transport.Zero();
    transport.Start();
    runBlocks (100);
    measure ("8 playing two-region takes + rhythm");

    // Slowed before anything records again: the takes of the recording run below would replace
    // the first four tracks' takes with what that run kept.
    transport.StopImmediately();
    transport.Zero();

    for (auto* r : recorders)
    {
        r->setSpeed (70);
        r->Start();
    }

    transport.Start();
    runBlocks (100);
    measure ("8 playing slowed (speed 70) + rhythm");

    transport.StopImmediately();
    transport.Zero();

    for (auto* r : recorders)
        r->setSpeed (100);

    for (int i = 0; i < numRecorders / 2; ++i)
        recorders[(size_t) i]->RecPressed (true);

    transport.Start();
    runBlocks (100);
    measure ("4 playing + 4 recording + rhythm");
    transport.StopImmediately();

    for (int i = 0; i < numRecorders / 2; ++i)
        recorders[(size_t) i]->RecPressed (false);

    K390::DspMain::s_isConnected = false;
    dsp.audioDeviceStopped();
    recorders.clear();
    jam = nullptr;
    folder.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
