// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "DrumHit.h"
#include "Dsp.h"

#include <cstdint>

namespace RhythmInstrument
{

/** Plays one drum stroke (a DrumHit) to its natural end, or until it is cut.

    Audio thread only; no allocation. A voice renders sample by sample and ends on the exact
    sample its level falls below silence, so the output does not depend on how a stretch of
    time is divided into blocks. */
class DrumVoice
{
public:
    /** Starts the stroke `hit` of drum `note` at `rate` Hz; `seed` seeds its noise. The first
        sample rendered after this is the stroke's first, and it is not silent. */
    void start (const DrumHit& hit, int note, float rate, std::uint32_t seed) noexcept;

    /** Fades the stroke out over `seconds` (a new stroke of the same drum, a choke, all sound
        off). A voice already fading faster keeps its own fade. */
    void cut (float seconds, float rate) noexcept;

    /** Ends the voice at once. */
    void stop() noexcept { active = false; }

    /** Adds `n` samples to `left`, `right` and the room send `send`. */
    void render (float* left, float* right, float* send, int n) noexcept;

    bool isActive() const noexcept { return active; }
    bool isFading() const noexcept { return fading; }
    int getNote() const noexcept { return note; }
    int getChokeGroup() const noexcept { return chokeGroup; }

    /** An upper bound of the voice's present amplitude (0 when idle). */
    float getLevel() const noexcept { return active ? gain * fade * envelopeSum() : 0.0f; }

    /** Below this amplitude a voice ends (-80 dB full scale, under the room and the rest of
        the kit). */
    static constexpr float silence = 1.0e-4f;

private:
    float envelopeSum() const noexcept;

    bool active = false;
    int note = -1;
    int chokeGroup = 0;

    // Tuned modes under a shared pitch glide.
    int modes = 0;
    float modePhase[DrumHit::maxModes] = {};
    float modeIncrement[DrumHit::maxModes] = {};
    float modeAmp[DrumHit::maxModes] = {};
    float modeDecay[DrumHit::maxModes] = {};
    float pitchEnvelope = 0.0f, pitchDecay = 0.0f, pitchDepth = 0.0f;
    float drive = 0.0f, driveNormal = 1.0f;
    DcBlocker toneDc;

    // Noise and its bursts.
    Noise noise;
    Svf noiseFilter;
    NoiseFilter noiseType = NoiseFilter::highpass;
    float noiseAmp = 0.0f, noiseDecay = 0.0f, noiseTailDecay = 0.0f, noiseBurstDecay = 0.0f;
    float noiseRise = 1.0f, noiseRiseStep = 1.0f;
    int burstsLeft = 0, burstCountdown = 0, burstInterval = 0;
    float burstLevel = 1.0f, burstFalloff = 1.0f;

    // Metallic bank.
    int metals = 0;
    float metalPhase[DrumHit::maxMetals] = {};
    float metalIncrement[DrumHit::maxMetals] = {};
    Svf metalBand, metalHigh;
    float metalAmp = 0.0f, metalDecay = 0.0f, metalScale = 1.0f;

    // Click.
    Svf clickFilter;
    float clickAmp = 0.0f, clickDecay = 0.0f;

    // Shape.
    float attack = 1.0f, attackStep = 1.0f;
    float gain = 0.0f, leftGain = 0.0f, rightGain = 0.0f, sendGain = 0.0f;
    bool fading = false;
    float fade = 1.0f, fadeStep = 0.0f;
};

} // namespace RhythmInstrument
