// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "LinuxBackend.h"
#include "JuceMidiControlPorts.h"

#include "AlsaMessages.h"
#include "JuceMidiPorts.h"
#include "PedalIdentity.h"
#include "UsbHotPlugMonitor.h"

#include <libudev.h>

namespace K390
{
namespace
{
/** Walks the USB devices udev knows; -1 when udev cannot be used, else whether the pedal is there. */
int isPedalPresentByUdev()
{
    auto* context = udev_new();

    if (context == nullptr)
        return -1;

    int found = 0;

    if (auto* enumerate = udev_enumerate_new (context))
    {
        udev_enumerate_add_match_subsystem (enumerate, "usb");
        udev_enumerate_add_match_property (enumerate, "DEVTYPE", "usb_device");
        udev_enumerate_scan_devices (enumerate);

        for (auto* entry = udev_enumerate_get_list_entry (enumerate); entry != nullptr && found == 0;
             entry = udev_list_entry_get_next (entry))
        {
            auto* device = udev_device_new_from_syspath (context, udev_list_entry_get_name (entry));

            if (device == nullptr)
                continue;

            const char* product = udev_device_get_sysattr_value (device, "product");

            const auto text = [device] (const char* attribute)
            {
                const char* value = udev_device_get_sysattr_value (device, attribute);
                return juce::String (value != nullptr ? value : "");
            };

            if (UsbHotPlugMonitor::idsArePedals (text ("idVendor"), text ("idProduct")) && product != nullptr &&
                juce::String (product).containsIgnoreCase (PedalIdentity::productName))
                found = 1;

            udev_device_unref (device);
        }

        udev_enumerate_unref (enumerate);
    }

    udev_unref (context);
    return found;
}
} // namespace

LinuxBackend::LinuxBackend (juce::File sysfsUsbDevices) : usbDevices (std::move (sysfsUsbDevices))
{
    // The MIDI ports and sound cards are looked at from here on.
    AlsaMessages::routeToLog();
}

bool LinuxBackend::isPedalDeviceFolder (const juce::File& folder)
{
    return UsbHotPlugMonitor::folderHasPedalIds (folder)
        && folder.getChildFile ("product").loadFileAsString().containsIgnoreCase (PedalIdentity::productName);
}

bool LinuxBackend::isPedalPresentInSysfs()
{
    for (const auto& entry : juce::RangedDirectoryIterator (usbDevices, false, "*", juce::File::findDirectories))
        if (isPedalDeviceFolder (entry.getFile()))
            return true;

    return false;
}

bool LinuxBackend::isPedalPresent()
{
    if (usbDevices == juce::File (defaultUsbDevices))
        if (const int byUdev = isPedalPresentByUdev(); byUdev >= 0)
            return byUdev == 1;

    return isPedalPresentInSysfs();
}

std::unique_ptr<MidiPorts> LinuxBackend::createMidiPorts (juce::AudioDeviceManager&)
{
    return std::make_unique<JuceMidiPorts>();
}

// Other MIDI inputs are the computer's own, with the simulated pedal too: a real foot switch
// drives the jam whichever pedal is attached.
std::unique_ptr<MidiControlPorts> LinuxBackend::createMidiControlPorts() { return std::make_unique<JuceMidiControlPorts>(); }

std::unique_ptr<HotPlugMonitor> LinuxBackend::createHotPlugMonitor()
{
    return std::make_unique<UsbHotPlugMonitor> (usbDevices, usbDevices == juce::File (defaultUsbDevices));
}

} // namespace K390
