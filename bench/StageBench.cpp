// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The drummer's and bassist's OpenGL stages at 92 x 75 with the generated meshes, drawn by the
// display's OpenGL (Mesa's software renderer under Xvfb): one stage alone, then both together, as
// the rhythm panel shows them.
//
//     qel-bench-stage [SECONDS]
//
// For each case: frames drawn per second by each stage (the goal is 30), the mean drawing time of
// one frame in milliseconds (its share of the 33 ms frame period), and the process's processor
// time as a share of one core (user and system time over wall time; the goal is a small share).

#include "gui/stage/Characters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace
{
// A bare X server without a window manager lacks properties the framework asks about: its errors
// are ignored, as the application's test runner does.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

double processSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec * 1.0e-6;
}

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

struct Window : juce::Component
{
    Window()
    {
        setBounds (40, 40, 400, 120);
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

bool measure (const char* what, int stages, double seconds)
{
    Window window;
    std::vector<std::unique_ptr<K390::StageCharacter>> characters;
    characters.push_back (std::make_unique<K390::Drummer> (nullptr, nullptr, true, juce::Image()));

    if (stages > 1)
        characters.push_back (std::make_unique<K390::Bassist> (nullptr, nullptr, true, juce::Image()));

    for (size_t i = 0; i < characters.size(); ++i)
    {
        characters[i]->setBounds (20 + 200 * (int) i, 20, 92, 75);
        window.addAndMakeVisible (*characters[i]);
        characters[i]->start();
    }

    // Until every stage draws.
    for (int waited = 0; waited < 8000; waited += 20)
    {
        bool all = true;

        for (auto& c : characters)
            all = all && c->getPlayer() != nullptr && c->getPlayer()->getFramesDrawn() > 5;

        if (all)
            break;

        pump (20);
    }

    for (auto& c : characters)
        if (c->getPlayer() == nullptr || c->getPlayer()->getFramesDrawn() <= 5)
        {
            std::fprintf (stderr, "qel-bench-stage: no OpenGL context on this display\n");
            return false;
        }

    std::vector<juce::int64> frames0, micros0;

    for (auto& c : characters)
    {
        frames0.push_back (c->getPlayer()->getFramesDrawn());
        micros0.push_back (c->getPlayer()->getDrawingMicros());
    }

    const double cpu0 = processSeconds();
    const double wall0 = juce::Time::getMillisecondCounterHiRes();
    pump ((int) (seconds * 1000.0));
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
    const double cpu = processSeconds() - cpu0;

    for (size_t i = 0; i < characters.size(); ++i)
    {
        const auto frames = characters[i]->getPlayer()->getFramesDrawn() - frames0[i];
        const auto micros = characters[i]->getPlayer()->getDrawingMicros() - micros0[i];
        const double meanMs = frames > 0 ? (double) micros / (double) frames / 1000.0 : 0.0;
        std::printf ("%-12s %-8s %8.1f frames/s %8.3f ms/frame (%.3f of the frame period)\n", what,
                     characters[i]->getName().toRawUTF8(), (double) frames / wall, meanMs, meanMs / 33.0);
    }

    std::printf ("%-12s process  %8.3f of one core\n", what, cpu / wall);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? juce::jmax (1.0, juce::String (argv[1]).getDoubleValue()) : 5.0;
    XSetErrorHandler (ignoreXError);
    auto* display = XOpenDisplay (nullptr);

    if (display != nullptr)
        XInternAtom (display, "WM_STATE", False);

    juce::ScopedJuceInitialiser_GUI juce;
    K390::StageCharacter::setResourceFolder (juce::File (QEL_BENCH_SHARE_DIR).getChildFile ("resources"));

    const bool measured = measure ("one stage", 1, seconds) && measure ("two stages", 2, seconds);

    if (display != nullptr)
        XCloseDisplay (display);

    return measured ? 0 : 1;
}
