// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MidiPorts.h"
#include "SeqConnections.h"

#include <map>
#include <memory>
#include <vector>

namespace K390
{

/** The computer's MIDI ports through the framework's ALSA sequencer client ("Qel Tools").

    The application talks to the pedal through ports of its own, "Pedal In" and "Pedal Out", which
    it connects to the pedal's port as a patchbay would: patchbays (aconnect, qjackctl, PipeWire's
    graph) show them under clear names with their connections, and can undo those. (The
    framework's way of opening another client's port makes a hidden port named after the other one
    and a connection that no patchbay may undo.)

    Ports are found by name at each call, since the numbers the system gives them change when a
    device is plugged in again; an input that was enabled stays listed after its device went, so
    that it can still be disabled.
*/
class JuceMidiPorts : public MidiPorts, private juce::MidiInputCallback
{
public:
    /** Sends the ALSA library's complaints to the log (AlsaMessages) before any port is listed. */
    JuceMidiPorts();
    ~JuceMidiPorts() override;

    juce::StringArray getInputNames() override;
    void setInputEnabled (const juce::String& name, bool enabled) override;
    bool isInputEnabled (const juce::String& name) override;
    void addInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override;
    void removeInputCallback (juce::MidiInputCallback* callback) override;
    void setDefaultOutput (const juce::String& name) override;
    MidiOutputPort* getDefaultOutput() override;

    /** The names of the application's own ports, as patchbays show them. */
    static constexpr const char* inputPortName = "Pedal In";
    static constexpr const char* outputPortName = "Pedal Out";

private:
    /** The default output seen as a MidiOutputPort. */
    class Output : public MidiOutputPort
    {
    public:
        explicit Output (JuceMidiPorts& o) : owner (o) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            if (auto* port = owner.outputPort.get())
                port->sendMessageNow (message);
        }

    private:
        JuceMidiPorts& owner;
    };

    /** An enabled input: the other client's port it is connected from, and the port of ours that
        receives. */
    struct Input
    {
        SeqConnections::Address from;
        std::unique_ptr<juce::MidiInput> port;
    };

    /** MIDI input thread: passes a message to the callbacks of the port it came to. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** The port named `name` among `devices` that is not one of ours; an invalid address when none. */
    SeqConnections::Address findPort (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name) const;

    /** The sequencer client our ports belong to, or -1 while there are none. */
    int ownClient() const;

    /** Disconnects and closes the input enabled as `name`, after its callbacks are removed. */
    void closeInput (const juce::String& name);

    std::map<juce::String, Input> inputs; // by the name of the other client's port
    std::unique_ptr<juce::MidiOutput> outputPort;
    SeqConnections::Address outputTo;
    Output output{ *this };
    SeqConnections connections;

    /** Held while a message is delivered and while the callbacks change (recursive: a callback may
        change them). */
    juce::CriticalSection callbackLock;
    std::vector<std::pair<juce::MidiInput*, juce::MidiInputCallback*>> callbacks; // our port, callback

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiPorts)
};

} // namespace K390
