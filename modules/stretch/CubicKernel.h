#pragma once

#include <cmath>

/** Four-point cubic convolution with the kernel
        K(x) = |x|^3 - 2|x|^2 + 1            for |x| <= 1
        K(x) = -|x|^3 + 5|x|^2 - 8|x| + 4    for 1 < |x| < 2
    between the samples s(g - 1), s(g), s(g + 1), s(g + 2) at the fraction v past s(g). */
namespace CubicKernel
{
inline double weight (double x) noexcept
{
    x = std::abs (x);

    if (x <= 1.0)
        return x * x * x - 2.0 * x * x + 1.0;

    if (x < 2.0)
        return -x * x * x + 5.0 * x * x - 8.0 * x + 4.0;

    return 0.0;
}

inline double interpolate (double before, double at, double next, double afterNext, double v) noexcept
{
    return before * weight (1.0 + v) + at * weight (v) + next * weight (1.0 - v) + afterNext * weight (2.0 - v);
}
} // namespace CubicKernel
