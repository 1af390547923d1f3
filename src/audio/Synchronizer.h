// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "PlayState.h"

#include <juce_events/juce_events.h>

namespace K390
{

/** The one sample clock of the process and the shared transport every playable item follows by
    default.

    The clock counts the samples of every audio block since the Synchronizer was created (32-bit,
    wrapping); the audio callback advances it once per block with Forward(), inside g_cLocateLock.
    The shared transport state is a PlayState that reports to the controller. Created on first use
    (getInstance(), any thread) and deleted at shutdown or by deleteInstance().
*/
class Synchronizer : public juce::DeletedAtShutdown
{
public:
    Synchronizer();
    ~Synchronizer() override;

    /** Samples since creation, wrapping at 2^32. Any thread. */
    juce::uint32 getClock() const noexcept { return clock.load (std::memory_order_relaxed); }

    /** The shared transport. */
    PlayState& getState() noexcept { return shared; }

    /** Advances the clock by `n` samples, ends the shared state's block (PlayState::PostProc) and
        refreshes the hosted plug-ins' position record (DeviceState::s_posInf). Audio thread. */
    void Forward (int n);

    /** `position` rounded toward zero to a whole beat at the shared transport's tempo and the
        device's sample rate (Utilities::SnappedSamplePos). Any thread. */
    juce::int64 snapToBeat (juce::int64 position) const noexcept;

    /** Quarter notes per bar reported to hosted plug-ins (4 unless the song says otherwise). */
    void setBeatsPerBar (int beats) noexcept { beatsPerBar.store (beats, std::memory_order_relaxed); }
    int getBeatsPerBar() const noexcept { return beatsPerBar.load (std::memory_order_relaxed); }

    JUCE_DECLARE_SINGLETON (Synchronizer, false)

private:
    std::atomic<juce::uint32> clock{0};
    PlayState shared{true};
    std::atomic<int> beatsPerBar{4};

    JUCE_DECLARE_NON_COPYABLE (Synchronizer)
};

} // namespace K390
