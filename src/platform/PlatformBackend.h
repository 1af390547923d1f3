// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "HotPlugMonitor.h"
#include "MidiControlPorts.h"
#include "MidiLog.h"
#include "MidiPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390
{

/** The devices the application talks to: the real ones of this computer, or the simulated pedal.
    Apart from this choice, the application's code paths are the same for both. */
class PlatformBackend
{
public:
    virtual ~PlatformBackend() = default;

    /** A short name for the log ("Linux", "Simulated pedal"). */
    virtual juce::String getName() const = 0;

    /** Registers the audio device types the application may open. Called before the manager
        scans; a back end that registers none leaves the framework's own types (ALSA, JACK). */
    virtual void addAudioDeviceTypes (juce::AudioDeviceManager& manager) = 0;

    /** The presence test: whether the pedal is attached to the computer now. Any thread. */
    virtual bool isPedalPresent() = 0;

    /** The MIDI ports the connection code searches for the pedal's. `manager` outlives them. */
    virtual std::unique_ptr<MidiPorts> createMidiPorts (juce::AudioDeviceManager& manager) = 0;

    /** The other MIDI inputs the MIDI control listens to (foot switches, controllers). */
    virtual std::unique_ptr<MidiControlPorts> createMidiControlPorts() = 0;

    /** The USB attach and detach notifications the hot-plug watcher waits on. */
    virtual std::unique_ptr<HotPlugMonitor> createHotPlugMonitor() = 0;

    /** Waits `ms` milliseconds, or less when `wakeUp` is signalled (shut-down). The connection
        code's pauses go through here, so that tests can run them without the time passing. */
    virtual void pause (int ms, juce::WaitableEvent& wakeUp) { wakeUp.wait (ms); }

    /** The MIDI monitor ("--midi-log"), or null. Set before the controller starts. */
    void setMidiLog (std::unique_ptr<MidiLog> log) { midiLog = std::move (log); }
    MidiLog* getMidiLog() const noexcept { return midiLog.get(); }

private:
    std::unique_ptr<MidiLog> midiLog;
};

} // namespace K390
