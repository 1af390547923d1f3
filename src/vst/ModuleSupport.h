// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/*  Small pieces every effect module needs the same way: the denormal guard around processing and
    the fixed-size texts of the VST calls. Header-only, compiled into each module. */

#include <cstdio>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
 #define QEL_MODULE_HAS_FTZ 1
#else
 #define QEL_MODULE_HAS_FTZ 0
#endif

namespace ModuleSupport
{

/** Flush-to-zero for the duration of a scope (denormals become zero instead of slowing the
    processing down); the previous mode is restored after. */
struct FlushToZeroScope
{
#if QEL_MODULE_HAS_FTZ
    FlushToZeroScope() : previous (_mm_getcsr()) { _mm_setcsr (previous | _MM_FLUSH_ZERO_ON); }
    ~FlushToZeroScope() { _mm_setcsr (previous); }
    unsigned int previous;
#endif
};

/** Copies at most `maxLength` characters of `src` into `dst`, which has room for maxLength + 1,
    and terminates it. */
inline void copyText (char* dst, const char* src, int maxLength)
{
    std::strncpy (dst, src, (size_t) maxLength);
    dst[maxLength] = 0;
}

/** The name a program shows: "Init 3" for program index 2 while it is still called "Init", its own
    name otherwise. `into` has room for maxLength + 1. */
inline void programDisplayName (char* into, const char* name, int index, int maxLength)
{
    if (std::strcmp (name, "Init") == 0)
        std::snprintf (into, (size_t) maxLength + 1, "%s %d", name, index + 1);
    else
        copyText (into, name, maxLength);
}

} // namespace ModuleSupport
