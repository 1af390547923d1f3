// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "IIRFilter.h"

#include <algorithm>
#include <cmath>

// Fills c with b0, b1, b2, a1, a2. For example, 20 Hz at 44100 Hz gives K ≈ 0.0014248, so a
// first-order high-pass has b0 ≈ 0.99858 and a1 ≈ -0.99715.
void IIRFilter::coefficientsFor (const filterPrm_tag& prm, double* c) noexcept
{
    const double rate = prm.designRate > 0.0 ? prm.designRate : 44100.0;
    double frequency = prm.freq > 0.0 ? prm.freq : 20.0;
    frequency = std::min (frequency, rate / 2.0);
    const double k = std::tan (M_PI * frequency / rate);

    // Pass-through defaults, left in place for any type the switch does not name.
    c[0] = 1.0;
    c[1] = c[2] = c[3] = c[4] = 0.0;

    switch (prm.type)
    {
        case highPass1:
            c[0] = 1.0 / (1.0 + k);
            c[1] = -c[0];
            c[3] = (k - 1.0) / (1.0 + k);
            break;

        case butterworthLowPass2:
        {
            const double n = 1.0 / (1.0 + M_SQRT2 * k + k * k);
            c[0] = c[2] = k * k * n;
            c[1] = 2.0 * c[0];
            c[3] = 2.0 * (k * k - 1.0) * n;
            c[4] = (1.0 - M_SQRT2 * k + k * k) * n;
            break;
        }

        default:
            break;
    }
}

void IIRFilter::design (const filterPrm_tag& prm, int glideSamples) noexcept
{
    // A new type jumps at once on empty state, so no glide runs between two types' coefficients.
    if (prm.type != type)
    {
        clear();
        glideSamples = 0;
    }

    type = prm.type;
    coefficientsFor (prm, target);

    if (glideSamples <= 0)
    {
        std::copy (target, target + 5, current);
        glideLeft = 0;
        return;
    }

    // Per-sample increments: b0 going from 0.5 to 1.0 over 100 samples steps by 0.005.
    for (int i = 0; i < 5; ++i)
        step[i] = (target[i] - current[i]) / glideSamples;

    glideLeft = glideSamples;
}

void IIRFilter::clear() noexcept { s1 = s2 = 0.0; }

void IIRFilter::glide() noexcept
{
    // The final step copies the target outright, so rounding in the summed steps leaves no
    // residue.
    if (--glideLeft == 0)
        std::copy (target, target + 5, current);
    else
        for (int i = 0; i < 5; ++i)
            current[i] += step[i];
}
