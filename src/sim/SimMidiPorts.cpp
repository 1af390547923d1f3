// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SimMidiPorts.h"

namespace K390::Sim
{

// Keeps only a reference to the pedal, so the pedal must stay alive as long as these ports do.
SimMidiPorts::SimMidiPorts (SimPedal& pedalToUse) : pedal (pedalToUse) {}

SimMidiPorts::~SimMidiPorts()
{
    // Clears the pedal's input callback only when one was added through these ports.
    if (callback != nullptr)
        pedal.getMidi().setInputCallback (nullptr);
}

// An input is alive only while it was enabled during the current plugging. Enabled at generation
// 1, then unplugged and plugged again (generation 2), it stays dead until it is enabled anew.
bool SimMidiPorts::inputAlive() const { return inputGeneration != 0 && inputGeneration == pedal.getPlugGeneration() && pedal.isPlugged(); }

// Disabling passes null to the pedal but keeps the stored callback.
void SimMidiPorts::updatePedalCallback() { pedal.getMidi().setInputCallback (inputGeneration != 0 ? callback : nullptr); }

juce::StringArray SimMidiPorts::getInputNames()
{
    // The port stays listed after an unplug for as long as its input is still enabled.
    if (pedal.isPlugged() || inputGeneration != 0)
        return { SimPedal::midiPortName };

    return {};
}

void SimMidiPorts::setInputEnabled (const juce::String& name, bool enabled)
{
    if (name != SimPedal::midiPortName)
        return;

    if (! enabled)
        inputGeneration = 0;
    else if (! inputAlive() && pedal.isPlugged())
        inputGeneration = pedal.getPlugGeneration();

    updatePedalCallback();
}

bool SimMidiPorts::isInputEnabled (const juce::String& name) { return name == SimPedal::midiPortName && inputAlive(); }

void SimMidiPorts::addInputCallback (const juce::String& name, juce::MidiInputCallback* newCallback)
{
    // A callback offered to a disabled or unknown input is not remembered.
    if (name != SimPedal::midiPortName || inputGeneration == 0)
        return;

    callback = newCallback;
    updatePedalCallback();
}

void SimMidiPorts::removeInputCallback (juce::MidiInputCallback* oldCallback)
{
    if (callback != oldCallback)
        return;

    callback = nullptr;
    updatePedalCallback();
}

void SimMidiPorts::setDefaultOutput (const juce::String& name)
{
    // Any previous output is dropped first, so another name or an unplugged pedal leaves no
    // default output.
    output.reset();

    if (name == SimPedal::midiPortName && pedal.isPlugged())
        output = std::make_unique<Output> (pedal, pedal.getPlugGeneration());
}

MidiOutputPort* SimMidiPorts::getDefaultOutput() { return output.get(); }

} // namespace K390::Sim
