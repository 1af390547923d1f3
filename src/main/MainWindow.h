#pragma once

#include "../lib/AppSetting.h"
#include "../lib/Dialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{
class AppUi;
class InstController;
class PlatformBackend;
} // namespace K390

/** The command manager of the application, created by the main window. */
extern juce::ApplicationCommandManager* g_pcCommandManager;

/** The main window "Qel Tools": creates the controller (and with it the whole application) and
    shows its main component. */
class HelloWorldWindow : public juce::DocumentWindow, public MainWindowPosition
{
public:
    explicit HelloWorldWindow (K390::PlatformBackend& backend);
    ~HelloWorldWindow() override;

    void closeButtonPressed() override;

    int getWindowX() const override { return getX(); }
    int getWindowY() const override { return getY(); }

    K390::InstController& getController() noexcept { return *controller; }

private:
    std::unique_ptr<DialogService> dialogs;
    std::unique_ptr<K390::AppUi> ui;
    std::unique_ptr<K390::InstController> controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelloWorldWindow)
};
