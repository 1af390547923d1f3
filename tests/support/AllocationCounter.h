// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <atomic>

namespace QelTest
{

/** Counts the allocations made through operator new on the threads that arm it. The test program
    that includes AllocationCounter.cpp replaces the global operator new and delete; every other
    test program keeps the ones it has (and the sanitizers' checks of them).

    Arm it on the thread under test around the code that must not allocate:

        AllocationCounter::Scope scope;
        dsp.audioDeviceIOCallbackWithContext (...);
        EXPECT_EQ (scope.allocations(), 0);
*/
struct AllocationCounter
{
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

    /** Allocations made by armed threads since the program started. */
    static int total() noexcept;
};

} // namespace QelTest
