// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PitchShifter.h"

#include "CubicKernel.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Crossfade weight on 0 ... 1: a smoothstep, so that crossfade (x) + crossfade (1 - x) = 1 and
    neither weight has a corner where its tap comes in or leaves. The taps are lined up in phase,
    so equal gains (not equal power) hold the level of what they read. */
inline double crossfade (double x) noexcept { return x * x * (3.0 - 2.0 * x); }

/** The sum of a[j] b[j] for j = 0, stride, 2 stride ... below n, in four running sums so that the
    additions do not wait for each other. */
inline double strideDot (const double* a, const double* b, int n, int stride) noexcept
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int j = 0;

    for (const int step = 4 * stride; j + 3 * stride < n; j += step)
    {
        s0 += a[j] * b[j];
        s1 += a[j + stride] * b[j + stride];
        s2 += a[j + 2 * stride] * b[j + 2 * stride];
        s3 += a[j + 3 * stride] * b[j + 3 * stride];
    }

    for (; j < n; j += stride)
        s0 += a[j] * b[j];

    return (s0 + s1) + (s2 + s3);
}

constexpr double dcBlockerHz = 20.0;
} // namespace

void PitchShifter::prepare (double sampleRate)
{
    rate = sampleRate;
    ringSize = std::max (1, (int) std::floor (sampleRate));
    window = std::floor (windowSeconds * sampleRate);
    minDelay = minDelaySeconds * sampleRate;
    searchLags = std::max (1, (int) (alignSearchSeconds * sampleRate));
    searchWindow = std::max (16, (int) (alignWindowSeconds * sampleRate));

    ring.assign ((size_t) (ringSize + ringGuard), StereoFrame{ 0.0, 0.0 });

    scratch.assign ((size_t) (window + minDelay) + 2 * (size_t) searchLags + (size_t) searchWindow + 8, 0.0);
    energyBefore.assign (scratch.size() + 1, 0.0);
    coarseReference.assign ((size_t) searchWindow / 8 + 2, 0.0);
    coarseInput.assign (scratch.size() / 8 + 2, 0.0);

    filterPrm_tag dc;
    dc.type = IIRFilter::highPass1;
    dc.freq = dcBlockerHz;
    dc.designRate = sampleRate;

    for (auto& f : dcBlock)
        f.design (dc);

    lfo.prepare (sampleRate);
    seenPitch = seenFine = -1.0;
    presume();
}

void PitchShifter::setParameter (int index, double value) noexcept
{
    if (index == 1)
        pitch = value;
    else if (index == 2)
        fine = value;
}

void PitchShifter::presume() noexcept
{
    // Only what can be read before the input overwrites it is emptied: the taps and the restart
    // search read at most `reach` samples behind the write index, which starts again at 0, so
    // the ring's last `reach` samples and its guard. (The whole second would make every locate
    // of a slowed track cost more than a block.)
    const int reach = std::min (ringSize, 2 * (int) std::ceil (window + minDelay + searchLags) + searchWindow + 8);
    std::fill (ring.begin() + (ringSize - reach), ring.end(), StereoFrame{ 0.0, 0.0 });

    writeIndex = 0;
    written = 0;
    unaligned[0] = unaligned[1] = false;
    changes[0] = { 0, ratio };
    changeCount = 1;
    lfo.reset();

    for (auto& f : dcBlock)
        f.clear();

    // Tap B starts half way through its sweep, at full weight; tap A restarts on the first sample.
    delay[0] = minDelay;
    delay[1] = shiftLatency();
}

bool PitchShifter::updateShift() noexcept
{
    bool changed = false;

    if (pitch != seenPitch || transpose != seenTranspose)
    {
        const double newCents = 2400.0 * pitch - 1200.0 + transpose;

        // Shifting the other way round: the oscillator turns, so the taps keep their roles.
        if ((newCents > 0.0 && cents < 0.0) || (newCents < 0.0 && cents > 0.0))
            lfo.reverse();

        cents = newCents;
        seenPitch = pitch;
        seenTranspose = transpose;
        changed = true;
    }

    if (fine != seenFine)
    {
        fineCents = fineCentsPerUnit * std::abs (2.0 * fine - 1.0);
        seenFine = fine;
        changed = true;
    }

    if (changed)
    {
        ratio = std::pow (2.0, (cents + fineCents) / 1200.0);
        lfoRate = window > 0.0 ? rate * std::abs (1.0 - ratio) / window : 0.0;
    }

    return changed;
}

void PitchShifter::monoRange (int from, int count, double* out) const noexcept
{
    // Both channels summed, from ring position `from` (wrapped into the ring) on: up to the
    // ring's end, then from its start.
    int index = from % ringSize;

    if (index < 0)
        index += ringSize;

    const StereoFrame* frames = ring.data();
    const int first = std::min (count, ringSize - index);

    for (int i = 0; i < first; ++i)
        out[i] = frames[index + i][0] + frames[index + i][1];

    for (int i = first; i < count; ++i)
        out[i] = frames[i - first][0] + frames[i - first][1];
}

double PitchShifter::alignedDelay (double otherDelay, double lowest) noexcept
{
    // Candidate delays d run from `lowest` over one period of 40 Hz; without anything to line
    // up with, the middle of that range keeps the average lag at shiftLatency().
    const int lags = searchLags;
    const int n = searchWindow;
    const int first = (int) std::ceil (lowest);
    const int other = (int) std::lround (otherDelay);
    const double middle = lowest + lags / 2.0;
    foundSound = false;

    // scratch[i] = the input (both channels summed) at ring position `origin` + i; the segment
    // that a delay d ends at (the n samples before the read position) starts at maxD - d.
    const int maxD = std::max (other, first + lags - 1);
    const int minD = std::min (other, first);
    const int span = maxD - minD + n;

    if (minD < 0 || span > (int) scratch.size() || maxD + n + 4 >= ringSize)
        return middle;

    const int origin = writeIndex - maxD - n;

    // Nothing to line up with while the other tap reads silence (a pause, an empty take): the
    // search is skipped, which keeps a silent block as cheap as any other.
    const double* reference = scratch.data() + (maxD - other);
    monoRange (origin + (maxD - other), n, scratch.data() + (maxD - other));
    const double referenceEnergy = strideDot (reference, reference, n, 1);

    if (referenceEnergy <= 1e-12)
        return middle;

    monoRange (origin, span, scratch.data());

    // energyBefore[i] = the sum of the squares of scratch[0 ... i - 1]: a candidate's energy in
    // two lookups. The two halves are summed side by side (two running sums that do not wait for
    // each other), then the first half's total is added to the second.
    energyBefore[0] = 0.0;
    const int half = span / 2;
    double lowSum = 0.0, highSum = 0.0;

    for (int i = 0; i < half; ++i)
    {
        lowSum += scratch[(size_t) i] * scratch[(size_t) i];
        energyBefore[(size_t) i + 1] = lowSum;
        highSum += scratch[(size_t) (half + i)] * scratch[(size_t) (half + i)];
        energyBefore[(size_t) (half + i) + 1] = highSum;
    }

    for (int i = 2 * half; i < span; ++i)
    {
        highSum += scratch[(size_t) i] * scratch[(size_t) i];
        energyBefore[(size_t) i + 1] = highSum;
    }

    for (int i = half + 1; i <= span; ++i)
        energyBefore[(size_t) i] += lowSum;

    auto score = [&] (int d, int stride)
    {
        const int start = maxD - d;
        const double* candidate = scratch.data() + start;
        const double energy = energyBefore[(size_t) (start + n)] - energyBefore[(size_t) start];
        const double dot = strideDot (reference, candidate, n, stride);
        return energy > 1e-12 ? (double) stride * dot / std::sqrt (energy) : 0.0;
    };

    // Coarse: every eighth delay on every eighth sample.
    constexpr int coarse = 8;
    constexpr int coarseStride = 8;
    const int last = first + lags - 1;
    const int coarseCount = (last - first) / coarse + 1;
    const int rowLength = (n + coarseStride - 1) / coarseStride;
    int best = first;
    double bestScore = -1e300;

    // The coarse delays d = first + 8 k start at maxD - d, eight apart, so every sample they take
    // lies on one phase of eight: both sides are gathered once into short contiguous rows, and
    // delay k reads the input's row from coarseCount - 1 - k on.
    const int lowestStart = maxD - (first + (coarseCount - 1) * coarse);

    for (int i = 0; i < rowLength; ++i)
        coarseReference[(size_t) i] = reference[(size_t) i * coarseStride];

    const int gatheredLength = rowLength + coarseCount - 1;

    for (int i = 0; i < gatheredLength; ++i)
        coarseInput[(size_t) i] = scratch[(size_t) (lowestStart + i * coarseStride)];

    for (int k = 0; k < coarseCount; ++k)
    {
        const int d = first + k * coarse;
        const int start = maxD - d;
        const double energy = energyBefore[(size_t) (start + n)] - energyBefore[(size_t) start];
        const double dot = strideDot (coarseReference.data(), coarseInput.data() + (coarseCount - 1 - k), rowLength, 1);
        const double s = energy > 1e-12 ? (double) coarseStride * dot / std::sqrt (energy) : 0.0;

        if (s > bestScore)
        {
            bestScore = s;
            best = d;
        }
    }

    // Around it every delay on every other sample.
    const int reach = coarse - 1;
    bestScore = -1e300;

    for (int d = std::max (first, best - reach), to = std::min (last, best + reach); d <= to; ++d)
    {
        const double s = score (d, 2);

        if (s > bestScore)
        {
            bestScore = s;
            best = d;
        }
    }

    // Then it and its neighbours on every sample, whose scores also place the peak between
    // samples.
    const int around = best;
    double near[3];
    bestScore = -1e300;

    for (int k = 0; k < 3; ++k)
    {
        const int d = around - 1 + k;
        near[k] = d >= first && d <= last ? score (d, 1) : -1e300;

        if (near[k] > bestScore)
        {
            bestScore = near[k];
            best = d;
        }
    }

    if (bestScore <= 0.0)
        return middle;

    foundSound = true;

    double offset = 0.0;

    if (best > first && best < last)
    {
        auto scoreAt = [&] (int d) { return std::abs (d - around) <= 1 ? near[d - around + 1] : score (d, 1); };
        const double before = scoreAt (best - 1), after = scoreAt (best + 1);
        const double curve = before - 2.0 * bestScore + after;

        if (curve < 0.0)
            offset = std::clamp (0.5 * (before - after) / curve, -0.5, 0.5);
    }

    return std::max (lowest, best + offset);
}

void PitchShifter::restartTap (int tap) noexcept
{
    // Shifting up a tap's delay shrinks by one window per cycle, shifting down it grows by one:
    // it starts a window above the shortest delay, or at it.
    const double lowest = cents > 0.0 ? window + minDelay : minDelay;

    if (cents != 0.0)
        delay[tap] = alignedDelay (delay[1 - tap], lowest);
    else
        delay[0] = delay[1] = 0.0;

    unaligned[tap] = cents != 0.0 && (! canAlign (delay[1 - tap], lowest) || ! foundSound);
}

void PitchShifter::realign (double v, double w) noexcept
{
    // A tap restarted with nothing to line it up with (the first restart after presume(), or one
    // in a pause) is lined up as soon as there is sound, if it is still nearly silent; at or above
    // its own delay, so that its sweep stays above the shortest delay.
    for (int tap = 0; tap < 2; ++tap)
    {
        if (! unaligned[tap] || ! canAlign (delay[1 - tap], delay[tap]))
            continue;

        if ((tap == 0 ? v : w) >= realignBelow)
        {
            unaligned[tap] = false;
            continue;
        }

        // Tried again (at most every few milliseconds) until there is sound to line up with.
        if ((written & 127) != 0)
            continue;

        const double aligned = alignedDelay (delay[1 - tap], delay[tap]);

        if (foundSound)
        {
            delay[tap] = aligned;
            unaligned[tap] = false;
        }
    }
}

StereoFrame PitchShifter::readAt (double d) const noexcept
{
    double position = (double) writeIndex - d;

    if (position < 0.0)
        position += ringSize;

    // The four samples around the position start one before it; past the ring's end they are
    // read from its guard, which repeats the ring's first samples.
    const auto whole = (int) position;
    const double v = position - whole;
    const int first = whole - 1 < 0 ? whole - 1 + ringSize : whole - 1;
    const StereoFrame* f = ring.data() + first;

    return CubicKernel::interpolate (f[0], f[1], f[2], f[3], v);
}

double PitchShifter::ratioAt (long long position) const noexcept
{
    // The newest change at or before `position`; older than every change kept: the oldest.
    for (int k = changeCount; --k > 0;)
        if (changes[(size_t) k].from <= position)
            return changes[(size_t) k].ratio;

    return changes[0].ratio;
}

void PitchShifter::noteRatio() noexcept
{
    // Changes that both taps have read past are no longer needed.
    const auto oldestRead = written - (long long) std::ceil (std::max (delay[0], delay[1]));
    int drop = 0;

    while (drop + 1 < changeCount && changes[(size_t) drop + 1].from <= oldestRead)
        ++drop;

    if (changeCount == maxChanges && drop == 0)
        drop = 1;

    std::copy (changes.begin() + drop, changes.begin() + changeCount, changes.begin());
    changeCount -= drop;

    if (changeCount > 0 && changes[(size_t) changeCount - 1].ratio == ratio)
        return;

    changes[(size_t) changeCount++] = { written, ratio };
}

void PitchShifter::process (double* left, double* right, int n) noexcept
{
    if (ringSize <= 1)
        return;

    if (updateShift())
        noteRatio();

    lfo.beginBlock (lfoRate, n);

    for (int i = 0; i < n; ++i)
    {
        const double v = lfo.next();
        const double w = 1.0 - v;

        if (v == 0.0)
            restartTap (0);

        if (w == 0.0)
            restartTap (1);

        if (unaligned[0] || unaligned[1])
            realign (v, w);

        const double gainA = crossfade (v), gainB = 1.0 - gainA;
        const StereoFrame in{ left[i], right[i] };
        ring[(size_t) writeIndex] = in;

        if (writeIndex < ringGuard)
            ring[(size_t) (ringSize + writeIndex)] = in;

        // A tap without weight is not read.
        const StereoFrame a = gainA != 0.0 ? readAt (delay[0]) : StereoFrame{ 0.0, 0.0 };
        const StereoFrame b = gainB != 0.0 ? readAt (delay[1]) : StereoFrame{ 0.0, 0.0 };
        const StereoFrame mixed = a * gainA + b * gainB;
        left[i] = mixed[0];
        right[i] = mixed[1];

        // Each tap moves at the ratio in force when the samples it reads were written: after a
        // change of pitch, what is already in the delay line keeps the shift it was meant for.
        for (auto& d : delay)
        {
            const double drift = changeCount > 1 ? 1.0 - ratioAt (written - (long long) d) : 1.0 - ratio;

            if (d + drift >= minDelay)
                d += drift;
        }

        ++written;

        if (++writeIndex >= ringSize)
            writeIndex = 0;
    }

    // The DC blockers over the whole block, on copies held in locals: their state then stays in
    // registers instead of being written back and read again through memory for every sample.
    IIRFilter dcLeft = dcBlock[0], dcRight = dcBlock[1];

    for (int i = 0; i < n; ++i)
    {
        left[i] = dcLeft.process (left[i]);
        right[i] = dcRight.process (right[i]);
    }

    dcBlock[0] = dcLeft;
    dcBlock[1] = dcRight;
}
