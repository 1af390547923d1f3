// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The small drawings that refresh from timers ask for a repaint only when what they draw changes:
// the level meters, the recorder's level display, its sliders and range bars, and the rhythm
// panel's read-outs. An application at rest then draws nothing. The repaints are counted through
// the component's cached image (support/RepaintCounter.h), not by painting.

#include "audio/FreqRes16Band.h"
#include "gui/component/FrameTicker.h"
#include "gui/component/LvMeter.h"
#include "gui/recorder/ABPoints.h"
#include "gui/recorder/GraEQ.h"
#include "gui/jam/SliderEx.h"
#include "gui/rhythmer/RhythmerWidgets.h"
#include "support/AppRig.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using QelTest::RepaintCounter;

namespace
{
/** Answers a scripted level for the left channel per poll (then -1: none new); the right channel
    never has one. */
struct ScriptedLevels : LvMeterListener
{
    int getValue (LvMeter*, int channel) override
    {
        return channel == 0 && next < answers.size() ? answers[next++] : -1;
    }

    std::vector<int> answers;
    size_t next = 0;
};

/** `c` sized and visible, with a repaint counter attached. */
RepaintCounter& counted (juce::Component& c, int w, int h)
{
    c.setBounds (0, 0, w, h);
    c.setVisible (true);
    return RepaintCounter::attach (c);
}

juce::Image knob (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }
} // namespace

TEST (QuietDrawing, AMeterRepaintsOnlyWhenABarsDrawnLengthOrItsOverloadLightChanges)
{
    // One poll per answer (-1: no new level, the bar falls to 80 %). The bar is 39 pixels for
    // levels 0-511: 300 and 301 both draw 22 pixels, 320 draws 24.
    const struct
    {
        std::vector<int> answers;
        int repaints;
        const char* what;
    } cases[] = {
        { { 300, 300, 300, 300 }, 1, "the same level polled again and again" },
        { { 300, 301, 300, 301 }, 1, "levels that draw the same bar" },
        { { 300, 320, 300 }, 3, "levels a pixel or more apart" },
        { { 600, 4000, 510 }, 1, "an overload held: full bar, light on" },
        { { -1, -1, -1, -1 }, 0, "silence from the start" },
        { { 0, 0, 1, 14 }, 1, "levels too small for a pixel, then one" },
    };

    for (const auto& k : cases)
    {
        ScriptedLevels source;
        source.answers = k.answers;
        LvMeter meter (&source);
        meter.setPolling (false);
        auto& repaints = counted (meter, 43, 9);

        for (size_t i = 0; i < k.answers.size(); ++i)
            meter.tick();

        EXPECT_EQ (repaints.count, k.repaints) << k.what;
    }
}

TEST (QuietDrawing, AFallingMeterStopsRepaintingOnceItsBarsAreDark)
{
    ScriptedLevels source;
    source.answers = { 511 };
    LvMeter meter (&source);
    auto& repaints = counted (meter, 43, 9);

    for (int i = 0; i < 40; ++i)
        meter.tick();

    ASSERT_EQ (meter.getLevel (0), 0) << "fallen all the way";
    const int whileFalling = repaints.count;
    EXPECT_GT (whileFalling, 5) << "the bar was drawn shorter step by step";

    for (int i = 0; i < 100; ++i)
        meter.tick();

    EXPECT_EQ (repaints.count, whileFalling) << "a dark meter draws nothing more";

    // The polling stops and starts (the main window does this while it is minimised).
    EXPECT_TRUE (meter.isPolling());
    meter.setPolling (false);
    EXPECT_FALSE (meter.isPolling());
    meter.setPolling (true);
    EXPECT_TRUE (meter.isPolling());
}

TEST (QuietDrawing, TheLevelDisplayRepaintsWhileItsBarsMoveAndNotOnceTheyAreDark)
{
    FreqRes16Band::Ptr analyser (new FreqRes16Band (1.0f));
    GraEQ display (analyser);
    auto& repaints = counted (display, 105, 37);

    for (int i = 0; i < 20; ++i)
        display.tick();

    EXPECT_EQ (repaints.count, 0) << "nothing heard, nothing drawn";

    // A loud block lights the bars; without anything new they fall dark.
    std::vector<float> left (512), right (512);

    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = (i / 8) % 2 == 0 ? 0.9f : -0.9f;

    const float* channels[2] = { left.data(), right.data() };
    analyser->process (channels, 0, (int) left.size());
    display.tick();
    EXPECT_EQ (repaints.count, 1);

    constexpr int fallTicks = 100;

    for (int i = 0; i < fallTicks; ++i)
        display.tick();

    for (int band = 0; band < FreqRes16Band::numBands; ++band)
        ASSERT_EQ (GraEQ::litLines (display.getShown (band)), 0) << band;

    const int whileFalling = repaints.count;
    EXPECT_GT (whileFalling, 1) << "the bars were drawn lower as they fell";
    EXPECT_LT (whileFalling, fallTicks) << "only ticks that changed a bar repainted";

    for (int i = 0; i < 20; ++i)
        display.tick();

    EXPECT_EQ (repaints.count, whileFalling);
}

TEST (QuietDrawing, SlidersAndRangeBarsRepaintOnlyWhenAKnobMoves)
{
    // A 212-pixel slider with a 10-pixel knob over 0 ... 4095: about 20 values per pixel.
    SliderEx slider ("Locate", knob (10, 8), nullptr);
    slider.setMaximum (4095);
    auto& sliderRepaints = counted (slider, 212, 18);

    const struct
    {
        juce::int64 maximum, value;
        bool repaint;
        const char* what;
    } sliderSteps[] = {
        { 4095, 0, false, "unchanged" },
        { 4095, 5, false, "a value within the knob's pixel" },
        { 4095, 1000, true, "a value a knob's step away" },
        { 4095, 1000, false, "the same again" },
        { 4096, 1000, false, "a maximum that moves no pixel" },
        { 8191, 1000, true, "a maximum that moves the knob" },
        { 8191, 1000, false, "the same again" },
    };

    for (const auto& s : sliderSteps)
    {
        const int before = sliderRepaints.count;
        slider.setMaximum (s.maximum);
        slider.setValue (s.value);
        EXPECT_EQ (sliderRepaints.count > before, s.repaint) << "slider: " << s.what;
    }

    ABPoints bar ("PunchBar", knob (7, 9), juce::Colours::red, nullptr);
    bar.setMaximum (4095);
    bar.setPosition (1000, 3000);
    auto& barRepaints = counted (bar, 212, 9);

    const struct
    {
        juce::int64 maximum, a, b;
        bool repaint;
        const char* what;
    } barSteps[] = {
        { 4095, 1000, 3000, false, "the recorder panel's refresh with nothing changed" },
        { 4096, 1000, 3000, false, "a longer jam by a sample: no knob moves" },
        { 4095, 1003, 3000, false, "a point within its knob's pixel" },
        { 4095, 1500, 3000, true, "a point that moves its knob" },
        { 8191, 1500, 3000, true, "a maximum that moves the knobs" },
        { 1000, 1500, 3000, true, "a maximum below both points pulls them in" },
        { 1000, 1000, 1000, false, "the points where the maximum left them" },
    };

    for (const auto& s : barSteps)
    {
        const int before = barRepaints.count;
        bar.setMaximum (s.maximum);
        bar.setPosition (s.a, s.b);
        EXPECT_EQ (barRepaints.count > before, s.repaint) << "range bar: " << s.what;
    }

    // The span is drawn fainter while the bar is disabled.
    const int before = barRepaints.count;
    bar.setEnabled (false);
    EXPECT_GT (barRepaints.count, before) << "disabled";
    bar.setEnabled (false);
    const int disabled = barRepaints.count;
    bar.setEnabled (true);
    EXPECT_GT (barRepaints.count, disabled) << "enabled again";
}

TEST (QuietDrawing, TheRhythmReadOutsRepaintOnlyWhenTheirTextOrSegmentsChange)
{
    struct Silent : PlayBBTListener, PlayTimeListener, RhyLvMeterListener
    {
        void playBBTUpdate() override {}
        void playTimeUpdate() override {}
        void meterUpdate (RhyLvMeter*) override {}
    } silent;

    PlayBBT bbt (&silent);
    PlayTime time (&silent);
    RhyLvMeter meter (&silent, juce::Image (juce::Image::ARGB, 13, 50, true));
    auto& bbtRepaints = counted (bbt, 36, 10);
    auto& timeRepaints = counted (time, 60, 10);
    auto& meterRepaints = counted (meter, 12, 48);

    for (int i = 0; i < 3; ++i)
    {
        bbt.setBBT (0, 0);
        time.setTime (0);
        meter.setMeter (0.0f);
    }

    EXPECT_EQ (bbtRepaints.count, 0);
    EXPECT_EQ (timeRepaints.count, 0);
    EXPECT_EQ (meterRepaints.count, 0) << "silence, as the meter starts";

    bbt.setBBT (0, 1);
    bbt.setBBT (0, 1);
    time.setTime (1);
    time.setTime (1);
    meter.setMeter (0.5f);
    meter.setMeter (0.6f);
    EXPECT_EQ (bbtRepaints.count, 1);
    EXPECT_EQ (timeRepaints.count, 1);
    EXPECT_EQ (meterRepaints.count, 1) << "two levels that light the same six segments";

    // Their text is drawn dimmed while disabled.
    bbt.setEnabled (false);
    time.setEnabled (false);
    EXPECT_EQ (bbtRepaints.count, 2);
    EXPECT_EQ (timeRepaints.count, 2);
}

TEST (QuietDrawing, ATickerFollowsTheWindowsFramesAndATimerOnlyStandsInWithoutAWindow)
{
    juce::Component window, panel;
    window.setSize (200, 100);
    panel.setSize (50, 20);
    int calls = 0;
    FrameTicker ticker (panel, 40, [&calls] { ++calls; });
    EXPECT_FALSE (ticker.isRunning());

    ticker.start();
    EXPECT_TRUE (ticker.isRunning());
    EXPECT_FALSE (ticker.followsFrames()) << "on no window: its own timer";
    EXPECT_TRUE (AppRig::waitFor ([&calls] { return calls >= 2; }, 3000));

    // Put on a window, the frames drive it and its timer rests.
    window.addToDesktop (0);
    window.setVisible (true);
    window.addAndMakeVisible (panel);
    EXPECT_TRUE (ticker.followsFrames());
    const int beforeFrames = calls;
    EXPECT_TRUE (AppRig::waitFor ([&] { return calls >= beforeFrames + 2; }, 3000));

    // Taken off it, the timer again.
    window.removeChildComponent (&panel);
    EXPECT_FALSE (ticker.followsFrames());
    const int beforeTimer = calls;
    EXPECT_TRUE (AppRig::waitFor ([&] { return calls >= beforeTimer + 2; }, 3000));

    // Stopped, nothing calls, on a window or not.
    window.addAndMakeVisible (panel);
    ticker.stop();
    EXPECT_FALSE (ticker.isRunning());
    const int stopped = calls;
    AppRig::pump (200);
    EXPECT_EQ (calls, stopped);
    window.removeFromDesktop();
}
