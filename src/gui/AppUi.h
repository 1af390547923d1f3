#pragma once

#include "../main/ControllerUi.h"

#include <memory>

namespace K390
{
class Splash;

/** The application's real windows for the controller's start-up. */
class AppUi : public ControllerUi
{
public:
    AppUi();
    ~AppUi() override;

    void showSplash() override;
    void closeSplash (int minimumMs) override;
    void runProgress (ProgressWindowListener& listener, bool initializing) override;
    std::unique_ptr<MainView> createMainView (InstController& controller) override;

private:
    std::unique_ptr<Splash> splash;
};

} // namespace K390
