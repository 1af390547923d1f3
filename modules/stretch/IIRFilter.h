// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/** The design of one filter section: type, frequency (Hz; 0 or less means 20 Hz, and no more than
    half the design rate), two further frequencies and a gain (kept for designs that use them), Q
    (0 or less means 1.0) and the sample rate the design is made for. */
struct filterPrm_tag
{
    int type = 0;
    double freq = 0.0;
    double freq2 = 0.0;
    double freq3 = 0.0;
    double q = 1.0;
    double gainDb = 0.0;
    double designRate = 44100.0;
};

/** One second-order filter section in transposed direct form II, whose coefficients can glide
    linearly from one design to the next across a block.

    Types (bilinear transform, K = tan(pi x frequency / design rate)):
      1  first-order high-pass:  b0 = 1 / (1 + K), b1 = -b0, a1 = (K - 1) / (1 + K)
      2  second-order Butterworth low-pass:  n = 1 / (1 + sqrt2 K + K^2); b0 = b2 = K^2 n;
         b1 = 2 b0; a1 = 2 (K^2 - 1) n; a2 = (1 - sqrt2 K + K^2) n
    Any other type passes the signal unchanged.

    Not thread-safe; processing never allocates.
*/
class IIRFilter
{
public:
    enum Type
    {
        highPass1 = 1,
        butterworthLowPass2 = 2
    };

    /** Takes a new design at once (`glideSamples` 0) or gliding towards it over the next
        `glideSamples` samples. A change of type clears the state. */
    void design (const filterPrm_tag& prm, int glideSamples = 0) noexcept;

    /** Empties the filter's state (its memory of past samples). */
    void clear() noexcept;

    /** Filters one sample. Defined here so that per-sample loops inline it. */
    double process (double x) noexcept
    {
        if (glideLeft > 0)
            glide();

        const double y = current[0] * x + s1;
        s1 = current[1] * x - current[3] * y + s2;
        s2 = current[2] * x - current[4] * y;
        return y;
    }

    /** The coefficients in use (b0, b1, b2, a1, a2). */
    const double* getCoefficients() const noexcept { return current; }

private:
    static void coefficientsFor (const filterPrm_tag& prm, double* c) noexcept;
    /** One step of a glide towards the target design. */
    void glide() noexcept;

    int type = 0;
    double current[5] = { 1.0, 0.0, 0.0, 0.0, 0.0 };
    double target[5] = { 1.0, 0.0, 0.0, 0.0, 0.0 };
    double step[5] = {};
    int glideLeft = 0;
    double s1 = 0.0, s2 = 0.0;
};
