// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/** How the pedal identifies itself on the USB bus and to the audio and MIDI systems. The simulated
    pedal uses the same values. */
namespace PedalIdentity
{
/** USB vendor and product identifiers of the pedal. */
constexpr int vendorId = 0x1209;
constexpr int productId = 0x0007;

/** Text contained in the pedal's USB product name and in its MIDI port names. */
constexpr const char* productName = "P4v";

/** The name under which the pedal's audio interface is asked for (16 characters, trailing space). */
constexpr const char* audioDeviceName = "USB Audio CODEC ";
} // namespace PedalIdentity
