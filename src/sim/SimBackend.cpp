// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SimBackend.h"
#include "platform/JuceMidiControlPorts.h"

#include "SimAudioDevice.h"
#include "SimHotPlugMonitor.h"
#include "SimMidiPorts.h"

namespace K390::Sim
{

SimBackend::SimBackend (SimPedal& pedalToUse) : pedal (pedalToUse) {}

void SimBackend::addAudioDeviceTypes (juce::AudioDeviceManager& manager)
{
    manager.addAudioDeviceType (std::make_unique<SimAudioDeviceType> (pedal));
}

std::unique_ptr<MidiPorts> SimBackend::createMidiPorts (juce::AudioDeviceManager&)
{
    return std::make_unique<SimMidiPorts> (pedal);
}

// Other MIDI inputs are the computer's own, with the simulated pedal too: a real foot switch
// drives the jam whichever pedal is attached.
std::unique_ptr<MidiControlPorts> SimBackend::createMidiControlPorts() { return std::make_unique<JuceMidiControlPorts>(); }

std::unique_ptr<HotPlugMonitor> SimBackend::createHotPlugMonitor() { return std::make_unique<SimHotPlugMonitor> (pedal); }

} // namespace K390::Sim
