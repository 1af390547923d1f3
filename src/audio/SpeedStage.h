// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "TypeLib.h"
#include "vst/StretchRate.h"

#include <atomic>
#include <memory>
#include <vector>

namespace K390
{
class EngineOwner;

/** A slowed or transposed recorder's time stretch: the module "Rivizadoduv" through its wrapper,
    with the buffers that carry 32-bit channels through it.

    The recorder hands over `count` samples of its take from the position where the module's
    reading stands, getReadAhead() samples on; the module plays them slower without lowering the
    pitch (and transposed by the pitch set), and process() answers how many of them the block
    consumed (the module's own count, mirrored with StretchRate::advance()), which is where the
    next block's take must begin. Read that far ahead, what comes out sounds at the position the
    transport shows, as the rhythm machine does.

    Threads: construction, prepare() and setSpeed() on the message thread (setSpeed() under
    g_cLocateLock, so that the speed never changes inside a block); process() and reset() on the
    audio thread, without lock or allocation.
*/
class SpeedStage
{
public:
    static constexpr const char* moduleName = "Rivizadoduv";

    /** The most samples one process() call takes unless prepare() asks for more. */
    static constexpr int minimumCapacity = 4096;

    explicit SpeedStage (EngineOwner* owner);
    ~SpeedStage();

    /** Whether the module was loaded. Without it no speed but normal can be played. */
    bool isAvailable() const noexcept { return module != nullptr && module->hasModule(); }

    /** Sizes the buffers for blocks of up to max(maxBlock, minimumCapacity) samples and tells the
        module the rate and block size. */
    void prepare (double sampleRate, int maxBlock);

    int getCapacity() const noexcept { return capacity; }

    /** A slowed speed in percent (50 ... 99), or normal (0 or 100). */
    void setSpeed (int percent);

    /** The module's OUTPUT directly: 0 half speed ... 1 normal (StretchRate). */
    void setOutput (float value);

    /** A transposition in cents (limited to +-StretchRate::maxPitchCents), independent of the
        speed. Message thread, under g_cLocateLock like setSpeed(). */
    void setPitch (int cents);

    /** The module's PITCH for the transposition set last (0.5: none). */
    float getPitch() const noexcept { return pitch.load (std::memory_order_relaxed); }

    /** Whether the module changes the pitch at all: a speed below normal or a transposition. */
    bool isShifting() const noexcept { return StretchRate::shiftCents (getOutput(), getPitch()) != 0.0; }

    /** The module's average lag while it shifts, in output samples; 0 when it does not shift.
        Any thread. */
    int getDelay() const noexcept { return isShifting() ? moduleDelay.load (std::memory_order_relaxed) : 0; }

    /** How many source samples ahead of the transport's position the module must be fed so that
        its output sounds at that position: its average lag (the effect's initial delay) times the
        speed; 0 when it does not shift. Any thread. */
    juce::int64 getReadAhead() const noexcept;

    /** The module's OUTPUT for the speed set last. */
    float getOutput() const noexcept { return output.load (std::memory_order_relaxed); }

    /** Empties the module: its next block starts reading afresh at the first sample it gets. */
    void reset() noexcept;

    /** Stretches `count` (at most getCapacity()) samples of out[0] and out[1] from `offset` in
        place; answers the source samples they consumed. */
    long long process (float* const* channels, int offset, int count) noexcept;

private:
    std::unique_ptr<TypeLib> module;
    std::vector<double> left, right;
    int capacity = 0;
    std::atomic<float> output{ 1.0f };
    std::atomic<float> pitch{ 0.5f };
    /** The module's initial delay at the prepared rate (samples). */
    std::atomic<int> moduleDelay{ 0 };
    double fraction = 0.0;
    float resetValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeedStage)
};

} // namespace K390
