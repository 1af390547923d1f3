// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <pthread.h>

namespace K390
{

/** Gives the calling thread a short system name, as `top -H`, `ps -L` and `gdb` show it.

    The framework names its threads after their long names ("Dsp Module Loading Thread"), but
    Linux keeps at most 15 bytes and refuses longer names outright, so those threads would all
    show as the program's name. Call this first thing in a thread's run() with a name of at most
    15 bytes, e.g. "qel-dsp-load". */
inline void setShortThreadName (const char* name) noexcept { pthread_setname_np (pthread_self(), name); }

/** The system name of the calling thread (at most 15 bytes). */
inline bool getShortThreadName (char* into, int room) noexcept
{
    return pthread_getname_np (pthread_self(), into, (size_t) room) == 0;
}

} // namespace K390
