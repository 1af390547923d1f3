// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <cmath>

/** The playback rate of a slowed recorder, shared by the transport, which advances the song
    position by it, and the time stretch module, which reads the recorder's samples by it. Both
    must count exactly the same source samples block after block, so both compute the rate and
    every advance with these functions (the module and the application each compile them).
*/
namespace StretchRate
{
/** The time stretch module's OUTPUT for a recorder speed in percent (50 = half, 100 = normal). */
inline float outputForSpeed (int percent) noexcept { return (float) (percent - 50) / 50.0f; }

/** The playback rate for OUTPUT `output` (0 = half speed, 1 = normal): 2^(output - 1), computed
    in 32-bit float. */
inline double ratio (float output) noexcept { return (double) std::pow (2.0f, output - 1.0f); }

/** The largest transposition of a slowed or transposed recorder: 12 semitones and 50 cents. */
constexpr double maxPitchCents = 1250.0;

/** The time stretch module's PITCH for a transposition in cents (limited to +-maxPitchCents):
    0.5 is none, 0 the lowest, 1 the highest. */
inline float pitchValue (double cents) noexcept
{
    const double limited = cents < -maxPitchCents ? -maxPitchCents : (cents > maxPitchCents ? maxPitchCents : cents);
    return (float) (0.5 + limited / (2.0 * maxPitchCents));
}

/** The transposition in cents that PITCH `value` stands for. */
inline double pitchCents (float value) noexcept { return ((double) value - 0.5) * 2.0 * maxPitchCents; }

/** The pitch shift in cents that the module's pitch shifter makes for OUTPUT `output` and
    PITCH `pitch`: the speed's drop restored, plus the transposition. Zero: it leaves the pitch. */
inline double shiftCents (float output, float pitch) noexcept
{
    return 2400.0 * (1.0 - 0.5 * (double) output) - 1200.0 + pitchCents (pitch);
}

/** Source samples consumed by `n` output samples read at `rate` from the fractional read position
    `fraction`; `fraction` moves on to what remains after them. */
inline long long advance (double& fraction, double rate, int n) noexcept
{
    const double reach = rate * (double) n + fraction;
    const double whole = std::floor (reach);
    fraction = reach - whole;
    return (long long) whole;
}
} // namespace StretchRate
