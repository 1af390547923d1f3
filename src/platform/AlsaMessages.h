// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{

/** What the ALSA library says goes to the log, never to the terminal.

    The library prints its complaints on stderr by default ("ALSA lib seq_hw.c:...: open
    /dev/snd/seq failed: No such file or directory") whenever the MIDI ports or sound cards are
    looked at on a machine without them, at every start of the application and of the tools. With
    routeToLog() in place each such line goes to the log instead, and the first time the sequencer
    cannot be opened the log says once, in words, that the MIDI ports cannot be listed. Lines that
    come while there is no log yet wait (a few dozen at most) until there is one.
*/
namespace AlsaMessages
{
/** Installs the handler (idempotent; any thread). Call before the first use of ALSA; each later
    call also writes what waited for a log (flushPending()). */
void routeToLog();

/** Writes the lines that came while there was no log, once there is one. Any thread. */
void flushPending();

/** The line logged once when the sequencer cannot be opened. */
constexpr const char* noSequencerText =
    "MIDI ports cannot be listed: the ALSA sequencer cannot be opened (no /dev/snd/seq, or no permission to "
    "use it). Without it Qel Tools cannot talk to the pedal's MIDI side.";

/** Formats one message of the library as the log shows it ("ALSA: function: text"), and whether
    it concerns the sequencer. For the handler, and tests. */
juce::String describe (const char* function, int error, const juce::String& text, bool& aboutSequencer);
} // namespace AlsaMessages

} // namespace K390
