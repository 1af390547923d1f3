// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The effects editor's floor drawing with the generated effects content and the default patch:
//   - one changed control: the knob redrawn into the floor and the view composed for the screen,
//     as after each step of a knob drag;
//   - the whole floor: laid out, drawn and composed, as after a patch arrives.
//
//     qel-bench-floor [ROUNDS]
//
// Prints mean, median, 99th percentile and maximum in milliseconds, and the median as a fraction
// of one frame at 60 frames per second (16.7 ms). Runs the drawing on this thread while the
// floor thread waits.

#include "gui/floor/SectionEditor.h"
#include "lib/AppInfo.h"
#include "lib/FlyWeight.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double frameMs = 1000.0 / 60.0;

void report (const char* what, std::vector<double> ms)
{
    std::sort (ms.begin(), ms.end());
    double sum = 0.0;

    for (auto v : ms)
        sum += v;

    const double median = ms[ms.size() / 2];
    std::printf ("%-28s %9.3f %9.3f %9.3f %9.3f %11.4f\n", what, sum / (double) ms.size(), median,
                 ms[(size_t) ((double) ms.size() * 0.99)], ms.back(), median / frameMs);
}

std::vector<double> measure (int rounds, const std::function<void (int)>& run)
{
    std::vector<double> ms;
    ms.reserve ((size_t) rounds);

    for (int i = 0; i < rounds + 10; ++i)
    {
        const auto t0 = juce::Time::getHighResolutionTicks();
        run (i);
        const auto ticks = juce::Time::getHighResolutionTicks() - t0;

        if (i >= 10) // warm-up rounds are not counted
            ms.push_back (juce::Time::highResolutionTicksToSeconds (ticks) * 1.0e3);
    }

    return ms;
}
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? juce::jmax (20, juce::String (argv[1]).getIntValue()) : 500;
    juce::ScopedJuceInitialiser_GUI juce;
    AppInfo::setContentsRootOverride (juce::File (QEL_BENCH_SHARE_DIR));

    {
        SectionEditor editor (nullptr);
        auto& floor = editor.getFloorThread();
        floor.stopDrawing();
        floor.layoutAndRedraw();

        TypeUI* panel = nullptr;
        CtrlBase* knob = nullptr;

        for (int position = 0; position < SectionEditor::numPositions && knob == nullptr; ++position)
            if (auto* p = editor.getPanelAt (position))
                for (int i = 0; i < p->getNumCtrls() && knob == nullptr; ++i)
                    if (p->getCtrl (i)->getType() == CtrlBase::kindKnob && p->getCtrl (i)->getMax() > 1)
                        knob = p->getCtrl (i), panel = p;

        if (knob == nullptr)
        {
            std::fprintf (stderr, "qel-bench-floor: no effects content in %s\n", QEL_BENCH_SHARE_DIR);
            return 1;
        }

        std::printf ("Floor drawing, %d rounds (ms; the median's fraction of a 60 fps frame)\n", rounds);
        std::printf ("%-28s %9s %9s %9s %9s %11s\n", "", "mean", "median", "p99", "max", "of frame");

        report ("one changed control", measure (rounds,
                                                [&] (int i)
                                                {
                                                    {
                                                        const juce::ScopedLock sl (editor.getChain().getLock());
                                                        knob->setVal (i % (knob->getMax() + 1));
                                                        panel->edited (knob);
                                                    }

                                                    floor.redrawChangedCtrls (panel);
                                                    floor.updateSurfaceNow();
                                                }));

        report ("whole floor layout and draw", measure (juce::jmax (20, rounds / 10),
                                                        [&] (int)
                                                        {
                                                            floor.layoutAndRedraw();
                                                            floor.updateSurfaceNow();
                                                        }));
    }

    FlyWeight::deleteInstance();
    AppInfo::setContentsRootOverride ({});
    return 0;
}
