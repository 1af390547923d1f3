// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PitchTracker.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** The decimated rate aimed at: enough for the difference function up to 1.4 kHz. */
constexpr double decimatedTarget = 11025.0;
/** Seconds per energy chunk (a quarter of a hop: a reading every 11.6 ms). */
constexpr double chunkSeconds = 0.0029;
/** Seconds of input a reading looks back at most: the precision of a held note. */
constexpr double spanSeconds = 0.3;
/** The difference function's dip that counts as a period, and the weaker one taken when no
    dip reaches it. */
constexpr double dipThreshold = 0.15;
constexpr double weakDipThreshold = 0.3;
/** How many times its own lag the difference function must have looked at before a dip counts. */
constexpr int seenMultiples = 4;
/** Level jump (in energy) between the last hop and the 35 ms before it that starts a note. */
constexpr double onsetRatio = 4.0;
constexpr int onsetRecentChunks = 4;
constexpr int onsetBeforeChunks = 12;
/** Chunks skipped after an onset: the pick's own noise. */
constexpr int attackChunks = 1;
/** A change of the coarse pitch by more than this ratio starts a new note. */
constexpr double pitchChangeRatio = 1.03;
/** Windows per fundamental period of the refinement, and the fewest it works with. */
constexpr double windowPeriods = 4.0;
constexpr double fewestWindowPeriods = 2.0;
/** Periods between the refinement's two windows in its first pass, the factor they grow by from
    pass to pass, and the most passes. */
constexpr int firstPeriodsApart = 2;
constexpr int periodsApartGrowth = 4;
constexpr int maxPasses = 8;
/** A correction (radians) small enough to end the refinement. */
constexpr double settledPhase = 0.01;
/** The least part of the signal's RMS level the fundamental must carry to be believed. */
constexpr double fundamentalShare = 0.02;

int nextPowerOfTwo (int n)
{
    int p = 1;

    while (p < n)
        p <<= 1;

    return p;
}
} // namespace

PitchTracker::PitchTracker() = default;

void PitchTracker::prepare (double sampleRate)
{
    rate = std::clamp (sampleRate, 8000.0, 192000.0);
    decimation = std::max (1, (int) std::lround (rate / decimatedTarget));
    decimatedRate = rate / decimation;

    // Fourth-order Butterworth low-pass at a quarter of the decimated rate, as two biquads.
    const double k = std::tan (pi * 0.25 * decimatedRate / rate);
    const double qs[] = { 0.54119610014619690, 1.30656296487637660 };

    for (size_t i = 0; i < antiAlias.size(); ++i)
    {
        auto& f = antiAlias[i];
        const double norm = 1.0 / (1.0 + k / qs[i] + k * k);
        f.b0 = k * k * norm;
        f.b1 = 2.0 * f.b0;
        f.b2 = f.b0;
        f.a1 = 2.0 * (k * k - 1.0) * norm;
        f.a2 = (1.0 - k / qs[i] + k * k) * norm;
    }

    longestLag = (int) std::ceil (decimatedRate / lowestHz) + 2;
    shortestLag = std::max (2, (int) std::floor (decimatedRate / highestHz) - 1);
    maxDecimatedSpan = 3 * longestLag;
    maxSpan = std::max ((int) std::lround (spanSeconds * rate), maxDecimatedSpan * decimation);

    const int fullSize = nextPowerOfTwo (maxSpan + 1);
    full.assign ((size_t) fullSize, 0.0);
    fullMask = fullSize - 1;
    fullCopy.assign ((size_t) maxSpan, 0.0);

    const int decimatedSize = nextPowerOfTwo (maxDecimatedSpan + 1);
    decimated.assign ((size_t) decimatedSize, 0.0);
    decimatedMask = decimatedSize - 1;
    decimatedCopy.assign ((size_t) maxDecimatedSpan, 0.0);
    difference.assign ((size_t) longestLag + 2, 0.0);

    chunkLength = std::max (1, (int) std::lround (chunkSeconds * rate));
    reset();
}

void PitchTracker::reset() noexcept
{
    std::fill (full.begin(), full.end(), 0.0);
    std::fill (decimated.begin(), decimated.end(), 0.0);
    fullWritten = decimatedWritten = 0;
    untilDecimatedSample = 1;

    for (auto& f : antiAlias)
        f.z1 = f.z2 = 0.0;

    untilChunkEnd = chunkLength;
    chunkInHop = 0;
    chunkSum = 0.0;
    chunkEnergy.fill (0.0);
    chunksDone = 0;

    gateOpen = false;
    noteStart = 0;
    lastOnsetChunk = -1000;
    lastHz = 0.0;
}

//==============================================================================
void PitchTracker::write (const double* left, const double* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double x = right != nullptr ? 0.5 * (left[i] + right[i]) : left[i];
        full[(size_t) (fullWritten++ & fullMask)] = x;
        chunkSum += x * x;

        double y = x;

        for (auto& f : antiAlias)
            y = f.run (y);

        if (--untilDecimatedSample == 0)
        {
            decimated[(size_t) (decimatedWritten++ & decimatedMask)] = y;
            untilDecimatedSample = decimation;
        }
    }

    untilChunkEnd -= n;
}

bool PitchTracker::endChunk() noexcept
{
    chunkEnergy[(size_t) (chunksDone % energyRing)] = chunkSum / chunkLength;
    chunkSum = 0.0;
    untilChunkEnd = chunkLength;
    const std::int64_t chunk = chunksDone++;

    auto energy = [this] (std::int64_t c) { return c >= 0 ? chunkEnergy[(size_t) (c % energyRing)] : 0.0; };

    // A note begins where the level jumps well above what it was just before.
    double recent = 0.0, before = 0.0;

    for (int i = 0; i < onsetRecentChunks; ++i)
        recent += energy (chunk - i);

    for (int i = 0; i < onsetBeforeChunks; ++i)
        before += energy (chunk - onsetRecentChunks - i);

    recent /= onsetRecentChunks;
    before /= onsetBeforeChunks;

    if (recent > onsetRatio * before && recent > gateOpenRms * gateOpenRms
        && chunk - lastOnsetChunk > onsetRecentChunks + onsetBeforeChunks)
    {
        // The note starts at the first of the recent chunks that rose above the level before.
        std::int64_t first = chunk;

        for (int i = onsetRecentChunks - 1; i >= 0; --i)
        {
            if (energy (chunk - i) > 0.5 * onsetRatio * before)
            {
                first = chunk - i;
                break;
            }
        }

        lastOnsetChunk = chunk;
        noteStart = (first + attackChunks) * chunkLength;
        lastHz = 0.0;
    }

    if (++chunkInHop < chunksPerHop)
        return false;

    chunkInHop = 0;
    return true;
}

//==============================================================================
PitchTracker::Reading PitchTracker::analyse() noexcept
{
    const std::int64_t chunk = chunksDone - 1;
    double level = 0.0;

    for (int i = 0; i < chunksPerHop; ++i)
        level += chunkEnergy[(size_t) ((chunk - i) % energyRing)];

    level = std::sqrt (level / chunksPerHop);

    if (level < (gateOpen ? gateCloseRms : gateOpenRms))
    {
        gateOpen = false;
        lastHz = 0.0;
        return { Reading::silence, 0.0 };
    }

    if (! gateOpen)
    {
        gateOpen = true;

        // Opened without a jump the onset detector saw (a slow swell): the note starts now.
        if (chunk - lastOnsetChunk > onsetRecentChunks)
            noteStart = fullWritten - (std::int64_t) chunksPerHop * chunkLength;
    }

    const int available = (int) std::min<std::int64_t> (fullWritten - noteStart, maxSpan);

    if (available <= 0)
        return {};

    const int decimatedSpan = std::min (available / decimation, maxDecimatedSpan);
    const double period = coarsePeriod (decimatedSpan);

    if (period <= 0.0)
        return {};

    double hz = decimatedRate / period;
    int span = available;

    // A new pitch without a new attack (a slide, a hammer-on): the note starts over with the
    // part the difference function looked at.
    if (lastHz > 0.0 && (hz > lastHz * pitchChangeRatio || hz * pitchChangeRatio < lastHz))
    {
        span = std::min (available, decimatedSpan * decimation);
        noteStart = fullWritten - span;
    }

    double refined = 0.0;

    if (! refine (hz, span, refined))
        return {};

    lastHz = refined;
    return { Reading::pitch, refined };
}

double PitchTracker::coarsePeriod (int span) noexcept
{
    const int maxLag = std::min (longestLag, 2 * span / 3);

    if (maxLag < 2 * shortestLag + 2)
        return 0.0;

    const int window = span - maxLag;
    const std::int64_t first = decimatedWritten - span;

    for (int i = 0; i < span; ++i)
        decimatedCopy[(size_t) i] = decimated[(size_t) ((first + i) & decimatedMask)];

    const double* x = decimatedCopy.data();
    const int lastLag = maxLag - 1;

    // d(tau) = sum (x[j] - x[j + tau])^2 over the window, from the energies and the products,
    // normalised by its running mean (1 on average, near 0 at a period). Lags are computed only
    // as far as needed: up to the first dip below the threshold and the bottom of that dip, or
    // through the whole range when there is none.
    double energy0 = 0.0;

    for (int j = 0; j < window; ++j)
        energy0 += x[j] * x[j];

    double energyTau = energy0;
    double running = 0.0;
    difference[0] = 1.0;
    int best = 0, lowest = 0;

    for (int tau = 1; tau <= lastLag; ++tau)
    {
        energyTau += x[tau + window - 1] * x[tau + window - 1] - x[tau - 1] * x[tau - 1];

        // Four sums side by side, so the compiler can use vector instructions.
        const double* y = x + tau;
        double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0;
        int j = 0;

        for (; j + 4 <= window; j += 4)
        {
            p0 += x[j] * y[j];
            p1 += x[j + 1] * y[j + 1];
            p2 += x[j + 2] * y[j + 2];
            p3 += x[j + 3] * y[j + 3];
        }

        for (; j < window; ++j)
            p0 += x[j] * y[j];

        const double d = std::max (0.0, energy0 + energyTau - 2.0 * ((p0 + p1) + (p2 + p3)));
        running += d;
        const double normalised = running > 0.0 ? d * tau / running : 1.0;
        difference[(size_t) tau] = normalised;

        if (tau < shortestLag)
            continue;

        if (lowest == 0 || normalised < difference[(size_t) lowest])
            lowest = tau;

        // The first dip under the threshold, followed down to its bottom.
        if (best == 0 && normalised < dipThreshold)
            best = tau;
        else if (best != 0 && normalised < difference[(size_t) best])
            best = tau;
        else if (best != 0)
            break;
    }

    if (best == 0)
    {
        if (lowest == 0 || difference[(size_t) lowest] >= weakDipThreshold)
            return 0.0;

        best = lowest;
    }

    // A dip is only believed once four times its lag has been seen (or the whole range has):
    // early in a note, the period of one of its first partials may be all there is to see.
    if (seenMultiples * best > maxLag && maxLag < longestLag)
        return 0.0;

    // The dip's right neighbour has been computed unless the dip sits at the last lag.
    if (best <= 1 || best >= lastLag)
        return (double) best;

    // Sub-sample position of the dip: the vertex of the parabola through it and its neighbours.
    const double a = difference[(size_t) best - 1], b = difference[(size_t) best], c = difference[(size_t) best + 1];
    const double curvature = a - 2.0 * b + c;
    const double shift = curvature > 0.0 ? std::clamp (0.5 * (a - c) / curvature, -0.5, 0.5) : 0.0;
    return best + shift;
}

bool PitchTracker::refine (double hz, int span, double& refined) noexcept
{
    span = std::min (span, maxSpan);
    const std::int64_t first = fullWritten - span;

    for (int i = 0; i < span; ++i)
        fullCopy[(size_t) i] = full[(size_t) ((first + i) & fullMask)];

    // The phase gained between the windows tells the frequency only up to whole turns, so the
    // windows start close together (where the coarse estimate's error turns the phase by far
    // less than half a turn) and move apart in steps, each pass sharpening the estimate the next
    // one needs; the last two passes use the whole span.
    int periodsApart = firstPeriodsApart;
    int passesAtWholeSpan = 0;

    for (int pass = 0; passesAtWholeSpan < 2 && pass < maxPasses; ++pass)
    {
        const double period = rate / hz;

        if (span < (fewestWindowPeriods + 1.0) * period)
            return false;

        // At least four periods, and half the span once there is more: the longer the windows,
        // the less of the noise and of other strings' partials they let in.
        const int length = (int) std::lround (std::min (std::max (windowPeriods * period, 0.5 * span), span - period));
        const int mostPeriodsApart = (int) std::floor ((span - length) / period);
        const int periods = std::min (periodsApart, mostPeriodsApart);
        const int apart = (int) std::lround (periods * period);

        if (periods < 1 || length + apart > span)
            return false;

        passesAtWholeSpan += periods == mostPeriodsApart ? 1 : 0;
        periodsApart *= periodsApartGrowth;

        const double omega = 2.0 * pi * hz / rate;
        double re1, im1, re2, im2;
        demodulate (omega, span - length - apart, length, re1, im1);
        demodulate (omega, span - length, length, re2, im2);

        // The fundamental must carry a fair part of the signal: a dip of the difference function
        // at some other period (noise early in a note) finds next to nothing at its frequency.
        if (pass == 0)
        {
            double power = 0.0;

            for (int i = span - length; i < span; ++i)
                power += fullCopy[(size_t) i] * fullCopy[(size_t) i];

            const double amplitude = 2.0 * std::sqrt (re2 * re2 + im2 * im2) / (0.5 * length);

            if (amplitude * amplitude * 0.5 < fundamentalShare * fundamentalShare * power / length)
                return false;
        }

        // Phase gained between the windows beyond what `hz` itself accounts for.
        const double gained = std::atan2 (im2 * re1 - re2 * im1, re2 * re1 + im2 * im1);
        hz += gained * rate / (2.0 * pi * apart);

        if (! (hz > 0.0))
            return false;

        // Across the whole span with next to no correction: the windows already sat a whole
        // number of the fundamental's periods apart, and another pass would change nothing.
        if (periods == mostPeriodsApart && std::abs (gained) < settledPhase)
            break;
    }

    if (hz < lowestHz * 0.9 || hz > highestHz * 1.1)
        return false;

    refined = hz;
    return true;
}

void PitchTracker::demodulate (double omega, int start, int length, double& re, double& im) const noexcept
{
    const double* x = fullCopy.data() + start;

    // e^(-i omega n) from sample 0 of the copy, and the Hann window's cosine, both by rotation.
    double pr = std::cos (omega * start), pi_ = -std::sin (omega * start);
    const double sr = std::cos (omega), si = -std::sin (omega);
    const double windowStep = 2.0 * pi / length;
    double wr = std::cos (0.5 * windowStep), wi = std::sin (0.5 * windowStep);
    const double wsr = std::cos (windowStep), wsi = std::sin (windowStep);

    double sumRe = 0.0, sumIm = 0.0;

    for (int n = 0; n < length; ++n)
    {
        const double v = x[n] * (0.5 - 0.5 * wr);
        sumRe += v * pr;
        sumIm += v * pi_;

        const double nr = pr * sr - pi_ * si;
        pi_ = pr * si + pi_ * sr;
        pr = nr;

        const double nw = wr * wsr - wi * wsi;
        wi = wr * wsi + wi * wsr;
        wr = nw;
    }

    re = sumRe;
    im = sumIm;
}
