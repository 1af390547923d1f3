#pragma once

namespace QelTest
{

/** Counts the heap allocations (operator new in all its forms) that the calling thread makes
    while the counter lives. Counting works for code in shared objects loaded at run time too,
    because the program that links AllocationCounter.cpp replaces the global operator new.
    Counters do not nest. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    /** Allocations made on this thread since the counter was created. */
    long count() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};

} // namespace QelTest
