// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace K390
{

/** Finds the tempo and the beats of a piece of music from its sound.

    1. Onset strength: the sound is brought to analysisRate (libsoxr), cut into Hann-windowed
       frames of frameSize every hopSize samples, and each frame's log-compressed spectrum compared
       with the one before: the sum of what rose (spectral flux), with its local mean (over about a
       second) taken away and what stays below it dropped.
    2. Tempo: the envelope's autocorrelation, read as a comb (the period and its multiples up to
       combTeeth) at every tempo from minBpm to maxBpm in steps of bpmStep, weighted by a
       log-normal prior around priorBpm (the octave a listener would most often tap), and
       refined around the best.
    3. Beats: dynamic programming over the envelope (each beat's onset strength plus a penalty on
       how far the gap to the beat before strays from the period, in log time), traced back from
       the best end.

    Pure computation: any thread but the audio thread. A cancel flag is polled between steps.
*/
struct TempoAnalysis
{
    static constexpr double analysisRate = 11025.0;
    static constexpr int frameSize = 512;
    static constexpr int hopSize = 64;
    static constexpr double minBpm = 40.0;
    static constexpr double maxBpm = 250.0;
    static constexpr double bpmStep = 0.05;
    static constexpr double priorBpm = 140.0;
    static constexpr double priorOctaves = 0.9;
    static constexpr int combTeeth = 4;
    /** How strongly the beat tracker keeps to the period. */
    static constexpr double tightness = 400.0;

    struct Result
    {
        /** Beats per minute; 0 when nothing regular was found (silence, too short). */
        double bpm = 0.0;
        /** Beat times in seconds from the start, rising. */
        std::vector<double> beats;

        bool found() const noexcept { return bpm > 0.0; }
    };

    /** Analyses `frames` mono samples at `sampleRate`. Empty when cancelled. */
    static Result analyse (const float* mono, size_t frames, double sampleRate,
                           const std::atomic<bool>* cancel = nullptr);

    /** The onset strength envelope alone (one value every hopSize / analysisRate seconds), from
        mono samples already at analysisRate. */
    static std::vector<float> onsetEnvelope (const float* mono, size_t frames);

    /** The tempo of an onset envelope (0 when none). */
    static double tempoOf (const std::vector<float>& envelope);

    /** The beats of an onset envelope at `bpm`, as envelope frame positions. */
    static std::vector<double> beatsOf (const std::vector<float>& envelope, double bpm);

    /** Envelope frames per second. */
    static constexpr double envelopeRate() noexcept { return analysisRate / hopSize; }
};

} // namespace K390
