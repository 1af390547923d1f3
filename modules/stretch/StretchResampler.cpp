#include "StretchResampler.h"

#include "CubicKernel.h"
#include "vst/StretchRate.h"

#include <algorithm>
#include <cmath>

void StretchResampler::prepare (int maxBlock)
{
    if (maxBlock <= capacity)
        return;

    for (auto& c : copies)
        c.assign ((size_t) maxBlock + lookAhead, 0.0);

    capacity = maxBlock;
}

void StretchResampler::reset() noexcept
{
    fraction = 0.0;
    history[0] = history[1] = 0.0;
}

long long StretchResampler::process (const double* const* in, double* const* out, int n, double rate) noexcept
{
    if (n <= 0 || n > capacity)
        return 0;

    for (int ch = 0; ch < 2; ++ch)
    {
        std::copy (in[ch], in[ch] + n, copies[ch].begin());
        std::fill (copies[ch].begin() + n, copies[ch].begin() + n + lookAhead, 0.0);
    }

    const double start = fraction;
    const double* l = copies[0].data();
    const double* r = copies[1].data();

    for (int i = 0; i < n; ++i)
    {
        const double position = start + rate * i;
        const auto g = (int) std::floor (position);
        const double v = position - g;
        const double beforeL = g == 0 ? history[0] : l[g - 1];
        const double beforeR = g == 0 ? history[1] : r[g - 1];
        out[0][i] = CubicKernel::interpolate (beforeL, l[g], l[g + 1], l[g + 2], v);
        out[1][i] = CubicKernel::interpolate (beforeR, r[g], r[g + 1], r[g + 2], v);
    }

    const auto consumed = StretchRate::advance (fraction, rate, n);

    if (consumed >= 1)
        for (int ch = 0; ch < 2; ++ch)
            history[ch] = copies[ch][(size_t) std::min<long long> (consumed, n) - 1];

    return consumed;
}
