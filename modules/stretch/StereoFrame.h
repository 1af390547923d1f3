// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/** Both channels of one sample as one value: arithmetic on it works on the two channels side by
    side, which the processor does in one instruction where it can (GCC and Clang vector types).
    frame[0] is the left channel, frame[1] the right; a double on either side of an operator
    applies to both. */
using StereoFrame = double __attribute__ ((vector_size (2 * sizeof (double))));
