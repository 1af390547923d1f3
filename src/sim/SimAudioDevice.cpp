// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SimAudioDevice.h"

#include "lib/ThreadName.h"

#include "platform/PedalIdentity.h"

namespace K390::Sim
{

SimAudioIODevice::SimAudioIODevice (SimPedal& pedalToUse, const juce::String& name)
    : juce::AudioIODevice (name, SimAudioDeviceType::typeName),
      juce::Thread ("Simulated Audio Clock"),
      pedal (pedalToUse)
{
}

SimAudioIODevice::~SimAudioIODevice() { close(); }

juce::String SimAudioIODevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                     double sampleRate, int bufferSizeSamples)
{
    // Reopening first closes, which stops any running callback.
    close();
    lastError.clear();

    // The checks run in order and only the first problem is reported. A sample rate or buffer size
    // of 0 means "use the default".
    if (! pedal.isPlugged())
        lastError = "The device is not connected";
    else if (sampleRate != 0.0 && sampleRate != 44100.0)
        lastError = "Sample rate not supported: " + juce::String (sampleRate);
    else if (bufferSizeSamples != 0 && (bufferSizeSamples < minBufferSize || bufferSizeSamples > maxBufferSize))
        lastError = "Buffer size not supported: " + juce::String (bufferSizeSamples);

    if (lastError.isNotEmpty())
        return lastError;

    // A size of 0 falls back to the default of 512.
    bufferSize = bufferSizeSamples != 0 ? bufferSizeSamples : getDefaultBufferSize();
    activeInputs = inputChannels;
    // Only channels 0 and 1 survive. A request of 0b1011 becomes 0b0011.
    activeInputs.setRange (2, activeInputs.getHighestBit() + 1, false);
    activeOutputs = outputChannels;
    activeOutputs.setRange (2, activeOutputs.getHighestBit() + 1, false);
    // The buffers are sized once here, and renderBlock() always works with bufferSize samples.
    inputBuffer.setSize (2, bufferSize);
    outputBuffer.setSize (2, bufferSize);
    opened = true;
    return {};
}

void SimAudioIODevice::close()
{
    stop();
    opened = false;
}

void SimAudioIODevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // Starting an unopened device, or with a null callback, does nothing.
    if (! opened || newCallback == nullptr)
        return;

    stop();
    // The callback is prepared before it is published under the lock, so it never receives a block
    // first.
    newCallback->audioDeviceAboutToStart (this);

    {
        const juce::ScopedLock sl (callbackLock);
        callback = newCallback;
    }

    pedal.deviceStarted (this);

    // Only the real-time clock gets a thread. With any other clock, blocks come only from direct
    // calls to renderBlock().
    if (pedal.getAudioClock() == SimPedal::AudioClock::realTime)
        startThread (juce::Thread::Priority::highest);
}

void SimAudioIODevice::stop()
{
    // Waited for, never killed: the thread may be inside the audio callback, holding the
    // transport's lock, which a killed thread would never release.
    stopThread (-1);
    // The thread is stopped before the pedal hears of it, so no block is rendered afterwards by
    // this device's thread.
    pedal.deviceStopped (this);

    juce::AudioIODeviceCallback* old = nullptr;

    {
        const juce::ScopedLock sl (callbackLock);
        // After the swap no block can reach the old callback. audioDeviceStopped() then runs
        // outside the lock.
        std::swap (old, callback);
    }

    if (old != nullptr)
        old->audioDeviceStopped();
}

bool SimAudioIODevice::isPlaying()
{
    const juce::ScopedLock sl (callbackLock);
    return callback != nullptr;
}

bool SimAudioIODevice::renderBlock()
{
    // The lock is held through the whole callback, so stop() cannot clear the callback while a
    // block is running.
    const juce::ScopedLock sl (callbackLock);

    if (callback == nullptr || ! pedal.isPlugged())
        return false;

    const int n = bufferSize;
    pedal.renderInput (inputBuffer.getWritePointer (0), inputBuffer.getWritePointer (1), n);
    // Clearing the output means a callback that writes nothing yields silence.
    outputBuffer.clear();

    callback->audioDeviceIOCallbackWithContext (inputBuffer.getArrayOfReadPointers(), 2,
                                                outputBuffer.getArrayOfWritePointers(), 2, n, {});

    pedal.deliveredBlock (outputBuffer.getArrayOfReadPointers(), n);
    return true;
}

void SimAudioIODevice::run()
{
    setShortThreadName ("qel-sim-audio");

    // 512 samples give about 11.61 ms per block.
    const double blockMs = 1000.0 * bufferSize / 44100.0;
    double deadline = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        // The deadline advances by the exact block length, so rounding in the wait below does not
        // add up to drift.
        deadline += blockMs;
        const double now = juce::Time::getMillisecondCounterHiRes();

        // After a stall (a debugger, a loaded machine) start afresh instead of catching up.
        if (now - deadline > 1000.0)
            deadline = now;

        // When a block is late by less than a second, it is rendered without waiting so the clock
        // catches up.
        if (deadline > now)
            wait ((int) std::ceil (deadline - now));

        // stopThread() wakes the wait, so exit is checked again before rendering.
        if (! threadShouldExit())
            renderBlock();
    }
}

//==============================================================================
SimAudioDeviceType::SimAudioDeviceType (SimPedal& pedalToUse) : juce::AudioIODeviceType (typeName), pedal (pedalToUse) {}

juce::StringArray SimAudioDeviceType::getDeviceNames (bool) const
{
    // The device is listed only while the pedal is plugged in.
    if (! pedal.isPlugged())
        return {};

    return { PedalIdentity::audioDeviceName };
}

int SimAudioDeviceType::getDefaultDeviceIndex (bool) const { return 0; }

int SimAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // Every simulated device is index 0, and any other device gives -1.
    return dynamic_cast<SimAudioIODevice*> (device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* SimAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                       const juce::String& inputDeviceName)
{
    // The output name is preferred. Either way the one name must be the pedal's, and the pedal
    // must be plugged in.
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;

    if (! pedal.isPlugged() || name != PedalIdentity::audioDeviceName)
        return nullptr;

    return new SimAudioIODevice (pedal, name);
}

} // namespace K390::Sim
