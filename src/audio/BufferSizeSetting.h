// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390
{

/** How the buffer-size slider maps sizes to its positions, and how a chosen size is applied to the
    audio device. The slider itself is a screen (BufferSizeSlider); the arithmetic lives here so
    that it is the same wherever it is used. */
namespace BufferSizeSetting
{
/** The slider's curve: position = size, √size or log₂ size. */
enum CurveType
{
    linear = 0,
    squareRoot = 1,
    base2Log = 2
};

/** The largest size the panel offers: the device's list ends at the first size above it. */
constexpr int largestOffered = 4096;

/** What an unknown curve answers for any position. */
constexpr int unknownCurveSize = 512;

/** The slider position of `size` on `curve` (0 for an unknown curve). */
double toPosition (int curve, int size);

/** The size for slider position `position`: on the linear curve the position itself (truncated);
    on the others the allowed size nearest to position² or 2^position, the distance truncated to
    whole samples and the smaller size taken between equally near ones. 0 when `allowed` is empty,
    unknownCurveSize for an unknown curve. `allowed` is in ascending order. */
int toSize (int curve, double position, const juce::Array<int>& allowed);

/** The sizes a device offers, as the panel lists them: in the device's order up to the first size
    above largestOffered (which ends the list), then sorted ascending. */
juce::Array<int> offeredSizes (const juce::Array<int>& deviceSizes);

/** The latency of one buffer: "11.6ms" for 512 samples at 44100 Hz; "---" without a rate. */
juce::String latencyText (int size, double sampleRate);

/** Reopens `manager`'s current device with `bufferSize` samples at `sampleRate`. When the device
    refuses, it is opened again with the size it had. Answers the size the device then runs
    with, or 0 without a device (or when it could not be opened again at all). Message thread. */
int setDeviceSetting (juce::AudioDeviceManager& manager, int bufferSize, double sampleRate);
} // namespace BufferSizeSetting

} // namespace K390
