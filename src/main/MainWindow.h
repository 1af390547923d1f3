#pragma once

#include "../lib/AppSetting.h"
#include "../lib/Dialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

class K390LookAndFeel;

namespace K390
{
class AppUi;
class GuiMain;
class InstController;
class PlatformBackend;
} // namespace K390

/** The command manager of the application, created by the main window. */
extern juce::ApplicationCommandManager* g_pcCommandManager;

/** The main window "Qel Tools": creates the command manager and the controller (and with it the
    whole application), shows the main component under its menu bar and registers the commands
    with their keys. Its position comes from the settings, kept on a display.

    The close button asks about unsaved edits (direct call PrepareToClose) before the application
    quits. Message thread only.
*/
class HelloWorldWindow : public juce::DocumentWindow, public MainWindowPosition
{
public:
    explicit HelloWorldWindow (K390::PlatformBackend& backend);
    ~HelloWorldWindow() override;

    void closeButtonPressed() override;

    int getWindowX() const override { return getX(); }
    int getWindowY() const override { return getY(); }

    K390::InstController& getController() noexcept { return *controller; }

    /** The main component; null only while the controller is being made. */
    K390::GuiMain* getMainComponent() const noexcept { return mainComponent; }

    /** How long start-up kept the splash up only to reach its minimum time, in milliseconds. */
    double getSplashHoldMs() const;

private:
    std::unique_ptr<DialogService> dialogs;
    std::unique_ptr<K390::AppUi> ui;
    std::unique_ptr<K390LookAndFeel> lookAndFeel;
    std::unique_ptr<K390::InstController> controller;
    K390::GuiMain* mainComponent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelloWorldWindow)
};
