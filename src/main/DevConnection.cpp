// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DevConnection.h"

#include "lib/ThreadName.h"

namespace K390
{

DevConnection::DevConnection (DevConnectionListener* listenerToUse, std::unique_ptr<HotPlugMonitor> monitorToUse)
    : juce::Thread ("mac notification thread"),
      listener (listenerToUse),
      monitor (std::move (monitorToUse))
{
    startThread();
}

DevConnection::~DevConnection()
{
    signalThreadShouldExit();
    monitor->stop();

    if (! waitForThreadToExit (stopWaitMs))
    {
        juce::Logger::writeToLog ("The hot-plug watcher is still connecting the pedal; waiting for it to finish.");
        waitForThreadToExit (-1);
    }

    stopThread (0);
}

void DevConnection::run()
{
    setShortThreadName ("qel-hotplug");

    // A pedal plugged in or out between the controller's presence test and this thread's start
    // sent no notification that anyone heard: look once before waiting.
    if (! threadShouldExit())
        listener->devChanged();

    while (! threadShouldExit())
        if (monitor->waitForChange (-1) && ! threadShouldExit())
            listener->devChanged();
}

} // namespace K390
