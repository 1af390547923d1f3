// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SpeedStage.h"

#include "RecorderStatus.h"
#include "vst/StretchRate.h"

#include <cmath>

namespace K390
{

// The wrapper is made with moduleName; whether it actually holds a module is asked later through
// isAvailable().
SpeedStage::SpeedStage (EngineOwner* owner) : module (std::make_unique<TypeLib> (moduleName, owner, true, false)) {}

SpeedStage::~SpeedStage() = default;

void SpeedStage::prepare (double sampleRate, int maxBlock)
{
    // The buffers only grow: maxBlock 512 gives 4096, a later 8192 gives 8192, and a following
    // 1024 keeps 8192; the module is told the capacity, not maxBlock.
    const int needed = juce::jmax (maxBlock, minimumCapacity);

    if (needed > capacity)
    {
        left.assign ((size_t) needed, 0.0);
        right.assign ((size_t) needed, 0.0);
        capacity = needed;
    }

    module->setBlockSize (capacity);
    module->setSampleRate (sampleRate);

    // The effect's initial delay, with negative values read as 0, is the lag behind getDelay() and
    // getReadAhead().
    if (auto* m = module->getModule())
        moduleDelay.store (juce::jmax (0, (int) m->getAeffect()->initialDelay), std::memory_order_relaxed);
}

void SpeedStage::setPitch (int cents)
{
    const float value = StretchRate::pitchValue (cents);
    pitch.store (value, std::memory_order_relaxed);
    module->setPrmFloat (2, value, true);
}

juce::int64 SpeedStage::getReadAhead() const noexcept
{
    // Lag times the speed ratio, rounded: a ratio of 0.5 with a delay of 1000 gives 500 source
    // samples.
    return (juce::int64) std::llround (StretchRate::ratio (getOutput()) * getDelay());
}

void SpeedStage::setSpeed (int percent)
{
    // Any percent that RecorderStatus does not count as slowed plays at output 1, normal speed.
    setOutput (RecorderStatus::isSlowed (percent) ? StretchRate::outputForSpeed (percent) : 1.0f);
}

void SpeedStage::setOutput (float value)
{
    value = juce::jlimit (0.0f, 1.0f, value);
    output.store (value, std::memory_order_relaxed);
    module->setPrmFloat (0, value, true);
}

void SpeedStage::reset() noexcept
{
    // Any change of the module's "Count" empties it.
    resetValue = resetValue == 0.0f ? 1.0f : 0.0f;
    // Toggling between 0 and 1 makes every call a change of the parameter; fraction is cleared so
    // the consumed count restarts along with the emptied module.
    module->setPrmFloat (1, resetValue, false);
    fraction = 0.0;
}

long long SpeedStage::process (float* const* channels, int offset, int count) noexcept
{
    // A count above the buffers' size is cut, so the answer covers only the samples actually
    // processed.
    count = juce::jmin (count, capacity);

    for (int i = 0; i < count; ++i)
    {
        left[(size_t) i] = channels[0][offset + i];
        right[(size_t) i] = channels[1][offset + i];
    }

    // The channels are widened into the double buffers, stretched in place, and narrowed back into
    // the caller's arrays at the same offset.
    double* buffers[2] = { left.data(), right.data() };
    module->processReplacing (buffers, buffers, count);

    for (int i = 0; i < count; ++i)
    {
        channels[0][offset + i] = (float) left[(size_t) i];
        channels[1][offset + i] = (float) right[(size_t) i];
    }

    // fraction carries the part of a sample not yet consumed from one block to the next, so the
    // counts add up correctly over many blocks.
    return StretchRate::advance (fraction, StretchRate::ratio (getOutput()), count);
}

} // namespace K390
