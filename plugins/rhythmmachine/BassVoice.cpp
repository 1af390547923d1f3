// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "BassVoice.h"

namespace RhythmInstrument
{
namespace
{
/** The partials whose sustain a program names besides the fundamental's. */
constexpr float highReferenceHz = 1000.0f;

/** The shortest loop the string runs (shorter periods play an octave lower). */
constexpr float shortestLoop = 8.0f;

/** A peak follower that bridges the gaps between the peaks of low notes: the voice ends once
    it falls below silence. */
constexpr float followerSeconds = 0.025f;

/** How fast the fretting hand damps the string on release (the loop gain's glide). */
constexpr float dampingSeconds = 0.01f;

/** The voice's output is freed of DC (an asymmetric wave through the drive has some). */
constexpr float dcHz = 12.0f;

/** Every note rises over this time from its first sample, so no note starts with a step. */
constexpr float onsetSeconds = 0.001f;

float noteFrequency (int note) noexcept { return 440.0f * std::exp2 ((float) (note - 69) / 12.0f); }

/** A player's touch: the level of velocity `v` (0-1), about 27 dB from softest to hardest. */
float touch (float v) noexcept
{
    const float t = 0.2f + 0.8f * v;
    return t * t;
}

/** Loss per period that brings a partial to -60 dB in `seconds` at `frequency`. */
float lossPerPeriod (float frequency, float seconds) noexcept
{
    return std::pow (10.0f, -3.0f / (frequency * std::max (seconds, 1.0e-3f)));
}
} // namespace

//==============================================================================
void BassVoice::start (const BassProgram& program, int midiChannel, int midiNote, int velocity, float sampleRate,
                       std::uint32_t seed) noexcept
{
    active = true;
    released = false;
    model = program.model;
    channel = midiChannel;
    note = midiNote;
    rate = sampleRate;
    noise.seed (seed);
    fading = false;
    fade = 1.0f;
    fadeStep = 0.0f;
    follower = 0.0f;
    followerDecay = decayFactor (followerSeconds, rate);
    onsetStep = 1.0f / std::max (1.0f, onsetSeconds * rate);
    dcBlocker.reset();
    dcBlocker.set (dcHz, rate);
    onset = onsetStep;

    const float v = (float) std::clamp (velocity, 1, 127) / 127.0f;
    gain = program.gain * touch (v);
    drive = program.drive > 0.0f ? 1.0f + program.drive : 0.0f;
    driveNormal = drive > 0.0f ? 1.0f / softClip (drive) : 1.0f;

    const float frequency = noteFrequency (midiNote);

    if (model == BassModel::string && line != nullptr)
        startString (program, frequency, v, rate);
    else
        startSynth (program, frequency, v, rate);
}

void BassVoice::startString (const BassProgram& program, float frequency, float v, float sampleRate) noexcept
{
    // Keep the loop within the delay line and long enough to tune.
    while (sampleRate / frequency > (float) (stringCapacity - 4))
        frequency *= 2.0f;

    while (sampleRate / frequency < shortestLoop)
        frequency *= 0.5f;

    const float period = sampleRate / frequency;

    // Loop gain for the fundamental's sustain, and a one-pole loop filter that shortens the
    // sustain of the partials around 1 kHz to the program's.
    loopGain = lossPerPeriod (frequency, program.sustain);
    targetLoopGain = loopGain;
    loopGlide = 1.0f - decayFactor (dampingSeconds, sampleRate);
    releaseGain = std::min (loopGain, lossPerPeriod (frequency, program.releaseTime));
    const float referenceHz = std::min (highReferenceHz, 0.4f * sampleRate);
    const float extraLoss =
        program.sustainHigh < program.sustain
            ? std::pow (10.0f, -3.0f / frequency * (1.0f / program.sustainHigh - 1.0f / program.sustain))
            : 1.0f;

    loopPole = 0.0f;

    if (extraLoss < 0.99999f)
    {
        const float h2 = extraLoss * extraLoss;
        const float c = std::cos (twoPi * referenceHz / sampleRate);
        const float a = 1.0f - h2;
        const float b = 1.0f - h2 * c;
        loopPole = std::clamp ((b - std::sqrt (std::max (0.0f, b * b - a * a))) / a, 0.0f, 0.95f);
    }

    // The loop's length: whole samples, the loop filter's delay at the fundamental, and an
    // all-pass for the fraction that is left (between 0.5 and 1.5 samples).
    const float w = twoPi * frequency / sampleRate;
    float filterDelay = std::atan2 (loopPole * std::sin (w), 1.0f - loopPole * std::cos (w)) / w;

    if (period - filterDelay < 1.5f) // a loop too short for its filter: the partials ring longer
    {
        loopPole = 0.0f;
        filterDelay = 0.0f;
    }

    loopDelay = std::max (1, (int) std::floor (period - filterDelay - 0.5f));
    const float fraction = period - filterDelay - (float) loopDelay;
    allpassCoefficient = (1.0f - fraction) / (1.0f + fraction);
    allpassIn = allpassOut = loopState = 0.0f;

    pluckLength = std::max (2, (int) std::lround (period));
    pluckApex = std::clamp ((int) std::lround (program.pluckPosition * (float) pluckLength), 1, pluckLength - 1);
    pluckIndex = 0;
    pluckSmoothing = {};
    pluckSmoothing.set (program.pluckBrightness * (0.45f + 0.55f * v), sampleRate);
    pluckSoftening = pluckSmoothing;
    pluckAmp = 1.0f;
    pluckReturn = -(float) pluckApex / (float) (pluckLength - pluckApex);
    gritAmp = program.pluckNoise * (0.5f + 0.5f * v);
    gritDecay = decayFactor (0.25f * (float) pluckLength / sampleRate, sampleRate);

    pickupDelay = program.pickupPosition > 0.0f ? std::max (1, (int) std::lround (program.pickupPosition * period)) : 0;

    // The string starts at rest: clear the stretch of the line the loop and the pickup read
    // before they read what this note wrote.
    const int history = std::min (stringCapacity, std::max (loopDelay, pickupDelay) + 2);
    std::fill (line + stringCapacity - history, line + stringCapacity, 0.0f);
    writeIndex = 0;

    tone.reset();
    tone.set (program.toneHz * (0.7f + 0.3f * v), program.toneQ, sampleRate);
    body.reset();
    body.set (program.bodyHz > 0.0f ? program.bodyHz : 100.0f, 2.0f, sampleRate);
    bodyGain = program.bodyGain;
    pop.reset();
    pop.set (program.popHz > 0.0f ? program.popHz : 2000.0f, 1.5f, sampleRate);
    popAmp = program.popGain * v;
    popDecay = decayFactor (0.006f, sampleRate);
}

void BassVoice::startSynth (const BassProgram& program, float frequency, float v, float sampleRate) noexcept
{
    while (frequency > 0.2f * sampleRate)
        frequency *= 0.5f;

    phase = 0.0f;
    phase2 = 0.5f;
    increment = frequency / sampleRate;
    increment2 = program.detune != 0.0f ? increment * std::exp2 (program.detune / 1200.0f) : 0.0f;
    sawLevel = program.detune != 0.0f ? 0.7f * program.saw : program.saw;
    saw2Level = program.detune != 0.0f ? 0.45f * program.saw : 0.0f;
    pulseLevel = 0.5f * program.pulse;
    pulseWidth = std::clamp (program.pulseWidth, 0.05f, 0.95f);
    squareLevel = program.square;
    sineLevel = program.sine;

    filter1.reset();
    filter2.reset();
    cutoff = program.cutoffHz * std::sqrt (frequency / 55.0f);
    cutoffEnv = program.cutoffEnvHz * (0.5f + 0.5f * v);
    filterEnvelope = 1.0f;
    filterDecay = decayFactor (program.cutoffDecay, sampleRate);
    filterQ = 0.6f + 4.0f * program.resonance;

    stage = Stage::attack;
    envelope = 0.0f;
    attackStep = 1.0f / std::max (1.0f, program.attack * sampleRate);
    decayFactorValue = decayFactor (program.decay, sampleRate);
    sustainLevel = program.sustainLevel;
    releaseFactor = decayFactor (program.release, sampleRate);
}

void BassVoice::release() noexcept
{
    if (! active || released)
        return;

    released = true;

    if (model == BassModel::string && line != nullptr)
        targetLoopGain = releaseGain;
    else
        stage = Stage::release;
}

void BassVoice::cut (float seconds, float sampleRate) noexcept
{
    if (! active)
        return;

    const float step = 1.0f / std::max (1.0f, seconds * sampleRate);

    if (! fading || step > fadeStep)
        fadeStep = step;

    fading = true;
}

//==============================================================================
float BassVoice::stringSample() noexcept
{
    // The pluck: one period of the string's velocity when released from a triangle (its slope:
    // up to the plucking point, then back), smoothed by the finger or the pick, with the pick's
    // grit faded in and out. It has no DC: the two parts balance over the period.
    float excitation = 0.0f;

    if (pluckIndex < pluckLength)
    {
        const float fadeIn = std::min (1.0f, (float) pluckIndex / 16.0f);
        excitation = (pluckIndex < pluckApex ? pluckAmp : pluckReturn) + gritAmp * fadeIn * noise.next();
        gritAmp *= gritDecay;
        ++pluckIndex;
    }

    excitation = pluckSoftening.process (pluckSmoothing.process (excitation));

    const int mask = stringCapacity - 1;
    const float delayed = line[(writeIndex - loopDelay) & mask];
    const float shifted = allpassCoefficient * delayed + allpassIn - allpassCoefficient * allpassOut;
    allpassIn = delayed;
    allpassOut = shifted;
    loopState = (1.0f - loopPole) * shifted + loopPole * loopState;
    loopGain += loopGlide * (targetLoopGain - loopGain);
    const float y = excitation + loopGain * loopState;

    float out = pickupDelay > 0 ? y - line[(writeIndex - pickupDelay) & mask] : y;
    line[writeIndex] = y;
    writeIndex = (writeIndex + 1) & mask;

    if (bodyGain > 0.0f)
        out += bodyGain * body.bandpass (out);

    out = tone.lowpass (out);

    if (popAmp > 1.0e-6f)
    {
        out += popAmp * pop.bandpass (noise.next());
        popAmp *= popDecay;
    }

    return out;
}

float BassVoice::synthSample() noexcept
{
    float osc = 0.0f;

    if (sawLevel > 0.0f || pulseLevel > 0.0f)
    {
        const float saw = 2.0f * phase - 1.0f - polyBlep (phase, increment);

        if (pulseLevel > 0.0f)
        {
            float other = phase - pulseWidth;
            other += other < 0.0f ? 1.0f : 0.0f;
            const float lagging = 2.0f * other - 1.0f - polyBlep (other, increment);
            osc += pulseLevel * (saw - lagging);
        }

        osc += sawLevel * saw;
    }

    if (saw2Level > 0.0f)
    {
        osc += saw2Level * (2.0f * phase2 - 1.0f - polyBlep (phase2, increment2));
        phase2 += increment2;
        phase2 -= phase2 >= 1.0f ? 1.0f : 0.0f;
    }

    if (sineLevel > 0.0f)
        osc += sineLevel * sineOfPhase (phase);

    if (squareLevel > 0.0f)
    {
        float half = phase + 0.5f;
        half -= half >= 1.0f ? 1.0f : 0.0f;
        // Low for the first half of the cycle, so that its odd partials add to the saw's.
        osc += squareLevel * ((phase < 0.5f ? -1.0f : 1.0f) - polyBlep (phase, increment) + polyBlep (half, increment));
    }

    phase += increment;
    phase -= phase >= 1.0f ? 1.0f : 0.0f;

    const float g = svfGain (cutoff + cutoffEnv * filterEnvelope, rate);
    filterEnvelope *= filterDecay;
    filter1.setGain (g, 0.54f);
    filter2.setGain (g, filterQ);
    const float filtered = filter2.lowpass (filter1.lowpass (osc));

    switch (stage)
    {
        case Stage::attack:
            envelope += attackStep;

            if (envelope >= 1.0f)
            {
                envelope = 1.0f;
                stage = Stage::decay;
            }
            break;

        case Stage::decay:
            envelope = sustainLevel + (envelope - sustainLevel) * decayFactorValue;
            break;
        case Stage::release:
            envelope *= releaseFactor;
            break;
    }

    return filtered * envelope;
}

void BassVoice::render (float* left, float* right, int n) noexcept
{
    const bool isString = model == BassModel::string && line != nullptr;

    for (int i = 0; i < n && active; ++i)
    {
        float out = isString ? stringSample() : synthSample();

        if (drive > 0.0f)
            out = softClip (out * drive) * driveNormal;

        out = dcBlocker.process (out) * gain * onset;
        onset = std::min (1.0f, onset + onsetStep);

        if (fading)
        {
            out *= fade;
            fade -= fadeStep;

            if (fade <= 0.0f)
                active = false;
        }

        left[i] += out;
        right[i] += out;

        follower = std::max (std::abs (out), follower * followerDecay);

        const bool excited = isString ? pluckIndex >= pluckLength : stage != Stage::attack;

        if (excited && follower < silence)
            active = false;
    }
}

} // namespace RhythmInstrument
