// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The jam section's drawing while the jam plays: a rhythm machine and eight recorders on the
// simulated pedal (stepped clock, a guitar on the input, one recorder recording it), one frame at
// a time:
//   - the section as on screen: the refresh of the panels on screen (their timers' work) and the
//     section painted;
//   - the whole column: every panel refreshed and painted, as if all nine were on screen.
//
//     qel-bench-jam [FRAMES]
//
// Between frames the audio runs for a frame's time (33 ms at 30 frames per second); that is not
// counted. Prints mean, median, 99th percentile and maximum in milliseconds, and the median as a
// fraction of the 4 ms goal per frame. Software rendering into an image, as the X11 peer does.

#include "audio/Synchronizer.h"
#include "gui/recorder/RecorderUI.h"
#include "gui/rhythmer/RhythmerUI.h"
#include "gui/SectionJam.h"
#include "support/GuiRig.h"
#include "support/SmfBytes.h"
#include "support/RhythmFixture.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double goalMs = 4.0;
constexpr int recorders = 8;

void report (const char* what, std::vector<double> ms)
{
    std::sort (ms.begin(), ms.end());
    double sum = 0.0;

    for (auto v : ms)
        sum += v;

    const double median = ms[ms.size() / 2];
    std::printf ("%-30s %9.3f %9.3f %9.3f %9.3f %9.3f\n", what, sum / (double) ms.size(), median,
                 ms[(size_t) ((double) ms.size() * 0.99)], ms.back(), median / goalMs);
}

/** One song of one 4/4 bar with a chord text, in the presets and the user's folders. */
void writeSong (const QelTest::TempFolders& folders)
{
    using QelTest::SmfBytes;
    const auto bar = SmfBytes::file ({ SmfBytes::event (0, { 0x99, 36, 100 }), SmfBytes::event (480, { 0x89, 36, 0 }),
                                       SmfBytes::event (1440, { 0x99, 38, 100 }), SmfBytes::endOfTrack() });

    for (const auto& root : { folders.contents(), folders.userRoot() })
        QelTest::OneBarSong { .midi = bar, .bars = 4, .extra = "<DispChord>E.......A.......B.......E.......</DispChord>" }
            .writeInto (root);
}
} // namespace

int main (int argc, char** argv)
{
    using namespace K390;
    const int frames = argc > 1 ? juce::jmax (20, juce::String (argv[1]).getIntValue()) : 300;
    juce::ScopedJuceInitialiser_GUI juce;

    {
        QelTest::GuiRig rig;
        rig.folders.createUserFolders();
        writeSong (rig.folders);
        rig.pedal.setGuitarPitches ({ 440.0, 330.0 });
        rig.pedal.setGuitarLevel (0.5f);
        auto& controller = rig.start();

        while (controller.DirectCall (InstController::RemoveJamItem, PlayableItem::RecorderItem, 0, 0, nullptr) != 0)
        {
        }

        controller.toolSets().saveInto (rig.folders.userFolder ("toolsets").getChildFile ("Bench").getFullPathName());
        controller.DirectCall (InstController::AddJamItem, PlayableItem::RhythmMachine, 0, 0, nullptr);

        for (int i = 0; i < recorders; ++i)
            controller.DirectCall (InstController::AddJamItem, PlayableItem::RecorderItem, 0, 0, nullptr);

        auto& section = rig.main().getJamSection();
        section.UpdateAndDrawReq();
        const auto panels = section.getPanels();
        auto* rhythm = dynamic_cast<RhythmerUI*> (panels[0].get());

        if (rhythm == nullptr || panels.size() != recorders + 1)
        {
            std::fprintf (stderr, "qel-bench-jam: the jam did not open (%d panels)\n", panels.size());
            return 1;
        }

        // The first recorder records the guitar while the rhythm machine plays.
        auto* first = dynamic_cast<RecorderUI*> (panels[1].get());
        first->getButton ("Rec").triggerClick();
        rhythm->getPlayButton().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        const int blocksPerFrame = juce::jmax (1, (int) (44100.0 / 30.0) / juce::jmax (1, DspMain::s_blockSize.load()));

        auto refresh = [rhythm] (JamItem* panel)
        {
            if (panel == rhythm)
            {
                rhythm->timerCallback();
                rhythm->locateBarUpdate();
                rhythm->playTimeUpdate();
                rhythm->playBBTUpdate();
                rhythm->ChordProgressUpdate();
                rhythm->meterUpdate (&rhythm->getDrumMeter());
                rhythm->meterUpdate (&rhythm->getBassMeter());
            }
            else if (auto* recorder = dynamic_cast<RecorderUI*> (panel))
            {
                recorder->UpdateAndDrawReq();
                recorder->getLevelDisplay().tick();
            }
        };

        auto measure = [&] (const std::function<void()>& frame)
        {
            std::vector<double> ms;

            for (int i = 0; i < frames + 10; ++i)
            {
                rig.pedal.stepAudio (blocksPerFrame);
                const auto t0 = juce::Time::getHighResolutionTicks();
                frame();
                const auto ticks = juce::Time::getHighResolutionTicks() - t0;

                if (i >= 10) // warm-up frames are not counted
                    ms.push_back (juce::Time::highResolutionTicksToSeconds (ticks) * 1.0e3);
            }

            return ms;
        };

        juce::Image screen (juce::Image::ARGB, section.getWidth(), section.getHeight(), true);
        std::vector<juce::Image> column;

        for (auto* panel : panels)
            column.emplace_back (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);

        std::printf ("Jam section, a rhythm machine and %d recorders playing, %d frames (ms; the median's "
                     "fraction of the %.0f ms goal)\n",
                     recorders, frames, goalMs);
        std::printf ("%-30s %9s %9s %9s %9s %9s\n", "", "mean", "median", "p99", "max", "of goal");

        report ("section as on screen", measure (
                                            [&]
                                            {
                                                for (auto* panel : panels)
                                                    if (panel->getBottom() >= 1 && panel->getY() < section.getHeight())
                                                        refresh (panel);

                                                juce::Graphics g (screen);
                                                section.paintEntireComponent (g, true);
                                            }));

        report ("whole column (9 panels)", measure (
                                               [&]
                                               {
                                                   for (int p = 0; p < panels.size(); ++p)
                                                   {
                                                       refresh (panels[p]);
                                                       juce::Graphics g (column[(size_t) p]);
                                                       panels[p]->paintEntireComponent (g, true);
                                                   }
                                               }));

        if (Synchronizer::getInstance()->getState().isStopped())
            std::fprintf (stderr, "qel-bench-jam: the transport was not running\n");

        Synchronizer::getInstance()->getState().StopImmediately();
        section.stopUpdatingJamSection();
    }

    return 0;
}
