// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MainView.h"
#include "audio/MidiRecvEv.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

class ProgressWindowListener;

namespace K390
{
class InstController;

/** The windows the controller opens (during start-up and for its commands) and the application it
    asks to quit. The application hands in the real ones; tests hand in windowless ones. Message
    thread only. */
class ControllerUi
{
public:
    virtual ~ControllerUi() = default;

    /** Shows the splash window at once. */
    virtual void showSplash() = 0;

    /** Keeps the splash up until `minimumMs` after it appeared, then removes it. */
    virtual void closeSplash (int minimumMs) = 0;

    /** Shows a progress window for `listener` and returns when the listener reports its end or the
        window is closed. `initializing` marks the first-start copy of the presets. */
    virtual void runProgress (ProgressWindowListener& listener, bool initializing) = 0;

    /** Makes the main component. */
    virtual std::unique_ptr<MainView> createMainView (InstController& controller) = 0;

    /** Shows the version window over the main component, with the pedal's firmware version, and
        returns when it is closed. */
    virtual void showVersion (const VersionInfo& pedal) = 0;

    /** Asks the application to quit (the "Exit" command, after the user agreed). */
    virtual void requestQuit() = 0;

    /** Shows the floating CPU meter window (made on first use) and starts its measurements. */
    virtual void showCpuMeter() {}

    /** Runs the connection setting panel on `manager`'s device (showing `deviceType`, the type the
        pedal's audio last opened through) until it is closed; answers the buffer size last
        applied to the device, 0 when none was. */
    virtual int runConnectionSetting (juce::AudioDeviceManager& manager, const juce::String& deviceType)
    {
        juce::ignoreUnused (manager, deviceType);
        return 0;
    }
};

} // namespace K390
