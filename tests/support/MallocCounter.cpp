// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The sanitizers call a hook for every block their allocator hands out (malloc, calloc, realloc,
// and operator new through them); this counts the ones on armed threads.

#include "MallocCounter.h"

#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*)) __attribute__ ((weak));

namespace
{
thread_local int armed = 0;
std::atomic<int> counted{ 0 };

extern "C" void countMalloc (const volatile void*, std::size_t)
{
    if (armed > 0)
        counted.fetch_add (1, std::memory_order_relaxed);
}

extern "C" void ignoreFree (const volatile void*) {}

bool install()
{
    return __sanitizer_install_malloc_and_free_hooks != nullptr
           && __sanitizer_install_malloc_and_free_hooks (countMalloc, ignoreFree) != 0;
}
} // namespace

namespace QelTest
{
bool MallocCounter::available() noexcept
{
    static const bool installed = install();
    return installed;
}

MallocCounter::Scope::Scope() : start (counted.load())
{
    available();
    ++armed;
}

MallocCounter::Scope::~Scope() { --armed; }

int MallocCounter::Scope::allocations() const noexcept { return counted.load() - start; }
} // namespace QelTest
