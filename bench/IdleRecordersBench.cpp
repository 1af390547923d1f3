// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// What recorders cost in memory while they wait: the resident size of this process (VmRSS) with
// an empty jam, then with as many recorders as a Tool Set opens (64) prepared for the device and
// played through a few audio callbacks while idle, then armed with the transport stopped (each
// record file's streaming FIFO and writer thread), disarmed again, and slowed (speed 70, through
// the time stretch module).
//
//     qel-bench-idle-recorders [RECORDERS]
//
// Prints each state's resident size and the cost per recorder over the empty jam. Run it from a
// Release build: the sanitizers' shadow memory would swamp the figures.

#include "audio/DspMain.h"
#include "audio/Recorder.h"
#include "lib/EngineOwner.h"
#include "sim/SimAudioDevice.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int frames = 256;

/** Answers the transport's questions; drops posted messages. */
struct Owner : K390::EngineOwner
{
    int DirectCall (int code, int, int, int, void*) override { return code == IsTunerVisible ? 0 : -1; }
    void RequestMessage (K390::InstContMesBase* m) override { delete m; }
};

/** Nothing is logged: a missing module would be, and the figures say so anyway. */
struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** This process's resident size in kB. */
long residentKb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const int count = argc > 1 ? juce::jlimit (1, 1000, atoi (argv[1])) : 64;
    const auto folder = juce::File::createTempFile ("qel-bench-idle-recorders");

    K390::Sim::SimPedal pedal (K390::Sim::SimPedal::AudioClock::stepped);
    K390::Sim::SimAudioIODevice device (pedal, "USB Audio CODEC ");
    device.open (3, 3, 44100.0, frames);

    Owner owner;
    K390::DspMain dsp (&owner);
    dsp.setItemFactory ([&owner] (K390::PlayableItem::PlayableItemType) -> K390::PlayableItem::Ptr
                        { return new K390::Recorder (&owner); });
    dsp.audioDeviceAboutToStart (&device);
    K390::DspMain::s_isConnected = true;

    juce::AudioBuffer<float> in (2, frames), out (2, frames);
    auto runBlocks = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            pedal.renderInput (in.getWritePointer (0), in.getWritePointer (1), frames);
            dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                  frames, {});
        }
    };

    runBlocks (100);
    const long empty = residentKb();

    std::printf ("Resident size with %d recorders (kB; per recorder over the empty jam)\n", count);
    std::printf ("%-34s %10s %14s\n", "", "resident", "per recorder");
    std::printf ("%-34s %10ld %14s\n", "empty jam", empty, "");

    auto report = [&] (const char* state)
    {
        const long now = residentKb();
        std::printf ("%-34s %10ld %14.1f\n", state, now, (double) (now - empty) / count);
    };

    for (int i = 0; i < count; ++i)
        dsp.addItem (K390::PlayableItem::RecorderItem);

    dsp.audioDeviceAboutToStart (&device);
    auto jam = dsp.copyJamArray();
    std::vector<K390::Recorder*> recorders;

    for (int i = 0; i < jam->getNumRecorders(); ++i)
    {
        recorders.push_back (dynamic_cast<K390::Recorder*> (jam->getRecorder (i)));
        recorders.back()->writeSetting (folder.getFullPathName());
    }

    runBlocks (400);
    report ("idle (normal speed, not armed)");

    for (auto* r : recorders)
        r->RecPressed (true);

    runBlocks (100);
    report ("armed, the transport stopped");

    for (auto* r : recorders)
        r->RecPressed (false);

    runBlocks (100);
    report ("disarmed");

    for (auto* r : recorders)
        r->setSpeed (70);

    runBlocks (400);
    report ("slowed (speed 70)");

    K390::DspMain::s_isConnected = false;
    dsp.audioDeviceStopped();
    recorders.clear();
    jam = nullptr;
    folder.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
