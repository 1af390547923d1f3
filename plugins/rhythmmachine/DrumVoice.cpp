// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DrumVoice.h"

namespace RhythmInstrument
{
namespace
{
/** A decaying amplitude that no longer matters becomes exactly zero, so that a part that has
    died away costs nothing and never decays into denormal numbers. */
inline float flushed (float amplitude) noexcept { return amplitude < 1.0e-9f ? 0.0f : amplitude; }

/** A decaying sine that starts at phase 0 leans to one side: the tuned part is freed of DC. */
constexpr float toneDcHz = 10.0f;
} // namespace

// Converts the hit into per-sample state: frequencies become cycles per sample and decay times
// become per-sample multipliers. Every phase, filter state and envelope is reset, and the fade
// returns to full with no step, so a reused voice that was fading plays this stroke normally.
void DrumVoice::start (const DrumHit& hit, int noteNumber, float rate, std::uint32_t seed) noexcept
{
    active = true;
    note = noteNumber;
    chokeGroup = hit.chokeGroup;
    noise.seed (seed);

    modes = hit.modes;

    for (int i = 0; i < modes; ++i)
    {
        modePhase[i] = 0.0f;
        modeIncrement[i] = hit.modeHz[i] / rate;
        modeAmp[i] = hit.modeGain[i];
        modeDecay[i] = decayFactor (hit.modeDecay[i], rate);
    }

    // The glide must not push a mode past a quarter of the rate.
    float ratio = hit.pitchRatio;

    // Caps the glide so the fastest mode stays at or below 0.25 cycles per sample. For example, at
    // 48000 Hz a 6000 Hz mode has increment 0.125, which caps the ratio at 2. The 1e-6 floor
    // avoids dividing by zero for a 0 Hz mode.
    for (int i = 0; i < modes; ++i)
        ratio = std::min (ratio, 0.25f / std::max (modeIncrement[i], 1.0e-6f));

    pitchEnvelope = 1.0f;
    pitchDecay = decayFactor (hit.pitchTime, rate);
    // Glide is 1 + pitchDepth times the decaying pitchEnvelope, so each mode starts at ratio times
    // its frequency and settles toward it.
    pitchDepth = ratio - 1.0f;
    toneDc.reset();
    toneDc.set (toneDcHz, rate);
    // A drive of zero means no saturation. Otherwise drive is above 1, and driveNormal = 1 /
    // softClip(drive) brings a tone peak of 1 back out at 1 after clipping.
    drive = hit.drive > 0.0f ? 1.0f + hit.drive : 0.0f;
    driveNormal = drive > 0.0f ? 1.0f / softClip (drive) : 1.0f;

    noiseType = hit.noiseFilter;
    noiseFilter.reset();
    noiseFilter.set (hit.noiseHz, hit.noiseQ, rate);
    noiseAmp = hit.noiseGain;
    noiseTailDecay = decayFactor (hit.noiseDecay, rate);
    noiseBurstDecay = decayFactor (hit.burstDecay, rate);
    // The first burst sounds at once, so burstsLeft counts only the re-triggers still to come.
    // Until the last of them, the noise decays at the burst rate rather than the tail rate.
    burstsLeft = hit.noiseGain > 0.0f ? hit.bursts - 1 : 0;
    // At least one sample between bursts, so the countdown in render never starts at zero.
    burstInterval = std::max (1, (int) (hit.burstSpacing * rate));
    burstCountdown = burstInterval;
    burstLevel = hit.noiseGain;
    burstFalloff = hit.burstFalloff;
    noiseDecay = burstsLeft > 0 ? noiseBurstDecay : noiseTailDecay;
    noiseRiseStep = hit.noiseAttack > 0.0f ? 1.0f / std::max (1.0f, hit.noiseAttack * rate) : 1.0f;
    noiseRise = noiseRiseStep;

    metals = hit.metals;

    for (int i = 0; i < metals; ++i)
    {
        // Start the squares at different phases, as free-running oscillators would be.
        metalPhase[i] = (float) i / (float) DrumHit::maxMetals;
        // Keeps each square below half the rate.
        metalIncrement[i] = std::min (hit.metalHz[i] / rate, 0.49f);
    }

    metalBand.reset();
    metalBand.set (hit.metalBandHz, hit.metalBandQ, rate);
    metalHigh.reset();
    metalHigh.set (hit.metalHighHz, 0.707f, rate);
    metalAmp = metals > 0 ? hit.metalGain : 0.0f;
    metalDecay = decayFactor (hit.metalDecay, rate);
    // Dividing by the count keeps the summed squares within +-1 whatever the number of metals.
    metalScale = metals > 0 ? 1.0f / (float) metals : 0.0f;

    clickFilter.reset();
    clickFilter.set (hit.clickHz, 0.7f, rate);
    clickAmp = hit.clickGain;
    clickDecay = decayFactor (hit.clickDecay, rate);

    // An attack shorter than one sample gives a step of 1. Starting attack at one step makes the
    // first sample non-silent.
    attackStep = 1.0f / std::max (1.0f, hit.attack * rate);
    attack = attackStep;
    gain = hit.gain;
    panGains (hit.pan, leftGain, rightGain);
    sendGain = hit.send;
    fading = false;
    fade = 1.0f;
    fadeStep = 0.0f;
}

void DrumVoice::cut (float seconds, float rate) noexcept
{
    if (! active)
        return;

    const float step = 1.0f / std::max (1.0f, seconds * rate);

    // A faster fade (larger step) replaces a slower one, but a later, slower cut never lengthens a
    // fade in progress. The fade level itself is not restarted.
    if (! fading || step > fadeStep)
        fadeStep = step;

    fading = true;
}

float DrumVoice::envelopeSum() const noexcept
{
    // Sums only the envelope amplitudes, not the filter states, so it falls to zero as every part
    // decays.
    float sum = noiseAmp + metalAmp + clickAmp;

    for (int i = 0; i < modes; ++i)
        sum += modeAmp[i];

    return sum;
}

void DrumVoice::render (float* left, float* right, float* send, int n) noexcept
{
    for (int i = 0; i < n && active; ++i)
    {
        float out = 0.0f;

        if (modes > 0)
        {
            // One glide scales every mode's increment alike, so the modes keep their frequency
            // ratios while the pitch falls.
            const float glide = 1.0f + pitchDepth * pitchEnvelope;
            pitchEnvelope *= pitchDecay;
            float tone = 0.0f;

            for (int m = 0; m < modes; ++m)
            {
                float phase = modePhase[m] + modeIncrement[m] * glide;
                // Removes the whole cycles, since sineOfPhase expects a phase in [0, 1).
                phase -= (float) (int) phase;
                modePhase[m] = phase;
                tone += sineOfPhase (phase) * modeAmp[m];
                modeAmp[m] = flushed (modeAmp[m] * modeDecay[m]);
            }

            out += toneDc.process (drive > 0.0f ? softClip (tone * drive) * driveNormal : tone);
        }

        if (noiseAmp > 0.0f || burstsLeft > 0)
        {
            // Each expiry re-triggers the noise at a level lowered by burstFalloff. After the last
            // burst, the noise switches to the tail decay.
            if (burstsLeft > 0 && --burstCountdown <= 0)
            {
                burstLevel *= burstFalloff;
                noiseAmp = burstLevel;
                burstCountdown = burstInterval;

                if (--burstsLeft == 0)
                    noiseDecay = noiseTailDecay;
            }

            const float white = noise.next();
            float filtered;

            switch (noiseType)
            {
                case NoiseFilter::lowpass:
                    filtered = noiseFilter.lowpass (white);
                    break;
                case NoiseFilter::bandpass:
                    filtered = noiseFilter.bandpass (white);
                    break;
                case NoiseFilter::highpass:
                default:
                    filtered = noiseFilter.highpass (white);
                    break;
            }

            // noiseRise ramps from one step up to 1 over the hit's noise attack.
            out += filtered * noiseAmp * noiseRise;
            noiseAmp = flushed (noiseAmp * noiseDecay);
            noiseRise = std::min (1.0f, noiseRise + noiseRiseStep);
        }

        if (metalAmp > 0.0f)
        {
            float squares = 0.0f;

            for (int m = 0; m < metals; ++m)
            {
                float phase = metalPhase[m] + metalIncrement[m];
                phase -= (float) (int) phase;
                metalPhase[m] = phase;
                // Naive squares at the metal frequencies; their sum is shaped by the band-pass and
                // then the high-pass below.
                squares += phase < 0.5f ? 1.0f : -1.0f;
            }

            out += metalHigh.highpass (metalBand.bandpass (squares * metalScale)) * metalAmp;
            metalAmp = flushed (metalAmp * metalDecay);
        }

        if (clickAmp > 0.0f)
        {
            out += clickFilter.bandpass (noise.next()) * clickAmp;
            clickAmp = flushed (clickAmp * clickDecay);
        }

        float level = gain * attack;
        attack = std::min (1.0f, attack + attackStep);

        if (fading)
        {
            level *= fade;
            fade -= fadeStep;

            // The sample on which the fade reaches zero or below is still written, at its last
            // fade level, and the voice ends after it.
            if (fade <= 0.0f)
                active = false;
        }

        out *= level;
        left[i] += out * leftGain;
        right[i] += out * rightGain;
        send[i] += out * sendGain;

        // While bursts are pending the voice stays alive, because a burst would bring the noise
        // back even after its envelope has decayed.
        if (burstsLeft == 0 && gain * envelopeSum() < silence)
            active = false;
    }
}

} // namespace RhythmInstrument
