// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MainWindow.h"

#include "AppUi.h"
#include "GuiMain.h"
#include "K390LookAndFeel.h"
#include "WindowPlacement.h"
#include "gui/SectionJam.h"
#include "component/GuiDialogService.h"
#include "component/TransportKeys.h"
#include "main/InstController.h"
#include "look/Palette.h"

HelloWorldWindow::HelloWorldWindow (K390::PlatformBackend& backend)
    : juce::DocumentWindow ("Qel Tools", Palette::windowBackground,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    juce::Process::setPriority (juce::Process::RealtimePriority);
    g_pcMainWin = this;
    g_pcCommandManager = new juce::ApplicationCommandManager();

    // The look comes first, so that the splash, the first start's progress window and every
    // dialog share it.
    lookAndFeel = std::make_unique<K390LookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    // Tests answer the dialogs themselves and install their service first.
    if (DialogService::getCurrent() == nullptr)
    {
        dialogs = std::make_unique<GuiDialogService>();
        DialogService::setCurrent (dialogs.get());
    }

    ui = std::make_unique<K390::AppUi>();
    controller = std::make_unique<K390::InstController> (backend, *ui);
    mainComponent = dynamic_cast<K390::GuiMain*> (controller->getMainView());
    jassert (mainComponent != nullptr);

    g_pcCommandManager->registerAllCommandsForTarget (mainComponent);
    g_pcCommandManager->registerAllCommandsForTarget (juce::JUCEApplication::getInstance());
    addKeyListener (g_pcCommandManager->getKeyMappings());
    transportKeys = std::make_unique<K390::TransportKeys> (*this, *g_pcCommandManager);

    // The menu bar first, so that the window grows by its height instead of squeezing the
    // sections.
    setMenuBar (mainComponent);
    mainComponent->setApplicationCommandManagerToWatch (g_pcCommandManager);
    setContentNonOwned (mainComponent, true);

    centreWithSize (getWidth(), getHeight());

    K390::AppSetting* settings = nullptr;
    controller->DirectCall (K390::InstController::GetAppSetting, 0, 0, 0, &settings);

    // A position saved on a display that is gone (or far off any) would hide the window for good.
    // The settings keep it in screen pixels, whatever the scale.
    if (settings != nullptr)
        setBounds (K390::placeOnDisplays (
            getBounds().withPosition (K390::fromScreenPixels ({ settings->WindowX, settings->WindowY })),
            K390::getDisplayAreas(), getTitleBarHeight()));

    setLookAndFeel (lookAndFeel.get());
    setVisible (true);
    startTimer (windowStateCheckMs);
}

HelloWorldWindow::~HelloWorldWindow()
{
    stopTimer();

    // The stages close their OpenGL windows while they are still on this window.
    if (mainComponent != nullptr)
        mainComponent->getJamSection().leaveWindow();

    transportKeys.reset();
    mainComponent = nullptr; // the controller deletes it below; the window tells it nothing more
    setMenuBar (nullptr);
    clearContentComponent();
    setLookAndFeel (nullptr);

    if (g_pcCommandManager != nullptr)
        removeKeyListener (g_pcCommandManager->getKeyMappings());

    controller.reset();
    ui.reset();

    if (dialogs != nullptr)
        DialogService::setCurrent (nullptr);

    dialogs.reset();

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    lookAndFeel.reset();

    delete g_pcCommandManager;
    g_pcCommandManager = nullptr;
    g_pcMainWin = nullptr;
}

void HelloWorldWindow::closeButtonPressed()
{
    if (controller->DirectCall (K390::InstController::PrepareToClose, 0, 0, 0, nullptr) != 0)
        ui->requestQuit();
}

int HelloWorldWindow::getWindowX() const { return K390::toScreenPixels (getPosition()).x; }

int HelloWorldWindow::getWindowY() const { return K390::toScreenPixels (getPosition()).y; }

double HelloWorldWindow::getSplashHoldMs() const { return ui->getSplashHoldMs(); }

void HelloWorldWindow::minimisationStateChanged (bool isNowMinimised)
{
    juce::DocumentWindow::minimisationStateChanged (isNowMinimised);
    minimised = isNowMinimised;
    updateSectionsShown();
}

void HelloWorldWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
    updateSectionsShown();
}

void HelloWorldWindow::broughtToFront()
{
    juce::DocumentWindow::broughtToFront();
    checkWindowState();
}

void HelloWorldWindow::timerCallback()
{
    checkWindowState();

    if (mainComponent != nullptr)
        mainComponent->updateWindowTitle();
}

void HelloWorldWindow::checkWindowState()
{
    // A window manager iconifies a window by unmapping it and setting its WM_STATE, which the
    // framework's X11 peer does not pass on: the state is read here.
    auto* peer = getPeer();
    const bool iconic = peer != nullptr && peer->isMinimised();

    if (iconic != iconicSeen)
    {
        iconicSeen = iconic;
        minimised = iconic;
    }

    updateSectionsShown();
}

void HelloWorldWindow::updateSectionsShown()
{
    if (mainComponent != nullptr)
        mainComponent->setWindowShown (isVisible() && ! minimised);
}
