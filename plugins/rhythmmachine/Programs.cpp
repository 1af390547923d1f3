// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Programs.h"

#include <algorithm>

namespace RhythmInstrument
{
namespace
{
/** A plucked-string program; the synth fields stay at zero. */
constexpr BassProgram stringBass (const char* name, float gain, float pluckPosition, float pluckBrightness,
                                  float pluckNoise, float sustain, float sustainHigh, float pickupPosition,
                                  float toneHz, float toneQ, float bodyHz, float bodyGain, float popGain, float popHz,
                                  float drive, float releaseTime)
{
    // Value-initialising zeroes every member, so the synth fields (saw, pulse, cutoff, envelopes
    // and the rest) of a string program read 0 rather than indeterminate values; a constexpr table
    // also needs every member set.
    BassProgram p{};
    p.name = name;
    // The model tag is what separates the two halves of BassProgram: the fields belonging to the
    // other model stay at the zero set above.
    p.model = BassModel::string;
    p.gain = gain;
    p.pluckPosition = pluckPosition;
    p.pluckBrightness = pluckBrightness;
    p.pluckNoise = pluckNoise;
    p.sustain = sustain;
    p.sustainHigh = sustainHigh;
    p.pickupPosition = pickupPosition;
    p.toneHz = toneHz;
    p.toneQ = toneQ;
    p.bodyHz = bodyHz;
    p.bodyGain = bodyGain;
    p.popGain = popGain;
    p.popHz = popHz;
    p.drive = drive;
    p.releaseTime = releaseTime;
    return p;
}

/** A synth program: oscillators, filter and envelopes; `drive` saturates after the filter. */
constexpr BassProgram synthBass (const char* name, float gain, float saw, float pulse, float pulseWidth, float square,
                                 float sine, float detune, float cutoffHz, float cutoffEnvHz, float cutoffDecay,
                                 float resonance, float attack, float decay, float sustainLevel, float release,
                                 float drive)
{
    // As in stringBass, every member starts at zero, so a synth program's pluck, sustain, pickup,
    // body and pop fields all read 0.
    BassProgram p{};
    p.name = name;
    p.model = BassModel::synth;
    p.gain = gain;
    p.saw = saw;
    p.pulse = pulse;
    p.pulseWidth = pulseWidth;
    p.square = square;
    p.sine = sine;
    p.detune = detune;
    p.cutoffHz = cutoffHz;
    p.cutoffEnvHz = cutoffEnvHz;
    p.cutoffDecay = cutoffDecay;
    p.resonance = resonance;
    p.attack = attack;
    p.decay = decay;
    p.sustainLevel = sustainLevel;
    p.release = release;
    // Only gain and drive are set by both builders; every other field belongs to one model.
    p.drive = drive;
    return p;
}

// clang-format off
constexpr BassProgram bassPrograms[numBassPrograms] = {
    //          name        gain   pluck  bright  noise  sust  high   pickup tone    Q     bodyHz body  pop   popHz  drive release
    stringBass ("Finger",   0.60f, 0.22f, 2500.f, 0.00f, 2.5f, 0.60f, 0.15f, 2800.f, 0.7f, 0.f,    0.0f, 0.0f, 0.f,    0.3f, 0.08f),
    stringBass ("Pick",     0.75f, 0.08f, 8000.f, 0.15f, 2.2f, 1.00f, 0.10f, 5000.f, 0.8f, 1500.f, 0.4f, 0.0f, 0.f,    0.4f, 0.07f),
    stringBass ("Slap",     0.75f, 0.04f, 12000.f, 0.30f, 2.0f, 1.60f, 0.08f, 8000.f, 0.8f, 2500.f, 1.0f, 0.8f, 2500.f, 0.3f, 0.06f),
    stringBass ("Fretless", 0.42f, 0.25f, 1500.f, 0.00f, 3.5f, 1.40f, 0.20f, 2500.f, 0.9f, 650.f,  0.35f, 0.0f, 0.f,   0.2f, 0.12f),
    stringBass ("Muted",    0.65f, 0.15f, 2500.f, 0.08f, 0.35f, 0.08f, 0.14f, 2000.f, 0.7f, 0.f,   0.0f, 0.0f, 0.f,    0.2f, 0.05f),
    stringBass ("Upright",  0.70f, 0.30f, 1200.f, 0.02f, 1.4f, 0.30f, 0.00f, 1800.f, 0.6f, 180.f,  0.4f, 0.0f, 0.f,    0.0f, 0.15f),
    stringBass ("Round",    0.48f, 0.25f, 1200.f, 0.00f, 2.0f, 0.35f, 0.25f, 1200.f, 0.7f, 0.f,    0.0f, 0.0f, 0.f,    0.1f, 0.08f),
    stringBass ("Rock",     0.56f, 0.08f, 8000.f, 0.12f, 2.5f, 1.20f, 0.10f, 3500.f, 1.1f, 800.f,  0.4f, 0.0f, 0.f,    1.8f, 0.07f),
    //          name        gain   saw    pulse  width  square sine   detune cutoff  env      decay  res    attack  decay sustain release drive
    synthBass  ("Synth",    0.27f, 1.0f,  0.0f,  0.5f,  0.5f,  0.0f,  0.0f,  200.f,  2400.f,  0.18f, 0.35f, 0.002f, 0.6f, 0.6f,  0.03f,  0.0f),
    synthBass  ("Pulse",    0.40f, 0.0f,  1.0f,  0.3f,  0.3f,  0.0f,  0.0f,  450.f,  1500.f,  0.25f, 0.2f,  0.002f, 0.5f, 0.7f,  0.03f,  0.0f),
    synthBass  ("Sub",      0.42f, 0.0f,  0.0f,  0.5f,  0.0f,  1.0f,  0.0f,  600.f,  0.f,     0.1f,  0.0f,  0.004f, 1.0f, 0.85f, 0.04f,  0.6f),
    synthBass  ("Fat Saw",  0.32f, 1.0f,  0.0f,  0.5f,  0.6f,  0.0f,  6.0f,  280.f,  3000.f,  0.12f, 0.55f, 0.002f, 0.4f, 0.5f,  0.035f, 0.8f),
};

// Aggregate initialisation fills KitStyle in its declared member order, so each column must stay
// in that order (the "hat" column is hatTone, "room" and "roomT" are room and roomTime). Eight
// rows match numDrumKits: a ninth row fails to compile, and a missing row would be zero-filled
// with a null name. The bass table above relies on the same rule, with twelve entries for
// numBassPrograms.
constexpr KitStyle drumKits[numDrumKits] = {
    //  name        kickHz ratio  sweep   decay  click  drive  snareHz decay  wires  wireDec wireHz  brush  tomTune tomDec hat   hatDec cymDec room  roomT  electronic
    { "Standard",   55.f,  3.2f,  0.028f, 0.13f, 0.35f, 1.0f,  190.f,  0.09f, 0.70f, 0.16f,  4500.f, false, 1.00f,  1.0f,  1.00f, 1.00f, 1.0f,  1.0f, 0.5f,  false },
    { "Room",       52.f,  3.0f,  0.030f, 0.20f, 0.25f, 1.0f,  180.f,  0.12f, 0.90f, 0.22f,  4000.f, false, 0.95f,  1.3f,  1.00f, 1.10f, 1.2f,  2.2f, 0.9f,  false },
    { "Power",      50.f,  4.0f,  0.022f, 0.15f, 0.60f, 2.0f,  200.f,  0.11f, 0.85f, 0.20f,  3800.f, false, 0.90f,  1.2f,  1.00f, 1.00f, 1.1f,  1.4f, 0.7f,  false },
    { "Jazz",       68.f,  2.2f,  0.035f, 0.22f, 0.15f, 0.0f,  230.f,  0.10f, 0.80f, 0.13f,  5200.f, false, 1.25f,  1.1f,  1.10f, 0.90f, 1.2f,  1.1f, 0.6f,  false },
    { "Brush",      66.f,  2.0f,  0.035f, 0.20f, 0.08f, 0.0f,  220.f,  0.08f, 0.60f, 0.20f,  3500.f, true,  1.20f,  1.0f,  1.10f, 0.90f, 1.2f,  0.9f, 0.6f,  false },
    { "Electro",    45.f,  2.5f,  0.050f, 0.40f, 0.10f, 0.5f,  180.f,  0.15f, 0.80f, 0.15f,  6000.f, false, 1.00f,  1.0f,  1.20f, 0.80f, 0.8f,  0.6f, 0.4f,  true  },
    { "Dance",      52.f,  5.0f,  0.020f, 0.20f, 0.50f, 1.5f,  200.f,  0.12f, 0.90f, 0.14f,  5500.f, false, 1.00f,  1.0f,  1.10f, 0.90f, 1.0f,  0.8f, 0.5f,  true  },
    { "Metal",      58.f,  3.0f,  0.020f, 0.09f, 0.90f, 1.2f,  210.f,  0.10f, 0.80f, 0.14f,  4500.f, false, 0.90f,  1.0f,  1.05f, 0.85f, 1.0f,  1.0f, 0.55f, false },
};
// clang-format on
} // namespace

// Clamping makes any int a valid index: 15 gives entry 11 ("Fat Saw") and -1 gives entry 0
// ("Finger"). The reference points into a table with static storage, so it stays valid for the
// whole run.
const BassProgram& bassProgram (int index) noexcept { return bassPrograms[std::clamp (index, 0, numBassPrograms - 1)]; }

// Same clamping for kits: 9 gives entry 7 ("Metal"), and a negative index gives "Standard".
const KitStyle& drumKit (int index) noexcept { return drumKits[std::clamp (index, 0, numDrumKits - 1)]; }

} // namespace RhythmInstrument
