// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/*  The instrument's bass programs and drum kits: names and sound settings, in one table each
    (Programs.cpp). Names have at most eight characters, the VST limit for parameter names. */

namespace RhythmInstrument
{

/** How a bass program makes its sound. */
enum class BassModel
{
    /** A plucked string (a delay-line loop with frequency-dependent loss), a pickup and a tone
        stage: electric and acoustic basses. */
    string,
    /** Oscillators through a resonant low-pass with its own envelope: synth basses. */
    synth
};

/** One bass program. Times in seconds, frequencies in hertz, levels linear. */
struct BassProgram
{
    const char* name;
    BassModel model;
    float gain;

    // String: the pluck, the string's sustain, the pickup, the tone.
    /** Apex of the triangular pluck as a fraction of the string (small: near the bridge). */
    float pluckPosition;
    /** Cut-off of the pluck's smoothing at full velocity (finger soft, pick and slap bright). */
    float pluckBrightness;
    /** Level of the pick or thumb noise in the pluck. */
    float pluckNoise;
    /** Time to -60 dB of the fundamental and of partials around 1 kHz. */
    float sustain;
    float sustainHigh;
    /** Pickup position as a fraction of the string (a comb on the output). */
    float pickupPosition;
    float toneHz;
    float toneQ;
    /** A body or finger-board resonance added to the output (0 gain: none). */
    float bodyHz;
    float bodyGain;
    /** The slap's pop: a short band of noise at the stroke. */
    float popGain;
    float popHz;
    /** Amplifier drive (0: clean). */
    float drive;
    /** Time to -60 dB once the note is released (the fretting hand lifts). */
    float releaseTime;

    // Synth: oscillator levels, filter and envelopes.
    float saw;
    float pulse;
    float pulseWidth;
    /** A square at the note's pitch, for body under the saw or pulse. */
    float square;
    float sine;
    /** Detune of a second saw in cents (0: none). */
    float detune;
    float cutoffHz;
    float cutoffEnvHz;
    float cutoffDecay;
    float resonance;
    float attack;
    float decay;
    float sustainLevel;
    float release;
};

/** The character of one drum kit: how its drums are tuned, damped and placed in the room. */
struct KitStyle
{
    const char* name;

    float kickHz;
    float kickRatio;
    float kickSweep;
    float kickDecay;
    float kickClick;
    float kickDrive;

    float snareHz;
    float snareDecay;
    float snareWires;
    float snareWireDecay;
    float snareWireHz;
    /** Brushes on the snare: a swept swish instead of a stick. */
    bool brushes;

    float tomTune;
    float tomDecay;

    float hatTone;
    float hatDecay;
    float cymbalDecay;

    /** Level sent to the room and the room's reverberation time (to -60 dB). */
    float room;
    float roomTime;

    /** Synthetic drums: pure swept tones and brighter noise instead of acoustic shells. */
    bool electronic;
};

constexpr int numBassPrograms = 12;
constexpr int numDrumKits = 8;

/** Program `index` (0 .. numBassPrograms - 1; out-of-range values are clamped). */
const BassProgram& bassProgram (int index) noexcept;

/** Kit `index` (0 .. numDrumKits - 1; out-of-range values are clamped). */
const KitStyle& drumKit (int index) noexcept;

} // namespace RhythmInstrument
