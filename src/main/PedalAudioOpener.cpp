// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PedalAudioOpener.h"

#include "platform/AudioDeviceMatch.h"
#include "platform/AudioProbe.h"

namespace K390
{
namespace
{
using AudioCandidates::Attempt;

/** The pedal's audio: two channels each way. */
constexpr int pedalChannels = 2;

/** A device's error text as one line, busy or not. */
Attempt failure (const juce::String& error)
{
    // Flattens the text to one line: "Device busy.\r\n" becomes "Device busy", which is then
    // reported as busy.
    const auto why = error.replace ("\r", " ").replace ("\n", " ").trim().trimCharactersAtEnd (".");
    return why.containsIgnoreCase ("busy") ? Attempt::busy (why) : Attempt::failed (why);
}
} // namespace

PedalAudioOpener::PedalAudioOpener (juce::AudioDeviceManager& managerToUse, int& bufferSettingToUse, bool isFirstRun)
    : manager (managerToUse),
      bufferSetting (bufferSettingToUse),
      firstRun (isFirstRun)
{
}

Attempt PedalAudioOpener::open (const AudioCandidates::Candidate& candidate)
{
    // When a factory exists for the type, the devices are probed first with a time limit; other
    // types go straight to the device manager.
    if (auto makeType = AudioProbe::factoryFor (candidate.typeName))
    {
        const auto probe = AudioProbe::run (std::move (makeType), candidate.inputName, candidate.outputName,
                                            AudioCandidates::pedalRate, probeTimeoutMs);

        // A failed probe returns before the manager is touched.
        if (! probe.opened)
            return failure (probe.error);

        // A JACK server runs at its own rate, whatever is asked for.
        if (probe.sampleRate != AudioCandidates::pedalRate)
            return Attempt::wrongRate (probe.sampleRate);
    }

    selectType (candidate.typeName);

    juce::String error;
    int tryBuffer = 0;

    // On the first run, the device's own size (0) is asked for first and the fallback size after
    // it.
    if (firstRun)
    {
        openDevices (candidate, 0, error);
        tryBuffer = fallbackBufferSize;
    }

    // The fallback size is tried only when the first size leaves the device closed.
    if (! openDevices (candidate, tryBuffer, error))
        openDevices (candidate, fallbackBufferSize, error);

    int size = 0;

    if (isOpen())
    {
        // The stored setting wins; with none, the size just tried is used. Either is matched
        // against the sizes the device offers.
        const int wanted = bufferSetting != 0 ? bufferSetting : tryBuffer;
        size = AudioDeviceMatch::chooseBufferSize (wanted, manager.getCurrentAudioDevice()->getAvailableBufferSizes());

        // Reopened at the pedal's rate too: with no rate asked for, a device may come back at
        // another one.
        openDevices (candidate, size, error);
    }

    if (! isOpen())
    {
        close();
        // Without an error text from the manager, a plain reason is given.
        return failure (error.isNotEmpty() ? error : "it did not open");
    }

    if (const double rate = manager.getCurrentAudioDevice()->getCurrentSampleRate(); rate != AudioCandidates::pedalRate)
    {
        close();
        return Attempt::wrongRate (rate);
    }

    // Inputs that only monitor an output cannot carry the pedal's signal, so the candidate is
    // refused.
    if (AudioDeviceMatch::onlyMonitors (manager.getCurrentAudioDevice()->getInputChannelNames()))
    {
        close();
        return Attempt::failed ("its inputs are only the monitor of an output, not the pedal's input");
    }

    chooseInputChannels();

    // Choosing channels reopens the device, which can leave it closed.
    if (! isOpen())
    {
        close();
        return Attempt::failed ("its capture channels could not be chosen");
    }

    // The size that worked is stored so that the next start asks for it.
    if (size != 0)
        bufferSetting = size;

    return Attempt::opened();
}

void PedalAudioOpener::selectType (const juce::String& typeName)
{
    if (manager.getCurrentAudioDeviceType() == typeName)
        return;

    // The manager's own way to switch types opens the new type's default device (some other sound
    // card, or the desktop's sound server); a setup naming the type and no device opens nothing.
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", typeName);
    setup.setAttribute ("audioInputDeviceName", juce::String());
    setup.setAttribute ("audioOutputDeviceName", juce::String());
    // Two channels each way with the named type; false keeps the manager from opening a default
    // device when this setup opens nothing.
    manager.initialise (pedalChannels, pedalChannels, &setup, false);
}

bool PedalAudioOpener::openDevices (const AudioCandidates::Candidate& candidate, int bufferSize, juce::String& error)
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    // Starts from the current setup so that the fields not set here are kept.
    manager.getAudioDeviceSetup (setup);
    setup.inputDeviceName = candidate.inputName;
    setup.outputDeviceName = candidate.outputName;
    setup.bufferSize = bufferSize;
    setup.sampleRate = AudioCandidates::pedalRate;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    // The error is replaced only by non-empty text, so an earlier reason survives a later silent
    // failure; the result follows the device's state.
    if (const auto problem = manager.setAudioDeviceSetup (setup, true); problem.isNotEmpty())
        error = problem;

    return isOpen();
}

void PedalAudioOpener::chooseInputChannels()
{
    auto* device = manager.getCurrentAudioDevice();
    const auto names = device->getInputChannelNames();

    // With two inputs or fewer, the defaults are kept.
    if (names.size() <= pedalChannels)
        return;

    const auto wanted = AudioDeviceMatch::chooseInputChannels (names, pedalChannels);

    // Reopening is skipped when the wanted channels are already active.
    if (wanted == device->getActiveInputChannels())
        return;

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    manager.getAudioDeviceSetup (setup);
    setup.useDefaultInputChannels = false;
    setup.inputChannels = wanted;
    manager.setAudioDeviceSetup (setup, true);
}

bool PedalAudioOpener::isOpen() const
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

void PedalAudioOpener::close()
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    manager.getAudioDeviceSetup (setup);
    setup.inputDeviceName = {};
    setup.outputDeviceName = {};
    // False keeps the emptied setup from counting as the chosen device before the device is
    // closed.
    manager.setAudioDeviceSetup (setup, false);
    manager.closeAudioDevice();
}

} // namespace K390
