// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ProgressWindowListener.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace K390
{
class EngineOwner;

/** First start: creates the missing user folders from the presets that ship with the application,
    on its own thread, while a progress window is shown. Cannot be cancelled. */
class FileCopyThread : public juce::Thread, public ProgressWindowListener
{
public:
    explicit FileCopyThread (EngineOwner* owner);
    ~FileCopyThread() override;

    void run() override;

    /** Each call creeps the shown fraction by 0.003 towards the current step's target. */
    float getCurrentPercentage() override;
    void cancelProgressWindow() override {}
    bool isProgressEnd() override { return finished.load(); }

private:
    EngineOwner* owner;
    std::atomic<float> target { 0.0f };
    float shown = 0.0f;
    std::atomic<bool> finished { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileCopyThread)
};

} // namespace K390
