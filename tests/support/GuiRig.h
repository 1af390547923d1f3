// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "AppRig.h"
#include "gui/GuiMain.h"

namespace QelTest
{

/** The controller's windows with the real main component (tests under Xvfb): splash, progress
    and version windows stay windowless as in HeadlessUi. */
class GuiUi : public HeadlessUi
{
public:
    std::unique_ptr<K390::MainView> createMainView (K390::InstController& controller) override
    {
        auto m = std::make_unique<K390::GuiMain> (&controller);
        main = m.get();
        return m;
    }

    K390::GuiMain* main = nullptr;
};

/** The application with its real main component and a command manager, without the main window:
    private folders, the simulated pedal on a stepped clock, and the controller. */
class GuiRig
{
public:
    GuiRig()
        : pedal (K390::Sim::SimPedal::AudioClock::stepped),
          backend (pedal)
    {
        g_pcCommandManager = &commands;
    }

    ~GuiRig()
    {
        stop();
        g_pcCommandManager = nullptr;
    }

    /** Starts the controller; what it tidies away goes to the private trash folder. */
    K390::InstController& start()
    {
        controller = std::make_unique<K390::InstController> (backend, ui);
        controller->toolSets().useTrash (std::make_unique<K390::DesktopTrash> (folders.trash()));
        commands.registerAllCommandsForTarget (ui.main);
        return *controller;
    }

    void stop()
    {
        controller.reset();
        ui.main = nullptr;
    }

    K390::GuiMain& main() { return *ui.main; }
    int call (int code, int a = 0, void* p = nullptr) { return controller->DirectCall (code, a, 0, 0, p); }

    TempFolders folders;
    K390::Sim::SimPedal pedal;
    RigBackend backend;
    GuiUi ui;
    juce::ApplicationCommandManager commands;
    std::unique_ptr<K390::InstController> controller;
};

} // namespace QelTest
