// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MidiRecvEv.h"
#include "lib/EditBuf.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace K390
{
class EngineOwner;

/** What the pedal assign strip shows and sends: the patch level (module 0, parameter 2, 0 to 49)
    and the expression pedal's assign target (module 8, parameter 2), shown as one of six LEDs.

    The strip keeps both in step with the Tool Set's edit buffer and with the pedal: a change made
    here is stored into the edit buffer (under its lock) and sent to the pedal at once, one
    change per value; a whole knob drag makes one undo snapshot; the pedal's changes come in on
    the MIDI input thread.

    Threads: the values shown are atomics, written by the MIDI input thread (fromPedal()) and the
    message thread, read by either; everything else runs on the message thread.
*/
class PedalAssign
{
public:
    /** `owner` (may be null: then nothing is sent or stored) carries the changes to the pedal and
        the undo snapshots; `patch` (may be null) is the Tool Set's edit buffer. Neither is
        owned. */
    PedalAssign (EngineOwner* owner, EditBuf* patch);

    //==============================================================================
    /** A message from the pedal (MIDI input thread): a level change, or a whole patch. Answers
        whether the strip should be repainted (it should for every message). */
    bool fromPedal (const MidiRecvEv& ev);

    /** Takes both values from the Tool Set's edit buffer (message thread). */
    void updateFromToolSet();

    /** The assign button: lights the next LED (after the sixth, none; after none, the first),
        sends the target it stands for and stores it, with an undo snapshot. */
    void stepTarget();

    /** A knob drag: beginDrag() at the press, dragTo() for every value the knob takes, endDrag()
        at the release. A value that differs from the edit buffer's is sent and stored; a drag
        that sent anything makes one undo snapshot when it ends. */
    void beginDrag();
    void dragTo (int level);
    void endDrag();

    //==============================================================================
    /** The lit LED, 0 to 5; noLed (or 6) when none is lit. Any thread. */
    int getLed() const noexcept { return led.load(); }

    /** The patch level, 0 to levelMax. Any thread. */
    int getLevel() const noexcept { return level.load(); }

    /** The LED shown for assign target `target` (0 to 7), or -1 for a target outside that range
        (the LED then stays as it is). */
    static int ledOfTarget (int target) noexcept;

    /** The assign target an LED index (0 to 7) stands for. */
    static int targetOfLed (int ledIndex) noexcept;

    /** The LED the button lights after `ledIndex`. */
    static int nextLed (int ledIndex) noexcept { return ledIndex + 1 < noLed ? ledIndex + 1 : 0; }

    /** The knob's tool tip: "Patch Level : 2" ... "Patch Level : 100" for levels 0 ... 49. */
    static juce::String tooltipText (int levelValue);

    static constexpr int levelModule = 0;
    static constexpr int levelPrm = 2;
    static constexpr int assignModule = 8;
    static constexpr int assignPrm = 2;
    static constexpr int levelMax = 49;
    static constexpr int noLed = 7;
    static constexpr int numLeds = 6;

private:
    int patchValue (int module, int prm) const;

    /** Sends `value` for the parameter and stores it into the edit buffer; false when the edit
        buffer already held it (`onlyIfChanged`) or there is no owner. */
    bool send (int module, int prm, int value, bool onlyIfChanged);
    void snapshot();

    EngineOwner* const owner;
    EditBuf* const patch;

    std::atomic<int> led{ noLed };
    std::atomic<int> level{ 0 };
    bool levelSent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalAssign)
};

} // namespace K390
