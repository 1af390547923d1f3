// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace K390
{

/** Adds 1e-18 and subtracts it again in 32-bit float, so that values too small to survive the
    sum (denormals among them) become zero. The constant is volatile so the compiler cannot fold
    the two steps away. */
inline void kill_denormal_by_quantization (float& x) noexcept
{
    static const volatile float anti_denormal = 1e-18f;
    x += anti_denormal;
    x -= anti_denormal;
}

} // namespace K390
