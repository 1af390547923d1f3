// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "BackupProgress.h"
#include "MidiMain.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390
{
class MidiPorts;
class PlatformBackend;

/** The pedal's memory without the application: its MIDI ports, the protocol handler and the
    backup worker, as qel-pedal (and the benchmark) use them. It answers the worker's direct calls
    by sending the messages, and passes the pedal's messages to the worker, exactly as the
    application's controller does.

    Message thread for construction, connect(), the runs and destruction; the pedal's messages
    arrive on the MIDI input thread.
*/
class PedalSession : public EngineOwner, public MidiMainListener
{
public:
    /** `backend` (the real devices or the simulated pedal) must outlive the session; `runner`
        shows each run's progress (see BackupProgress). */
    PedalSession (PlatformBackend& backend, BackupProgress::ProgressRunner runner);
    ~PedalSession() override;

    /** Finds the pedal's MIDI ports by name and switches the pedal into editor mode; false when
        no port of the pedal could be opened. */
    bool connect();

    /** Leaves editor mode and closes the ports (also done by the destructor). */
    void disconnect();

    bool isConnected() const noexcept { return connected; }

    BackupProgress& getWorker() noexcept { return *worker; }
    MidiMain& getMidi() noexcept { return *midi; }

    /** The device link's direct calls (ReqIdentity ... ReqExitBypass) send their message; every
        other code answers 0. Any thread. */
    int DirectCall (int code, int a, int b, int c, void* p) override;

    /** Nothing shows messages here: `m` is deleted. */
    void RequestMessage (InstContMesBase* m) override;

    /** A message from the pedal (MIDI input thread): handed to the worker, then deleted. */
    void midiReceived (MidiRecvEv* ev) override;

private:
    PlatformBackend& backend;
    juce::AudioDeviceManager deviceManager;
    std::unique_ptr<MidiMain> midi;
    std::unique_ptr<MidiPorts> ports;
    std::unique_ptr<BackupProgress> worker;
    juce::String inputName;
    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalSession)
};

} // namespace K390
