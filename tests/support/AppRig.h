// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "FakeMidiControlPorts.h"
#include "HeadlessUi.h"
#include "TempFolders.h"
#include "audio/DspMain.h"
#include "main/InstController.h"
#include "main/JamControl.h"
#include "main/PedalLink.h"
#include "main/ToolSetFiles.h"
#include "platform/DesktopTrash.h"
#include "sim/SimBackend.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>
#include <vector>

namespace QelTest
{

/** The simulated pedal's back end with the connection code's pauses recorded instead of waited
    (unless a test supplies its own pause), and optionally other MIDI ports. */
class RigBackend : public K390::Sim::SimBackend
{
public:
    using SimBackend::SimBackend;

    void pause (int ms, juce::WaitableEvent& wakeUp) override
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            pauses.push_back (ms);
        }

        if (onPause)
            onPause (ms, wakeUp);
    }

    std::unique_ptr<K390::MidiPorts> createMidiPorts (juce::AudioDeviceManager& manager) override
    {
        return makePorts ? makePorts() : SimBackend::createMidiPorts (manager);
    }

    /** Other MIDI inputs without ALSA: those of `controlPorts`, which the test plugs and plays. */
    std::unique_ptr<K390::MidiControlPorts> createMidiControlPorts() override
    {
        return std::make_unique<FakeMidiControlPorts> (controlPorts);
    }

    std::vector<int> getPauses()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return pauses;
    }

    void clearPauses()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        pauses.clear();
    }

    /** Set before start(); called on the pausing thread. */
    std::function<void (int, juce::WaitableEvent&)> onPause;
    std::function<std::unique_ptr<K390::MidiPorts>()> makePorts;
    std::shared_ptr<FakeMidiControlPorts::State> controlPorts = std::make_shared<FakeMidiControlPorts::State>();

private:
    std::mutex mutex;
    std::vector<int> pauses;
};

/** The whole application without a display: private folders, the simulated pedal with a stepped
    audio clock, windowless start-up windows and the controller. The connection code's pauses
    take no time (see RigBackend). */
class AppRig
{
public:
    /** With the stepped clock (the default) blocks run only when a test calls step(); with the
        real-time clock the simulated device runs them on its own thread. */
    explicit AppRig (K390::Sim::SimPedal::AudioClock clock = K390::Sim::SimPedal::AudioClock::stepped)
        : pedal (clock),
          backend (pedal)
    {
    }
    ~AppRig() { stop(); }

    /** Starts the controller; what it tidies away goes to the private trash folder. */
    K390::InstController& start()
    {
        controller = std::make_unique<K390::InstController> (backend, ui);
        controller->toolSets().useTrash (std::make_unique<K390::DesktopTrash> (folders.trash()));
        return *controller;
    }

    void stop() { controller.reset(); }

    /** Runs `blocks` audio blocks; answers how many ran. */
    int step (int blocks = 1) { return pedal.stepAudio (blocks); }

    /** Lets posted messages and timers run on this (the message) thread. */
    static void pump (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    int call (int code, int a = 0, void* p = nullptr) { return controller->DirectCall (code, a, 0, 0, p); }

    /** Makes the engine's items with `factory` from now on, and drops the recorders the start-up
        made for the Tool Set (the Tool Set's recorder list stays as it is). */
    void useItemFactory (K390::JamArray::ItemFactory factory)
    {
        auto* dsp = controller->getDspMain();
        dsp->setItemFactory (std::move (factory));

        while (dsp->removeItem (K390::PlayableItem::RecorderItem, 0))
        {
        }
    }

    /** Pumps the message loop until `condition` holds or `timeoutMs` has passed; answers the
        condition. For work done on other threads (MIDI input, hot-plug). */
    template <typename Condition>
    static bool waitFor (Condition condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            pump (2);
        }

        return true;
    }

    juce::String logText() const { return folders.userFolder ("setting").getChildFile ("ErrLogP4v.log").loadFileAsString(); }
    juce::File settingFile() const { return folders.userFolder ("setting").getChildFile ("QelToolsP4v.xml"); }

    TempFolders folders;
    K390::Sim::SimPedal pedal;
    RigBackend backend;
    HeadlessUi ui;
    std::unique_ptr<K390::InstController> controller;
};

} // namespace QelTest
