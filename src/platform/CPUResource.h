// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace K390
{

/** The machine's processor load, measured from the kernel's tick counters between two
    measurements: the aggregate "cpu" line of /proc/stat (user, nice, system and idle ticks, summed
    over every processor by the kernel).

    The load is the share of busy ticks (user + system) among the busy and idle ticks that passed
    since the previous measurement. The counters are 64-bit: they pass 2^32 within days on a
    machine with many processors.

    Message thread (the CPU meter's timer); one object per meter.
*/
class CPUResource
{
public:
    /** Tick counters of the aggregate line. */
    struct Ticks
    {
        juce::uint64 user = 0, nice = 0, system = 0, idle = 0;

        bool operator== (const Ticks&) const = default;
    };

    /** Measures once, so that the next IntervalMPU() has a starting point. `statFile` is the
        kernel's statistics file (a fixture in tests). */
    explicit CPUResource (const juce::File& statFile = juce::File (defaultStatFile));
    virtual ~CPUResource() = default;

    /** Takes a new measurement. A file that cannot be read or parsed leaves the load and the
        previous counters as they were; counters that went backwards (processors taken offline
        drop out of the sum) only start a new interval. */
    void IntervalMPU();

    /** The load between the last two measurements, 0 to 1. */
    float getCPUResource() const noexcept { return load; }

    /** The counters of the aggregate "cpu" line of a /proc/stat text: the first line whose first
        word is exactly "cpu", with at least four decimal counters (user, nice, system, idle); none
        for any other text. */
    static std::optional<Ticks> parseStat (const juce::String& text);

    /** The load of the interval from `previous` to `current`: busy ÷ (busy + idle), 0 when no tick
        passed; none when a counter went backwards. */
    static std::optional<float> loadBetween (const Ticks& previous, const Ticks& current);

    static constexpr const char* defaultStatFile = "/proc/stat";

private:
    /** The file's first lines (the aggregate line comes first); empty when it cannot be read. */
    juce::String readStat() const;

    /** Lines read from the file: the aggregate line is the first, a few more cover a file that
        puts something before it. */
    static constexpr int maxLines = 4;

    juce::File statFile;
    float load = 0.0f;
    std::optional<Ticks> previous;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPUResource)
};

} // namespace K390
