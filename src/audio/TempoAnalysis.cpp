// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TempoAnalysis.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

namespace K390
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** Magnitude spectra of real frames of one power-of-two size: an iterative radix-2 FFT with its
    tables made once. */
class Spectrum
{
public:
    explicit Spectrum (int size) : n (size), twiddles ((size_t) size / 2), reversed ((size_t) size), work ((size_t) size)
    {
        int bits = 0;

        while ((1 << bits) < n)
            ++bits;

        for (int i = 0; i < n; ++i)
        {
            int r = 0;

            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1) << (bits - 1 - b);

            reversed[(size_t) i] = r;
        }

        for (int k = 0; k < n / 2; ++k)
            twiddles[(size_t) k] = std::polar (1.0f, (float) (-2.0 * pi * k / n));
    }

    /** |A(k)| and |B(k)| for k = 0 ... n/2 of two frames of n real samples, `a` and `b`, into
        `outA` and `outB`, through one complex transform of a + ib: A(k) = (X(k) + X*(n-k)) / 2,
        B(k) = (X(k) - X*(n-k)) / 2i. */
    void magnitudes (const float* a, const float* b, float* outA, float* outB)
    {
        for (int i = 0; i < n; ++i)
            work[(size_t) reversed[(size_t) i]] = { a[i], b[i] };

        transform();

        for (int k = 0; k <= n / 2; ++k)
        {
            const auto x = work[(size_t) k];
            const auto y = work[(size_t) ((n - k) % n)];
            // X(k) + conj(X(n-k)) and X(k) - conj(X(n-k)).
            const float sumRe = x.real() + y.real(), sumIm = x.imag() - y.imag();
            const float difRe = x.real() - y.real(), difIm = x.imag() + y.imag();
            outA[k] = 0.5f * std::sqrt (sumRe * sumRe + sumIm * sumIm);
            outB[k] = 0.5f * std::sqrt (difRe * difRe + difIm * difIm);
        }
    }

    /** |X(k)| for k = 0 ... n/2 of the n real samples `in`, into `out`. */
    void magnitudes (const float* in, float* out)
    {
        for (int i = 0; i < n; ++i)
            work[(size_t) reversed[(size_t) i]] = { in[i], 0.0f };

        transform();

        for (int k = 0; k <= n / 2; ++k)
        {
            const auto x = work[(size_t) k];
            out[k] = std::sqrt (x.real() * x.real() + x.imag() * x.imag());
        }
    }

private:
    /** The in-place transform of `work`, already in bit-reversed order. */
    void transform()
    {

        for (int half = 1; half < n; half *= 2)
        {
            const int stride = n / (2 * half);

            for (int start = 0; start < n; start += 2 * half)
                for (int k = 0; k < half; ++k)
                {
                    // Written out: std::complex's product and abs() take the slow paths that
                    // handle infinities, which these finite samples never need.
                    const auto w = twiddles[(size_t) (k * stride)];
                    const auto v = work[(size_t) (start + k + half)];
                    const std::complex<float> t (w.real() * v.real() - w.imag() * v.imag(),
                                                 w.real() * v.imag() + w.imag() * v.real());
                    const auto u = work[(size_t) (start + k)];
                    work[(size_t) (start + k)] = u + t;
                    work[(size_t) (start + k + half)] = u - t;
                }
        }
    }

    int n;
    std::vector<std::complex<float>> twiddles;
    std::vector<int> reversed;
    std::vector<std::complex<float>> work;
};

/** Linear interpolation of `v` at fractional index `x` (0 outside). */
double at (const std::vector<double>& v, double x)
{
    if (x < 0.0 || x >= (double) (v.size() - 1))
        return 0.0;

    const auto i = (size_t) x;
    const double f = x - (double) i;
    return v[i] * (1.0 - f) + v[i + 1] * f;
}

bool stopped (const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }
} // namespace

std::vector<float> TempoAnalysis::onsetEnvelope (const float* mono, size_t frames)
{
    if (frames < (size_t) frameSize)
        return {};

    const size_t count = (frames - (size_t) frameSize) / (size_t) hopSize + 1;
    const int bins = frameSize / 2 + 1;
    std::vector<float> window ((size_t) frameSize), frame ((size_t) frameSize);
    std::vector<float> previous ((size_t) bins, 0.0f), current ((size_t) bins);
    float windowSum = 0.0f;

    for (int i = 0; i < frameSize; ++i)
    {
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / frameSize));
        windowSum += window[(size_t) i];
    }

    // Magnitudes compressed as log(1 + gamma |X|), full scale near log(1 + gamma / 2).
    const float gamma = 1000.0f / windowSum;
    Spectrum spectrum (frameSize);
    std::vector<float> flux (count, 0.0f);

    // Frames two at a time through one transform; the second of a pair is kept for its turn.
    std::vector<float> second ((size_t) frameSize), nextMagnitudes ((size_t) bins);

    for (size_t f = 0; f < count; ++f)
    {
        if (f % 2 == 1)
        {
            current.swap (nextMagnitudes);
        }
        else
        {
            const float* in = mono + f * (size_t) hopSize;

            for (int i = 0; i < frameSize; ++i)
                frame[(size_t) i] = in[i] * window[(size_t) i];

            if (f + 1 < count)
            {
                for (int i = 0; i < frameSize; ++i)
                    second[(size_t) i] = in[i + hopSize] * window[(size_t) i];

                spectrum.magnitudes (frame.data(), second.data(), current.data(), nextMagnitudes.data());
            }
            else
            {
                spectrum.magnitudes (frame.data(), current.data());
            }
        }

        float rise = 0.0f;

        for (int k = 1; k < bins; ++k)
        {
            const float level = std::log1p (gamma * current[(size_t) k]);

            if (f > 0)
                rise += std::max (0.0f, level - previous[(size_t) k]);

            previous[(size_t) k] = level;
        }

        flux[f] = rise;
    }

    // The local mean (about one second, centred) taken away; only what stands above it stays.
    const auto half = (size_t) (envelopeRate() / 2.0);
    std::vector<double> sums (count + 1, 0.0);

    for (size_t i = 0; i < count; ++i)
        sums[i + 1] = sums[i] + flux[i];

    std::vector<float> envelope (count);

    for (size_t i = 0; i < count; ++i)
    {
        const size_t a = i > half ? i - half : 0, b = std::min (count, i + half + 1);
        const double mean = (sums[b] - sums[a]) / (double) (b - a);
        envelope[i] = (float) std::max (0.0, (double) flux[i] - mean);
    }

    // Scaled to unit standard deviation, so that the beat tracker's tightness means the same for
    // every file.
    double energy = 0.0;

    for (const auto v : envelope)
        energy += (double) v * v;

    const double deviation = std::sqrt (energy / (double) count);

    if (deviation > 0.0)
        for (auto& v : envelope)
            v = (float) (v / deviation);

    return envelope;
}

double TempoAnalysis::tempoOf (const std::vector<float>& envelope)
{
    const double rate = envelopeRate();
    const auto longestLag = (size_t) std::ceil (combTeeth * 60.0 * rate / minBpm) + 2;

    if (envelope.size() < 4 * (size_t) (60.0 * rate / minBpm))
        return 0.0;

    const size_t lags = std::min (longestLag, envelope.size() / 2);
    std::vector<double> ac (lags, 0.0);
    const size_t n = envelope.size();

    for (size_t lag = 1; lag < lags; ++lag)
    {
        double sum = 0.0;

        for (size_t i = lag; i < n; ++i)
            sum += (double) envelope[i] * envelope[i - lag];

        ac[lag] = sum / (double) (n - lag);
    }

    auto score = [&] (double bpm)
    {
        const double period = 60.0 * rate / bpm;
        double comb = 0.0;

        for (int k = 1; k <= combTeeth; ++k)
            comb += at (ac, period * k);

        const double octaves = std::log2 (bpm / priorBpm) / priorOctaves;
        return comb / combTeeth * std::exp (-0.5 * octaves * octaves);
    };

    // The comb over the whole range; its peaks are the candidate metrical levels.
    std::vector<double> tempos, scores;

    for (double bpm = minBpm; bpm <= maxBpm; bpm += bpmStep)
    {
        tempos.push_back (bpm);
        scores.push_back (score (bpm));
    }

    const auto bestAt = (size_t) (std::max_element (scores.begin(), scores.end()) - scores.begin());
    const double bestScore = scores[bestAt];

    if (! (bestScore > 0.0))
        return 0.0;

    // A peak refined between its neighbours.
    auto refine = [&] (double around)
    {
        double best = around, top = score (around);

        for (double bpm = around - 2 * bpmStep; bpm <= around + 2 * bpmStep; bpm += bpmStep / 20.0)
            if (const double v = score (bpm); v > top)
            {
                top = v;
                best = bpm;
            }

        return best;
    };

    return refine (tempos[bestAt]);
}


std::vector<double> TempoAnalysis::beatsOf (const std::vector<float>& envelope, double bpm)
{
    const size_t n = envelope.size();
    const double period = 60.0 * envelopeRate() / bpm;

    if (n == 0 || period < 2.0)
        return {};

    std::vector<double> total (n, 0.0);
    std::vector<long> from (n, -1);
    const auto shortest = (long) std::round (period / 2.0), longest = (long) std::round (period * 2.0);

    // The penalty of each gap, made once.
    std::vector<double> penalty ((size_t) longest + 1, 0.0);

    for (long gap = shortest; gap <= longest; ++gap)
    {
        const double stray = std::log ((double) gap / period);
        penalty[(size_t) gap] = tightness * stray * stray;
    }

    for (size_t t = 0; t < n; ++t)
    {
        double best = 0.0;
        long bestFrom = -1;

        for (long gap = shortest; gap <= longest && gap <= (long) t; ++gap)
        {
            const double s = total[(size_t) ((long) t - gap)] - penalty[(size_t) gap];

            if (bestFrom < 0 || s > best)
            {
                best = s;
                bestFrom = (long) t - gap;
            }
        }

        // A chain may start here when every earlier one would only cost.
        if (bestFrom >= 0 && best > 0.0)
        {
            total[t] = envelope[t] + best;
            from[t] = bestFrom;
        }
        else
        {
            total[t] = envelope[t];
        }
    }

    // The end: the best total within the last period.
    const size_t lastFrom = n > (size_t) period ? n - (size_t) period : 0;
    size_t end = lastFrom;

    for (size_t t = lastFrom; t < n; ++t)
        if (total[t] > total[end])
            end = t;

    std::vector<double> beats;

    for (long t = (long) end; t >= 0; t = from[(size_t) t])
        beats.push_back ((double) t);

    std::reverse (beats.begin(), beats.end());
    return beats;
}

TempoAnalysis::Result TempoAnalysis::analyse (const float* mono, size_t frames, double sampleRate,
                                              const std::atomic<bool>* cancel)
{
    Result result;

    if (frames == 0 || sampleRate <= 0.0)
        return result;

    // At the analysis rate (libsoxr's quick setting: onsets need no more).
    std::vector<float> low;

    if (std::abs (sampleRate - analysisRate) < 0.5)
    {
        low.assign (mono, mono + frames);
    }
    else
    {
        low.resize ((size_t) std::ceil ((double) frames * analysisRate / sampleRate) + 16);
        size_t made = 0;
        const auto quality = soxr_quality_spec (SOXR_QQ, 0);

        if (soxr_oneshot (sampleRate, analysisRate, 1, mono, frames, nullptr, low.data(), low.size(), &made, nullptr,
                          &quality, nullptr)
            != nullptr)
            return result;

        low.resize (made);
    }

    if (stopped (cancel))
        return result;

    const auto envelope = onsetEnvelope (low.data(), low.size());

    if (stopped (cancel))
        return result;

    const double bpm = tempoOf (envelope);

    if (bpm <= 0.0 || stopped (cancel))
        return result;

    result.bpm = bpm;

    // An envelope frame stands for the middle of its window.
    const double offset = (double) frameSize / 2.0 / analysisRate;

    for (const auto f : beatsOf (envelope, bpm))
        result.beats.push_back (f / envelopeRate() + offset);

    return result;
}

} // namespace K390
