// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SimPedal.h"

#include "SimAudioDevice.h"
#include "SimHotPlugMonitor.h"

namespace K390::Sim
{

SimPedal::SimPedal (AudioClock clockToUse) : clock (clockToUse) {}

SimPedal::~SimPedal()
{
    const juce::ScopedLock sl (deviceLock);
    // Taking the device lock waits for any stepped block still in progress before the check.
    jassert (runningDevice == nullptr); // the application closes its device before the pedal goes
}

void SimPedal::plug()
{
    // Plugging an already plugged pedal keeps its generation and notifies no one.
    if (plugged.load())
        return;

    // The generation rises before `plugged` turns true, so a thread that sees the pedal plugged
    // also sees the new generation.
    ++plugGeneration;
    plugged = true;
    notifyMonitors();
}

void SimPedal::unplug()
{
    // The exchange tests and clears in one step, so two concurrent unplugs notify only once.
    if (! plugged.exchange (false))
        return;

    // The MIDI side drops its pending replies and input callback before the monitors hear of the
    // unplug.
    midi.unplugged();
    notifyMonitors();
}

void SimPedal::announceOtherDevice() { notifyMonitors(); }

void SimPedal::addHotPlugMonitor (SimHotPlugMonitor* monitor)
{
    const juce::ScopedLock sl (monitorLock);
    monitors.push_back (monitor);
}

void SimPedal::removeHotPlugMonitor (SimHotPlugMonitor* monitor)
{
    const juce::ScopedLock sl (monitorLock);
    // Removes every entry of `monitor`; an unknown pointer changes nothing.
    monitors.erase (std::remove (monitors.begin(), monitors.end(), monitor), monitors.end());
}

void SimPedal::notifyMonitors()
{
    // Notifying under the lock that removeHotPlugMonitor takes keeps a monitor from being removed
    // mid-notification.
    const juce::ScopedLock sl (monitorLock);

    for (auto* m : monitors)
        m->notify();
}

void SimPedal::setGuitarPitches (const std::vector<double>& hz)
{
    const juce::ScopedLock sl (inputLock);
    guitar.setPitches (hz);
}

void SimPedal::setGuitarLevel (float level)
{
    const juce::ScopedLock sl (inputLock);
    guitar.setLevel (level);
}

void SimPedal::setGuitarPluckInterval (double seconds)
{
    const juce::ScopedLock sl (inputLock);
    guitar.setPluckInterval (seconds);
}

void SimPedal::setLatencies (int inputSamples, int outputSamples)
{
    inputLatency = inputSamples;
    outputLatency = outputSamples;
}

void SimPedal::renderInput (float* left, float* right, int n)
{
    {
        const juce::ScopedLock sl (inputLock);
        guitar.render (left, n);
    }

    // The guitar is mono; the right channel repeats the left.
    juce::FloatVectorOperations::copy (right, left, n);

    const juce::ScopedLock sl (outputLock);
    // The last argument lets the buffer reuse its memory once grown, so same-size blocks do not
    // reallocate on the audio thread.
    lastInput.setSize (2, n, false, false, true);
    lastInput.copyFrom (0, 0, left, n);
    lastInput.copyFrom (1, 0, right, n);
}

void SimPedal::deliveredBlock (const float* const* outputs, int n)
{
    {
        const juce::ScopedLock sl (outputLock);
        lastOutput.setSize (2, n, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            lastOutput.copyFrom (ch, 0, outputs[ch], n);
    }

    ++blocksRendered;
}

juce::AudioBuffer<float> SimPedal::getLastOutput() const
{
    const juce::ScopedLock sl (outputLock);
    return lastOutput;
}

juce::AudioBuffer<float> SimPedal::getLastInput() const
{
    const juce::ScopedLock sl (outputLock);
    return lastInput;
}

void SimPedal::deviceStarted (SimAudioIODevice* device)
{
    const juce::ScopedLock sl (deviceLock);
    runningDevice = device;
}

void SimPedal::deviceStopped (SimAudioIODevice* device)
{
    const juce::ScopedLock sl (deviceLock);

    // Only the device that is running clears the slot; a late stop from another device leaves it.
    if (runningDevice == device)
        runningDevice = nullptr;
}

int SimPedal::stepAudio (int blocks)
{
    jassert (clock == AudioClock::stepped);
    int ran = 0;

    for (int i = 0; i < blocks; ++i)
    {
        // The lock is taken per block, so deviceStopped can get in between blocks. With a device
        // that fails its third block, stepAudio (5) answers 2.
        const juce::ScopedLock sl (deviceLock);

        if (runningDevice == nullptr || ! runningDevice->renderBlock())
            break;

        ++ran;
    }

    return ran;
}

} // namespace K390::Sim
