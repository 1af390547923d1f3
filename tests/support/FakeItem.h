// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/PlayableItem.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace QelTest
{

/** A playable item that plays a constant level and records what is asked of it. */
class FakeItem : public K390::PlayableItem
{
public:
    struct Log
    {
        std::atomic<int> destroyed { 0 };
        std::atomic<int> destroyedOffMessageThread { 0 };
        std::atomic<int> stops { 0 };
        std::atomic<int> stoppedOrLooped { 0 };
    };

    FakeItem (PlayableItemType type, float levelToPlay, Log* logToUse = nullptr)
        : PlayableItem (type), level (levelToPlay), log (logToUse)
    {
    }

    ~FakeItem() override
    {
        if (log != nullptr)
        {
            ++log->destroyed;

            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++log->destroyedOffMessageThread;
        }
    }

    void SetPreCnt (int) override {}
    void Start() override {}
    void Stop() override
    {
        if (log != nullptr)
            ++log->stops;
    }
    void Zero() override {}
    void prepare (double rate, int block) override
    {
        preparedRate = rate;
        preparedBlock = block;
    }
    void processPlay (juce::uint32, const float**, float**, int, int) override {}
    void processPreCnt (juce::uint32, const float**, float**, int, int) override {}
    void process (const float**, float** out, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            out[0][i] = level;
            out[1][i] = -level;
        }
    }
    juce::uint32 getSongLength() override { return songLength; }
    void StreamerStoppedOrLooped() override
    {
        if (log != nullptr)
            ++log->stoppedOrLooped;
    }
    bool readSetting (const juce::String& file, const juce::String&) override
    {
        settingRead = file;
        return readSucceeds;
    }
    bool isRecOrRecWait() const override { return recording; }

    /** Writes "<name>.xml" and a take folder "<name>" into the Tool Set folder, where <name> is
        settingBase (or "RecorderSetting<index>"), unless writes are set to fail. */
    bool writeSetting (const juce::String& folder) override
    {
        // The name is chosen before the write, as a recorder does.
        const auto base = settingBase.isNotEmpty() ? settingBase : "RecorderSetting" + juce::String (getIndex());
        const juce::File dir (folder);
        writtenName = base + ".xml";

        if (! writeSucceeds)
            return false;

        dir.getChildFile (base).createDirectory();
        return dir.getChildFile (writtenName).replaceWithText ("<Recorder/>");
    }

    juce::String getSettingFileName() const override { return writtenName; }

    float level;
    Log* log;
    juce::uint32 songLength = 0;
    bool readSucceeds = true;
    bool recording = false;
    bool writeSucceeds = true;
    juce::String settingBase, writtenName;
    juce::String settingRead;
    double preparedRate = 0.0;
    int preparedBlock = 0;
};

} // namespace QelTest
