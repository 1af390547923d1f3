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

    for (auto& r : ring)
        r.assign ((size_t) ringSize, 0.0);

    scratch.assign ((size_t) (window + minDelay) + 2 * (size_t) searchLags + (size_t) searchWindow + 8, 0.0);
    energyBefore.assign (scratch.size() + 1, 0.0);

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
    for (auto& r : ring)
        std::fill (r.begin(), r.end(), 0.0);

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
    // Both channels summed, from ring position `from` (wrapped into the ring) on.
    int index = from % ringSize;

    if (index < 0)
        index += ringSize;

    for (int i = 0; i < count; ++i)
    {
        out[i] = ring[0][(size_t) index] + ring[1][(size_t) index];

        if (++index == ringSize)
            index = 0;
    }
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
    double referenceEnergy = 0.0;

    for (int j = 0; j < n; ++j)
        referenceEnergy += reference[j] * reference[j];

    if (referenceEnergy <= 1e-12)
        return middle;

    monoRange (origin, span, scratch.data());

    // energyBefore[i] = the sum of the squares of scratch[0 ... i - 1]: a candidate's energy in
    // two lookups.
    energyBefore[0] = 0.0;

    for (int i = 0; i < span; ++i)
        energyBefore[(size_t) i + 1] = energyBefore[(size_t) i] + scratch[(size_t) i] * scratch[(size_t) i];

    auto score = [&] (int d, int stride)
    {
        const int start = maxD - d;
        const double* candidate = scratch.data() + start;
        const double energy = energyBefore[(size_t) (start + n)] - energyBefore[(size_t) start];
        double dot = 0.0;

        for (int j = 0; j < n; j += stride)
            dot += reference[j] * candidate[j];

        return energy > 1e-12 ? (double) stride * dot / std::sqrt (energy) : 0.0;
    };

    // Coarse (every eighth delay, every eighth sample), then finer around the best one, then
    // between samples.
    constexpr int coarse = 8;
    constexpr int coarseStride = 8;
    const int last = first + lags - 1;
    int best = first;
    double bestScore = -1e300;

    for (int d = first; d <= last; d += coarse)
    {
        const double s = score (d, coarseStride);

        if (s > bestScore)
        {
            bestScore = s;
            best = d;
        }
    }

    // Around it every delay on every other sample, then the neighbours on every sample.
    auto refine = [&] (int around, int reach, int stride)
    {
        bestScore = -1e300;

        for (int d = std::max (first, around - reach); d <= std::min (last, around + reach); ++d)
        {
            const double s = score (d, stride);

            if (s > bestScore)
            {
                bestScore = s;
                best = d;
            }
        }
    };

    refine (best, coarse - 1, 2);
    refine (best, 1, 1);

    if (bestScore <= 0.0)
        return middle;

    foundSound = true;

    double offset = 0.0;

    if (best > first && best < last)
    {
        const double before = score (best - 1, 1), after = score (best + 1, 1);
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

void PitchShifter::readBoth (double d, double& left, double& right) const noexcept
{
    double position = (double) writeIndex - d;

    if (position < 0.0)
        position += ringSize;

    const auto whole = (int) position;
    const double v = position - whole;
    const int i0 = whole - 1 < 0 ? whole - 1 + ringSize : whole - 1;
    const int i1 = whole >= ringSize ? whole - ringSize : whole;
    const int i2 = i1 + 1 >= ringSize ? i1 + 1 - ringSize : i1 + 1;
    const int i3 = i2 + 1 >= ringSize ? i2 + 1 - ringSize : i2 + 1;
    const auto& l = ring[0];
    const auto& r = ring[1];

    left = CubicKernel::interpolate (l[(size_t) i0], l[(size_t) i1], l[(size_t) i2], l[(size_t) i3], v);
    right = CubicKernel::interpolate (r[(size_t) i0], r[(size_t) i1], r[(size_t) i2], r[(size_t) i3], v);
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
        ring[0][(size_t) writeIndex] = left[i];
        ring[1][(size_t) writeIndex] = right[i];
        double aLeft = 0.0, aRight = 0.0, bLeft = 0.0, bRight = 0.0;

        // A tap without weight is not read.
        if (gainA != 0.0)
            readBoth (delay[0], aLeft, aRight);

        if (gainB != 0.0)
            readBoth (delay[1], bLeft, bRight);

        left[i] = dcBlock[0].process (aLeft * gainA + bLeft * gainB);
        right[i] = dcBlock[1].process (aRight * gainA + bRight * gainB);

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
}
