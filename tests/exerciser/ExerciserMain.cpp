// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The command exerciser: the real application (its main window, controller and engine, the
// simulated pedal and audio device) driven through a seeded random walk of what a user does.
//
//   qel_exerciser --plan SEED STEPS FILE     writes the walk of SEED to FILE and ends
//   qel_exerciser --run FILE [--from N]      starts the application and runs the steps of FILE
//                                            from step N (after a quit, the harness starts it
//                                            again from the next step)
//
// Options of --run: --hang-seconds S (the watchdog's limit, 5 by default).
// Exit status: 0 when the steps ran (or a step quit the application: "QUIT n" on stdout), else
// the Failure's number; the sanitizers end it with their own.

#include "Exerciser.h"

#include "gui/GuiMain.h"
#include "gui/MainWindow.h"
#include "main/CommandIds.h"
#include "main/InstController.h"
#include "platform/DesktopTrash.h"
#include "lib/AppInfo.h"
#include "sim/SimBackend.h"
#include "sim/SimMemoryFile.h"
#include "sim/SimPedal.h"

#include <iostream>
#include <thread>

#include <X11/Xlib.h>

namespace
{
struct Arguments
{
    juce::String mode, planFile;
    juce::int64 seed = 0;
    int steps = 0, from = 0, hangSeconds = 5;
};

Arguments g_args;
Display* g_display = nullptr;

juce::Array<int> allCommands()
{
    juce::Array<int> ids;

    for (int id : K390::CommandIds::fixed)
        ids.add (id);

    // The demo Tool Sets the application ships; ids past the list are not offered at run time.
    for (int i = 0; i < 24; ++i)
        ids.add (K390::CommandIds::demoFirst + i);

    return ids;
}

int usage()
{
    std::cerr << "usage: qel_exerciser --plan SEED STEPS FILE | --run FILE [--from N] [--hang-seconds S]" << std::endl;
    return 2;
}
} // namespace

class ExerciserApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Qel Tools"; }
    const juce::String getApplicationVersion() override { return "exerciser"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        std::vector<QelExercise::Step> steps;
        juce::String error;

        if (! QelExercise::readSteps (juce::File (g_args.planFile), steps, error))
            QelExercise::Exerciser::fail (QelExercise::Failure::badPlan, error);

        pedal = std::make_unique<K390::Sim::SimPedal>();
        backend = std::make_unique<K390::Sim::SimBackend> (*pedal);
        K390::Sim::SimMemoryFile::removeStaleTemporaries (K390::Sim::SimMemoryFile::defaultLocation());
        pedal->getMidi().useMemoryFile (K390::Sim::SimMemoryFile::defaultLocation(), false);

        window = std::make_unique<HelloWorldWindow> (*backend);
        std::cout << "STARTED" << std::endl;

        QelExercise::Exerciser::Options options;
        options.steps = std::move (steps);
        options.from = g_args.from;
        options.userRoot = juce::File (AppInfo::getUserRoot());
        options.trashFolder = K390::DesktopTrash::homeTrashFolder();
        options.hangSeconds = g_args.hangSeconds;
        options.display = g_display;
        options.window = [this]() -> juce::Component* { return window.get(); };
        options.finished = [this] { quitNormally(); };
        exerciser = std::make_unique<QelExercise::Exerciser> (std::move (options));
    }

    void shutdown() override
    {
        exerciser.reset();
        window.reset();
        backend.reset();
        pedal.reset();
    }

    /** The Exit command, and the window's close button once the user agreed. The application
        goes as at a real quit, once the step that asked has returned. */
    void systemRequestedQuit() override
    {
        if (exerciser != nullptr && ! quitting)
        {
            std::cout << "QUIT " << exerciser->getCurrentStep() << std::endl;
            exerciser->quitting();
        }

        quitting = true;

        // Once the step that asked has returned and its messages have run.
        juce::Timer::callAfterDelay (50, [this] { finishQuit(); });
    }

    /** As the application's: the commands reach the main component while nothing has the focus. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override
    {
        return window != nullptr ? window->getMainComponent() : nullptr;
    }

private:
    /** The application goes as at a real quit (the main window, and with it the controller and
        the engine), then the framework's loop is asked to end. Its quit message has been seen to
        get lost when the quit came from inside a step's own message; the process then ends by
        itself once the application's shut-down has run. */
    void finishQuit()
    {
        window.reset();
        backend.reset();
        pedal.reset();

        std::thread ([]
        {
            std::this_thread::sleep_for (std::chrono::seconds (10));
            std::cout << "the framework's loop did not end after the quit; the application had shut down" << std::endl;
            std::_Exit (0);
        }).detach();

        quit();
    }

    /** After the last step: the Exit command, as the user would quit (unsaved edits dropped). */
    void quitNormally()
    {
        quitting = true;
        exerciser->quitting();

        if (window != nullptr)
            window->getController().finishAllRecordings (false);

        quit();
    }

    bool quitting = false;
    std::unique_ptr<K390::Sim::SimPedal> pedal;
    std::unique_ptr<K390::Sim::SimBackend> backend;
    std::unique_ptr<HelloWorldWindow> window;
    std::unique_ptr<QelExercise::Exerciser> exerciser;
};

static juce::JUCEApplicationBase* createApplication() { return new ExerciserApplication(); }

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() == 4 && args[0] == "--plan")
    {
        const auto steps = QelExercise::planSteps (args[1].getLargeIntValue(), args[2].getIntValue(), allCommands());
        juce::String text = "# the walk of seed " + args[1] + "\n";

        for (const auto& s : steps)
            text << s.toText() << "\n";

        return juce::File (args[3]).replaceWithText (text) ? 0 : 1;
    }

    if (args.size() < 2 || args[0] != "--run")
        return usage();

    g_args.planFile = args[1];

    for (int i = 2; i < args.size(); ++i)
    {
        if (args[i] == "--from" && i + 1 < args.size())
            g_args.from = args[++i].getIntValue();
        else if (args[i] == "--hang-seconds" && i + 1 < args.size())
            g_args.hangSeconds = juce::jmax (1, args[++i].getIntValue());
        else
            return usage();
    }

    // A window manager makes WM_STATE before any window appears, and the framework reads a
    // window's iconified state only through an atom that existed when it started: on a bare
    // display it complains at every look. This connection keeps the atom for the run.
    g_display = XOpenDisplay (nullptr);

    if (g_display != nullptr)
        XInternAtom (g_display, "WM_STATE", False);

    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int status = juce::JUCEApplicationBase::main (argc, (const char**) argv);

    if (g_display != nullptr)
        XCloseDisplay (g_display);

    return status;
}
