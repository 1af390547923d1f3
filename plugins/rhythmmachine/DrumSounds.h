// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "DrumHit.h"
#include "Dsp.h"
#include "Programs.h"

namespace RhythmInstrument
{

/** Drum note numbers (General MIDI percussion, channel 10) that have a sound. */
enum DrumNote
{
    firstDrumNote = 27,
    sticksNote = 31,
    acousticBassDrumNote = 35,
    bassDrumNote = 36,
    sideStickNote = 37,
    acousticSnareNote = 38,
    handClapNote = 39,
    electricSnareNote = 40,
    lowFloorTomNote = 41,
    closedHiHatNote = 42,
    highFloorTomNote = 43,
    pedalHiHatNote = 44,
    lowTomNote = 45,
    openHiHatNote = 46,
    lowMidTomNote = 47,
    hiMidTomNote = 48,
    crashCymbal1Note = 49,
    highTomNote = 50,
    rideCymbal1Note = 51,
    chineseCymbalNote = 52,
    rideBellNote = 53,
    tambourineNote = 54,
    splashCymbalNote = 55,
    cowbellNote = 56,
    crashCymbal2Note = 57,
    vibraslapNote = 58,
    rideCymbal2Note = 59,
    lastDrumNote = 81
};

/** Fills `hit` with the stroke of drum `note` at `velocity` (1-127) on `kit`; answers false (and
    leaves `hit` alone) for a note without a sound. `variation` supplies the small differences
    between two strokes of the same drum (a fraction of a percent in pitch and level), so that
    repeated notes do not sound machine-made; it is deterministic. Audio thread: no allocation. */
bool makeDrumHit (int note, int velocity, const KitStyle& kit, Noise& variation, DrumHit& hit) noexcept;

} // namespace RhythmInstrument
