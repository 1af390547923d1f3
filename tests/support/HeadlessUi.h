// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/BufferSizeSetting.h"
#include "lib/ProgressWindowListener.h"
#include "main/ControllerUi.h"
#include "main/InstController.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace QelTest
{

/** A main view that records what the controller asks of it. */
class RecordingView : public K390::MainView
{
public:
    struct Call
    {
        juce::String what;
        int value = 0;
        float pitch = 0.0f;
    };

    void UpdateAndDraw (int s) override
    {
        calls.push_back ({ "update", s });

        if (auto* f = forward.load())
            f->UpdateAndDraw (s);
    }

    void RepaintUI (int s) override
    {
        calls.push_back ({ "repaint", s });

        if (auto* f = forward.load())
            f->RepaintUI (s);
    }

    void pitchDetected (float p) override { calls.push_back ({ "pitch", 0, p }); }

    void updateToolTip() override
    {
        calls.push_back ({ "tooltip" });

        if (auto* f = forward.load())
            f->updateToolTip();
    }

    void UpdateDLState() override { calls.push_back ({ "downloadState" }); }
    void stopUpdatingJamSection() override { calls.push_back ({ "stopJam" }); }
    void startUpdatingJamSection() override { calls.push_back ({ "startJam" }); }

    /** Called on the MIDI input thread: only counts, by kind. */
    void midiReceived (const K390::MidiRecvEv& ev) override
    {
        if (juce::isPositiveAndBelow ((int) ev.kind, (int) midiKinds.size()))
            ++midiKinds[(size_t) ev.kind];

        if (auto* f = forward.load())
            f->midiReceived (ev);
    }

    /** A section under test that also hears the updates, tool-tip refreshes and pedal messages
        (set and cleared on the message thread, read on the MIDI input thread). */
    std::atomic<K390::MainView*> forward { nullptr };

    std::vector<Call> calls;
    std::array<std::atomic<int>, 16> midiKinds {};
};

/** The controller's windows without a display: the progress window polls its listener until the
    work ends, and the main view is a RecordingView. */
class HeadlessUi : public K390::ControllerUi
{
public:
    void showSplash() override { ++splashShown; }
    void closeSplash (int minimumMs) override { splashClosedWith = minimumMs; }

    void runProgress (ProgressWindowListener& listener, bool initializing) override
    {
        progressRuns.push_back (initializing);

        while (! listener.isProgressEnd())
        {
            listener.getCurrentPercentage();

            if (onProgress)
                onProgress (listener);

            juce::Thread::sleep (5);
        }
    }

    void showVersion (const K390::VersionInfo& pedal) override { versionsShown.add (pedal.text); }
    void requestQuit() override { ++quitRequests; }
    void showCpuMeter() override { ++cpuMetersShown; }

    /** Applies `connectionSize` (when not 0) as the panel would, and answers what was applied. */
    int runConnectionSetting (juce::AudioDeviceManager& manager, const juce::String& deviceType) override
    {
        connectionDeviceTypes.add (deviceType);
        return connectionSize != 0 ? K390::BufferSizeSetting::setDeviceSetting (manager, connectionSize, 44100.0) : 0;
    }

    std::unique_ptr<K390::MainView> createMainView (K390::InstController& controller) override
    {
        if (onCreateMainView)
            onCreateMainView (controller);

        auto v = std::make_unique<RecordingView>();
        view = v.get();
        return v;
    }

    int splashShown = 0;
    int splashClosedWith = -1;
    std::vector<bool> progressRuns;
    RecordingView* view = nullptr;
    juce::StringArray versionsShown;
    int quitRequests = 0;
    int cpuMetersShown = 0;
    int connectionSize = 0;
    juce::StringArray connectionDeviceTypes;
    std::function<void (K390::InstController&)> onCreateMainView;

    /** Called at each poll of a progress window (a test may cancel from here). */
    std::function<void (ProgressWindowListener&)> onProgress;
};

} // namespace QelTest
