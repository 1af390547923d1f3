// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace K390
{

/** How a practice loop's speed climbs: it starts at `start` percent, and after every `passes`
    complete passes of the loop it rises by `step` percentage points, until it reaches `target`
    (which it never passes). Plain value; normalised() brings any stored values into range. */
struct SpeedTrainerSettings
{
    static constexpr int slowestStart = 50;
    static constexpr int fullSpeed = 100;
    static constexpr int smallestStep = 1;
    static constexpr int largestStep = 10;
    static constexpr int mostPasses = 99;

    bool on = false;
    int start = 60;
    int step = 5;
    int passes = 2;
    int target = fullSpeed;

    /** These settings with every value in range: start 50 ... 100, step 1 ... 10, passes
        1 ... 99, target from the start up to 100. */
    SpeedTrainerSettings normalised() const noexcept;

    /** The speed (percent) during pass `pass` (0 for the first pass after the climb began). */
    int speedAtPass (int pass) const noexcept;

    bool operator== (const SpeedTrainerSettings& other) const noexcept
    {
        return on == other.on && start == other.start && step == other.step && passes == other.passes
               && target == other.target;
    }

    /** Reads the children "On", "Start", "Step", "Passes" and "Target" of `e` (missing ones keep
        the defaults); writes them. */
    void readFrom (const juce::XmlElement& e);
    void writeTo (juce::XmlElement& e) const;
};

/** The running climb of one loop: counts the loop's passes and answers the speed of the pass
    that begins.

    Threads: setSettings() and restart() on the message thread under g_cLocateLock; loopWrapped()
    on the audio thread inside its block (no allocation, no lock); getSpeed() and getPass() from
    any thread.
*/
class SpeedTrainer
{
public:
    SpeedTrainer() = default;

    /** New settings; the climb starts again from the start speed. */
    void setSettings (const SpeedTrainerSettings& newSettings) noexcept;
    const SpeedTrainerSettings& getSettings() const noexcept { return settings; }

    /** Starts the climb again from the start speed (the loop's points changed). */
    void restart() noexcept;

    /** One pass of the loop ended and the next begins; answers that pass's speed. */
    int loopWrapped() noexcept;

    /** The speed of the pass playing now, in percent. */
    int getSpeed() const noexcept { return speed.load (std::memory_order_relaxed); }

    /** Passes completed since the climb began. */
    int getPass() const noexcept { return pass.load (std::memory_order_relaxed); }

private:
    SpeedTrainerSettings settings;
    std::atomic<int> pass{ 0 };
    std::atomic<int> speed{ settings.start };
};

} // namespace K390
