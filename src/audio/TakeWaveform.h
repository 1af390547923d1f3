// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace K390
{
class TakeStatus;
class WaveFile;

/** The waveform of a recorder's take, for its panel: a peak envelope of every region (both
    channels folded into one, one byte per framesPerPeak frames, about 2.5 KB per minute).

    Each region's envelope is computed once, on a worker thread of this object, from a reader
    that shares the region's samples already in memory (no disk); it is kept by the region's
    file name for as long as the take holds that region. The audio thread never sees any of it.

    Threads: update(), getColumns() and the callback on the message thread; the worker computes.
    Results pass from the worker under a lock that only these two threads take, held for a map
    insertion or a copy of a few kilobytes.
*/
class TakeWaveform : private juce::AsyncUpdater
{
public:
    /** Frames summed up in one peak. */
    static constexpr int framesPerPeak = 1024;

    TakeWaveform();
    ~TakeWaveform() override;

    /** The peaks of `reader`'s frames: peak k is the largest |sample| of either channel over the
        frames k * framesPerPeak ... (k + 1) * framesPerPeak - 1, scaled to 0 ... 255 (full scale).
        Stops early (an incomplete result) when `cancel` becomes true. Any thread. */
    static std::vector<juce::uint8> computePeaks (const WaveFile& reader, const std::atomic<bool>* cancel = nullptr);

    /** Asks for the envelopes of the regions of `take` that are not known yet (computed on the
        worker), and forgets those of regions it no longer holds. Message thread. */
    void update (const TakeStatus& take);

    /** The take's waveform over the timeline positions [from, to) in `numColumns` columns: the
        peak (0 ... 1) of each column, as the take plays (newer regions over older ones); 0 where
        nothing plays or nothing is computed yet. Message thread. */
    std::vector<float> getColumns (juce::int64 from, juce::int64 to, int numColumns) const;

    /** Whether every region with samples has its envelope. Message thread. */
    bool isComplete() const;

    /** Called on the message thread whenever envelopes have become ready. */
    std::function<void()> onReady;

    /** Bytes held by the envelopes. Message thread. */
    size_t getMemoryUsed() const;

private:
    struct Region
    {
        juce::String fileName;
        juce::uint32 start = 0, end = 0;
        bool computable = false; // it has samples to compute an envelope from
    };

    class Worker;

    void handleAsyncUpdate() override;

    std::vector<Region> regions; // the take as last updated, newest first
    mutable juce::CriticalSection lock;
    std::map<juce::String, std::shared_ptr<const std::vector<juce::uint8>>> envelopes;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeWaveform)
};

} // namespace K390
