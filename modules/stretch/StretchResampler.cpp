// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "StretchResampler.h"

#include "CubicKernel.h"
#include "vst/StretchRate.h"

#include <algorithm>
#include <cmath>

void StretchResampler::prepare (int maxBlock)
{
    if (maxBlock <= capacity)
        return;

    // The lookAhead extra frames give the reads at g + 1 and g + 2 room past the block's last
    // sample.
    source.assign ((size_t) maxBlock + lookAhead, StereoFrame{ 0.0, 0.0 });

    capacity = maxBlock;
}

void StretchResampler::reset() noexcept
{
    fraction = 0.0;
    history = StereoFrame{ 0.0, 0.0 };
}

long long StretchResampler::process (const double* const* in, double* const* out, int n, double rate) noexcept
{
    // A block over capacity would overrun source, so it consumes nothing and leaves out untouched.
    if (n <= 0 || n > capacity)
        return 0;

    for (int i = 0; i < n; ++i)
        source[(size_t) i] = StereoFrame{ in[0][i], in[1][i] };

    std::fill (source.begin() + n, source.begin() + n + lookAhead, StereoFrame{ 0.0, 0.0 });

    const double start = fraction;
    const StereoFrame* s = source.data();

    for (int i = 0; i < n; ++i)
    {
        const double position = start + rate * i;
        // With fraction 0.3 and rate 0.5, i = 3 gives position 1.8: g = 1 and v = 0.8, so it reads
        // s[0] to s[3]; at g = 0 history stands in as the point before s[0].
        const auto g = (int) std::floor (position);
        const double v = position - g;
        const StereoFrame frame = CubicKernel::interpolate (g == 0 ? history : s[g - 1], s[g], s[g + 1], s[g + 2], v);
        out[0][i] = frame[0];
        out[1][i] = frame[1];
    }

    const auto consumed = StretchRate::advance (fraction, rate, n);

    // The last consumed sample becomes the point before the next block's first.
    if (consumed >= 1)
        history = source[(size_t) std::min<long long> (consumed, n) - 1];

    return consumed;
}
