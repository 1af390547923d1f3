// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "platform/HotPlugMonitor.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace K390
{

/** Told when a USB device with the pedal's identity comes or goes. */
class DevConnectionListener
{
public:
    virtual ~DevConnectionListener() = default;

    /** Called on the hot-plug watcher's thread. */
    virtual void devChanged() = 0;
};

/** The hot-plug watcher: a thread that calls its listener's devChanged() once when it starts and
    then for each USB attach and detach notification, on this thread.

    It starts at construction. The destructor stops the monitor, which ends any wait at once, and
    waits for the thread to end: 2000 ms as a rule, longer only while the listener is still
    inside a device change (the thread is never killed).
*/
class DevConnection : private juce::Thread
{
public:
    /** `listener` (not owned) must outlive this object. */
    DevConnection (DevConnectionListener* listener, std::unique_ptr<HotPlugMonitor> monitor);
    ~DevConnection() override;

    static constexpr int stopWaitMs = 2000;

private:
    void run() override;

    DevConnectionListener* const listener;
    std::unique_ptr<HotPlugMonitor> monitor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevConnection)
};

} // namespace K390
