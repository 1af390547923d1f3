#pragma once

#include "MainView.h"

#include <memory>

class ProgressWindowListener;

namespace K390
{
class InstController;

/** The windows the controller opens during start-up. The application hands in the real ones;
    tests hand in windowless ones. Message thread only. */
class ControllerUi
{
public:
    virtual ~ControllerUi() = default;

    /** Shows the splash window at once. */
    virtual void showSplash() = 0;

    /** Keeps the splash up until `minimumMs` after it appeared, then removes it. */
    virtual void closeSplash (int minimumMs) = 0;

    /** Shows a progress window for `listener` and returns when the listener reports its end or the
        window is closed. `initializing` marks the first-start copy of the presets. */
    virtual void runProgress (ProgressWindowListener& listener, bool initializing) = 0;

    /** Makes the main component. */
    virtual std::unique_ptr<MainView> createMainView (InstController& controller) = 0;
};

} // namespace K390
