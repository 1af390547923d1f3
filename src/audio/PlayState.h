// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Locate.h"

#include <atomic>

namespace K390
{
class EngineOwner;

/** The transport state machine of one playable item or of the shared transport: whether it is
    stopped, counting in or playing, and at which song position.

    Commands (Start, Stop, Zero, Skip, Jump, SetSpeed) are given on the message thread. While the
    audio device runs (DeviceState::s_isConnected) they change the state under g_cLocateLock and leave
    the 10 ms fade-out and the final change to the audio thread, which completes them in PreProc();
    without a running device they act at once. PreProc() and PostProc() run on the audio thread
    inside the block's lock.

    Every field the user interface reads without the lock (state, position, start clock, tempo,
    count-in) is an atomic value. Clock values are unsigned 32-bit sample counts that wrap; they
    are compared only through their differences.
*/
class PlayState
{
public:
    enum State
    {
        Stopped = 0,
        StartRequested = 1,
        RestartRequested = 2,
        CountingIn = 3,
        Playing = 4
    };

    enum PendingCommand
    {
        NoCommand = 0,
        PendingStop = 1,
        PendingZero = 2,
        PendingSkipForward = 3,
        PendingSkipBackward = 4
    };

    /** Tempo limits used wherever the tempo divides (a song without a tempo plays at the lowest). */
    static constexpr int minTempo = 40;
    static constexpr int maxTempo = 250;

    /** The longest a stop, a return to zero or a skip waits for the audio thread to complete it
        (its fade-out) while the device runs. */
    static constexpr int stopWaitMs = 200;

    /** The count-in setting that means eight beats. */
    static constexpr int countInEightBeats = -1;

    /** Beats of the count-in before a loop pass: one bar of four. */
    static constexpr int passCountInBeats = 4;

    /** `isShared` is true only for the Synchronizer's state, which reports to the controller. */
    explicit PlayState (bool isShared);
    virtual ~PlayState() = default;

    //==============================================================================
    // Commands (message thread)
    void Start();
    void Stop();
    void StopImmediately();
    void Zero();
    void Skip (int samples);
    void Jump (juce::uint32 position);
    void SetSpeed (int newSpeed);

    /** As SetSpeed(), from the audio thread inside the block's lock (a speed that changes where a
        loop pass begins). */
    void setSpeedInBlock (int newSpeed) noexcept { speed.store (newSpeed, std::memory_order_relaxed); }

    /** Back to a fresh transport: stopped at position 0, no loop (nor its count-in per pass),
        normal speed. Used when a Tool Set is loaded or created. */
    void Reset();

    //==============================================================================
    // Audio thread, inside the block's lock
    /** Begins a block at the current clock: starts, counts in and completes pending commands. */
    void PreProc();

    /** Ends a block whose clock has reached `clock`: advances the position while playing and
        wraps the A-B loop. */
    void PostProc (juce::uint32 clock);

    /** Samples of count-in at the current tempo, setting and sample rate (0 without count-in);
        while counting in before a loop pass, the length of that count-in. */
    juce::uint32 getCountInLength() const noexcept;

    /** Samples of `beats` beats at the current tempo and sample rate. */
    juce::uint32 beatsLength (int beats) const noexcept;

    /** Called by an item that sounds the count-in of this state in the block beginning at `clock`,
        before the items processed after it in that block (audio thread). */
    void markCountInVoiced (juce::uint32 clock) noexcept
    {
        voicedClock.store ((juce::int64) clock, std::memory_order_relaxed);
    }

    /** Whether an item sounded the count-in in the block beginning at `clock` (audio thread). */
    bool wasCountInVoiced (juce::uint32 clock) const noexcept
    {
        return voicedClock.load (std::memory_order_relaxed) == (juce::int64) clock;
    }

    //==============================================================================
    // Values (any thread)
    int getState() const noexcept { return state.load (std::memory_order_relaxed); }
    bool isStopped() const noexcept { return getState() == Stopped; }
    bool isShared() const noexcept { return shared; }

    juce::uint32 getPosition() const noexcept { return position.load (std::memory_order_relaxed); }
    juce::uint32 getStartPosition() const noexcept { return startPosition.load (std::memory_order_relaxed); }
    juce::uint32 getStartClock() const noexcept { return startClock.load (std::memory_order_relaxed); }

    int getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }
    void setTempo (int bpm) noexcept { tempo.store (bpm, std::memory_order_relaxed); }

    /** The tempo clamped to minTempo..maxTempo, as every division uses it. */
    int getUsableTempo() const noexcept;

    int getPreCnt() const noexcept { return countIn.load (std::memory_order_relaxed); }
    void setPreCnt (int beats) noexcept { countIn.store (beats, std::memory_order_relaxed); }

    bool isCountInEnabled() const noexcept { return countInEnabled.load (std::memory_order_relaxed); }

    /** Whether each pass of the A-B loop begins with a bar of count-in (the transport counts in
        from the wrap, then plays from the loop's start). Set by the loop's owner. */
    bool isPassCountIn() const noexcept { return passCountIn.load (std::memory_order_relaxed); }
    void setPassCountIn (bool on) noexcept { passCountIn.store (on, std::memory_order_relaxed); }

    /** Whether the count-in running now is the one before a loop pass (not the one of a start). */
    bool isCountingInPass() const noexcept
    {
        return getState() == CountingIn && countingPass.load (std::memory_order_relaxed);
    }
    void setCountInEnabled (bool enabled) noexcept { countInEnabled.store (enabled, std::memory_order_relaxed); }

    int getSpeed() const noexcept { return speed.load (std::memory_order_relaxed); }
    int getPendingCommand() const noexcept { return pending.load (std::memory_order_relaxed); }
    juce::uint32 getPendingClock() const noexcept { return pendingClock.load (std::memory_order_relaxed); }

    /** Clock values at which the current fade-in and fade-out began; -1 when there is none. */
    juce::int64 getFadeInClock() const noexcept { return fadeInClock.load (std::memory_order_relaxed); }
    juce::int64 getFadeOutClock() const noexcept { return fadeOutClock.load (std::memory_order_relaxed); }

    /** The A-B loop. Set under g_cLocateLock (this function takes it). */
    void setLocateRange (const LocateRange& range);
    LocateRange getLocateRange() const;

    /** The controller that hears about stops, loops and jumps of the shared state; null for none.
        Set by the controller's constructor and cleared by its destructor. */
    void setController (EngineOwner* owner) noexcept { controller.store (owner); }
    EngineOwner* getController() const noexcept { return controller.load(); }

private:
    friend class PlayableItem;

    void _waitStop (int ms);
    void postJamUpdate();
    void notifyJumped();
    void setFades (juce::int64 in, juce::int64 out) noexcept;
    static juce::uint32 movedBy (juce::uint32 position, juce::int64 delta) noexcept;
    static bool deviceRuns() noexcept;
    static juce::uint32 now() noexcept;
    static int fadeLength() noexcept;

    std::atomic<int> state{Stopped};
    const bool shared;
    std::atomic<EngineOwner*> controller{nullptr};
    std::atomic<juce::uint32> position{0};
    std::atomic<juce::uint32> startPosition{0};
    std::atomic<juce::uint32> startClock{0};
    LocateRange range;
    std::atomic<int> tempo{120};
    std::atomic<int> countIn{0};
    std::atomic<bool> countInEnabled{true};
    std::atomic<bool> passCountIn{false};
    std::atomic<bool> countingPass{false};
    std::atomic<juce::int64> voicedClock{-1};
    std::atomic<int> speed{0};
    double speedRemainder = 0.0;
    std::atomic<int> pending{NoCommand};
    std::atomic<juce::uint32> pendingClock{0};
    int skipAmount = 0;
    std::atomic<juce::int64> fadeInClock{0};
    std::atomic<juce::int64> fadeOutClock{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayState)
};

} // namespace K390
