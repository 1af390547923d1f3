#pragma once

#include "HeadlessUi.h"
#include "TempFolders.h"
#include "audio/DspMain.h"
#include "main/InstController.h"
#include "sim/SimBackend.h"

#include <juce_events/juce_events.h>

namespace QelTest
{

/** The whole application without a display: private folders, the simulated pedal with a stepped
    audio clock, windowless start-up windows and the controller. */
class AppRig
{
public:
    AppRig() : pedal (K390::Sim::SimPedal::AudioClock::stepped), backend (pedal) {}
    ~AppRig() { stop(); }

    K390::InstController& start()
    {
        controller = std::make_unique<K390::InstController> (backend, ui);
        return *controller;
    }

    void stop() { controller.reset(); }

    /** Runs `blocks` audio blocks; answers how many ran. */
    int step (int blocks = 1) { return pedal.stepAudio (blocks); }

    /** Lets posted messages and timers run on this (the message) thread. */
    static void pump (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    int call (int code, int a = 0, void* p = nullptr) { return controller->DirectCall (code, a, 0, 0, p); }

    juce::String logText() const { return folders.userFolder ("setting").getChildFile ("ErrLogP4v.log").loadFileAsString(); }
    juce::File settingFile() const { return folders.userFolder ("setting").getChildFile ("QelToolsP4v.xml"); }

    TempFolders folders;
    K390::Sim::SimPedal pedal;
    K390::Sim::SimBackend backend;
    HeadlessUi ui;
    std::unique_ptr<K390::InstController> controller;
};

} // namespace QelTest
