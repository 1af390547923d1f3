// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PedalMidiPort.h"

namespace K390::PedalMidiPort
{

juce::String connect (MidiPorts& ports, const juce::String& name, juce::MidiInputCallback* callback)
{
    // Removing the callback first means that connecting again never delivers a message twice,
    // whichever port is found this time.
    ports.removeInputCallback (callback);

    juce::String found;
    // setInputEnabled reports nothing, so isInputEnabled is what shows whether the exact name
    // worked.
    ports.setInputEnabled (name, true);

    if (ports.isInputEnabled (name))
    {
        found = name;
    }
    else
    {
        for (const auto& input : ports.getInputNames())
        {
            // A substring match that ignores letter case: "p4v" matches "P4v MIDI 1".
            if (! input.toUpperCase().contains (name.toUpperCase()))
                continue;

            ports.setInputEnabled (input, true);

            if (ports.isInputEnabled (input))
            {
                found = input;
                break;
            }

            ports.setInputEnabled (input, false);
        }
    }

    if (found.isEmpty())
        return {};

    ports.addInputCallback (found, callback);
    // The output is opened by the input's name, so both directions use the same device.
    ports.setDefaultOutput (found);
    return found;
}

bool disableInput (MidiPorts& ports, const juce::String& name)
{
    for (const auto& input : ports.getInputNames())
    {
        if (input.containsIgnoreCase (name) && ports.isInputEnabled (input))
        {
            // The loop stops at the first match, so at most one input is disabled per call.
            ports.setInputEnabled (input, false);
            return true;
        }
    }

    return false;
}

} // namespace K390::PedalMidiPort
