// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390
{

/** Where the application's messages to the pedal go. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** Sends `message` at once. Any thread; its owner (MidiPorts) keeps the port alive until the
        default output is changed. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

/** The computer's MIDI ports as the connection code sees them: inputs that can be enabled and
    given a callback, and one default output. Ports are found by name, since the identifiers the
    system gives them change when a device is plugged in again.

    Called by the connection code only (serialised by the controller); callbacks run on the
    thread that delivers MIDI input.
*/
class MidiPorts
{
public:
    virtual ~MidiPorts() = default;

    /** Names of the MIDI inputs present (and of those still enabled after their device went). */
    virtual juce::StringArray getInputNames() = 0;

    virtual void setInputEnabled (const juce::String& name, bool enabled) = 0;
    virtual bool isInputEnabled (const juce::String& name) = 0;

    /** Delivers the messages of the enabled input `name` to `callback`. */
    virtual void addInputCallback (const juce::String& name, juce::MidiInputCallback* callback) = 0;

    /** Removes `callback` from every input; when this returns, no delivery to it is in progress. */
    virtual void removeInputCallback (juce::MidiInputCallback* callback) = 0;

    /** Opens the output `name` as the default output; an empty name (or one not present) closes it.
        The previous output is destroyed: clear every user of it first. */
    virtual void setDefaultOutput (const juce::String& name) = 0;

    /** The default output, or null when none is open. */
    virtual MidiOutputPort* getDefaultOutput() = 0;
};

} // namespace K390
