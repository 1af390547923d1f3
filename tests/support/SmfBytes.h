// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

namespace QelTest
{

/** Builds Standard MIDI file bytes for tests: a header chunk, one track chunk and its events. */
struct SmfBytes
{
    using Bytes = std::vector<juce::uint8>;

    static Bytes vlq (juce::uint32 n)
    {
        Bytes b{(juce::uint8) (n & 0x7f)};

        while ((n >>= 7) != 0)
            b.insert (b.begin(), (juce::uint8) ((n & 0x7f) | 0x80));

        return b;
    }

    /** One event: its delta time, then the bytes. */
    static Bytes event (juce::uint32 delta, std::initializer_list<int> bytes)
    {
        auto b = vlq (delta);

        for (int x : bytes)
            b.push_back ((juce::uint8) x);

        return b;
    }

    static Bytes endOfTrack (juce::uint32 delta = 0) { return event (delta, {0xff, 0x2f, 0x00}); }

    static Bytes file (std::initializer_list<Bytes> events, int format = 0, int division = 480)
    {
        return file (std::vector<Bytes> (events), format, division);
    }

    static Bytes file (const std::vector<Bytes>& events, int format = 0, int division = 480)
    {
        Bytes track;

        for (const auto& e : events)
            track.insert (track.end(), e.begin(), e.end());

        Bytes b{'M',
                'T',
                'h',
                'd',
                0,
                0,
                0,
                6,
                (juce::uint8) (format >> 8),
                (juce::uint8) format,
                0,
                1,
                (juce::uint8) (division >> 8),
                (juce::uint8) division,
                'M',
                'T',
                'r',
                'k'};
        const auto n = (juce::uint32) track.size();

        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back ((juce::uint8) (n >> shift));

        b.insert (b.end(), track.begin(), track.end());
        return b;
    }

    /** `count` drum notes (note ons and offs taking turns, so each is one event) `delta` ticks
        apart, the first at `firstDelta`, then the end of the track. */
    static Bytes notes (int count, juce::uint32 delta, juce::uint32 firstDelta = 0, int division = 480)
    {
        std::vector<Bytes> events;
        events.reserve ((size_t) count + 1);

        for (int i = 0; i < count; ++i)
            events.push_back (event (i == 0 ? firstDelta : delta, { (i % 2) == 0 ? 0x99 : 0x89, 36 + i % 40, 100 }));

        events.push_back (endOfTrack());
        return file (events, 0, division);
    }
};

} // namespace QelTest
