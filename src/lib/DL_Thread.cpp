// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DL_Thread.h"

DL_Thread::DL_Thread (const juce::String& baseUrl, DL_ThreadListener* l)
    : juce::Thread (threadName),
      core (baseUrl),
      listener (l)
{
    // Starting inside the constructor means the fetch begins as soon as the object exists; `core`
    // and `listener` are already initialised because members are built before the body runs.
    startThread();
}

DL_Thread::~DL_Thread()
{
    signalThreadShouldExit();
    // Setting the exit flag alone would not end a read in progress, so the core is cancelled as
    // well; `stopThread (-1)` then waits with no timeout.
    core.cancel();
    stopThread (-1);
}

void DL_Thread::run()
{
    juce::String text;
    auto result = core.RequestHeaderInfo (text);

    // When destruction asked the thread to stop during the fetch, nothing is posted to the
    // listener.
    if (threadShouldExit())
        return;

    // The check reads only the text; the listener object is not touched on this thread.
    bool accepted = false;

    if (result.wasOk())
    {
        DL_Index index;
        // An empty reply is refused before parsing; the parsed index is thrown away, since only
        // the verdict is needed here.
        accepted = text.isNotEmpty() && DL_Core::parseIndex (text, index);

        if (! accepted)
            result = juce::Result::fail ("the server's index is not a download index");
    }

    success = accepted;
    // The lambda holds only a weak reference, so a listener deleted before the message thread runs
    // it gets nothing.
    auto weak = listener;
    const auto reason = result.getErrorMessage();

    juce::MessageManager::callAsync (
        [weak, text, accepted, reason]() mutable
        {
            if (auto* l = weak.get())
            {
                // The listener is asked again and may still refuse; `reason` is empty only when
                // the fetch and the parse both passed, hence the default text.
                if (accepted && l->IsCorrectData (text))
                    l->SucceedDownloadingHeader (text);
                else
                    l->FailedDownloadingHeader (reason.isEmpty() ? juce::String ("the index was not accepted")
                                                                 : reason);
            }
        });
}
