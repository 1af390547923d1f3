// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AppUi.h"

#include "GuiMain.h"
#include "component/AudioBufferSizeSetting.h"
#include "component/CpuMeter.h"
#include "component/YDialog.h"
#include "component/Cursors.h"
#include "component/ProgressWindow.h"
#include "component/Splash.h"
#include "component/ToolTipEx.h"
#include "component/VersionInf.h"

namespace K390
{

AppUi::AppUi() = default;

// The controller, and with it every section, is gone by now: nothing uses the shared windows
// and cursors any more.
AppUi::~AppUi()
{
    cpuMeter.reset();
    ToolTipEx::deleteInstance();
    YCursors::deleteInstance();
}

void AppUi::showSplash()
{
    splash = std::make_unique<Splash>();
    splash->showSplash();
}

void AppUi::closeSplash (int minimumMs)
{
    if (splash != nullptr)
    {
        // The time spent inside hideAfter() is stored as splashHoldMs; without a splash, the value
        // from before is kept.
        const auto before = juce::Time::getMillisecondCounterHiRes();
        splash->hideAfter (minimumMs);
        splashHoldMs = juce::Time::getMillisecondCounterHiRes() - before;
    }

    // The splash is released either way, so a later runProgress() passes a null splash to the
    // progress window.
    splash.reset();
}

void AppUi::runProgress (ProgressWindowListener& listener, bool initializing)
{
    ProgressWindow::show (&listener, splash.get(), initializing);
}

std::unique_ptr<MainView> AppUi::createMainView (InstController& controller)
{
    // The caller owns the view. mainView keeps only a plain pointer to it, used as the parent for
    // the version, CPU meter and connection dialogs.
    auto view = std::make_unique<GuiMain> (&controller);
    mainView = view.get();
    return view;
}

void AppUi::showVersion (const VersionInfo& pedal) { VersionInf::show (mainView, pedal); }

void AppUi::showCpuMeter()
{
    // The CPU meter window is made on first use and kept, so later calls show the same window
    // again.
    if (cpuMeter == nullptr)
        cpuMeter = std::make_unique<CpuMeterWindow> (mainView);

    cpuMeter->show();
}

int AppUi::runConnectionSetting (juce::AudioDeviceManager& manager, const juce::String& deviceType)
{
    // The panel lives in this function's frame, and the chosen buffer size is read from it after
    // YRunPlainDialog() has returned.
    AudioBufferSizeSettingComponent panel (manager, deviceType);
    YRunPlainDialog ("Audio Connection", panel, mainView);
    return panel.getChosenBufferSize();
}

void AppUi::requestQuit()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

} // namespace K390
