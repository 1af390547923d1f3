// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MidiControlPorts.h"

#include <map>
#include <memory>

namespace K390
{

/** The computer's MIDI inputs through the framework's device list
    (juce::MidiInput::getAvailableDevices and openDevice: the ALSA sequencer). The application's
    own ports (JuceMidiPorts' "Pedal In" and "Pedal Out") are not listed. Message thread. */
class JuceMidiControlPorts : public MidiControlPorts
{
public:
    /** Sends the ALSA library's complaints to the log (AlsaMessages) before any port is listed. */
    JuceMidiControlPorts();
    ~JuceMidiControlPorts() override;

    juce::StringArray getInputNames() override;
    bool open (const juce::String& name, juce::MidiInputCallback& callback) override;
    void close (const juce::String& name) override;

private:
    std::map<juce::String, std::unique_ptr<juce::MidiInput>> inputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiControlPorts)
};

} // namespace K390
