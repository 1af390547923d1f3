// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AudioProbe.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace K390::AudioProbe
{
namespace
{
/** What the caller and the worker share; the last of them to let go deletes it. */
struct Shared
{
    std::mutex mutex;
    std::condition_variable finished;
    // Written under the mutex with outcome; the waiter's predicate reads it, so a notify sent
    // before the wait began is not lost.
    bool done = false;
    Outcome outcome;
};

Outcome probe (const TypeFactory& makeType, const juce::String& inputName, const juce::String& outputName,
               double sampleRate)
{
    Outcome outcome;
    // Set only here, so just an outcome the worker finished carries answered = true.
    outcome.answered = true;

    const auto type = makeType();

    if (type == nullptr)
    {
        outcome.error = "this system offers no such device type";
        return outcome;
    }

    type->scanForDevices();
    // createDevice takes the output name first, then the input.
    const std::unique_ptr<juce::AudioIODevice> device (type->createDevice (outputName, inputName));

    if (device == nullptr)
    {
        outcome.error = "it is no longer listed";
        return outcome;
    }

    juce::BigInteger channels;
    // Bits 0 and 1: two channels in each direction.
    channels.setRange (0, 2, true);
    outcome.error = device->open (channels, channels, sampleRate, 0);
    // An empty error alone is not enough; the device must also report itself open.
    outcome.opened = outcome.error.isEmpty() && device->isOpen();

    if (outcome.opened)
        outcome.sampleRate = device->getCurrentSampleRate();
    else if (outcome.error.isEmpty())
        outcome.error = "it did not open";

    // Closed whether or not it opened: the probe only finds out whether it can.
    device->close();
    return outcome;
}
} // namespace

TypeFactory factoryFor (const juce::String& typeName)
{
    if (typeName == "ALSA")
        return []
        { return std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()); };

    if (typeName == "JACK")
        return []
        { return std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()); };

    return {};
}

Outcome run (TypeFactory makeType, const juce::String& inputName, const juce::String& outputName, double sampleRate,
             int timeoutMs)
{
    // Held by both caller and worker, so it outlives whichever finishes first, including a worker
    // still running after a timeout.
    auto shared = std::make_shared<Shared>();

    std::thread (
        [shared, makeType = std::move (makeType), inputName, outputName, sampleRate]
        {
            auto outcome = probe (makeType, inputName, outputName, sampleRate);

            {
                const std::lock_guard<std::mutex> lock (shared->mutex);
                shared->outcome = std::move (outcome);
                shared->done = true;
            }

            shared->finished.notify_all();
        })
        .detach();

    std::unique_lock<std::mutex> lock (shared->mutex);

    // The predicate form covers spurious wake-ups and a worker that finished before the wait
    // started.
    if (! shared->finished.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&shared] { return shared->done; }))
    {
        Outcome late;
        // E.g. timeoutMs 2500 gives "2.5 s"; answered stays false.
        late.error = "it did not answer within " + juce::String (timeoutMs / 1000.0, 1) + " s";
        return late;
    }

    // Copied while the lock is still held, because the worker writes it under the same mutex.
    return shared->outcome;
}

} // namespace K390::AudioProbe
