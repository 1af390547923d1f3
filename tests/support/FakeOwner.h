// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/EngineOwner.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace QelTest
{

/** An owner for engine objects under test: answers the tuner-visibility question as told, counts
    the direct calls it gets by code, and keeps the types of the messages it is asked to post
    (the messages themselves are deleted at once). Safe from any thread. */
class FakeOwner : public K390::EngineOwner
{
public:
    int DirectCall (int code, int a, int b, int c, void* p) override
    {
        juce::ignoreUnused (a, b, c, p);

        if (juce::isPositiveAndBelow (code, (int) calls.size()))
            ++calls[(size_t) code];

        switch (code)
        {
            case IsTunerVisible:
                return tunerVisible.load() ? -1 : 0;
            default:
                return -1;
        }
    }

    void RequestMessage (K390::InstContMesBase* m) override
    {
        if (m == nullptr)
            return;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            messages.push_back (m->type);
        }

        delete m;
    }

    int callsOf (int code) const { return calls[(size_t) code].load(); }

    std::vector<int> messageTypes()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages;
    }

    std::atomic<bool> tunerVisible{false};

private:
    std::array<std::atomic<int>, lastCode + 1> calls{};
    std::mutex mutex;
    std::vector<int> messages;
};

} // namespace QelTest
