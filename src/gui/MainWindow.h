// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/AppSetting.h"
#include "lib/Dialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

class K390LookAndFeel;

namespace K390
{
class AppUi;
class GuiMain;
class InstController;
class PlatformBackend;
class TransportKeys;
} // namespace K390

/** The command manager of the application, created by the main window. */
extern juce::ApplicationCommandManager* g_pcCommandManager;

/** The main window "Qel Tools": creates the command manager and the controller (and with it the
    whole application), shows the main component under its menu bar and registers the commands
    with their keys. Its position comes from the settings, kept on a display.

    The close button asks about unsaved edits (direct call PrepareToClose) before the application
    quits. While the window is minimised or hidden the main component's sections rest (GuiMain::
    setWindowShown). The framework reports minimising on some window managers only, so the
    window also reads its state from the display once a second and when it comes to the front.
    Message thread only.
*/
class HelloWorldWindow : public juce::DocumentWindow, public MainWindowPosition, private juce::Timer
{
public:
    explicit HelloWorldWindow (K390::PlatformBackend& backend);
    ~HelloWorldWindow() override;

    void closeButtonPressed() override;

    void minimisationStateChanged (bool isNowMinimised) override;
    void broughtToFront() override;

    /** Reads from the display whether the window is iconified (WM_STATE) and lets the sections
        rest or run accordingly; a state the display has not changed since the last look leaves
        what the framework reported. */
    void checkWindowState();

    static constexpr int windowStateCheckMs = 1000;

    /** The window's place in screen pixels (the framework's units times the scale), as the
        settings keep it. */
    int getWindowX() const override;
    int getWindowY() const override;

    K390::InstController& getController() noexcept { return *controller; }

    /** The main component; null only while the controller is being made. */
    K390::GuiMain* getMainComponent() const noexcept { return mainComponent; }

    /** How long start-up kept the splash up only to reach its minimum time, in milliseconds. */
    double getSplashHoldMs() const;

protected:
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void updateSectionsShown();

    std::unique_ptr<DialogService> dialogs;
    std::unique_ptr<K390::AppUi> ui;
    std::unique_ptr<K390LookAndFeel> lookAndFeel;
    std::unique_ptr<K390::InstController> controller;
    std::unique_ptr<K390::TransportKeys> transportKeys;
    K390::GuiMain* mainComponent = nullptr;
    bool minimised = false, iconicSeen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelloWorldWindow)
};
