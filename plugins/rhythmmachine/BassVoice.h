// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Dsp.h"
#include "Programs.h"

#include <cstdint>

namespace RhythmInstrument
{

/** Plays one bass note with a BassProgram: a plucked string or a synth voice.

    The string is a delay-line loop one period long whose loop filter takes more from the high
    partials than from the fundamental, so the tone darkens as it decays, as a real string's does.
    It is plucked by feeding into the loop one period of the velocity of a string released from a
    triangle (its apex at the plucking point), smoothed by the finger or the pick, and heard
    through a pickup (a comb at the pickup's position), a tone filter, an optional body resonance
    and a little amplifier drive. Releasing the note damps the loop.

    Audio thread only; no allocation: the string's delay line is a buffer the owner attaches
    once. A voice renders sample by sample and ends on the exact sample it falls silent. */
class BassVoice
{
public:
    /** Length of the delay line a voice needs (a power of two). */
    static constexpr int stringCapacity = 16384;

    /** Attaches the voice's delay line: `stringCapacity` floats owned by the caller. */
    void attachBuffer (float* buffer) noexcept { line = buffer; }

    /** Starts `note` (MIDI number) at `velocity` (1-127) on MIDI channel `channel` (0-15). */
    void start (const BassProgram& program, int channel, int note, int velocity, float rate,
                std::uint32_t seed) noexcept;

    /** The note was released: the string is damped, the synth voice enters its release. */
    void release() noexcept;

    /** Fades the voice out over `seconds` (the next note on the same string, all sound off). */
    void cut (float seconds, float rate) noexcept;

    /** Ends the voice at once. */
    void stop() noexcept { active = false; }

    /** Adds `n` samples to `left` and `right` (the bass stands in the middle). */
    void render (float* left, float* right, int n) noexcept;

    bool isActive() const noexcept { return active; }
    bool isReleased() const noexcept { return released; }
    bool isFading() const noexcept { return fading; }
    int getChannel() const noexcept { return channel; }
    int getNote() const noexcept { return note; }

    /** Roughly the voice's present amplitude (0 when idle). */
    float getLevel() const noexcept { return active ? follower * fade : 0.0f; }

    /** Below this amplitude a voice ends (about -100 dB full scale). */
    static constexpr float silence = 1.0e-5f;

private:
    void startString (const BassProgram& program, float frequency, float velocity, float rate) noexcept;
    void startSynth (const BassProgram& program, float frequency, float velocity, float rate) noexcept;
    float stringSample() noexcept;
    float synthSample() noexcept;

    enum class Stage
    {
        attack,
        decay,
        release
    };

    bool active = false;
    bool released = false;
    BassModel model = BassModel::string;
    int channel = 0;
    int note = -1;
    float rate = 44100.0f;
    Noise noise;
    float gain = 0.0f;
    float drive = 0.0f, driveNormal = 1.0f;
    bool fading = false;
    float fade = 1.0f, fadeStep = 0.0f;
    float follower = 0.0f, followerDecay = 0.0f;
    float onset = 1.0f, onsetStep = 1.0f;

    // String.
    float* line = nullptr;
    int writeIndex = 0;
    int loopDelay = 1;
    float allpassCoefficient = 0.0f, allpassIn = 0.0f, allpassOut = 0.0f;
    float loopPole = 0.0f, loopState = 0.0f;
    float loopGain = 0.0f, targetLoopGain = 0.0f, loopGlide = 1.0f, releaseGain = 0.0f;
    int pluckLength = 0, pluckApex = 1, pluckIndex = 0;
    OnePole pluckSmoothing, pluckSoftening;
    float pluckAmp = 0.0f, pluckReturn = 0.0f, gritAmp = 0.0f, gritDecay = 0.0f;
    int pickupDelay = 0;
    DcBlocker dcBlocker;
    Svf tone, body, pop;
    float bodyGain = 0.0f, popAmp = 0.0f, popDecay = 0.0f;

    // Synth.
    float phase = 0.0f, phase2 = 0.0f;
    float increment = 0.0f, increment2 = 0.0f;
    float sawLevel = 0.0f, saw2Level = 0.0f, pulseLevel = 0.0f, pulseWidth = 0.5f, squareLevel = 0.0f, sineLevel = 0.0f;
    Svf filter1, filter2;
    float cutoff = 0.0f, cutoffEnv = 0.0f, filterEnvelope = 0.0f, filterDecay = 0.0f, filterQ = 0.7f;
    Stage stage = Stage::attack;
    float envelope = 0.0f, attackStep = 1.0f, decayFactorValue = 0.0f, sustainLevel = 0.0f, releaseFactor = 0.0f;
};

} // namespace RhythmInstrument
