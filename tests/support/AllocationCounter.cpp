// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Replaces the global operator new and delete of the program it is linked into, to count the
// allocations of armed threads (see AllocationCounter.h). Memory still comes from malloc, so the
// sanitizers keep watching it.

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Nesting depth on this thread: scopes may nest, and counting stops only when the outermost one
// ends. Because it is thread_local, allocations on unarmed threads are never counted.
thread_local int armed = 0;
// Shared by all threads. Relaxed increments are used because only the number itself is read and no
// other data is ordered by it.
std::atomic<int> counted { 0 };

void* allocate (std::size_t size)
{
    if (armed > 0)
        counted.fetch_add (1, std::memory_order_relaxed);

    // malloc(0) may return null, which would look like a failure, so a zero-byte request asks for
    // one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    // A throwing operator new must report failure with bad_alloc rather than return null.
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (armed > 0)
        counted.fetch_add (1, std::memory_order_relaxed);

    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc needs a size that is a multiple of the alignment; for example size 40 at
    // alignment 32 gives (40 + 31) / 32 * 32 = 64.
    const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;

    if (void* p = std::aligned_alloc (a, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace QelTest
{
// start snapshots the shared count, and allocations() returns the difference, so allocations by
// other armed threads during the scope are included too.
AllocationCounter::Scope::Scope() : start (counted.load())
{
    ++armed;
}

AllocationCounter::Scope::~Scope() { --armed; }

int AllocationCounter::Scope::allocations() const noexcept { return counted.load() - start; }

int AllocationCounter::total() noexcept { return counted.load(); }
} // namespace QelTest

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow form turns bad_alloc into a null result.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
// The array form forwards to the scalar nothrow form.
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// Every delete calls free, which releases memory from both malloc and aligned_alloc; the size and
// alignment arguments are ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
