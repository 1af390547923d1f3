// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <cmath>

/** Four-point cubic convolution with the kernel
        K(x) = 1.5 |x|^3 - 2.5 |x|^2 + 1           for |x| <= 1
        K(x) = -0.5 |x|^3 + 2.5 |x|^2 - 4 |x| + 2  for 1 < |x| < 2
    between the samples s(g - 1), s(g), s(g + 1), s(g + 2) at the fraction v past s(g).

    This is the cubic convolution that reproduces a quadratic exactly (its free parameter at
    -1/2): its error on a smooth signal falls with the cube of the sample spacing, so that a
    tone read between its samples carries no images that would roughen it (the steeper kernel
    with the parameter at -1 leaves steps up to a fifth larger than the tone's own). */
namespace CubicKernel
{
inline double weight (double x) noexcept
{
    x = std::abs (x);

    if (x <= 1.0)
        return (1.5 * x - 2.5) * x * x + 1.0;

    if (x < 2.0)
        return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;

    return 0.0;
}

/** The same sum as the four weights give, in Horner form (no branches): the cost of a read in
    the stretch's inner loops. `T` is a sample (double) or both channels of one (StereoFrame). */
template <typename T>
inline T interpolate (T before, T at, T next, T afterNext, double v) noexcept
{
    const T c1 = 0.5 * (next - before);
    const T c2 = before - 2.5 * at + 2.0 * next - 0.5 * afterNext;
    const T c3 = 0.5 * (afterNext - before) + 1.5 * (at - next);
    return ((c3 * v + c2) * v + c1) * v + at;
}
} // namespace CubicKernel
