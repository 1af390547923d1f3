// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PedalAssign.h"

#include "lib/EngineOwner.h"

#include <iterator>
#include <utility>

namespace K390
{
namespace
{
/** The LED lit for each assign target: targets 1 ... 6 light LEDs 0 ... 5, 0 and 7 none. */
constexpr int ledForTarget[] = { 7, 0, 1, 2, 3, 4, 5, 6 };

/** The target each LED index sends: LEDs 0 ... 5 targets 1 ... 6; "none" sends 0. */
constexpr int targetForLed[] = { 1, 2, 3, 4, 5, 6, 0, 0 };
} // namespace

// Neither pointer is owned or checked here; each use tests them for null where it matters.
PedalAssign::PedalAssign (EngineOwner* ownerToUse, EditBuf* patchToUse) : owner (ownerToUse), patch (patchToUse) {}

// Out-of-range targets give -1 so callers leave the LED as it is. For example, target 3 gives LED
// 2, target 0 gives 7 (noLed) and target 9 gives -1.
int PedalAssign::ledOfTarget (int target) noexcept
{
    return juce::isPositiveAndBelow (target, (int) std::size (ledForTarget)) ? ledForTarget[target] : -1;
}

// LED indices 6 and 7 (none lit) and any index outside 0 to 7 send target 0.
int PedalAssign::targetOfLed (int ledIndex) noexcept
{
    return juce::isPositiveAndBelow (ledIndex, (int) std::size (targetForLed)) ? targetForLed[ledIndex] : 0;
}

// Maps 0 to 49 onto 2 to 100 in steps of 2: level 0 reads "Patch Level : 2" and 49 reads "Patch
// Level : 100".
juce::String PedalAssign::tooltipText (int levelValue) { return "Patch Level : " + juce::String (levelValue * 2 + 2); }

//==============================================================================
bool PedalAssign::fromPedal (const MidiRecvEv& ev)
{
    // A single parameter change only ever updates the level; the assign LED changes only when a
    // whole edit buffer arrives.
    if (ev.kind == RecvPrmChg)
    {
        const auto& change = static_cast<const MidiRecvPrmChg&> (ev).prmChg;

        // The pedal's value is clamped, so a received 60 is shown as 49.
        if (change.module == levelModule && change.prm == levelPrm)
            level = juce::jlimit (0, levelMax, (int) change.value);
    }
    else if (ev.kind == RecvEditBuf)
    {
        const auto& buf = static_cast<const MidiRecvEditBuf&> (ev).buf;

        // A target outside 0 to 7 leaves the LED lit as before; the level is taken from the same
        // buffer whatever the target.
        if (const int shown = ledOfTarget (buf.getPrm (assignModule, assignPrm)); shown >= 0)
            led = shown;

        level = juce::jlimit (0, levelMax, buf.getPrm (levelModule, levelPrm));
    }

    return true;
}

// Without an edit buffer both shown values stay as they were.
void PedalAssign::updateFromToolSet()
{
    if (patch == nullptr)
        return;

    level = juce::jlimit (0, levelMax, patchValue (levelModule, levelPrm));

    if (const int shown = ledOfTarget (patchValue (assignModule, assignPrm)); shown >= 0)
        led = shown;
}

// Cycles through the LEDs: 0 to 5 in turn, then 6 (none, sending target 0), then back to 0; from
// noLed (7) it also goes to 0. The target is sent even when unchanged, and a snapshot follows each
// sent target.
void PedalAssign::stepTarget()
{
    led = nextLed (led.load());

    if (send (assignModule, assignPrm, targetOfLed (led.load()), false))
        snapshot();
}

void PedalAssign::beginDrag() { levelSent = false; }

// Every value is clamped first, so the shown level moves even when nothing is sent because the
// edit buffer already holds it.
void PedalAssign::dragTo (int newLevel)
{
    level = juce::jlimit (0, levelMax, newLevel);

    if (send (levelModule, levelPrm, level.load(), true))
        levelSent = true;
}

// Takes and clears the flag in one step, so a drag that sent nothing makes no snapshot.
void PedalAssign::endDrag()
{
    if (std::exchange (levelSent, false))
        snapshot();
}

//==============================================================================
int PedalAssign::patchValue (int module, int prm) const
{
    const juce::ScopedLock sl (patch->getLock());
    return patch->getPrm (module, prm);
}

// The edit buffer is written under its lock, but the pedal is sent the change after the lock is
// released. Module and parameter are narrowed to 8 bits and the value to 16 bits for PrmChg.
bool PedalAssign::send (int module, int prm, int value, bool onlyIfChanged)
{
    if (owner == nullptr || patch == nullptr)
        return false;

    {
        const juce::ScopedLock sl (patch->getLock());

        if (onlyIfChanged && patch->getPrm (module, prm) == value)
            return false;

        patch->setPrm (module, prm, value);
    }

    PrmChg change;
    change.module = (juce::uint8) module;
    change.prm = (juce::uint8) prm;
    change.value = (juce::uint16) value;
    owner->DirectCall (EngineOwner::SendPrmChg, 0, 0, 0, &change);
    return true;
}

void PedalAssign::snapshot()
{
    if (owner != nullptr)
        owner->DirectCall (EngineOwner::SetEditedSnapshot, 0, 0, 0, nullptr);
}

} // namespace K390
