// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "main/ControllerUi.h"

#include <memory>

namespace K390
{
class CpuMeterWindow;
class GuiMain;
class Splash;

/** The application's real windows for the controller. */
class AppUi : public ControllerUi
{
public:
    AppUi();
    ~AppUi() override;

    void showSplash() override;
    void closeSplash (int minimumMs) override;
    void runProgress (ProgressWindowListener& listener, bool initializing) override;
    std::unique_ptr<MainView> createMainView (InstController& controller) override;
    void showVersion (const VersionInfo& pedal) override;

    /** Asks the running application, if any, to quit. */
    void requestQuit() override;

    void showCpuMeter() override;
    int runConnectionSetting (juce::AudioDeviceManager& manager, const juce::String& deviceType) override;

    /** How long the splash was kept up only to reach its minimum time, in milliseconds. */
    double getSplashHoldMs() const noexcept { return splashHoldMs; }

private:
    std::unique_ptr<Splash> splash;
    std::unique_ptr<CpuMeterWindow> cpuMeter;
    GuiMain* mainView = nullptr;
    double splashHoldMs = 0.0;
};

} // namespace K390
