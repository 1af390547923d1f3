#pragma once

#include "PlatformBackend.h"

namespace K390
{

/** The application's devices on a Linux computer: JUCE's ALSA and JACK audio types, and the pedal
    found on the USB bus. */
class LinuxBackend : public PlatformBackend
{
public:
    /** `sysfsUsbDevices` is where the kernel lists USB devices (tests point it elsewhere). */
    explicit LinuxBackend (juce::File sysfsUsbDevices = juce::File ("/sys/bus/usb/devices"));

    juce::String getName() const override { return "Linux"; }
    void addAudioDeviceTypes (juce::AudioDeviceManager&) override {}
    bool isPedalPresent() override;

    /** Whether a USB device folder of sysfs describes the pedal: its vendor and product
        identifiers and a product name containing the pedal's. */
    static bool isPedalDeviceFolder (const juce::File& folder);

private:
    juce::File usbDevices;
};

} // namespace K390
