// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "JuceMidiControlPorts.h"

#include "AlsaMessages.h"
#include "JuceMidiPorts.h"

namespace K390
{
namespace
{
// Keeps the ports JuceMidiPorts makes for the pedal out of the list, so they are never offered as
// control inputs.
bool isOwnPort (const juce::String& name)
{
    return name == JuceMidiPorts::inputPortName || name == JuceMidiPorts::outputPortName;
}
} // namespace

JuceMidiControlPorts::JuceMidiControlPorts() { AlsaMessages::routeToLog(); }

JuceMidiControlPorts::~JuceMidiControlPorts()
{
    // Each close() erases its entry, so the loop ends; every port is stopped before it is
    // destroyed.
    while (! inputs.empty())
        close (inputs.begin()->first);
}

juce::StringArray JuceMidiControlPorts::getInputNames()
{
    juce::StringArray names;

    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (! isOwnPort (device.name))
            names.addIfNotAlreadyThere (device.name);

    AlsaMessages::flushPending();
    return names;
}

bool JuceMidiControlPorts::open (const juce::String& name, juce::MidiInputCallback& callback)
{
    // An input already open is kept as it is: the `callback` given now is not used, and the first
    // one stays.
    if (inputs.count (name) != 0)
        return true;

    for (const auto& device : juce::MidiInput::getAvailableDevices())
    {
        // Only the first device of that name is opened; getInputNames() lists a repeated name
        // once.
        if (device.name != name)
            continue;

        auto port = juce::MidiInput::openDevice (device.identifier, &callback);

        if (port == nullptr)
            return false;

        port->start();
        inputs[name] = std::move (port);
        return true;
    }

    return false;
}

void JuceMidiControlPorts::close (const juce::String& name)
{
    const auto it = inputs.find (name);

    if (it == inputs.end())
        return;

    // Taken out of the map before it is stopped, so the map no longer holds it while the framework
    // waits.
    auto port = std::move (it->second);
    inputs.erase (it);

    // The framework waits for a delivery in progress to end before the port goes.
    port->stop();
    port.reset();
}

} // namespace K390
