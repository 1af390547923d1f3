// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390
{

/** The MIDI inputs the MIDI control listens to (foot switches, keyboards, controllers), apart
    from the pedal's port, which the connection code owns. Found by name, since the numbers the
    system gives ports change when a device is plugged in again.

    Message thread; callbacks run on the thread that delivers MIDI input (one thread for every
    input of a back end). */
class MidiControlPorts
{
public:
    virtual ~MidiControlPorts() = default;

    /** The names of the MIDI inputs present now. */
    virtual juce::StringArray getInputNames() = 0;

    /** Opens the input `name` and delivers its messages to `callback` (not owned; it must stay
        until the port is closed). False when it cannot be opened. */
    virtual bool open (const juce::String& name, juce::MidiInputCallback& callback) = 0;

    /** Closes the input `name`; when this returns, no delivery to its callback is in progress. */
    virtual void close (const juce::String& name) = 0;
};

} // namespace K390
