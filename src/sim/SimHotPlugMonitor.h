// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "platform/HotPlugMonitor.h"

#include <condition_variable>
#include <mutex>

namespace K390::Sim
{
class SimPedal;

/** The simulated pedal's USB notifications: one for each plugging in and unplugging, and one for
    each other device with the pedal's identity the tests announce. */
class SimHotPlugMonitor : public HotPlugMonitor
{
public:
    explicit SimHotPlugMonitor (SimPedal& pedal);
    ~SimHotPlugMonitor() override;

    bool waitForChange (int timeoutMs) override;
    void stop() override;

    /** One notification (the pedal calls this). */
    void notify();

private:
    SimPedal& pedal;
    std::mutex mutex;
    std::condition_variable changed;
    int pending = 0;
    bool stopped = false;
};

} // namespace K390::Sim
