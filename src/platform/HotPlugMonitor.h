// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace K390
{

/** A source of USB attach and detach notifications for devices with the pedal's identity.

    The hot-plug watcher thread calls waitForChange() in a loop; stop() may come from any thread
    and ends the wait at once.
*/
class HotPlugMonitor
{
public:
    virtual ~HotPlugMonitor() = default;

    /** Blocks until a device with the pedal's USB identity comes or goes (true), or until stop() is
        called or `timeoutMs` has passed (false). A negative time-out waits without limit. A
        notification does not mean the pedal changed: the caller runs the presence test. */
    virtual bool waitForChange (int timeoutMs) = 0;

    /** Makes the current and every later waitForChange() return false at once. Any thread. */
    virtual void stop() = 0;
};

} // namespace K390
