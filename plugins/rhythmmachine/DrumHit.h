// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace RhythmInstrument
{

/** How the noise part of a drum sound is filtered. */
enum class NoiseFilter
{
    lowpass,
    bandpass,
    highpass
};

/** The recipe of one drum stroke: what a DrumVoice plays. Made at the note-on from the note, the
    velocity and the kit (see DrumSounds), then copied into the voice. Times are seconds to 1/e
    for decays and seconds for ramps; gains are linear; frequencies in hertz.

    A stroke sums four parts, each optional: tuned sine modes under one pitch glide (membranes,
    bells, wood), filtered white noise (snare wires, claps, shakers), a bank of square waves at
    inharmonic frequencies through a band-pass and a high-pass (hi-hats, cymbals, cowbell), and a
    very short filtered click (stick or beater). */
struct DrumHit
{
    static constexpr int maxModes = 3;
    static constexpr int maxMetals = 6;

    // Tuned modes: frequencies at rest; the glide starts at pitchRatio times them.
    int modes = 0;
    float modeHz[maxModes] = {};
    float modeGain[maxModes] = {};
    float modeDecay[maxModes] = {};
    float pitchRatio = 1.0f;
    float pitchTime = 0.01f;
    /** tanh-like drive of the tuned part (0: clean); louder strokes push harder. */
    float drive = 0.0f;

    // Noise, possibly as a train of bursts (claps, guiro, vibraslap).
    float noiseGain = 0.0f;
    float noiseDecay = 0.1f;
    float noiseAttack = 0.0f;
    NoiseFilter noiseFilter = NoiseFilter::highpass;
    float noiseHz = 1000.0f;
    float noiseQ = 0.707f;
    int bursts = 1;
    float burstSpacing = 0.0f;
    float burstDecay = 0.005f;
    float burstFalloff = 1.0f;

    // Metallic square-wave bank.
    int metals = 0;
    float metalHz[maxMetals] = {};
    float metalGain = 0.0f;
    float metalDecay = 0.1f;
    float metalBandHz = 8000.0f;
    float metalBandQ = 1.0f;
    float metalHighHz = 5000.0f;

    // Click.
    float clickGain = 0.0f;
    float clickDecay = 0.0008f;
    float clickHz = 3000.0f;

    float attack = 0.0003f;
    float gain = 1.0f;
    /** -1 left .. +1 right, as the audience hears the kit. */
    float pan = 0.0f;
    /** Level sent to the room. */
    float send = 0.0f;
    /** Strokes in the same non-zero group cut one another (hi-hats; mute and open pairs). */
    int chokeGroup = 0;
    /** How long a stroke takes to fade when cut by the next one. */
    float cutTime = 0.008f;
};

} // namespace RhythmInstrument
