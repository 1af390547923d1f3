// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PlayState.h"

#include "lib/EngineOwner.h"
#include "DeviceState.h"
#include "Synchronizer.h"
#include "vst/StretchRate.h"

#include <cmath>

namespace K390
{

// Only a shared transport posts jam updates and jump notices to the controller.
PlayState::PlayState (bool isShared)
    : shared (isShared)
{
}

// When no device runs, no audio thread will complete a pending command, so the transport commands
// act at once instead.
bool PlayState::deviceRuns() noexcept { return DeviceState::s_isConnected.load (std::memory_order_relaxed); }

juce::uint32 PlayState::now() noexcept { return Synchronizer::getInstance()->getClock(); }

// The rate is truncated before dividing: at 44100 Hz the fade is 441 samples, and any rate below
// 200 Hz still gives 1.
int PlayState::fadeLength() noexcept
{
    // 10 ms at the device's rate, in whole samples.
    return juce::jmax (1, (int) DeviceState::s_sampleRate.load (std::memory_order_relaxed) / 100);
}

int PlayState::getUsableTempo() const noexcept { return juce::jlimit (minTempo, maxTempo, getTempo()); }

// A per-pass count-in (countingPass) always lasts passCountInBeats beats; otherwise the setting
// countInEightBeats stands for 8 beats.
juce::uint32 PlayState::getCountInLength() const noexcept
{
    if (countingPass.load (std::memory_order_relaxed))
        return beatsLength (passCountInBeats);

    int beats = getPreCnt();

    if (beats == countInEightBeats)
        beats = 8;

    return beatsLength (beats);
}

// Computed in 64 bits before narrowing: 4 beats at 44100 Hz and 120 bpm are 4 × 44100 × 60 ÷ 120 =
// 88200 samples. The tempo is clamped first.
juce::uint32 PlayState::beatsLength (int beats) const noexcept
{
    if (beats <= 0)
        return 0;

    const auto rate = (juce::int64) DeviceState::s_sampleRate.load (std::memory_order_relaxed);
    return (juce::uint32) ((juce::int64) beats * rate * 60 / getUsableTempo());
}

// A move past either end gives 0, not a wrapped value: 100 moved by -300 is 0, and a move above
// 0xffffffff is also 0.
juce::uint32 PlayState::movedBy (juce::uint32 from, juce::int64 delta) noexcept
{
    const juce::int64 moved = (juce::int64) from + delta;

    if (moved < 0 || moved > (juce::int64) 0xffffffffu)
        return 0;

    return (juce::uint32) moved;
}

void PlayState::setFades (juce::int64 in, juce::int64 out) noexcept
{
    fadeInClock.store (in, std::memory_order_relaxed);
    fadeOutClock.store (out, std::memory_order_relaxed);
}

void PlayState::postJamUpdate()
{
    if (!shared)
        return;

    if (auto* owner = getController())
        owner->RequestMessage (new InstContUpdateUI (UpdateJam));
}

void PlayState::notifyJumped()
{
    if (!shared)
        return;

    if (auto* owner = getController())
        owner->DirectCall (EngineOwner::LocateHadJumped, 0, 0, 0, nullptr);
}

//==============================================================================
void PlayState::Start()
{
    if (!deviceRuns() || !isStopped())
        return;

    // Checked again under the hold, so two racing Start() calls make only one request.
    const LocateHold sl;

    if (isStopped())
    {
        pending.store (NoCommand);
        state.store (StartRequested);
    }
}

void PlayState::Stop()
{
    if (!deviceRuns())
    {
        state.store (Stopped);
        pending.store (NoCommand);
        return;
    }

    // The stop is only scheduled: the fade-out starts now, and PreProc() sets Stopped once
    // fadeLength() samples have passed since `t`.
    if (!isStopped())
    {
        const LocateHold sl;
        const auto t = now();
        pending.store (PendingStop);
        pendingClock.store (t);
        fadeOutClock.store (t);
    }

    _waitStop (stopWaitMs);
}

// No fade and no wait: the state changes at once under the hold.
void PlayState::StopImmediately()
{
    {
        const LocateHold sl;
        state.store (Stopped);
        pending.store (NoCommand);
        setFades (-1, -1);
    }

    if (deviceRuns())
        postJamUpdate();
}

void PlayState::Zero()
{
    if (!deviceRuns())
    {
        state.store (Stopped);
        pending.store (NoCommand);
        position.store (0);
        speedRemainder = 0.0;
        return;
    }

    {
        const LocateHold sl;

        // While stopped, the move is made at once. While playing, it is left to PreProc() after
        // the fade-out, and the wait below covers it.
        if (isStopped())
        {
            position.store (0);
            speedRemainder = 0.0;
            pending.store (NoCommand);
            postJamUpdate();
        }
        else
        {
            const auto t = now();
            pending.store (PendingZero);
            pendingClock.store (t);
            fadeOutClock.store (t);
        }
    }

    _waitStop (stopWaitMs);
    // The jump notice follows the wait, whether or not the command finished within stopWaitMs.
    notifyJumped();
}

void PlayState::Skip (int samples)
{
    if (!deviceRuns())
    {
        state.store (Stopped);
        pending.store (NoCommand);
        speedRemainder = 0.0;
        position.store (movedBy (getPosition(), samples));
        return;
    }

    {
        const LocateHold sl;

        if (isStopped())
        {
            position.store (movedBy (getPosition(), samples));
            postJamUpdate();
        }
        else
        {
            const auto t = now();
            // The audio thread applies skipAmount; a skip of 0 counts as forward.
            skipAmount = samples;
            pending.store (samples >= 0 ? PendingSkipForward : PendingSkipBackward);
            pendingClock.store (t);
            fadeOutClock.store (t);
        }
    }

    _waitStop (stopWaitMs);
    notifyJumped();
}

void PlayState::Jump (juce::uint32 newPosition)
{
    if (!deviceRuns())
    {
        state.store (Stopped);
        pending.store (NoCommand);
        speedRemainder = 0.0;
        position.store (newPosition);
        return;
    }

    bool jumped = false;

    {
        const LocateHold sl;
        // The speed remainder is cleared even when the jump is ignored.
        speedRemainder = 0.0;

        // A jump while playing is ignored: the transport moves only while stopped.
        if (isStopped())
        {
            position.store (newPosition);
            postJamUpdate();
            jumped = true;
        }
    }

    if (jumped)
        notifyJumped();
}

void PlayState::SetSpeed (int newSpeed)
{
    const LocateHold sl;
    speed.store (newSpeed);
}

void PlayState::Reset()
{
    const LocateHold sl;
    state.store (Stopped);
    pending.store (NoCommand);
    setFades (-1, -1);
    position.store (0);
    startPosition.store (0);
    speedRemainder = 0.0;
    countingPass.store (false);
    passCountIn.store (false);
    // Everything goes back to a stopped transport at 0 with no fades, no count-in and a default
    // range, under one hold so the audio thread sees no half-reset state.
    range = LocateRange();
}

void PlayState::setLocateRange (const LocateRange& newRange)
{
    const LocateHold sl;
    range = newRange;
}

// The range is a plain struct guarded by the hold; it is returned as a copy taken under that hold.
LocateRange PlayState::getLocateRange() const
{
    const LocateHold sl;
    return range;
}

void PlayState::_waitStop (int ms)
{
    if (isStopped() || !deviceRuns())
        return;

    // The audio thread completes the command at the first block after the fade: look often, so
    // that the caller goes on as soon as it has.
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    // Polls every millisecond until the audio thread clears the command or `ms` runs out; on
    // timeout the command stays pending.
    while (getPendingCommand() != NoCommand && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (1);
}

//==============================================================================
void PlayState::PreProc()
{
    // Runs on the audio thread before a block: it starts pending plays, ends a finished count-in,
    // then applies a command whose fade-out has run its course.
    const auto t = now();
    const int before = getState();

    switch (before)
    {
        case Stopped:
            setFades (-1, -1);
            break;

        case StartRequested:
        {
            auto* owner = getController();
            const bool armed =
                owner != nullptr && owner->DirectCall (EngineOwner::IsRecordingOrWaiting, 0, 0, 0, nullptr) != 0;
            countingPass.store (false);
            // A count-in happens only when one is set, the controller reports recording or
            // waiting, and count-in is enabled; otherwise playing starts at once with a fade-in
            // from `t`.
            state.store (getPreCnt() != 0 && armed && isCountInEnabled() ? CountingIn : Playing);
            startClock.store (t);
            startPosition.store (getPosition());
            setFades (t, -1);
            break;
        }

        // A skip while playing arrives here: it plays from the new position with a fresh fade-in
        // and never counts in.
        case RestartRequested:
            state.store (Playing);
            startClock.store (t);
            startPosition.store (getPosition());
            setFades (t, -1);
            break;

        case CountingIn:
        {
            const auto length = getCountInLength();
            const auto elapsed = (juce::uint32) (t - getStartClock());

            if (elapsed >= length)
            {
                // Playing began inside the previous block, which already played its part: the
                // position carries on from there, at the speed played.
                const auto begun = getStartClock() + length;
                // Example: start clock 1000, length 88200 and t 89500 give begun 89200 and played
                // 300, so at speed 0 the position is the start position plus 300.
                const auto played = (juce::uint32) (t - begun);
                countingPass.store (false);
                state.store (Playing);

                if (const int s = getSpeed(); s == 0)
                {
                    startClock.store (begun);
                    position.store (getStartPosition() + played);
                }
                else
                {
                    // With a speed set, the played samples are scaled by the stretch ratio and the
                    // fraction is kept. The start clock moves to `t` because the position already
                    // accounts for everything up to `t`.
                    const double h = StretchRate::ratio (StretchRate::outputForSpeed (s)) * (double) played;
                    position.store (getStartPosition() + (juce::uint32) std::floor (h));
                    speedRemainder = h - std::floor (h);
                    startClock.store (t);
                }

                setFades ((juce::int64) begun, -1);
            }

            break;
        }

        default:
            break;
    }

    const int command = getPendingCommand();

    // The unsigned difference still works across a clock wrap. A command waits here until
    // fadeLength() samples, for example 441, have passed since it was posted.
    if (command != NoCommand && (juce::uint32) (t - getPendingClock()) >= (juce::uint32) fadeLength())
    {
        switch (command)
        {
            case PendingStop:
                state.store (Stopped);
                break;

            case PendingZero:
                position.store (0);
                speedRemainder = 0.0;
                state.store (Stopped);
                break;

            case PendingSkipForward:
            case PendingSkipBackward:
                position.store (movedBy (getPosition(), skipAmount));

                // A skip made while counting in also ends up as RestartRequested, so the count-in
                // is dropped.
                if (!isStopped())
                    state.store (RestartRequested);

                break;

            default:
                state.store (Stopped);
                speedRemainder = 0.0;
                break;
        }

        pending.store (NoCommand);
        setFades (-1, -1);
    }

    // Only a block that took the transport from running to stopped notifies the controller.
    if (before != Stopped && isStopped())
        if (auto* owner = getController())
            owner->DirectCall (EngineOwner::PreProcStoppedOrLooped, 0, 0, 0, nullptr);
}

void PlayState::PostProc (juce::uint32 t)
{
    if (getState() != Playing)
        return;

    const auto before = getPosition();
    const int s = getSpeed();

    if (s == 0)
    {
        // At speed 0 the position follows the clock directly from where playing started.
        position.store (t + getStartPosition() - getStartClock());
    }
    else
    {
        // The same rate and arithmetic as the time stretch module's, so that a slowed recorder's
        // position moves by exactly the samples the module reads.
        const auto elapsed = (juce::int32) (t - getStartClock());
        // The signed elapsed time means the position never moves backwards; when it is 0 or less
        // only the fraction is kept.
        const double h = StretchRate::ratio (StretchRate::outputForSpeed (s)) * (double) elapsed + speedRemainder;

        if (elapsed > 0)
        {
            const double whole = std::floor (h);
            position.store (movedBy (before, (juce::int64) whole));
            speedRemainder = h - whole;
        }
        else
        {
            speedRemainder = h - std::floor (h);
        }

        startClock.store (t);
    }

    const auto after = getPosition();

    // A loop triggers only when this block crossed the end from below. The overshoot is dropped:
    // with end 1000, a block going from 990 to 1010 restarts at range.start exactly.
    if (range.on && after >= range.end && before < range.end)
    {
        startPosition.store (range.start);
        position.store (range.start);
        startClock.store (t);

        // With a count-in per pass the loop's start plays once the bar of count-in is over; its
        // fade-in begins there.
        if (isPassCountIn() && beatsLength (passCountInBeats) > 0)
        {
            // countingPass is set before getCountInLength() is called, so that call yields the
            // per-pass length. The fade-in is placed at the end of that count-in, wrapped to 32
            // bits like the clock.
            countingPass.store (true);
            state.store (CountingIn);
            setFades ((juce::int64) (juce::uint32) (t + getCountInLength()), -1);
        }
        else
        {
            setFades (t, -1);
        }

        if (auto* owner = getController())
            owner->DirectCall (EngineOwner::PostProcStoppedOrLooped, 0, 0, 0, nullptr);
    }
}

} // namespace K390
