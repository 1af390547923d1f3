// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SimHotPlugMonitor.h"

#include "SimPedal.h"

namespace K390::Sim
{

// Registering lets the pedal call notify(). The destructor unregisters, so the pedal keeps no
// dangling pointer.
SimHotPlugMonitor::SimHotPlugMonitor (SimPedal& pedalToUse) : pedal (pedalToUse) { pedal.addHotPlugMonitor (this); }

SimHotPlugMonitor::~SimHotPlugMonitor() { pedal.removeHotPlugMonitor (this); }

bool SimHotPlugMonitor::waitForChange (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    // The predicate guards against spurious wakeups.
    const auto ready = [this] { return stopped || pending > 0; };

    if (timeoutMs < 0)
        changed.wait (lock, ready);
    else
        changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), ready);

    // Stop wins over pending notifications. A timeout with nothing pending also returns false.
    if (stopped || pending == 0)
        return false;

    // Each notification is consumed by exactly one call, so two notify() calls give two true
    // results.
    --pending;
    return true;
}

void SimHotPlugMonitor::stop()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopped = true;
    }

    changed.notify_all();
}

void SimHotPlugMonitor::notify()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++pending;
    }

    changed.notify_all();
}

} // namespace K390::Sim
