// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace K390
{

/** Opens an audio device once, on a worker thread and through a device type of its own, and
    closes it again: whether it opens, at which rate, and why not, without the caller waiting
    longer than a bound on a device or a sound server that does not answer.

    A worker that does not answer in time is left to finish on its own; it owns everything it
    touches, so nothing of the caller's is used after the caller has moved on. Any thread.
*/
namespace AudioProbe
{
struct Outcome
{
    /** False when the worker did not finish within the time. */
    bool answered = false;

    bool opened = false;

    /** The rate the device ran at, when it opened. */
    double sampleRate = 0.0;

    /** Why it did not open (the device's own error text). */
    juce::String error;
};

/** Makes a fresh device type; called on the worker thread. */
using TypeFactory = std::function<std::unique_ptr<juce::AudioIODeviceType>()>;

/** The framework's device type named `typeName` ("ALSA", "JACK"); empty for any other name (a
    type of the application's own, which needs no probe). */
TypeFactory factoryFor (const juce::String& typeName);

/** Lists the devices of a type made by `makeType`, opens the pair `inputName`/`outputName` with
    two channels each way at `sampleRate`, and closes it; waits at most `timeoutMs`. */
Outcome run (TypeFactory makeType, const juce::String& inputName, const juce::String& outputName, double sampleRate,
             int timeoutMs);
} // namespace AudioProbe

} // namespace K390
