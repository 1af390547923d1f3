// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "StereoFrame.h"

#include <vector>

/** Reads a block's source samples slower than they come: output sample i is the source at the
    fractional position fraction + rate x i, by four-point cubic convolution (CubicKernel), for a
    pair of channels. After a block the whole source samples it passed are dropped: the next block
    starts at its own first sample, continuing from the kept fraction and from the sample before
    it (the history). Positions advance exactly as StretchRate::advance() says, so a host that
    advances its source the same way hands over the right samples every block.

    prepare() allocates; processing never does.
*/
class StretchResampler
{
public:
    /** Room for blocks of up to `maxBlock` samples. */
    void prepare (int maxBlock);

    /** Read position 0, history silent. */
    void reset() noexcept;

    /** Writes `n` samples to out[0] and out[1] (which may be `in`) read at `rate` (at most 1)
        from in[0] and in[1], which hold the source from the current position on; answers how many
        source samples the block consumed. */
    long long process (const double* const* in, double* const* out, int n, double rate) noexcept;

    double getFraction() const noexcept { return fraction; }
    int getCapacity() const noexcept { return capacity; }

    /** Samples after the block's own that the copies hold as silence (the look-ahead of the last
        interpolations). */
    static constexpr int lookAhead = 3;

private:
    /** The block's source, both channels of a sample side by side. */
    std::vector<StereoFrame> source;
    int capacity = 0;
    double fraction = 0.0;
    StereoFrame history{ 0.0, 0.0 };
};
