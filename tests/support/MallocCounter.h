// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace QelTest
{

/** Counts the blocks malloc, calloc and realloc hand out on the threads that arm it, through the
    sanitizers' allocator hooks: what AllocationCounter cannot see, since the framework's arrays
    and buffers grow through realloc rather than operator new. Without a sanitizer in the program
    there are no hooks: available() is false and nothing is counted.

        MallocCounter::Scope scope;
        rhythmer->process (...);
        EXPECT_EQ (scope.allocations(), 0);
*/
struct MallocCounter
{
    /** Whether this program counts at all (built with AddressSanitizer or ThreadSanitizer). */
    static bool available() noexcept;

    /** Counts on the calling thread while it lives. */
    class Scope
    {
    public:
        Scope();
        ~Scope();
        int allocations() const noexcept;

    private:
        int start;
    };
};

} // namespace QelTest
