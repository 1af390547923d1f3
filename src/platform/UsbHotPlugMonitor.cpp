// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "UsbHotPlugMonitor.h"

#include "PedalIdentity.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace K390
{
namespace
{
/** The control socket of a running udev daemon; without it the "udev" event source stays silent. */
constexpr const char* udevControl = "/run/udev/control";

/** Longer texts than this are no USB identifier (and would overflow the value). */
constexpr int maxHexDigits = 8;
} // namespace

// Trimming lets surrounding white space through, such as the newline at the end of a sysfs file. "
// 1a2b\n" becomes "1a2b" and then 6699. Empty text, more than 8 digits, or any non-hex character
// gives -1.
int UsbHotPlugMonitor::parseHexId (const juce::String& text)
{
    const auto t = text.trim();

    if (t.isEmpty() || t.length() > maxHexDigits || !t.containsOnly ("0123456789abcdefABCDEF"))
        return -1;

    // The value goes through an unsigned 32-bit cast before it becomes an int.
    return (int) (juce::uint32) t.getHexValue32();
}

bool UsbHotPlugMonitor::idsArePedals (const juce::String& vendorId, const juce::String& productId)
{
    // Both identifiers must match. A text that parseHexId() rejects counts as -1 and is compared
    // like any other value.
    return parseHexId (vendorId) == PedalIdentity::vendorId && parseHexId (productId) == PedalIdentity::productId;
}

UsbHotPlugMonitor::UsbHotPlugMonitor (juce::File sysfsUsbDevices, bool allowUdev, int pollIntervalMs)
    : usbDevices (std::move (sysfsUsbDevices)),
      pollInterval (juce::jmax (1, pollIntervalMs))
{
    // The eventfd is the stop signal that waitReadable() and waitForPoll() watch. If it cannot be
    // created, stopFd stays -1, which poll() ignores, so waits then end only by timeout or event.
    stopFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    // udev is only tried when its control socket exists. Otherwise the netlink source would
    // deliver nothing.
    if (allowUdev && juce::File (udevControl).exists())
    {
        context = udev_new();

        if (context != nullptr)
            monitor = udev_monitor_new_from_netlink (context, "udev");

        // The filter limits events to whole USB devices, leaving out their interfaces and other
        // subsystems. Receiving must be enabled before the descriptor reports events.
        if (monitor != nullptr && udev_monitor_filter_add_match_subsystem_devtype (monitor, "usb", "usb_device") >= 0
            && udev_monitor_enable_receiving (monitor) >= 0)
        {
            mode = Mode::udev;
            // Returning here skips the sysfs baseline, so lastSeen stays empty in udev mode.
            return;
        }

        // The libudev unref calls return null here. Assigning that result means the destructor
        // does not release these objects a second time.
        if (monitor != nullptr)
            monitor = udev_monitor_unref (monitor);

        if (context != nullptr)
            context = udev_unref (context);
    }

    // With neither udev nor a device folder, mode stays idle.
    if (usbDevices.isDirectory())
    {
        mode = Mode::sysfsPolling;
        // This baseline scan means devices already present at construction are not reported as a
        // change.
        lastSeen = scanMatchingDevices();
    }
}

UsbHotPlugMonitor::~UsbHotPlugMonitor()
{
    if (monitor != nullptr)
        udev_monitor_unref (monitor);

    if (context != nullptr)
        udev_unref (context);

    if (stopFd >= 0)
        close (stopFd);
}

void UsbHotPlugMonitor::stop()
{
    // The counter is never read back, so the descriptor stays readable for every later wait.
    const juce::uint64 one = 1;
    // The write can come from any thread. It makes stopFd readable for the current wait and for
    // every later one.
    const auto written = write (stopFd, &one, sizeof (one));
    juce::ignoreUnused (written);
}

bool UsbHotPlugMonitor::productPropertyMatches (const juce::String& productProperty)
{
    juce::StringArray parts;
    // A kernel value such as "46d/c52b/1201" splits into vendor "46d", product "c52b" and release
    // "1201".
    parts.addTokens (productProperty, "/", {});

    // With fewer than two parts the text cannot name the pedal.
    return parts.size() >= 2 && idsArePedals (parts[0], parts[1]);
}

bool UsbHotPlugMonitor::folderHasPedalIds (const juce::File& folder)
{
    // A missing identifier file loads as empty text, which parseHexId() turns into -1.
    return idsArePedals (folder.getChildFile ("idVendor").loadFileAsString(),
                         folder.getChildFile ("idProduct").loadFileAsString());
}

std::set<juce::String> UsbHotPlugMonitor::scanMatchingDevices() const
{
    std::set<juce::String> found;

    // The scan is not recursive and lists directories only. Entries without idVendor and idProduct
    // files fail the check.
    for (const auto& entry : juce::RangedDirectoryIterator (usbDevices, false, "*", juce::File::findDirectories))
        if (folderHasPedalIds (entry.getFile()))
            found.insert (entry.getFile().getFileName());

    return found;
}

bool UsbHotPlugMonitor::waitReadable (int fd, int timeoutMs)
{
    // The stop descriptor comes first so that a stop is seen even when the device is ready in the
    // same poll.
    pollfd fds[2] = { { stopFd, POLLIN, 0 }, { fd, POLLIN, 0 } };
    // With a negative fd only the stop descriptor is polled. The call then just waits for stop or
    // timeout and returns false.
    const int count = fd >= 0 ? 2 : 1;

    // A timeout (0) or a poll error (-1) counts as "not readable".
    if (poll (fds, (nfds_t) count, timeoutMs) <= 0)
        return false;

    // Stop takes precedence over a readable device. Because the counter is never drained, every
    // later call also returns false at once.
    if ((fds[0].revents & POLLIN) != 0)
        return false;

    return count == 2 && (fds[1].revents & POLLIN) != 0;
}

bool UsbHotPlugMonitor::waitForChange (int timeoutMs)
{
    switch (mode)
    {
        case Mode::udev:
            return waitForUdev (timeoutMs);

        case Mode::sysfsPolling:
            return waitForPoll (timeoutMs);

        case Mode::idle:
        default:
            // Idle mode only sleeps until the timeout or a stop. With a negative timeout it sleeps
            // until stop().
            waitReadable (-1, timeoutMs);
            return false;
    }
}

bool UsbHotPlugMonitor::waitForUdev (int timeoutMs)
{
    // A negative timeout clamps to 0 here, but the deadline is then unused because the remaining
    // time becomes -1.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    const int fd = udev_monitor_get_fd (monitor);

    for (;;)
    {
        // The remaining time is recomputed each pass, so events that do not match do not stretch
        // the total wait. With 500 ms and 200 ms spent on another device, the next poll gets 300
        // ms.
        const int remaining = timeoutMs < 0 ? -1 : (int) juce::jmax<juce::int64> (0, (juce::int64) deadline - juce::Time::getMillisecondCounter());

        if (! waitReadable (fd, remaining))
            return false;

        // A null device is skipped and the loop waits again.
        if (auto* device = udev_monitor_receive_device (monitor))
        {
            // Some events carry no action, which would otherwise build a String from null.
            const juce::String action (udev_device_get_action (device) != nullptr ? udev_device_get_action (device) : "");
            const char* product = udev_device_get_property_value (device, "PRODUCT");
            const bool matches = (action == "add" || action == "remove") && product != nullptr
                              && productPropertyMatches (product);
            // Each received device is released before the result is used, whether it matched or
            // not.
            udev_device_unref (device);

            if (matches)
                return true;
        }
    }
}

bool UsbHotPlugMonitor::waitForPoll (int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        int wait = pollInterval;

        if (timeoutMs >= 0)
        {
            // With timeoutMs 2500 and a 1000 ms interval, the waits are 1000, 1000 and 500 ms. The
            // next pass finds left <= 0 and returns false.
            const int left = timeoutMs - (int) (juce::Time::getMillisecondCounter() - start);

            if (left <= 0)
                return false;

            wait = juce::jmin (wait, left);
        }

        // Readable here means stopped.
        pollfd stopped { stopFd, POLLIN, 0 };

        // A readable stop descriptor ends the wait at once, with no further scan.
        if (poll (&stopped, 1, wait) > 0)
            return false;

        auto now = scanMatchingDevices();

        // Only the sets of sysfs names are compared. A device unplugged and replugged under the
        // same name within one interval goes unreported.
        if (now != lastSeen)
        {
            // The baseline moves only when a change is reported, so each difference is reported
            // once.
            lastSeen = std::move (now);
            return true;
        }
    }
}

} // namespace K390
