// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Start-up to the first painted main window, as the application opens it on the simulated pedal
// (real-time audio clock), with the user's folders in a private documents folder:
//   - the first start, which creates the user folders from the presets;
//   - later starts, which read the settings written by the one before.
// Timed from creating the main window until its main component has been painted on the screen.
// The splash's minimum time on screen is left out: the time it was kept up only to reach that
// minimum is subtracted.
//
//     xvfb-run -a qel-bench-startup [RUNS]
//
// Prints each kind of start in milliseconds against the goal of 500 ms.

#include "gui/GuiMain.h"
#include "lib/AppInfo.h"
#include "gui/MainWindow.h"
#include "sim/SimBackend.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
constexpr double goalMs = 500.0;

int ignoreXError (Display*, XErrorEvent*) { return 0; }

/** One start: milliseconds until the main window was painted, the splash's hold excluded. */
double startOnce()
{
    K390::Sim::SimPedal pedal (K390::Sim::SimPedal::AudioClock::realTime);
    K390::Sim::SimBackend backend (pedal);

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    auto window = std::make_unique<HelloWorldWindow> (backend);

    while (!(window->isShowing() && window->getMainComponent()->getPaintCount() > 0))
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    const double elapsed = juce::Time::getMillisecondCounterHiRes() - t0 - window->getSplashHoldMs();
    window.reset();
    return elapsed;
}

void report (const char* what, std::vector<double> ms)
{
    std::sort (ms.begin(), ms.end());
    std::printf ("%-34s %9.1f %9.1f %9.1f %10.2f\n", what, ms.front(), ms[ms.size() / 2], ms.back(),
                 ms[ms.size() / 2] / goalMs);
}
} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 5;

    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::fprintf (stderr, "qel-bench-startup: needs a display (run it under xvfb-run)\n");
        return 1;
    }

    const auto documents = juce::File::createTempFile ("qel-bench-startup");
    documents.createDirectory();
    AppInfo::setDocumentsOverride (documents);

    std::vector<double> first{startOnce()};
    std::vector<double> later;

    for (int i = 0; i < runs; ++i)
        later.push_back (startOnce());

    AppInfo::setDocumentsOverride ({});
    documents.deleteRecursively();

    std::printf ("Start-up to the first painted main window (ms; splash minimum excluded)\n");
    std::printf ("%-34s %9s %9s %9s %10s\n", "", "min", "median", "max", "of 500 ms");
    report ("first start (presets copied)", first);
    report ("later starts", later);
    return 0;
}
