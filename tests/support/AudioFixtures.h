// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/WaveFile.h"

#include <juce_core/juce_core.h>
#include <sndfile.h>

#include <cmath>
#include <functional>
#include <vector>

namespace QelTest
{

/** Audio files of any kind libsndfile writes, made at test time, and the measures the tests take
    of what comes out. */
struct AudioFixtures
{
    /** One kind of file: libsndfile's major and minor format, and its name in messages. */
    struct Kind
    {
        const char* name;
        int major;
        int sub;
    };

    /** Writes `frames` frames of `channels` channels at `rate`, sample (frame, channel) from
        `sample` (full scale 1). False when libsndfile cannot write that combination. */
    static bool write (const juce::File& file, const Kind& kind, int rate, int channels, juce::int64 frames,
                       const std::function<float (juce::int64, int)>& sample)
    {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = kind.major | kind.sub;

        if (! sf_format_check (&info))
            return false;

        // MPEG audio has no rate above 48 kHz; libsndfile 1.2.0 finds that out only after making
        // its encoder, which it then leaks.
        if (kind.major == SF_FORMAT_MPEG && rate > 48000)
            return false;

        SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

        if (f == nullptr)
            return false;

        std::vector<float> block (4096 * (size_t) channels);
        bool ok = true;

        for (juce::int64 start = 0; start < frames && ok; start += 4096)
        {
            const auto n = juce::jmin<juce::int64> (4096, frames - start);

            for (juce::int64 i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    block[(size_t) (i * channels + c)] = sample (start + i, c);

            ok = sf_writef_float (f, block.data(), n) == n;
        }

        return sf_close (f) == 0 && ok;
    }

    /** A take's two channels as floats. */
    struct Stereo
    {
        std::vector<float> left, right;
    };

    static Stereo read (const juce::File& take)
    {
        const K390::WaveFile reader (take);
        Stereo s;
        s.left.assign ((size_t) reader.getLength(), 0.0f);
        s.right.assign ((size_t) reader.getLength(), 0.0f);
        float* out[2] = { s.left.data(), s.right.data() };

        if (reader.isPlayable())
            reader.processPlay (0, out, 0, (int) reader.getLength());

        return s;
    }

    /** The amplitude of the sine of `hz` in x[from, to), by a least-squares fit of a sine and a
        cosine (the other tones, being whole periods apart over a long span, hardly matter). */
    static double toneAmplitude (const std::vector<float>& x, double rate, double hz, size_t from, size_t to)
    {
        double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;

        for (size_t i = from; i < to; ++i)
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate;
            const double s = std::sin (w), c = std::cos (w);
            ss += s * s;
            cc += c * c;
            sc += s * c;
            xs += x[i] * s;
            xc += x[i] * c;
        }

        const double det = ss * cc - sc * sc;
        const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
        return std::sqrt (a * a + b * b);
    }

    /** The strongest sine between `lo` and `hi` Hz in x[from, from + n), as an amplitude (full
        scale 1): a Blackman-Harris windowed DFT, bin by bin. */
    static double strongestBetween (const std::vector<float>& x, double rate, double lo, double hi, size_t from, size_t n)
    {
        std::vector<double> w (n);
        double sum = 0;

        for (size_t i = 0; i < n; ++i)
        {
            const double p = 2.0 * juce::MathConstants<double>::pi * (double) i / (double) (n - 1);
            w[i] = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2 * p) - 0.01168 * std::cos (3 * p);
            sum += w[i];
        }

        double best = 0;

        for (auto k = (size_t) std::floor (lo * (double) n / rate); k <= (size_t) std::ceil (hi * (double) n / rate); ++k)
        {
            double re = 0, im = 0;
            const double step = 2.0 * juce::MathConstants<double>::pi * (double) k / (double) n;

            for (size_t i = 0; i < n; ++i)
            {
                re += w[i] * x[from + i] * std::cos (step * (double) i);
                im -= w[i] * x[from + i] * std::sin (step * (double) i);
            }

            best = std::max (best, 2.0 * std::sqrt (re * re + im * im) / sum);
        }

        return best;
    }

    static double dB (double amplitude) { return 20.0 * std::log10 (std::max (amplitude, 1e-30)); }
};

} // namespace QelTest
