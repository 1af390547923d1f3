// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "BufferSizeSetting.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace K390::BufferSizeSetting
{

double toPosition (int curve, int size)
{
    // On base2Log 512 maps to 9 and 1024 to 10; on squareRoot 400 maps to 20.
    switch (curve)
    {
        case linear:
            return (double) size;
        case squareRoot:
            return std::sqrt ((double) size);
        case base2Log:
            return std::log ((double) size) / std::log (2.0);
        default:
            return 0.0;
    }
}

int toSize (int curve, double position, const juce::Array<int>& allowed)
{
    // An empty list answers 0 before the curve is looked at, so the linear and unknown curves also
    // give 0 then.
    if (allowed.isEmpty())
        return 0;

    double target = 0.0;

    switch (curve)
    {
        case linear:
            return (int) position;
        case squareRoot:
            target = position * position;
            break;
        case base2Log:
            target = std::pow (2.0, position);
            break;
        default:
            return unknownCurveSize;
    }

    // Any size is nearer than the int64 maximum, so the first entry always takes over. The strict
    // comparison below keeps the earlier, smaller size on a tie.
    int best = allowed.getFirst();
    auto bestDistance = std::numeric_limits<juce::int64>::max();

    for (auto size : allowed)
    {
        // The distance is truncated to whole samples. For squareRoot position 20 the target is
        // 400, so from {256, 512} the distances are 144 and 112, and 512 is chosen.
        const auto distance = std::abs ((juce::int64) ((double) size - target));

        if (distance < bestDistance)
        {
            best = size;
            bestDistance = distance;
        }
    }

    return best;
}

juce::Array<int> offeredSizes (const juce::Array<int>& deviceSizes)
{
    juce::Array<int> sizes;

    for (auto size : deviceSizes)
    {
        // Sizes that come after the first one above largestOffered are dropped even when they are
        // smaller.
        if (size > largestOffered)
            break;

        sizes.add (size);
    }

    sizes.sort();
    return sizes;
}

juce::String latencyText (int size, double sampleRate)
{
    if (sampleRate <= 0.0)
        return "---";

    // One decimal place: 256 samples at 48000 Hz is 5.333, shown as 5.3ms.
    return juce::String ((double) size * 1000.0 / sampleRate, 1) + "ms";
}

int setDeviceSetting (juce::AudioDeviceManager& manager, int bufferSize, double sampleRate)
{
    auto* device = manager.getCurrentAudioDevice();

    if (device == nullptr)
        return 0;

    // Both are read before reopening, so a refused size can be restored and a stopped device can
    // be left stopped.
    const int previous = device->getCurrentBufferSizeSamples();
    const bool wasPlaying = device->isPlaying();

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    manager.getAudioDeviceSetup (setup);
    setup.bufferSize = bufferSize;
    setup.sampleRate = sampleRate;

    // The device manager answers a size the device does not offer by opening it with another
    // (its default): that is a refusal as much as an error is.
    const bool refused = manager.setAudioDeviceSetup (setup, true).isNotEmpty()
                         || manager.getCurrentAudioDevice() == nullptr
                         || manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples() != bufferSize;

    if (refused)
    {
        // Only the size is put back; the requested sample rate stays in the setup.
        setup.bufferSize = previous;
        manager.setAudioDeviceSetup (setup, true);
    }

    device = manager.getCurrentAudioDevice();

    if (device == nullptr)
        return 0;

    // Reopening can leave the device running, so one that was not playing before is stopped again.
    if (! wasPlaying)
        device->stop();

    const int size = device->getCurrentBufferSizeSamples();
    // A size below 1 gives 0, the same answer as having no device.
    return size < 1 ? 0 : size;
}

} // namespace K390::BufferSizeSetting
