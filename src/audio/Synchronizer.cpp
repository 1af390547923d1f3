// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Synchronizer.h"

#include "DeviceState.h"
#include "lib/Utilities.h"

namespace K390
{

JUCE_IMPLEMENT_SINGLETON (Synchronizer)

Synchronizer::Synchronizer() = default;

Synchronizer::~Synchronizer() { clearSingletonInstance(); }

void Synchronizer::Forward (int n)
{
    // The unsigned 32-bit addition wraps modulo 2^32.
    const auto t = getClock() + (juce::uint32) n;
    clock.store (t, std::memory_order_relaxed);
    shared.PostProc (t);

    const int state = shared.getState();
    // The record is refreshed after PostProc, so it carries the block's final position. It counts
    // as playing while the transport plays or counts in.
    DeviceState::s_posInf.update (shared.getPosition(), DeviceState::s_sampleRate.load (std::memory_order_relaxed),
                              shared.getUsableTempo(), getBeatsPerBar(),
                              state == PlayState::Playing || state == PlayState::CountingIn);
}

juce::int64 Synchronizer::snapToBeat (juce::int64 position) const noexcept
{
    // Uses getTempo(), not the usable tempo that Forward() reports.
    return Utilities::SnappedSamplePos (position, shared.getTempo(), DeviceState::s_sampleRate.load());
}

} // namespace K390
