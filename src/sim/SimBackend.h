// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SimPedal.h"
#include "platform/PlatformBackend.h"

namespace K390::Sim
{

/** The application's devices when it runs against the simulated pedal. */
class SimBackend : public PlatformBackend
{
public:
    explicit SimBackend (SimPedal& pedal);

    juce::String getName() const override { return "Simulated pedal"; }
    void addAudioDeviceTypes (juce::AudioDeviceManager& manager) override;
    bool isPedalPresent() override { return pedal.isPlugged(); }
    std::unique_ptr<MidiPorts> createMidiPorts (juce::AudioDeviceManager& manager) override;
    std::unique_ptr<MidiControlPorts> createMidiControlPorts() override;
    std::unique_ptr<HotPlugMonitor> createHotPlugMonitor() override;

    SimPedal& getPedal() noexcept { return pedal; }

private:
    SimPedal& pedal;
};

} // namespace K390::Sim
