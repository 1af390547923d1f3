// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SimPedal.h"
#include "platform/MidiPorts.h"

namespace K390::Sim
{

/** The simulated pedal's MIDI ports, as the computer lists them while it is plugged in: one input
    and one output named SimPedal::midiPortName. Like real ports, an enabled input and an open
    output belong to one plugging: after the pedal was unplugged they carry nothing, even once it
    is plugged in again, until they are enabled and opened anew. */
class SimMidiPorts : public MidiPorts
{
public:
    explicit SimMidiPorts (SimPedal& pedal);
    ~SimMidiPorts() override;

    juce::StringArray getInputNames() override;
    void setInputEnabled (const juce::String& name, bool enabled) override;
    bool isInputEnabled (const juce::String& name) override;
    void addInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override;
    void removeInputCallback (juce::MidiInputCallback* callback) override;
    void setDefaultOutput (const juce::String& name) override;
    MidiOutputPort* getDefaultOutput() override;

private:
    /** The pedal's output port of one plugging. */
    class Output : public MidiOutputPort
    {
    public:
        Output (SimPedal& p, int generation) : pedal (p), plugGeneration (generation) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            if (pedal.getPlugGeneration() == plugGeneration)
                pedal.getMidi().receive (message);
        }

    private:
        SimPedal& pedal;
        const int plugGeneration;
    };

    bool inputAlive() const;
    void updatePedalCallback();

    SimPedal& pedal;
    int inputGeneration = 0; // 0: not enabled
    juce::MidiInputCallback* callback = nullptr;
    std::unique_ptr<Output> output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimMidiPorts)
};

} // namespace K390::Sim
