// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace QelTest
{

/** Synthetic notes of stiff strings, for measuring a pitch detector against a known truth.

    A note is a sum of partials. Partial k of a string with inharmonicity B sits at
    k * f1 * sqrt ((1 + B k^2) / (1 + B)), so the first partial is exactly `hz` and the upper
    ones run sharp of the harmonic series, as on a real (stiff) string. Each partial decays
    exponentially, the upper ones faster. Two spectra: a plucked string heard through a pickup
    (amplitudes sin (pi k p) sin (pi k q) / k^2 for pluck point p and pickup point q along the
    string), and a sawtooth (1 / k, all in phase). Optional white noise at a given signal-to-noise
    ratio over the note. Deterministic for a given seed.
*/
struct StringNote
{
    enum class Spectrum
    {
        plucked,
        sawtooth
    };

    double hz = 82.41;
    double inharmonicity = 1.0e-4;
    /** Time constant of the first partial's amplitude, in seconds. */
    double decaySeconds = 1.2;
    Spectrum spectrum = Spectrum::plucked;
    double pluckPoint = 0.22;
    double pickupPoint = 0.12;
    /** Peak amplitude of the note's start. */
    double level = 0.5;
    /** Signal-to-noise ratio of added white noise in dB; none when infinite. */
    double snrDb = INFINITY;
    std::uint32_t seed = 1;

    /** The note, `seconds` long at `rate`, starting after `silenceBefore` seconds of silence
        (which carries the noise too). */
    std::vector<double> render (double rate, double seconds, double silenceBefore = 0.0) const
    {
        const int onset = (int) std::lround (silenceBefore * rate);
        const int total = onset + (int) std::lround (seconds * rate);
        std::vector<double> out ((size_t) total, 0.0);
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> phaseDistribution (0.0, 2.0 * M_PI);

        const double nyquist = 0.45 * rate;
        double peak = 0.0;

        for (int k = 1; k <= 200; ++k)
        {
            const double f = k * hz * std::sqrt ((1.0 + inharmonicity * k * k) / (1.0 + inharmonicity));

            if (f >= nyquist)
                break;

            const double amplitude = spectrum == Spectrum::plucked ? std::sin (M_PI * k * pluckPoint)
                                                                         * std::sin (M_PI * k * pickupPoint) / (k * k)
                                                                   : 1.0 / k;
            const double phase = spectrum == Spectrum::plucked ? phaseDistribution (random) : 0.0;
            const double tau = decaySeconds / std::pow ((double) k, 0.8);
            const double w = 2.0 * M_PI * f / rate;

            // The partial as a decaying rotation: one complex multiplication per sample.
            const double shrink = std::exp (-1.0 / (tau * rate));
            const double stepRe = shrink * std::cos (w), stepIm = shrink * std::sin (w);
            double re = amplitude * std::cos (phase), im = amplitude * std::sin (phase);

            for (int n = onset; n < total; ++n)
            {
                out[(size_t) n] += im;
                const double next = re * stepRe - im * stepIm;
                im = re * stepIm + im * stepRe;
                re = next;
            }
        }

        // A 1 ms fade-in (a pick's attack is not a step), then the level.
        const int fade = (int) (0.001 * rate);

        for (int i = 0; i < fade && onset + i < total; ++i)
            out[(size_t) (onset + i)] *= (double) i / fade;

        for (int n = onset; n < total; ++n)
            peak = std::max (peak, std::abs (out[(size_t) n]));

        if (peak > 0.0)
            for (auto& v : out)
                v *= level / peak;

        if (std::isfinite (snrDb))
        {
            // Noise power from the signal's power over the note's first half second.
            const int measured = std::min (total - onset, (int) (0.5 * rate));
            double power = 0.0;

            for (int n = onset; n < onset + measured; ++n)
                power += out[(size_t) n] * out[(size_t) n];

            power /= std::max (1, measured);
            std::normal_distribution<double> noise (0.0, std::sqrt (power / std::pow (10.0, snrDb / 10.0)));

            for (auto& v : out)
                v += noise (random);
        }

        return out;
    }
};

/** Frequency of `semitones` from A4 = `reference` Hz. */
inline double semitoneHz (double semitones, double reference = 440.0)
{
    return reference * std::pow (2.0, semitones / 12.0);
}

/** Cents from `truth` to `measured`. */
inline double centsBetween (double truth, double measured) { return 1200.0 * std::log2 (measured / truth); }

} // namespace QelTest
