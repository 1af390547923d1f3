// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "PlatformBackend.h"

namespace K390
{

/** The application's devices on a Linux computer: JUCE's ALSA and JACK audio types, the ALSA
    sequencer's MIDI ports, and the pedal found on the USB bus (through libudev, or sysfs). */
class LinuxBackend : public PlatformBackend
{
public:
    /** `sysfsUsbDevices` is where the kernel lists USB devices. Given another folder (tests), the
        presence test and the hot-plug polling read that folder instead of asking udev. */
    explicit LinuxBackend (juce::File sysfsUsbDevices = juce::File (defaultUsbDevices));

    juce::String getName() const override { return "Linux"; }
    void addAudioDeviceTypes (juce::AudioDeviceManager&) override {}
    bool isPedalPresent() override;
    std::unique_ptr<MidiPorts> createMidiPorts (juce::AudioDeviceManager& manager) override;
    std::unique_ptr<MidiControlPorts> createMidiControlPorts() override;
    std::unique_ptr<HotPlugMonitor> createHotPlugMonitor() override;

    /** Whether a USB device folder of sysfs describes the pedal: its vendor and product
        identifiers and a product name containing the pedal's. */
    static bool isPedalDeviceFolder (const juce::File& folder);

    static constexpr const char* defaultUsbDevices = "/sys/bus/usb/devices";

private:
    bool isPedalPresentInSysfs();

    juce::File usbDevices;
};

} // namespace K390
