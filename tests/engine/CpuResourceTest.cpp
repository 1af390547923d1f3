// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "platform/CPUResource.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

using K390::CPUResource;
using Ticks = CPUResource::Ticks;

// parseStat finds the line whose first word is exactly "cpu", not cpu0 and the like, and keeps its
// first four counters; any other counters are ignored. An empty text, a missing aggregate line,
// fewer than four counters, a sign, a non-digit or a value above 2^64−1 all give nullopt.
TEST (CpuResource, ParsesTheAggregateLineOfProcStatTexts)
{
    const struct
    {
        const char* name;
        const char* text;
        std::optional<Ticks> expected;
    } cases[] = {
        { "a kernel's file", "cpu  4705 356 584 3699 23 23 0 0 0 0\ncpu0 1393 280 290 1700 6 6 0 0 0 0\nintr 1462898\n",
          Ticks{ 4705, 356, 584, 3699 } },
        { "the per-processor lines are not the sum", "cpu0 1 2 3 4\ncpu 10 20 30 40\n", Ticks{ 10, 20, 30, 40 } },
        { "four counters are enough (old kernels)", "cpu 1 2 3 4\n", Ticks{ 1, 2, 3, 4 } },
        { "counters past 32 bits", "cpu 8589934592 0 4294967296 17179869184 0\n",
          Ticks{ 8589934592ull, 0, 4294967296ull, 17179869184ull } },
        { "the largest 64-bit counter", "cpu 18446744073709551615 0 0 0\n", Ticks{ 18446744073709551615ull, 0, 0, 0 } },
        { "tabs and a missing final line break", "cpu\t7 0 3 90", Ticks{ 7, 0, 3, 90 } },
        { "empty", "", std::nullopt },
        { "no aggregate line", "cpu0 1 2 3 4\nintr 5\n", std::nullopt },
        { "too few counters", "cpu 1 2 3\n", std::nullopt },
        { "a negative counter", "cpu 1 -2 3 4\n", std::nullopt },
        { "not a number", "cpu 1 2 x 4\n", std::nullopt },
        { "a counter beyond 64 bits", "cpu 18446744073709551616 0 0 0\n", std::nullopt },
        { "control characters", "\x01\x02 cpu", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CPUResource::parseStat (juce::String::fromUTF8 (c.text)), c.expected) << c.name;
}

// Load is busy ticks over busy plus idle ticks, where busy is the first plus the third counter and
// the second counter counts in neither. Quarter case: (20+30)/(20+30+150)=0.25. With no ticks
// passed the load is 0 rather than nullopt, and any counter going down gives nullopt.
TEST (CpuResource, TheLoadIsTheBusyShareOfTheTicksBetweenTwoMeasurements)
{
    const struct
    {
        const char* name;
        Ticks before, after;
        std::optional<float> load;
    } cases[] = {
        { "a quarter busy", { 100, 5, 100, 800 }, { 120, 50, 130, 950 }, 0.25f },
        { "nice ticks count as neither", { 0, 0, 0, 0 }, { 0, 1000, 0, 100 }, 0.0f },
        { "all busy", { 1, 0, 1, 7 }, { 11, 0, 11, 7 }, 1.0f },
        { "no tick passed", { 5, 5, 5, 5 }, { 5, 5, 5, 5 }, 0.0f },
        { "beyond 32 bits", { 0xFFFFFFF0ull, 0, 0, 0xFFFFFFF0ull }, { 0x100000010ull, 0, 0, 0x100000070ull }, 0.2f },
        { "a counter went backwards", { 100, 0, 100, 100 }, { 90, 0, 100, 200 }, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto load = CPUResource::loadBetween (c.before, c.after);
        ASSERT_EQ (load.has_value(), c.load.has_value()) << c.name;

        if (load.has_value())
        {
            // 32-bit case: a gain of 0x20 over 0x20+0x80, that is 32/160=0.2, shows the
            // subtraction is done in 64 bits.
            EXPECT_NEAR (*load, *c.load, 1e-6f) << c.name;
        }
    }
}

TEST (CpuResource, MeasuresFromTheFileAndKeepsTheLoadWhenItCannotBeRead)
{
    QelTest::ScratchFolder folder;
    const auto stat = folder / "stat";
    ASSERT_TRUE (stat.replaceWithText ("cpu 100 0 100 800 0 0\ncpu0 100 0 100 800\n"));

    // The constructor takes the first reading; one reading alone leaves the load at 0.
    CPUResource meter (stat);
    EXPECT_EQ (meter.getCPUResource(), 0.0f) << "one measurement is no interval";

    ASSERT_TRUE (stat.replaceWithText ("cpu 130 0 120 850 0 0\n"));
    // Each call reads the file again: (30+20)/(30+20+50)=0.5.
    meter.IntervalMPU();
    EXPECT_NEAR (meter.getCPUResource(), 0.5f, 1e-6f);

    // Unreadable or garbled: nothing changes, and the next good reading measures from the last
    // good one.
    ASSERT_TRUE (stat.replaceWithText ("garbage"));
    // A failed read keeps both the load and the last good reading as the baseline.
    meter.IntervalMPU();
    EXPECT_NEAR (meter.getCPUResource(), 0.5f, 1e-6f);
    ASSERT_TRUE (stat.deleteFile());
    meter.IntervalMPU();
    EXPECT_NEAR (meter.getCPUResource(), 0.5f, 1e-6f);

    ASSERT_TRUE (stat.replaceWithText ("cpu 130 0 130 940\n"));
    meter.IntervalMPU();
    // Measured from 130 0 120 850: (0+10)/(0+10+90)=0.1.
    EXPECT_NEAR (meter.getCPUResource(), 0.1f, 1e-6f);

    // Processors taken offline make the sums drop: a new interval starts there.
    ASSERT_TRUE (stat.replaceWithText ("cpu 60 0 60 400\n"));
    meter.IntervalMPU();
    // Counters going down keep the load at 0.1 and make this reading the new baseline.
    EXPECT_NEAR (meter.getCPUResource(), 0.1f, 1e-6f);
    ASSERT_TRUE (stat.replaceWithText ("cpu 90 0 90 440\n"));
    meter.IntervalMPU();
    // From 60 0 60 400: (30+30)/(30+30+40)=0.6.
    EXPECT_NEAR (meter.getCPUResource(), 0.6f, 1e-6f);
}
