#include "JuceMidiPorts.h"

namespace K390
{

JuceMidiPorts::JuceMidiPorts (juce::AudioDeviceManager& managerToUse) : manager (managerToUse) {}

JuceMidiPorts::~JuceMidiPorts()
{
    for (const auto& [identifier, callback] : callbacks)
        manager.removeMidiInputDeviceCallback (identifier, callback);
}

juce::String JuceMidiPorts::inputIdentifier (const juce::String& name) const
{
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (device.name == name)
            return device.identifier;

    if (const auto it = enabledInputs.find (name); it != enabledInputs.end())
        return it->second;

    return {};
}

juce::StringArray JuceMidiPorts::getInputNames()
{
    juce::StringArray names;

    for (const auto& device : juce::MidiInput::getAvailableDevices())
        names.add (device.name);

    for (const auto& [name, identifier] : enabledInputs)
        names.addIfNotAlreadyThere (name);

    return names;
}

void JuceMidiPorts::setInputEnabled (const juce::String& name, bool enabled)
{
    const auto identifier = inputIdentifier (name);

    if (identifier.isEmpty())
        return;

    manager.setMidiInputDeviceEnabled (identifier, enabled);

    if (enabled && manager.isMidiInputDeviceEnabled (identifier))
        enabledInputs[name] = identifier;
    else if (! enabled)
        enabledInputs.erase (name);
}

bool JuceMidiPorts::isInputEnabled (const juce::String& name)
{
    const auto identifier = inputIdentifier (name);
    return identifier.isNotEmpty() && manager.isMidiInputDeviceEnabled (identifier);
}

void JuceMidiPorts::addInputCallback (const juce::String& name, juce::MidiInputCallback* callback)
{
    const auto identifier = inputIdentifier (name);

    if (identifier.isEmpty())
        return;

    manager.addMidiInputDeviceCallback (identifier, callback);
    callbacks.emplace_back (identifier, callback);
}

void JuceMidiPorts::removeInputCallback (juce::MidiInputCallback* callback)
{
    // The framework removes a callback per identifier; it holds its callback lock while it
    // removes, so no delivery is in progress afterwards.
    for (auto it = callbacks.begin(); it != callbacks.end();)
    {
        if (it->second == callback)
        {
            manager.removeMidiInputDeviceCallback (it->first, callback);
            it = callbacks.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void JuceMidiPorts::setDefaultOutput (const juce::String& name)
{
    juce::String identifier;

    if (name.isNotEmpty())
        for (const auto& device : juce::MidiOutput::getAvailableDevices())
            if (device.name == name)
            {
                identifier = device.identifier;
                break;
            }

    manager.setDefaultMidiOutputDevice (identifier);
}

MidiOutputPort* JuceMidiPorts::getDefaultOutput() { return manager.getDefaultMidiOutput() != nullptr ? &output : nullptr; }

} // namespace K390
