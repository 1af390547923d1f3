// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The application object and the program's entry point.

#include "gui/GuiMain.h"
#include "gui/MainWindow.h"
#include "gui/Screenshot.h"
#include "gui/WindowScale.h"
#include "main/CommandLine.h"
#include "main/DemoJam.h"
#include "main/InstController.h"
#include "lib/Interruption.h"
#include "lib/Temporaries.h"
#include "lib/VersionText.h"
#include "platform/AlsaMessages.h"
#include "platform/InstanceLock.h"
#include "platform/LinuxBackend.h"
#include "sim/SimBackend.h"
#include "sim/SimMemoryFile.h"

#include <jack/jack.h>

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{
K390::CommandLineOptions g_options;

/** The MIDI monitor, opened before the application starts so that a bad path is reported at once. */
std::unique_ptr<K390::MidiLog> g_midiLog;

/** Set by SIGTERM, SIGINT and SIGHUP; the application quits through its normal path. */
volatile std::sig_atomic_t g_quitSignal = 0;

/** The handler also writes a byte here, which wakes the message loop (it watches the read end):
    nothing has to poll the flag. Both ends stay open for the whole run, so that a late signal
    never writes into a closed pipe. */
int g_quitPipe[2] = { -1, -1 };

/** Set once the main window stands. Before that the message loop does not run, so nothing would
    see the flag above: a signal during start-up (a start that hangs on a device, say) ends the
    program at once instead. */
volatile std::sig_atomic_t g_startupFinished = 0;

extern "C" void onQuitSignal (int signalNumber)
{
    g_quitSignal = 1;

    // A song or a folder being read on the message thread gives up, so the quit comes at once.
    K390::Interruption::request();

    if (g_startupFinished == 0)
    {
        static const char message[] = "qel-tools: interrupted during start-up\n";
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, sizeof (message) - 1);
        ::_exit (128 + signalNumber);
    }

    if (g_quitPipe[1] >= 0)
    {
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write (g_quitPipe[1], &wake, 1);
    }
}

/** The framework's JACK back end asks for a JACK server while it looks for devices; without one
    the JACK library prints its complaints on stderr. They go to the log instead. */
extern "C" void onJackMessage (const char* text)
{
    if (juce::Logger::getCurrentLogger() != nullptr && text != nullptr)
        juce::Logger::writeToLog ("JACK: " + juce::String::fromUTF8 (text));
}

void installQuitSignals()
{
    if (::pipe2 (g_quitPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        g_quitPipe[0] = g_quitPipe[1] = -1;

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGHUP, &action, nullptr);
}
} // namespace

/** The application: one main window, one instance. */
class JUCEHelloWorldApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Qel Tools"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    // One copy per user is kept by takeInstanceLock() instead.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // After the framework's own SIGINT handler, so that ours is the one in place.
        installQuitSignals();

        // Before any window or picture: the splash comes out at the scale too.
        scale = applyWindowScale (g_options.scale);

        for (const auto& warning : scale.warnings)
            std::cerr << "qel-tools: " << warning << std::endl;

        if (g_options.simulatedPedal)
        {
            simulatedPedal = std::make_unique<K390::Sim::SimPedal>();
            backend = std::make_unique<K390::Sim::SimBackend> (*simulatedPedal);

            // The simulated pedal keeps what is stored in it, as a pedal does. What a killed run
            // left half-written is removed first: this process holds the instance lock, so no
            // other one is writing it.
            K390::Sim::SimMemoryFile::removeStaleTemporaries (K390::Sim::SimMemoryFile::defaultLocation());
            memoryProblem = simulatedPedal->getMidi().useMemoryFile (K390::Sim::SimMemoryFile::defaultLocation(),
                                                                     g_options.simulatedPedalReset);

            if (memoryProblem.isNotEmpty())
                std::cerr << "qel-tools: " << memoryProblem << std::endl;
        }
        else
        {
            backend = std::make_unique<K390::LinuxBackend>();
        }

        backend->setMidiLog (std::move (g_midiLog));

        // The controller logs this too; on a terminal it is the first thing a new user sees.
        if (! backend->isPedalPresent())
            std::cerr << "qel-tools: " << K390::InstController::logNoPedal << std::endl;

        mainWindow = std::make_unique<HelloWorldWindow> (*backend);
        g_startupFinished = 1;

        // What a killed run left half-made, once the log is open (this process holds the lock).
        K390::Temporaries::sweepOwnFolders();

        // The log starts with the controller: what the simulated pedal found goes there now.
        if (memoryProblem.isNotEmpty())
            juce::Logger::writeToLog (memoryProblem);

        for (const auto& warning : scale.warnings)
            juce::Logger::writeToLog (warning);

        juce::Logger::writeToLog ("Window scale " + K390::UiScale::toText (scale.scale) + " (from " + scale.source
                                  + ").");

        // A signal that came before this is in the pipe already and is seen at once.
        if (g_quitPipe[0] >= 0)
            juce::LinuxEventLoop::registerFdCallback (g_quitPipe[0], [this] (int) { quitSignalled(); });

        if (g_options.demoJam)
            K390::openDemoJam (mainWindow->getController());

        if (g_options.demoRecord)
            if (const auto problem = K390::recordOnFirstRecorder (mainWindow->getController()); problem.isNotEmpty())
                std::cerr << "qel-tools: cannot record: " << problem << std::endl;

        if (g_options.screenshotFile.isNotEmpty())
            screenshot = std::make_unique<Screenshot> (
                *mainWindow, juce::File::getCurrentWorkingDirectory().getChildFile (g_options.screenshotFile),
                g_options.screenshotSection);
    }

    void shutdown() override
    {
        if (g_quitPipe[0] >= 0)
            juce::LinuxEventLoop::unregisterFdCallback (g_quitPipe[0]);

        screenshot.reset();
        mainWindow.reset();
        backend.reset();
        simulatedPedal.reset();
    }

    void systemRequestedQuit() override { quit(); }

    /** With no component focused (a dialog has just closed, and the window manager has not given
        the main window the focus back yet), the framework asks the application: the commands
        still reach the main component. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override
    {
        return mainWindow != nullptr ? mainWindow->getMainComponent() : nullptr;
    }

    /** The framework's own quit command takes no key: Ctrl+Q is the "Exit" command, which asks
        about unsaved edits first and is disabled while a song preview plays. */
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) override
    {
        juce::JUCEApplication::getCommandInfo (id, result);

        if (id == juce::StandardApplicationCommandIDs::quit)
            result.defaultKeypresses.clear();
    }

private:
    /** On the message thread, woken by the quit pipe. */
    void quitSignalled()
    {
        char drained[16];

        while (::read (g_quitPipe[0], drained, sizeof (drained)) > 0)
        {
        }

        if (g_quitSignal == 0 || quitting)
            return;

        quitting = true;

        // Before the windows go: what is being recorded becomes a take (told on stderr, as
        // nobody may be at the screen).
        if (mainWindow != nullptr)
            mainWindow->getController().finishAllRecordings (false);

        systemRequestedQuit();
    }

    bool quitting = false;

    std::unique_ptr<K390::Sim::SimPedal> simulatedPedal;
    juce::String memoryProblem;
    K390::UiScale::Choice scale;
    std::unique_ptr<K390::PlatformBackend> backend;
    std::unique_ptr<HelloWorldWindow> mainWindow;
    std::unique_ptr<Screenshot> screenshot;
};

static juce::JUCEApplicationBase* createApplication() { return new JUCEHelloWorldApplication(); }

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    g_options = K390::parseCommandLine (args);

    if (g_options.error.isNotEmpty())
    {
        std::cerr << "qel-tools: " << g_options.error << std::endl;
        return 2;
    }

    if (g_options.help)
    {
        std::cout << K390::getHelpText();
        return 0;
    }

    if (g_options.version)
    {
        std::cout << K390::VersionText::forProgram ("qel-tools") << std::flush;
        return 0;
    }

    if (g_options.midiLogFile.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (g_options.midiLogFile);
        g_midiLog = std::make_unique<K390::MidiLog> (file);

        if (! g_midiLog->isOpen())
        {
            std::cerr << "qel-tools: cannot open the MIDI log '" << file.getFullPathName()
                      << "': " << g_midiLog->getOpenError() << std::endl;
            return 2;
        }
    }

    // One copy per user, and not while qel-pedal talks to the pedal. The framework's own instance
    // lock is machine-wide, so another user's copy or a stale lock would block everyone. Held
    // until main() returns.
    juce::String holder, lockProblem;
    const auto instanceLock = K390::InstanceLock::take ("qel-tools", holder, lockProblem);

    if (instanceLock == nullptr)
    {
        juce::String why ("another copy of Qel Tools or qel-pedal is running");

        if (lockProblem.isNotEmpty())
            why = "cannot make sure that no other copy runs: " + lockProblem;
        else if (holder == "qel-pedal")
            why = "qel-pedal is using the pedal; start Qel Tools when it has finished";
        else if (holder == "qel-tools")
            why = "Qel Tools is already running";

        std::cerr << "qel-tools: " << why << std::endl;
        return 1;
    }

    jack_set_error_function (onJackMessage);
    jack_set_info_function (onJackMessage);
    K390::AlsaMessages::routeToLog();

    // The quit path is in place before the long start-up work begins.
    installQuitSignals();

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
