// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PlayableItem.h"

#include "lib/Utilities.h"
#include "Synchronizer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace K390
{

PlayableItem::PlayableItem (PlayableItemType type, EngineOwner* ownerToUse)
    : itemType (type),
      owner (ownerToUse),
      currentState (&sharedState())
{
}

PlayableItem::~PlayableItem()
{
    // Moving the panel out first leaves `panel` null while the panel is told engineWillClose(), so
    // getPanel() returns null during that call.
    if (auto released = std::move (panel))
        released->engineWillClose();
}

ItemPanel* PlayableItem::getUI (ItemPanelFactory& factory)
{
    if (panel == nullptr)
        panel = factory.createPanel (*this);

    return panel.get();
}

// The shared transport is the Synchronizer singleton's state; followsSharedState() compares the
// followed state against this address.
PlayState& PlayableItem::sharedState() noexcept { return Synchronizer::getInstance()->getState(); }

void PlayableItem::SetPreCnt (int beats) { getCurrentState()->setPreCnt (beats); }
int PlayableItem::GetPreCnt() { return getCurrentState()->getPreCnt(); }
void PlayableItem::Start() { getCurrentState()->Start(); }
void PlayableItem::Stop() { getCurrentState()->Stop(); }
void PlayableItem::Zero() { getCurrentState()->Zero(); }
void PlayableItem::Skip (int samples) { getCurrentState()->Skip (samples); }
void PlayableItem::Jump (juce::uint32 position) { getCurrentState()->Jump (position); }
void PlayableItem::StopImmediately() { getCurrentState()->StopImmediately(); }

void PlayableItem::SetSync (bool followShared)
{
    // Taken so the switch never lands in the middle of a block, since process() runs on the audio
    // thread under the same lock.
    const LocateHold sl;
    currentState = followShared ? &sharedState() : &localState;
}

void PlayableItem::enterDummyState()
{
    const LocateHold sl;
    auto* current = getCurrentState();

    // Already parked: returning here keeps savedState from being overwritten with the dummy state
    // itself, which exitDummyState() could then never leave.
    if (current == &dummyState)
        return;

    // Stopped at once and reset, the dummy state sits stopped at position 0 with no loop; copying
    // the tempo keeps tempo-based lengths unchanged while parked.
    dummyState.StopImmediately();
    dummyState.Reset();
    dummyState.setTempo (current->getTempo());
    savedState = current;
    currentState = &dummyState;
}

void PlayableItem::exitDummyState()
{
    const LocateHold sl;

    // Restores only while still parked; if SetSync() moved the item off the dummy state meanwhile,
    // that choice stays and only savedState is cleared.
    if (getCurrentState() == &dummyState && savedState != nullptr)
        currentState = savedState;

    savedState = nullptr;
}

juce::int64 PlayableItem::GetPreCntLocate() const noexcept
{
    const auto* st = getCurrentState();
    // Casting the wrapped unsigned difference to int32 makes it signed: a clock of 5 and a start
    // clock of 0xFFFFFFFB give 10, and a start clock 3 ahead of the clock gives -3.
    return st != nullptr ? (juce::int64) (juce::int32) (Synchronizer::getInstance()->getClock() - st->getStartClock())
                         : 0;
}

//==============================================================================
void PlayableItem::process (const float** in, float** out, int n)
{
    // Clearing first means every path, including no state and idle blocks, leaves silence where
    // nothing is written.
    juce::FloatVectorOperations::clear (out[0], n);
    juce::FloatVectorOperations::clear (out[1], n);

    auto* st = getCurrentState();

    if (st == nullptr)
        return;

    // PreProc() runs before the state is read, so a start, a count-in or a pending command is
    // completed for this very block.
    st->PreProc();

    const auto t = Synchronizer::getInstance()->getClock();
    const int state = st->getState();

    if (state == PlayState::CountingIn || state == PlayState::Playing)
    {
        int d = 0;

        if (state == PlayState::CountingIn)
        {
            const auto elapsed = (juce::uint32) (t - st->getStartClock());
            const auto length = st->getCountInLength();
            // d is the part of the block still in the count-in, clamped to 0..n: with n 512,
            // length 48000 and elapsed 47800, d is 200 and the remaining 312 samples play from
            // position P.
            d = (int) juce::jmin ((juce::int64) n, (juce::int64) length - (juce::int64) elapsed);
            d = juce::jmax (0, d);
            processPreCnt (elapsed, in, out, 0, d);
        }

        if (d < n)
        {
            const int m = n - d;
            const auto P = st->getPosition();
            const bool past = getSongLength() < P;
            pastEnd.store (past, std::memory_order_relaxed);

            // An item on its own transport stops at the end of its song (this block still plays).
            if (st == &localState && past)
                st->StopImmediately();

            // Playback fills the block from index d for m samples; the fades then shape only that
            // part.
            processPlay (P, in, out, d, m);
            applyFades (*st, t, P, out, d, m);
        }
    }
    else
    {
        processIdle (in, 0, n);
    }

    // Only the item's own and dummy states end their block here, at clock t + n; the shared state
    // is not advanced by this method.
    if (st == &localState || st == &dummyState)
        st->PostProc (t + (juce::uint32) n);
}

void PlayableItem::applyFades (PlayState& st, juce::uint32 t, juce::uint32 P, float** out, int d, int m) noexcept
{
    const int f = PlayState::fadeLength();
    const bool normalSpeed = st.getSpeed() == 0;
    float* played[2] = {out[0] + d, out[1] + d};

    // Index into the played part of the clock value `clock` (the played part begins at t + d).
    auto clockIndex = [t, d] (juce::int64 clock) { return (juce::int64) (juce::int32) ((juce::uint32) clock - t) - d; };

    auto fade = [&] (bool fadeIn, juce::int64 start)
    {
        // `start` is the index in the played part where the fade begins; it is negative for a fade
        // that began in an earlier block.
        for (auto* ch : played)
            Utilities::IPExec (fadeIn, f, 0, start, m, ch);
    };

    auto silenceFrom = [&] (juce::int64 start)
    {
        if (start < m)
            for (auto* ch : played)
                juce::FloatVectorOperations::clear (ch + juce::jmax ((juce::int64) 0, start),
                                                    m - (int) juce::jmax ((juce::int64) 0, start));
    };

    // Fade-in after a start, restart or loop wrap.
    if (normalSpeed)
        fade (true, (juce::int64) st.getStartPosition() - (juce::int64) P);
    else if (st.getFadeInClock() != -1)
        fade (true, clockIndex (st.getFadeInClock()));

    // Fade-out before the loop's end point.
    const auto range = st.range;

    if (range.on && P < range.end)
    {
        const juce::int64 fadeStartPos = (juce::int64) range.end - f;

        if (normalSpeed)
        {
            // With end 10000 and f 480 the fade begins at 9520; P 9400 and m 512 reach it, so the
            // fade starts at index 120 and silence from index 600 falls outside this block.
            if ((juce::int64) P + m >= fadeStartPos)
            {
                fade (false, fadeStartPos - (juce::int64) P);
                silenceFrom ((juce::int64) range.end - (juce::int64) P);
            }
        }
        else if ((juce::int64) P + m >= fadeStartPos)
        {
            // At other speeds the clock of the first block that reaches the fade zone is latched
            // once, and later blocks measure the fade from it.
            if (st.getFadeOutClock() == -1)
                st.fadeOutClock.store ((juce::int64) t, std::memory_order_relaxed);

            const auto start = clockIndex (st.getFadeOutClock());
            fade (false, start);
            silenceFrom (start + f);
        }
    }

    // Fade-out after a stop, return to zero or skip given while playing.
    if (st.getPendingCommand() != PlayState::NoCommand)
    {
        // At normal speed the start is how far before the played part the command was given:
        // pending clock 900, t 1000 and d 0 give -100, so the fade is 100 samples in.
        const auto start = normalSpeed ? -(juce::int64) (juce::uint32) (t - st.getPendingClock()) - d
                                       : clockIndex (st.getFadeOutClock());
        fade (false, start);
        silenceFrom (start + f);
    }
}

} // namespace K390
