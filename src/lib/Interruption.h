// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <atomic>

namespace K390
{

/** The program-wide request to give up long work because the user asked the program to quit (a
    SIGTERM or SIGINT). Loads and scans of outside files check it between steps and stop early, so
    that the quit they would otherwise hold up on the message thread comes at once.

    Any thread; request() is safe in a signal handler (a lock-free atomic store). */
namespace Interruption
{
inline std::atomic<bool>& flag() noexcept
{
    static std::atomic<bool> requested{ false };
    static_assert (std::atomic<bool>::is_always_lock_free);
    return requested;
}

/** Asks every long load and scan to stop. */
inline void request() noexcept { flag().store (true, std::memory_order_relaxed); }

/** Whether a quit was asked for: the caller abandons its work (and reports it as interrupted). */
inline bool requested() noexcept { return flag().load (std::memory_order_relaxed); }

/** Takes the request back (tests). */
inline void clear() noexcept { flag().store (false, std::memory_order_relaxed); }
} // namespace Interruption

} // namespace K390
