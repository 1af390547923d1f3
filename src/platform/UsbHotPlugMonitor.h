// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "HotPlugMonitor.h"

#include <juce_core/juce_core.h>

#include <set>

struct udev;
struct udev_monitor;

namespace K390
{

/** USB hot-plug on Linux.

    With a running udev daemon it listens to the "udev" event source (devices announced once udev
    has set them up), filtered to USB devices, and reports the ones that carry the pedal's vendor and
    product identifiers. Without udev (as in containers) it polls the kernel's USB device list
    instead, and reports a change in the set of devices with the pedal's identifiers; when there is
    no such list either, it only waits to be stopped. None of this ever fails start-up.
*/
class UsbHotPlugMonitor : public HotPlugMonitor
{
public:
    enum class Mode
    {
        udev,
        sysfsPolling,
        idle
    };

    /** `sysfsUsbDevices` is where the kernel lists USB devices; `allowUdev` false skips udev (tests
        use it to exercise the polling with a folder of their own). */
    explicit UsbHotPlugMonitor (juce::File sysfsUsbDevices = juce::File ("/sys/bus/usb/devices"), bool allowUdev = true,
                                int pollIntervalMs = 1000);
    ~UsbHotPlugMonitor() override;

    bool waitForChange (int timeoutMs) override;
    void stop() override;

    Mode getMode() const noexcept { return mode; }

    /** Whether a udev event's "PRODUCT" property ("vendor/product/release" in hexadecimal, as the
        kernel writes it) names the pedal. */
    static bool productPropertyMatches (const juce::String& productProperty);

    /** Whether a sysfs USB device folder carries the pedal's vendor and product identifiers. */
    static bool folderHasPedalIds (const juce::File& folder);

    /** A USB identifier as sysfs and udev write it: hexadecimal digits (at most 8), white space
        around them allowed; -1 for anything else. */
    static int parseHexId (const juce::String& text);

    /** Whether texts of a vendor and a product identifier (as parseHexId() reads them) are the
        pedal's. */
    static bool idsArePedals (const juce::String& vendorId, const juce::String& productId);

private:
    bool waitForUdev (int timeoutMs);
    bool waitForPoll (int timeoutMs);

    /** Sysfs names of the devices with the pedal's identifiers. */
    std::set<juce::String> scanMatchingDevices() const;

    /** Waits for the stop signal or `fd` (when not negative); answers whether `fd` is readable. */
    bool waitReadable (int fd, int timeoutMs);

    juce::File usbDevices;
    const int pollInterval;
    Mode mode = Mode::idle;
    int stopFd = -1;
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    std::set<juce::String> lastSeen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UsbHotPlugMonitor)
};

} // namespace K390
