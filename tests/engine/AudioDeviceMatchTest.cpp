// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "platform/AudioDeviceMatch.h"
#include "platform/LinuxBackend.h"

#include <gtest/gtest.h>

using namespace K390;

// Checks the device-matching helpers and the Linux pedal probe. chooseBufferSize takes a wanted
// size and the sizes a device offers, and must return one of the offered sizes. It clamps to the
// offered range and then rounds down: 300 gives 256, 0 gives 64, 4096 against a list ending at
// 2048 gives 2048, and an empty list gives 0. nameMatches must ignore surrounding spaces and case,
// and it accepts a listed name that continues past the wanted one. The LinuxBackend case builds a
// fake USB device tree in a temporary folder, and finds the pedal only once a device carries both
// the matching identifiers and the matching product name.
TEST (AudioDeviceMatch, BufferSizeIsClampedThenRoundedDownToAnOfferedSize)
{
    const juce::Array<int> offered { 64, 128, 256, 512 };
    const juce::Array<int> large { 64, 128, 256, 512, 1024, 2048 };

    // Each case holds a reference to one of the two lists, so a case can test clamping against the
    // longer list without copying it.
    struct Case
    {
        int wanted;
        const juce::Array<int>& offered;
        int expected;
    };

    const Case cases[] = {
        { 300, offered, 256 }, { 0, offered, 64 },    { 441, offered, 256 }, { 256, offered, 256 },
        { 512, offered, 512 }, { 4096, large, 2048 }, { 65, offered, 64 },   { 600, offered, 512 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AudioDeviceMatch::chooseBufferSize (c.wanted, c.offered), c.expected) << "wanted " << c.wanted;

    EXPECT_EQ (AudioDeviceMatch::chooseBufferSize (300, {}), 0);
}

TEST (AudioDeviceMatch, NamesCompareTrimmedWithoutCaseAndMayCarryMore)
{
    struct Case
    {
        const char* listed;
        bool matches;
    };

    // "USB Audio" is shorter than the wanted name and so fails even though the wanted name starts
    // with it. The empty listing fails too.
    const Case cases[] = {
        { "USB Audio CODEC ", true },
        { "USB Audio CODEC, USB Audio", true },
        { "usb audio codec", true },
        { "  USB AUDIO CODEC  ; Direct hardware device without any conversions", true },
        { "USB Audio", false },
        { "HDA Intel PCH, ALC892 Analog", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AudioDeviceMatch::nameMatches (c.listed, "USB Audio CODEC "), c.matches) << c.listed;
}

TEST (LinuxBackend, PedalIsFoundBySysfsIdentifiersAndProductName)
{
    auto usb = juce::File::createTempFile ("usb");

    // Each device is a subfolder holding idVendor, idProduct and product text files, ending in a
    // newline the way sysfs files do.
    auto device = [&usb] (const char* name, const char* vendor, const char* product, const char* productName)
    {
        auto d = usb.getChildFile (name);
        d.createDirectory();
        d.getChildFile ("idVendor").replaceWithText (vendor);
        d.getChildFile ("idProduct").replaceWithText (product);
        d.getChildFile ("product").replaceWithText (productName);
    };

    usb.createDirectory();
    device ("1-1", "046d\n", "c52b\n", "Receiver\n");
    // This device has the same identifiers as the pedal added later but another product name, so
    // the first check must still find nothing.
    device ("1-2", "1209\n", "0007\n", "Some Other Thing\n");
    LinuxBackend backend (usb);
    EXPECT_FALSE (backend.isPedalPresent());

    // The device is added after the backend was built, and the same backend now finds it, so the
    // folder is read again on each call rather than only at construction.
    device ("1-3", "1209\n", "0007\n", "Qel P4v\n");
    EXPECT_TRUE (backend.isPedalPresent());

    // A folder that does not exist gives false rather than an error.
    EXPECT_FALSE (LinuxBackend (usb.getChildFile ("absent")).isPedalPresent());
    usb.deleteRecursively();
}
