// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AudioDeviceMatch.h"

#include <algorithm>

namespace K390::AudioDeviceMatch
{
bool nameMatches (const juce::String& listed, const juce::String& wanted)
{
    const auto w = wanted.trim();
    // A blank `wanted` matches nothing, so an unset name never picks the first listed device.
    return w.isNotEmpty() && listed.trim().startsWithIgnoreCase (w);
}

bool isDirectHardware (const juce::String& listed)
{
    const auto lower = listed.trim().toLowerCase();
    return lower.contains ("direct hardware") || lower.startsWith ("hw:");
}

int chooseBufferSize (int wanted, const juce::Array<int>& offered)
{
    if (offered.isEmpty())
        return 0;

    // Assumes `offered` ascends. Example: offered {64, 128, 256}, wanted 200: 128 is below, 256
    // above, so offered[1] = 128; wanted 1000 clamps to 256 and matches exactly.
    wanted = juce::jlimit (offered.getFirst(), offered.getLast(), wanted);

    for (int i = 0; i < offered.size(); ++i)
    {
        if (offered[i] == wanted)
            return wanted;

        if (offered[i] > wanted)
            return offered[juce::jmax (0, i - 1)];
    }

    return offered.getLast();
}

namespace
{
bool isMonitor (const juce::String& channel) { return channel.trim().startsWithIgnoreCase ("monitor"); }
} // namespace

bool onlyMonitors (const juce::StringArray& names)
{
    // An empty list is not monitor-only, so a device with no input channels is not rejected as
    // one.
    return ! names.isEmpty() && std::all_of (names.begin(), names.end(), isMonitor);
}

juce::BigInteger chooseInputChannels (const juce::StringArray& names, int count)
{
    juce::BigInteger chosen;
    int taken = 0;

    // First pass takes capture channels, second pass monitors. E.g. {monitor_FL, monitor_FR,
    // capture_1} with count 2 sets bit 2, then bit 0.
    for (const bool monitors : { false, true })
        for (int i = 0; i < names.size() && taken < count; ++i)
            if (isMonitor (names[i]) == monitors)
            {
                chosen.setBit (i);
                ++taken;
            }

    return chosen;
}
} // namespace K390::AudioDeviceMatch
