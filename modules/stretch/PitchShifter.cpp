#include "PitchShifter.h"

#include "CubicKernel.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Equal-power crossfade weight: an approximation of sin (pi x / 2) on 0 ... 1. */
inline double crossfade (double x) noexcept
{
    const double x2 = x * x;
    return x * (1.570791011 + x2 * (-0.6458928493 + x2 * (0.0794343442 - 0.004333095 * x2)));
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

    for (auto& r : ring)
        r.assign ((size_t) ringSize, 0.0);

    scratch.assign ((size_t) (window + minDelay) + (size_t) searchLags + (size_t) searchWindow + 8, 0.0);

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
    changes[0] = { 0, ratio };
    changeCount = 1;
    lfo.reset();

    for (auto& f : dcBlock)
        f.clear();

    delay[0] = minDelay;
    delay[1] = window / 2.0 + minDelay;
}

bool PitchShifter::updateShift() noexcept
{
    bool changed = false;

    if (pitch != seenPitch)
    {
        const double newCents = 2400.0 * pitch - 1200.0;

        // Shifting the other way round: the oscillator turns, so the taps keep their roles.
        if ((newCents > 0.0 && cents < 0.0) || (newCents < 0.0 && cents > 0.0))
            lfo.reverse();

        cents = newCents;
        seenPitch = pitch;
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

double PitchShifter::monoAt (int index) const noexcept
{
    index %= ringSize;

    if (index < 0)
        index += ringSize;

    return ring[0][(size_t) index] + ring[1][(size_t) index];
}

double PitchShifter::alignedDelay (double otherDelay) noexcept
{
    // The lags L (delay past the other tap's) that give a delay of at least W + m.
    const double shortest = window + minDelay;
    const int firstLag = std::max (1, (int) std::ceil (shortest - otherDelay));
    const int lags = searchLags;
    const int n = searchWindow;

    // scratch[i] = the input (both channels summed) at ring position `origin` + i, where origin is
    // the start of the oldest candidate segment; the other tap's segment ends at `otherEnd`.
    const int otherEnd = writeIndex - (int) std::lround (otherDelay);
    const int origin = otherEnd - (firstLag + lags) - n;
    const int span = otherEnd - origin;

    if (span <= 0 || span > (int) scratch.size())
        return shortest;

    for (int i = 0; i < span; ++i)
        scratch[(size_t) i] = monoAt (origin + i);

    const double* other = scratch.data() + (span - n);
    auto score = [&] (int lag, int stride)
    {
        const double* candidate = other - lag;
        double dot = 0.0, energy = 0.0;

        for (int j = 0; j < n; j += stride)
        {
            dot += other[j] * candidate[j];
            energy += candidate[j] * candidate[j];
        }

        return energy > 1e-12 ? dot / std::sqrt (energy) : 0.0;
    };

    // Coarse, then fine around the best coarse lag, then between samples.
    constexpr int coarse = 4;
    int best = firstLag;
    double bestScore = -1e300;

    for (int lag = firstLag; lag < firstLag + lags; lag += coarse)
    {
        const double s = score (lag, coarse);

        if (s > bestScore)
        {
            bestScore = s;
            best = lag;
        }
    }

    const int around = best;
    bestScore = -1e300;

    for (int lag = std::max (firstLag, around - coarse + 1); lag <= std::min (firstLag + lags - 1, around + coarse - 1);
         ++lag)
    {
        const double s = score (lag, 1);

        if (s > bestScore)
        {
            bestScore = s;
            best = lag;
        }
    }

    if (bestScore <= 0.0)
        return shortest;

    double offset = 0.0;

    if (best > firstLag && best < firstLag + lags - 1)
    {
        const double before = score (best - 1, 1), after = score (best + 1, 1);
        const double curve = before - 2.0 * bestScore + after;

        if (curve < 0.0)
            offset = std::clamp (0.5 * (before - after) / curve, -0.5, 0.5);
    }

    return std::max (shortest, otherDelay + best + offset);
}

void PitchShifter::restartTap (int tap) noexcept
{
    if (cents > 0.0)
        delay[tap] = alignedDelay (delay[1 - tap]);
    else if (cents < 0.0)
        delay[tap] = minDelay;
    else
        delay[0] = delay[1] = 0.0;
}

double PitchShifter::read (const std::vector<double>& r, double d) const noexcept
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

    return CubicKernel::interpolate (r[(size_t) i0], r[(size_t) i1], r[(size_t) i2], r[(size_t) i3], v);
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
    double* channels[2] = { left, right };

    for (int i = 0; i < n; ++i)
    {
        const double v = lfo.next();
        const double w = 1.0 - v;

        if (v == 0.0)
            restartTap (0);

        if (w == 0.0)
            restartTap (1);

        const double gainA = crossfade (v), gainB = crossfade (w);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& r = ring[ch];
            r[(size_t) writeIndex] = channels[ch][i];
            const double shifted = read (r, delay[0]) * gainA + read (r, delay[1]) * gainB;
            channels[ch][i] = dcBlock[ch].process (shifted);
        }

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
