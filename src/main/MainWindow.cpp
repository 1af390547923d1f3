/*
 * Builds the main window and, through the controller, the whole application. It makes the shared
 * command manager, then the dialog service, the UI and the controller, in that order. It shows the
 * controller's main view as non-owned content and takes its position from the settings. The
 * destructor undoes this in reverse, detaching the content before the controller goes. It
 * unregisters the dialog service before destroying it.
 */
#include "MainWindow.h"

#include "InstController.h"
#include "../gui/AppUi.h"
#include "../gui/component/GuiDialogService.h"

juce::ApplicationCommandManager* g_pcCommandManager = nullptr;

HelloWorldWindow::HelloWorldWindow (K390::PlatformBackend& backend)
    : juce::DocumentWindow ("Qel Tools", juce::Colours::lightgrey,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    juce::Process::setPriority (juce::Process::RealtimePriority);
    g_pcMainWin = this;
    g_pcCommandManager = new juce::ApplicationCommandManager();

    dialogs = std::make_unique<GuiDialogService>();
    DialogService::setCurrent (dialogs.get());
    ui = std::make_unique<K390::AppUi>();
    controller = std::make_unique<K390::InstController> (backend, *ui);

    addKeyListener (g_pcCommandManager->getKeyMappings());

    if (auto* content = dynamic_cast<juce::Component*> (controller->getMainView()))
        setContentNonOwned (content, true);

    // Centres at the size the content gave the window; a stored position, when the settings give
    // one, then replaces it.
    centreWithSize (getWidth(), getHeight());

    K390::AppSetting* settings = nullptr;
    // The settings come back through the out-pointer, which stays null when the controller hands
    // none.
    controller->DirectCall (K390::InstController::GetAppSetting, 0, 0, 0, &settings);

    if (settings != nullptr)
        setTopLeftPosition (settings->WindowX, settings->WindowY);

    setVisible (true);
}

HelloWorldWindow::~HelloWorldWindow()
{
    clearContentComponent();
    controller.reset();
    ui.reset();
    DialogService::setCurrent (nullptr);
    dialogs.reset();

    if (g_pcCommandManager != nullptr)
        removeKeyListener (g_pcCommandManager->getKeyMappings());

    delete g_pcCommandManager;
    g_pcCommandManager = nullptr;
    g_pcMainWin = nullptr;
}

void HelloWorldWindow::closeButtonPressed()
{
    // Only a non-zero answer to PrepareToClose lets the application quit; zero leaves the window
    // open.
    if (controller->DirectCall (K390::InstController::PrepareToClose, 0, 0, 0, nullptr) != 0)
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
