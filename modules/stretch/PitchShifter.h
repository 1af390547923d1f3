// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "IIRFilter.h"
#include "StereoFrame.h"
#include "lfoTriangle.h"

#include <algorithm>
#include <array>
#include <vector>

/** A two-tap delay-line pitch shifter for a pair of channels.

    The input runs through a one-second ring buffer (both channels side by side). Two read taps move through it at
    `ratio` times the input's speed, so each reads the input shifted by `cents`; each tap is
    restarted (its delay set back by about one window when shifting up, forward when shifting
    down) while its weight is zero, and a triangle oscillator crossfades between them. Because a
    restarted tap is lined up in phase with the other one (below), the two weights add up to one
    (a smoothstep and its mirror): the level of a steady tone stays where it is through the
    crossfade, with no slope break where a tap comes in. The output passes a 20 Hz DC blocker. When the shift changes,
   each tap keeps moving at the old ratio while it reads input that came in before the change, so that a change of speed
   never bends the pitch of what is already in the delay line.

    A restarted tap is placed where the input, delayed by its new delay, lines up with what the
    other tap reads (the delay of best correlation within one period of 40 Hz from where the
    restart would land), so that the crossfade adds two waves in phase instead of sweeping the
    phase between them: the output holds the shifted pitch throughout instead of drifting by a
    fraction of a cycle on every crossfade.

    Every tap sweeps its delay by exactly one window per cycle, between a restart delay of
    W + m ... W + m + S (up) or m ... m + S (down), so that what comes out lags what goes in by
    shiftLatency() on average whatever the shift: a host that plays from memory reads that much
    ahead to stay in time.

    Parameters (normalised, taking effect at the next block): 1 pitch p (cents = 2400 p - 1200),
    2 fine f (cents = 11 |2 f - 1|, see fineCentsPerUnit), plus a transposition in cents
    (setTranspose) added to them. Both channels share the oscillator and
    the taps' delays, so they stay aligned with each other.

    prepare() allocates; processing never does.
*/
class PitchShifter
{
public:
    /** Sizes the buffers for `sampleRate` and empties them. */
    void prepare (double sampleRate);

    /** Index 1: pitch p; index 2: fine f. Other indexes have no effect. */
    void setParameter (int index, double value) noexcept;

    /** Cents added to the shift of the pitch parameter (a transposition), from the next block. */
    void setTranspose (double cents) noexcept { transpose = cents; }

    /** How far the output lags the input on average while the pitch is shifted, in samples at
        the prepared rate: W / 2 + m + S / 2. (With no shift both delays are zero, and so is the
        lag.) */
    double shiftLatency() const noexcept { return window / 2.0 + minDelay + searchLags / 2.0; }

    /** Empties the ring buffers, the oscillator and the DC blockers; the taps start over. */
    void presume() noexcept;

    /** Shifts `n` samples of both channels in place. */
    void process (double* left, double* right, int n) noexcept;

    double getRatio() const noexcept { return ratio; }
    double getDelay (int tap) const noexcept { return delay[tap]; }

    /** The fine correction in cents per unit of |2 f - 1|. The taps read at exactly the
        pitch ratio, and with aligned restarts the output holds that pitch, so none is needed. */
    static constexpr double fineCentsPerUnit = 0.0;

    /** Window W (seconds), shortest delay m (seconds), and the range searched past the window when
        a tap restarts (seconds: one period of 40 Hz). */
    static constexpr double windowSeconds = 0.1;
    static constexpr double minDelaySeconds = 0.005;
    static constexpr double alignSearchSeconds = 0.025;
    static constexpr double alignWindowSeconds = 0.023;

private:
    /** Takes the parameters of this block; true when the ratio may have changed. */
    bool updateShift() noexcept;
    /** Keeps the new ratio with the position of the first input sample it applies to. */
    void noteRatio() noexcept;
    /** The ratio meant for the input sample at `position` (counted from the last presume()). */
    double ratioAt (long long position) const noexcept;
    void restartTap (int tap) noexcept;
    void realign (double v, double w) noexcept;
    /** Whether the delay line has been fed long enough to line a tap up with the other one's
        `otherDelay`, searching from `lowest`. */
    bool canAlign (double otherDelay, double lowest) const noexcept
    {
        return (double) written >= std::max (otherDelay, lowest + searchLags) + searchWindow + 4.0;
    }
    double alignedDelay (double otherDelay, double lowest) noexcept;
    /** Both channels read at `delay` samples behind the write index. */
    StereoFrame readAt (double delay) const noexcept;
    void monoRange (int from, int count, double* out) const noexcept;

    double rate = 0.0;
    int ringSize = 0;
    /** The delay line, both channels of a sample side by side, followed by a guard that repeats
        its first ringGuard samples, so that a read near the end needs no wrap. */
    std::vector<StereoFrame> ring;
    static constexpr int ringGuard = 3;
    int writeIndex = 0;

    double window = 0.0;
    double minDelay = 0.0;
    int searchLags = 0;
    int searchWindow = 0;
    std::vector<double> scratch, energyBefore;
    /** The coarse search's rows: every eighth sample of the reference and of the input. */
    std::vector<double> coarseReference, coarseInput;

    double pitch = 0.5, fine = 0.5, transpose = 0.0;
    double seenPitch = -1.0, seenFine = -1.0, seenTranspose = 0.0;
    double cents = 0.0, fineCents = 0.0, ratio = 1.0, lfoRate = 0.0;

    /** Where the ratio changed, oldest first, for the samples still in the delay line. */
    struct RatioChange
    {
        long long from;
        double ratio;
    };

    static constexpr int maxChanges = 16;
    std::array<RatioChange, maxChanges> changes{};
    int changeCount = 0;
    long long written = 0;

    lfoTriangle lfo;
    double delay[2] = { 0.0, 0.0 };
    /** Whether the last alignedDelay() found sound to line up with. */
    bool foundSound = false;
    /** A tap restarted before there was anything to line it up with. */
    bool unaligned[2] = { false, false };
    /** The largest oscillator value at which such a tap is still lined up late. */
    static constexpr double realignBelow = 0.15;
    IIRFilter dcBlock[2];
};
