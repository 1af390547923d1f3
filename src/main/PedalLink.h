// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "DevConnection.h"
#include "audio/MidiRecvEv.h"
#include "platform/AudioCandidates.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>

namespace K390
{
class BackupProgress;
class ControllerUi;
class DspMain;
class EditBuf;
class InstController;
class MidiMain;
class MidiPorts;
class PatchSet;
class PlatformBackend;
struct PedalRun;

/** The application's link to the pedal: its audio device, its MIDI ports and protocol handler,
    USB attach and detach, and the backup and restore worker.

    Only the message thread opens and closes devices. The hot-plug watcher's thread reports a
    change (devChanged()) and hands the device work to the message thread one try at a time; the
    MIDI input thread delivers the pedal's messages (midiReceived()), which go into the Tool Set's
    edit buffer under its lock and on to the main view and the backup worker.

    Owned by the controller, which makes it at start-up and deletes it at shut-down after
    shutDown().
*/
class PedalLink : private juce::MessageListener, private DevConnectionListener, private MidiMainListener
{
public:
    PedalLink (InstController& controller, PlatformBackend& backend, ControllerUi& ui);
    ~PedalLink() override;

    //==============================================================================
    // Start-up and shut-down, in the controller's order (message thread).

    /** Whether the pedal is attached now (the presence test); remembered. */
    bool lookForPedal();

    /** Makes the MIDI protocol handler and the ports. */
    void makeMidi();

    /** Offers the back end's device types to the device manager and opens nothing yet. */
    void prepareDevices();

    /** Makes the backup worker, then connects the pedal's audio and MIDI when it is attached. */
    void connectAtStart();

    /** Starts the hot-plug watcher. */
    void startWatching();

    /** Stops the watcher (no connection in progress can switch editor mode on again), leaves
        editor mode and the tuner's bypass, and closes the ports and the device. */
    void shutDown (bool tunerShown);

    /** Deletes the backup worker, the ports and the MIDI handler, in this order. */
    void release();

    //==============================================================================
    // The audio device (message thread).

    /** Opens (true) or closes (false) the pedal's audio device and, with `withMidi`, its MIDI
        ports. */
    void connect (bool open, bool withMidi);

    /** The Connect command: the audio alone is opened or closed; MIDI stays as it is. */
    void toggleAudio();

    bool isAudioOpen();

    /** Takes the engine's callback off the device while `work` runs (a mixdown, a backup), and
        gives it back when the device is still open. */
    void withoutAudioCallback (const std::function<void()>& work);

    /** "Connection setting": the buffer-size panel; a size applied there becomes the setting. */
    void connectionSetting();

    /** What the user is told when the pedal is attached but another program holds its audio
        (empty otherwise). Set by each connection. */
    const AudioCandidates::BusyNotice& getAudioBusyNotice() const noexcept { return audioBusy; }

    juce::AudioDeviceManager& getAudioDeviceManager() noexcept { return deviceManager; }

    bool isPedalAttached() const noexcept { return attached.load(); }

    //==============================================================================
    // The pedal's MIDI side.

    /** The protocol handler; exists from makeMidi() to release(). */
    MidiMain* getMidiMain() noexcept { return midi.get(); }

    /** The pedal takes `patch` as its edit buffer. */
    void sendEditBuf (const EditBuf* patch);

    /** The tuner's bypass on or off (nothing once the handler has gone). */
    void setTunerBypass (bool on);

    BackupProgress* getBackupProgress() noexcept { return backup.get(); }

    /** A backup or restore run with the audio callback off the device; a backup answered from a
        recent reading leaves the audio running. True when it was done. */
    bool runPedalRun (bool restore, PedalRun& run);

    /** A backup into `group`, or a restore of its first `limit` patches. */
    bool backupOrRestore (bool restore, PatchSet* group, int limit);

    /** The MIDI port search: tries, and the pause between them. The pause after an attach. */
    static constexpr int midiSearchTries = 10;
    static constexpr int midiSearchPauseMs = 200;
    static constexpr int attachPauseMs = 1000;

private:
    void devChanged() override;
    void midiReceived (MidiRecvEv* ev) override;
    void handleMessage (const juce::Message& message) override;

    /** The message thread's half of devChanged(): a detach, or one try of an attach (`attempt`
        0 opens the audio too), answered through midiTryDone. */
    void applyDeviceChange (bool nowAttached, int attempt);

    /** Opens the pedal's audio: the first of its candidates (JACK, ALSA's direct and converting
        entries; the type that worked last time first) that opens at its rate. Logs each try; when
        the device is busy, says who holds it on stderr, in the log and in audioBusy. */
    void openAudio();
    void closeAudio();

    /** The MIDI port search with its pauses (start-up); logs a failure. */
    void connectMidi();
    /** One try of the search: binds the pedal's ports and sends it what it needs; no pause. */
    bool tryConnectMidi();
    void disconnectMidi();
    void refreshDeviceList();

    InstController& controller;
    PlatformBackend& backend;
    ControllerUi& ui;

    juce::AudioDeviceManager deviceManager;
    std::atomic<bool> attached { false };
    AudioCandidates::BusyNotice audioBusy;

    // `midi` is made at start-up and deleted at shut-down after the ports.
    std::unique_ptr<MidiMain> midi;
    std::unique_ptr<MidiPorts> midiPorts;
    std::unique_ptr<DevConnection> devConnection;

    /** Made before the pedal is connected and deleted after it is disconnected, so the MIDI input
        thread only ever sees it whole. */
    std::unique_ptr<BackupProgress> backup;

    /** Signalled at shut-down: ends the connection code's pauses at once. */
    juce::WaitableEvent shutdownSignal { true };
    /** An attach's try of the MIDI port search, answered by the message thread to the hot-plug
        watcher (also signalled at shut-down), and whether it bound the ports. */
    juce::WaitableEvent midiTryDone;
    std::atomic<bool> midiTryConnected { false };
    std::atomic<bool> shuttingDown { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalLink)
};

} // namespace K390
