// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "JuceMidiPorts.h"

#include "AlsaMessages.h"

namespace K390
{
namespace
{
SeqConnections::Address addressOf (const juce::MidiInput& port)
{
    return SeqConnections::Address::fromIdentifier (port.getIdentifier());
}
SeqConnections::Address addressOf (const juce::MidiOutput& port)
{
    return SeqConnections::Address::fromIdentifier (port.getIdentifier());
}
} // namespace

JuceMidiPorts::JuceMidiPorts() { AlsaMessages::routeToLog(); }

JuceMidiPorts::~JuceMidiPorts()
{
    {
        const juce::ScopedLock sl (callbackLock);
        callbacks.clear();
    }

    while (! inputs.empty())
        closeInput (inputs.begin()->first);

    setDefaultOutput ({});
}

// All our ports belong to one sequencer client, so any open one gives its number; when none is
// open, findPort() compares with -1 and skips nothing.
int JuceMidiPorts::ownClient() const
{
    for (const auto& [name, input] : inputs)
        if (input.port != nullptr)
            return addressOf (*input.port).client;

    return outputPort != nullptr ? addressOf (*outputPort).client : -1;
}

SeqConnections::Address JuceMidiPorts::findPort (const juce::Array<juce::MidiDeviceInfo>& devices,
                                                 const juce::String& name) const
{
    const int ours = ownClient();

    for (const auto& device : devices)
    {
        const auto address = SeqConnections::Address::fromIdentifier (device.identifier);

        // The first valid match by name wins. For example, if our "Pedal In" is client 130, a
        // device of client 130 with the same name is passed over.
        if (device.name == name && address.isValid() && address.client != ours)
            return address;
    }

    return {};
}

juce::StringArray JuceMidiPorts::getInputNames()
{
    AlsaMessages::flushPending();

    juce::StringArray names;
    const int ours = ownClient();

    // Names are added as found, so two devices with one name are listed twice.
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (ours < 0 || SeqConnections::Address::fromIdentifier (device.identifier).client != ours)
            names.add (device.name);

    // Enabled inputs stay listed after their device has gone, so the user can still disable them.
    for (const auto& [name, input] : inputs)
        names.addIfNotAlreadyThere (name);

    return names;
}

void JuceMidiPorts::setInputEnabled (const juce::String& name, bool enabled)
{
    if (! enabled)
    {
        closeInput (name);
        return;
    }

    // The device is looked up by name each time; when it is not found, nothing changes, and an
    // input already enabled keeps its old connection.
    const auto from = findPort (juce::MidiInput::getAvailableDevices(), name);

    if (! from.isValid())
        return;

    // Makes the entry when it is missing; it is erased again if no port can be made, so
    // isInputEnabled() stays false.
    auto& input = inputs[name];

    if (input.port == nullptr)
    {
        // Each enabled input gets a port of its own, all named "Pedal In", with this object as the
        // receiver.
        input.port = juce::MidiInput::createNewDevice (inputPortName, this);

        if (input.port == nullptr)
        {
            inputs.erase (name);
            return;
        }

        input.port->start();
    }

    // Plugged in again under another number: the old connection has gone with the device.
    if (input.from.isValid() && input.from != from)
        connections.disconnect (input.from, addressOf (*input.port));

    input.from = from;

    // A failed connection closes the whole input, so it no longer counts as enabled.
    if (! connections.connect (from, addressOf (*input.port)))
        closeInput (name);
}

bool JuceMidiPorts::isInputEnabled (const juce::String& name) { return inputs.find (name) != inputs.end(); }

void JuceMidiPorts::addInputCallback (const juce::String& name, juce::MidiInputCallback* callback)
{
    const auto it = inputs.find (name);

    if (it == inputs.end() || callback == nullptr)
        return;

    const juce::ScopedLock sl (callbackLock);
    // The callback is tied to our port, not to the name, so closeInput() drops it with the port.
    // Adding the same callback twice delivers each message twice.
    callbacks.emplace_back (it->second.port.get(), callback);
}

void JuceMidiPorts::removeInputCallback (juce::MidiInputCallback* callback)
{
    // Under the lock deliveries hold, so none to it is in progress once this returns.
    const juce::ScopedLock sl (callbackLock);
    // Removes the callback from every port it was added to.
    callbacks.erase (std::remove_if (callbacks.begin(), callbacks.end(),
                                     [callback] (const auto& c) { return c.second == callback; }),
                     callbacks.end());
}

void JuceMidiPorts::closeInput (const juce::String& name)
{
    const auto it = inputs.find (name);

    if (it == inputs.end())
        return;

    // Taken out and erased first, so the name no longer counts as enabled while the port is torn
    // down.
    auto port = std::move (it->second.port);
    const auto from = it->second.from;
    inputs.erase (it);

    // Ports are only made in setInputEnabled(), and an entry whose port could not be made is
    // erased there.
    if (port == nullptr)
        return;

    {
        const juce::ScopedLock sl (callbackLock);
        callbacks.erase (std::remove_if (callbacks.begin(), callbacks.end(),
                                         [&port] (const auto& c) { return c.first == port.get(); }),
                         callbacks.end());
    }

    connections.disconnect (from, addressOf (*port));

    // Deleted outside our lock: the framework waits for a delivery through the port to end, and a
    // delivery takes our lock.
    port->stop();
    port.reset();
}

void JuceMidiPorts::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    // As the framework's device manager did: active sensing is not passed on.
    if (message.isActiveSense())
        return;

    // A message reaches only the callbacks added for the port that received it.
    const juce::ScopedLock sl (callbackLock);

    for (const auto& [port, callback] : callbacks)
        if (port == source)
            callback->handleIncomingMidiMessage (source, message);
}

void JuceMidiPorts::setDefaultOutput (const juce::String& name)
{
    // The old port is disconnected and destroyed before anything else, so an empty or unknown name
    // leaves no output at all.
    if (outputPort != nullptr)
    {
        connections.disconnect (addressOf (*outputPort), outputTo);
        outputPort.reset();
    }

    outputTo = {};

    const auto to =
        name.isNotEmpty() ? findPort (juce::MidiOutput::getAvailableDevices(), name) : SeqConnections::Address{};

    if (! to.isValid())
        return;

    // Each call makes a fresh "Pedal Out" port.
    outputPort = juce::MidiOutput::createNewDevice (outputPortName);

    if (outputPort == nullptr)
        return;

    if (! connections.connect (addressOf (*outputPort), to))
    {
        outputPort.reset();
        return;
    }

    outputTo = to;
}

// Callers get the Output wrapper, which looks up outputPort at each send, so a pointer kept across
// setDefaultOutput() calls sends to whatever port is current.
MidiOutputPort* JuceMidiPorts::getDefaultOutput() { return outputPort != nullptr ? &output : nullptr; }

} // namespace K390
