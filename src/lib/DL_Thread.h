// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "DL_Core.h"

#include <juce_events/juce_events.h>

/** Told the result of an index fetch (the download section implements it). */
class DL_ThreadListener
{
public:
    virtual ~DL_ThreadListener() { masterReference.clear(); }

    /** The index was fetched and accepted: `text` is its content. Message thread. */
    virtual void SucceedDownloadingHeader (juce::String& text) = 0;

    /** The index could not be fetched or was not accepted; `reason` says why. Message thread. */
    virtual void FailedDownloadingHeader (const juce::String& reason) = 0;

    /** Whether `text` is an index this client reads; asked on the message thread just before
        SucceedDownloadingHeader(). */
    virtual bool IsCorrectData (juce::String& text)
    {
        DL_Index index;
        return DL_Core::parseIndex (text, index);
    }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (DL_ThreadListener)
};

/** "K390 Download Thread": fetches the index of a server once, then ends.

    It starts itself. The result reaches the listener on the message thread through an
    asynchronous call that is dropped when the listener has gone meanwhile, so the thread never
    takes the message-manager lock and never waits for the message thread. Destroying it asks it
    to stop (a fetch in progress is cancelled between reads) and waits for it to end.
*/
class DL_Thread : public juce::Thread
{
public:
    /** Starts fetching the index of `baseUrl`. Message thread. */
    DL_Thread (const juce::String& baseUrl, DL_ThreadListener* listener);
    ~DL_Thread() override;

    void run() override;

    /** Whether the last run fetched an accepted index. */
    bool succeeded() const noexcept { return success.load(); }

    static constexpr const char* threadName = "K390 Download Thread";

private:
    DL_Core core;
    juce::WeakReference<DL_ThreadListener> listener;
    std::atomic<bool> success{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DL_Thread)
};
