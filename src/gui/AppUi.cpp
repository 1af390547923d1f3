#include "AppUi.h"

#include "GuiMain.h"
#include "component/Cursors.h"
#include "component/ProgressWindow.h"
#include "component/Splash.h"
#include "component/ToolTipEx.h"

namespace K390
{

AppUi::AppUi() = default;

// The controller, and with it every section, is gone by now: nothing uses the shared windows
// and cursors any more.
AppUi::~AppUi()
{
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
        splash->hideAfter (minimumMs);

    splash.reset();
}

void AppUi::runProgress (ProgressWindowListener& listener, bool initializing)
{
    ProgressWindow::show (&listener, splash.get(), initializing);
}

std::unique_ptr<MainView> AppUi::createMainView (InstController& controller)
{
    return std::make_unique<GuiMain> (&controller);
}

} // namespace K390
