// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/*  Small building blocks of the instrument's sound: noise, sine, filters and envelope helpers.
    Everything here is inline, allocation-free and safe to use on the audio thread. */

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace RhythmInstrument
{

constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 6.28318530717959f;

/** Deterministic white noise (xorshift32). Each voice owns one, seeded at its note-on. */
struct Noise
{
    std::uint32_t state = 0x9e3779b9u;

    void seed (std::uint32_t s) noexcept { state = s != 0 ? s : 0x9e3779b9u; }

    std::uint32_t nextInt() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    /** Uniform in [-1, 1). */
    float next() noexcept
    {
        const std::uint32_t bits = (nextInt() >> 9) | 0x40000000u; // [2, 4)
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f - 3.0f;
    }

    /** Uniform in [0, 1). */
    float unit() noexcept { return 0.5f * (next() + 1.0f); }
};

/** sin(2 pi x) for a phase x in [0, 1), by symmetry and an odd polynomial of degree 11
    (error below 1e-7). */
inline float sineOfPhase (float x) noexcept
{
    float t = 0.5f - x; // sin (2 pi x) = sin (2 pi t), t in (-0.5, 0.5]

    if (t > 0.25f)
        t = 0.5f - t;
    else if (t < -0.25f)
        t = -0.5f - t;

    const float y = twoPi * t;
    const float y2 = y * y;
    return y
           * (1.0f
              + y2
                    * (-1.0f / 6.0f
                       + y2
                             * (1.0f / 120.0f
                                + y2 * (-1.0f / 5040.0f + y2 * (1.0f / 362880.0f + y2 * (-1.0f / 39916800.0f))))));
}

/** tan(x) for x in [0, 1.4] (Pade approximant, error below 1e-4 relative). */
inline float fastTan (float x) noexcept
{
    const float x2 = x * x;
    return x * (945.0f - 105.0f * x2 + x2 * x2) / (945.0f - 420.0f * x2 + 15.0f * x2 * x2);
}

/** A smooth saturation close to tanh for |x| < 3, clamped to +-1 beyond. */
inline float softClip (float x) noexcept
{
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

/** Per-sample multiplier of an exponential decay that falls to 1/e in `seconds`. */
inline float decayFactor (float seconds, float rate) noexcept
{
    return seconds > 0.0f ? std::exp (-1.0f / (seconds * rate)) : 0.0f;
}

/** The filter coefficient g of a state-variable filter at `hz`, kept below 0.45 of the rate. */
inline float svfGain (float hz, float rate) noexcept
{
    const float limited = std::clamp (hz, 10.0f, 0.45f * rate);
    return fastTan (pi * limited / rate);
}

/** Two-pole state-variable filter (trapezoidal integration): low-, band- and high-pass outputs
    from one state. Band-pass is normalised to unity gain at its centre. */
struct Svf
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.414f;
    float ic1 = 0.0f, ic2 = 0.0f;

    void setGain (float g, float q) noexcept
    {
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void set (float hz, float q, float rate) noexcept { setGain (svfGain (hz, rate), q); }
    void reset() noexcept { ic1 = ic2 = 0.0f; }

    /** Advances by one sample; answers the band output (unnormalised) and the low output. */
    void tick (float x, float& band, float& low) noexcept
    {
        const float v3 = x - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        band = v1;
        low = v2;
    }

    float lowpass (float x) noexcept
    {
        float band, low;
        tick (x, band, low);
        return low;
    }

    float bandpass (float x) noexcept
    {
        float band, low;
        tick (x, band, low);
        return k * band;
    }

    float highpass (float x) noexcept
    {
        float band, low;
        tick (x, band, low);
        return x - k * band - low;
    }
};

/** One-pole low-pass: y += a (x - y). */
struct OnePole
{
    float a = 1.0f, y = 0.0f;

    void set (float hz, float rate) noexcept { a = 1.0f - std::exp (-twoPi * std::min (hz, 0.49f * rate) / rate); }
    float process (float x) noexcept { return y += a * (x - y); }
};

/** Removes DC: a one-pole high-pass at a few hertz. */
struct DcBlocker
{
    float r = 0.999f, x1 = 0.0f, y1 = 0.0f;

    void set (float hz, float rate) noexcept { r = 1.0f - twoPi * hz / rate; }
    void reset() noexcept { x1 = y1 = 0.0f; }

    float process (float x) noexcept
    {
        const float y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

/** The gain of a MIDI velocity: (v / 127) squared, about 40 dB from 1 to 127. */
inline float velocityGain (int velocity) noexcept
{
    const float v = (float) std::clamp (velocity, 0, 127) / 127.0f;
    return v * v;
}

/** Equal-power pan: position -1 (left) .. +1 (right). */
inline void panGains (float position, float& left, float& right) noexcept
{
    const float angle = (std::clamp (position, -1.0f, 1.0f) + 1.0f) * 0.25f * pi;
    left = std::cos (angle);
    right = std::sin (angle);
}

/** Correction of a naive saw or square at a discontinuity (polynomial band-limited step). */
inline float polyBlep (float t, float dt) noexcept
{
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }

    return 0.0f;
}

} // namespace RhythmInstrument
