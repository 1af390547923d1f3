// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390
{

/** Finding the pedal's audio interface among the devices the audio system lists. */
namespace AudioDeviceMatch
{
/** Whether a listed output device name belongs to the device asked for as `wanted`: the trimmed
    names compared case-insensitively, the listed one allowed to carry more text after it (Linux
    lists "USB Audio CODEC, USB Audio" and similar). */
bool nameMatches (const juce::String& listed, const juce::String& wanted);

/** The buffer size to reopen with: `wanted` clamped into the offered range (ascending list), then
    the offered size equal to it or, failing that, the next smaller one. 0 when nothing is offered. */
int chooseBufferSize (int wanted, const juce::Array<int>& offered);

/** Whether a listed name is the direct hardware entry of a card (ALSA's "hw:" device, listed as
    "...; Direct hardware device without any conversions"). */
bool isDirectHardware (const juce::String& listed);

/** The input channels to open among a device's `names`: the first `count` that are not monitors of
    an output (a PipeWire sink lists "monitor_FL" beside the capture ports under one name), then,
    when there are too few, the monitors in their order. */
juce::BigInteger chooseInputChannels (const juce::StringArray& names, int count);

/** Whether every one of a device's input channel `names` is a monitor of an output (none is a
    capture channel). */
bool onlyMonitors (const juce::StringArray& names);
} // namespace AudioDeviceMatch

} // namespace K390
