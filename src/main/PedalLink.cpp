// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The pedal's audio device, MIDI ports, hot-plug and the backup and restore worker.

#include "PedalLink.h"

#include "ControllerUi.h"
#include "InstController.h"
#include "PedalAudioOpener.h"
#include "audio/BackupProgress.h"
#include "audio/DspMain.h"
#include "audio/MidiMain.h"
#include "platform/PedalIdentity.h"
#include "platform/PedalMidiPort.h"
#include "platform/PlatformBackend.h"
#include "platform/SoundCardUsers.h"

#include <iostream>

namespace K390
{
namespace
{
/** A change of the pedal's presence, handed from the hot-plug watcher to the message thread,
    which owns the device manager. */
struct DeviceChangeMessage : public juce::Message
{
    DeviceChangeMessage (bool nowAttached, int midiAttempt) : attached (nowAttached), attempt (midiAttempt) {}
    const bool attached;
    /** After an attach: which try of the MIDI port search this is (0 also opens the audio). */
    const int attempt;
};
} // namespace

PedalLink::PedalLink (InstController& c, PlatformBackend& backendToUse, ControllerUi& uiToUse)
    : controller (c),
      backend (backendToUse),
      ui (uiToUse)
{
}

PedalLink::~PedalLink() = default;

//==============================================================================
bool PedalLink::lookForPedal()
{
    attached = backend.isPedalPresent();
    return attached.load();
}

void PedalLink::makeMidi()
{
    midi = std::make_unique<MidiMain> (static_cast<MidiMainListener*> (this));
    midi->setLog (backend.getMidiLog());
    midiPorts = backend.createMidiPorts (deviceManager);
}

void PedalLink::prepareDevices()
{
    backend.addAudioDeviceTypes (deviceManager);

    // Nothing is opened here: a setup that names no device keeps the framework from trying its
    // default one. The pedal is the only device this application uses; connecting looks for it
    // in every device type (openAudio).
    juce::XmlElement noDevice ("DEVICESETUP");
    noDevice.setAttribute ("audioInputDeviceName", juce::String());
    noDevice.setAttribute ("audioOutputDeviceName", juce::String());
    deviceManager.initialise (2, 2, &noDevice, false);

    if (! attached.load())
        juce::Logger::writeToLog (InstController::logNoPedal);
}

void PedalLink::connectAtStart()
{
    backup = std::make_unique<BackupProgress> (&controller, [this] (ProgressWindowListener& listener)
                                               { ui.runProgress (listener, false); });
    connect (attached, true);
}

void PedalLink::startWatching() { devConnection = std::make_unique<DevConnection> (static_cast<DevConnectionListener*> (this), backend.createHotPlugMonitor()); }

void PedalLink::shutDown (bool tunerShown)
{
    shuttingDown = true;
    shutdownSignal.signal();
    midiTryDone.signal();
    devConnection.reset();

    midi->exitSlaveMode();

    if (tunerShown)
        midi->reqExitBypass();

    connect (false, true);
}

void PedalLink::release()
{
    // No MIDI reaches the worker any more.
    backup.reset();
    midiPorts.reset();
    midi.reset();
}

//==============================================================================
void PedalLink::connect (bool open, bool withMidi)
{
    // The device manager calls DspMain and its change listeners on this thread.
    jassert (juce::MessageManager::existsAndIsLockedByCurrentThread());

    if (open)
    {
        openAudio();

        // Whether or not the audio came up.
        if (withMidi)
            connectMidi();
    }
    else
    {
        if (withMidi)
            disconnectMidi();

        closeAudio();
    }
}

void PedalLink::toggleAudio()
{
    controller.getDspMain()->stopAll();
    connect (! isAudioOpen(), false);
}

bool PedalLink::isAudioOpen()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

void PedalLink::withoutAudioCallback (const std::function<void()>& work)
{
    auto* dsp = controller.getDspMain();
    deviceManager.removeAudioCallback (dsp);
    work();

    if (isAudioOpen())
        deviceManager.addAudioCallback (dsp);
}

void PedalLink::connectionSetting()
{
    controller.getDspMain()->stopAll();

    if (! isAudioOpen())
        return;

    auto& settings = controller.getSettings();

    if (const int chosen = ui.runConnectionSetting (deviceManager, settings.AudioDeviceType); chosen != 0)
        settings.BufferSize = chosen;

    deviceManager.restartLastAudioDevice();
}

void PedalLink::openAudio()
{
    // Each connection looks again: a JACK server may have started, or a sound server let go.
    refreshDeviceList();

    auto& settings = controller.getSettings();
    const auto holders =
        SoundCardUsers::usersOfCards (juce::File (SoundCardUsers::defaultProcAsound), PedalIdentity::audioDeviceName,
                                      juce::File (SoundCardUsers::defaultProc));
    std::vector<AudioCandidates::TypeListing> listings;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        listings.push_back ({ type->getTypeName(), type->getDeviceNames (true), type->getDeviceNames (false) });

    const auto candidates = AudioCandidates::list (listings, PedalIdentity::audioDeviceName, settings.AudioDeviceType,
                                                   AudioCandidates::isJackServer (holders));
    PedalAudioOpener opener (deviceManager, settings.BufferSize, controller.isFirstStart());
    const auto result = AudioCandidates::openFirst (candidates, opener);

    for (const auto& line : result.log)
        juce::Logger::writeToLog (line);

    audioBusy = AudioCandidates::describeBusy (candidates, result, holders);

    if (! audioBusy.isEmpty())
    {
        juce::Logger::writeToLog (audioBusy.text);
        std::cerr << "qel-tools: " << audioBusy.text << std::endl;
    }

    if (result.opened < 0)
    {
        juce::Logger::writeToLog (InstController::logAudioInit);
        DspMain::s_isConnected = false;
        return;
    }

    settings.AudioDeviceType = candidates[result.opened].typeName;
    deviceManager.addAudioCallback (controller.getDspMain());
    DspMain::s_isConnected = true;
    controller.firstAudioOpened();
}

void PedalLink::closeAudio()
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    deviceManager.getAudioDeviceSetup (setup);
    setup.inputDeviceName = {};
    setup.outputDeviceName = {};
    setup.bufferSize = 0;
    setup.sampleRate = 0;
    deviceManager.setAudioDeviceSetup (setup, false);

    deviceManager.removeAudioCallback (controller.getDspMain());
    deviceManager.closeAudioDevice();
    DspMain::s_isConnected = false;
    audioBusy = {};
}

void PedalLink::refreshDeviceList()
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->scanForDevices();
}

//==============================================================================
void PedalLink::connectMidi()
{
    for (int attempt = 0; attempt < midiSearchTries; ++attempt)
    {
        if (attempt > 0)
            backend.pause (midiSearchPauseMs, shutdownSignal);

        if (shuttingDown.load())
            return;

        if (tryConnectMidi())
            return;
    }

    juce::Logger::writeToLog (InstController::logMidiInit);
}

bool PedalLink::tryConnectMidi()
{
    // The default output is about to be replaced: nothing may send through the old one.
    midi->setMidiOutput (nullptr);

    if (PedalMidiPort::connect (*midiPorts, PedalIdentity::productName, midi.get()).isEmpty())
        return false;

    auto* output = midiPorts->getDefaultOutput();

    if (output == nullptr)
        return false;

    midi->setMidiOutput (output);
    midi->enterSlaveMode();
    midi->sendEditBuf (&controller.getProject().editBuf);
    return true;
}

void PedalLink::disconnectMidi()
{
    // The pedal may be another one when it comes back.
    if (backup != nullptr)
        backup->forgetMemory();

    midiPorts->removeInputCallback (midi.get());
    midi->setMidiOutput (nullptr);
    PedalMidiPort::disableInput (*midiPorts, PedalIdentity::productName);
    midiPorts->setDefaultOutput ({});
}

void PedalLink::sendEditBuf (const EditBuf* patch)
{
    if (midi != nullptr)
        midi->sendEditBuf (patch);
}

void PedalLink::setTunerBypass (bool on)
{
    // The tuner section may come and go while the application shuts down, after the MIDI handler
    // has gone.
    if (midi != nullptr)
        on ? midi->reqEnterBypass() : midi->reqExitBypass();
}

//==============================================================================
void PedalLink::devChanged()
{
    const bool now = backend.isPedalPresent();

    if (now == attached.load())
        return;

    attached = now;

    // The device manager, its callbacks and the settings belong to the message thread. A message
    // still queued when the link goes is dropped by the framework.
    if (! now)
    {
        postMessage (new DeviceChangeMessage (false, 0));
        return;
    }

    // The USB audio device needs this time to appear.
    backend.pause (attachPauseMs, shutdownSignal);

    // The MIDI ports may come up later than the audio device. The message thread makes each try
    // of the search (the first one opens the audio as well) and answers at once; the pauses
    // between the tries are spent here, so that the message thread never waits for them.
    for (int attempt = 0; attempt < midiSearchTries; ++attempt)
    {
        if (attempt > 0)
        {
            backend.pause (midiSearchPauseMs, shutdownSignal);

            // Unplugged meanwhile: the monitor's next notification disconnects.
            if (! backend.isPedalPresent())
                return;
        }

        midiTryDone.reset();

        if (shuttingDown.load())
            return;

        postMessage (new DeviceChangeMessage (true, attempt));
        midiTryDone.wait();

        if (shuttingDown.load() || midiTryConnected.load())
            return;
    }
}

void PedalLink::handleMessage (const juce::Message& message)
{
    if (const auto* change = dynamic_cast<const DeviceChangeMessage*> (&message))
        applyDeviceChange (change->attached, change->attempt);
}

void PedalLink::applyDeviceChange (bool nowAttached, int attempt)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    // A later change that has already been seen makes this one stale; its own message follows.
    const bool current = ! shuttingDown.load() && nowAttached == attached.load();

    if (! nowAttached)
    {
        if (current)
        {
            connect (false, true);
            controller.postUpdate (UpdateProj);
        }

        return;
    }

    bool connected = false;

    if (current)
    {
        if (attempt == 0)
            openAudio();

        connected = tryConnectMidi();

        if (! connected && attempt == midiSearchTries - 1)
            juce::Logger::writeToLog (InstController::logMidiInit);

        // The audio came up (or not) with the first try; a later one changes only the MIDI link.
        if (attempt == 0 || connected)
            controller.postUpdate (UpdateProj);
    }

    // The hot-plug watcher waits for this answer before its next try.
    midiTryConnected = connected;
    midiTryDone.signal();
}

void PedalLink::midiReceived (MidiRecvEv* ev)
{
    const std::unique_ptr<MidiRecvEv> owned (ev);

    if (ev == nullptr)
        return;

    controller.storePedalEdit (*ev);

    if (backup != nullptr)
        backup->midiReceived (*ev);
}

//==============================================================================
bool PedalLink::runPedalRun (bool restore, PedalRun& run)
{
    if (run.group == nullptr || backup == nullptr)
        return false;

    // A recent reading answers without the pedal (and without stopping the audio).
    std::vector<EditBuf> recent;

    if (! restore && run.recentMs > 0 && backup->getRecentMemory (run.recentMs, recent))
        return backup->start (run, false);

    bool done = false;
    withoutAudioCallback ([&] { done = backup->start (run, restore); });
    return done;
}

bool PedalLink::backupOrRestore (bool restore, PatchSet* group, int limit)
{
    if (group == nullptr || backup == nullptr)
        return false;

    // No audio is processed while the worker talks to the pedal.
    bool done = false;
    withoutAudioCallback ([&] { done = restore ? backup->startRestore (group, limit) : backup->startBackup (group); });
    return done;
}

} // namespace K390
