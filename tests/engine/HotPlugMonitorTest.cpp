// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "platform/UsbHotPlugMonitor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace K390;

// Each case is a string for productPropertyMatches, which must accept leading zeros and a missing
// third field, but reject a sign, a 0x prefix, a wrong vendor or product, and a number too wide
// for 32 bits.
TEST (UsbHotPlugMonitor, UdevProductPropertyNamesThePedal)
{
    struct Case
    {
        const char* product;
        bool matches;
    };

    const Case cases[] = {
        {"1209/7/100", true},       {"1209/0007/0100", true},
        {"1209/7", true},           {"1209/8/100", false},
        {"46d/c52b/1201", false},   {"", false},
        {"garbage", false},         {"1209", false},
        {"100001209/7/100", false}, // would wrap around to the pedal's vendor in 32 bits
        {"1209/-7/100", false},     {"0x1209/7/100", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (UsbHotPlugMonitor::productPropertyMatches (c.product), c.matches) << c.product;
}

TEST (UsbHotPlugMonitor, WithoutUdevPollsTheDeviceListForThePedalsIdentity)
{
    auto usb = juce::File::createTempFile ("usb");
    usb.createDirectory();

    auto addDevice = [&usb] (const char* name, const char* vendor, const char* product)
    {
        auto d = usb.getChildFile (name);
        d.createDirectory();
        d.getChildFile ("idVendor").replaceWithText (vendor);
        d.getChildFile ("idProduct").replaceWithText (product);
    };

    // The folder exists and the second argument is false, so the monitor polls it (sysfsPolling)
    // instead of idling.
    UsbHotPlugMonitor monitor (usb, false, 5);
    ASSERT_EQ (monitor.getMode(), UsbHotPlugMonitor::Mode::sysfsPolling);
    // A short wait returning false means no pedal appeared or left; the 2000 ms waits below leave
    // time for a poll to notice.
    EXPECT_FALSE (monitor.waitForChange (30)) << "nothing happened";

    addDevice ("1-1", "046d\n", "c52b\n");
    EXPECT_FALSE (monitor.waitForChange (30)) << "another kind of device";

    // The sysfs-style values end in a newline and are zero-padded, yet they still match the
    // pedal's identity.
    addDevice ("1-2", "1209\n", "0007\n");
    EXPECT_TRUE (monitor.waitForChange (2000)) << "the pedal's identity came";
    // One arrival yields one true; the next wait sees no new change.
    EXPECT_FALSE (monitor.waitForChange (30)) << "reported once";

    usb.getChildFile ("1-2").deleteRecursively();
    EXPECT_TRUE (monitor.waitForChange (2000)) << "and went";

    // Stopping ends a wait without limit, from another thread, and every wait after it.
    std::thread stopper ([&monitor] { juce::Thread::sleep (20); monitor.stop(); });
    // A limit of -1 waits indefinitely, so only stop() from the other thread can end it, returning
    // false.
    EXPECT_FALSE (monitor.waitForChange (-1));
    stopper.join();
    addDevice ("1-3", "1209\n", "0007\n");
    // After stop(), even a new pedal in the folder is never reported.
    EXPECT_FALSE (monitor.waitForChange (-1));

    usb.deleteRecursively();
}

TEST (UsbHotPlugMonitor, WithNeitherUdevNorADeviceListItOnlyWaitsToBeStopped)
{
    // A device folder that does not exist leaves the monitor in idle mode, where waits only time
    // out or end on stop().
    UsbHotPlugMonitor monitor (juce::File ("/nonexistent/usb/devices"), false, 5);
    EXPECT_EQ (monitor.getMode(), UsbHotPlugMonitor::Mode::idle);
    EXPECT_FALSE (monitor.waitForChange (20));
    monitor.stop();
    EXPECT_FALSE (monitor.waitForChange (-1));
}
