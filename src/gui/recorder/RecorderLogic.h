// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

/** The rules of the recorder panel, kept apart from its components: its modes, which controls
    each mode enables, the speed slider's steps and refusals, the slider range and the time
    texts. Sample counts are 64-bit. Pure functions: any thread. */
namespace RecorderLogic
{
enum Mode
{
    Stopped = 0,  // power on, transport stopped
    Playing = 1,  // transport playing
    Starting = 2, // start requested, restarting or counting in
    Off = 3       // power off
};

/** The panel's mode from the power toggle and the transport state (0-4). */
int panelMode (bool power, int transportState) noexcept;

/** What each mode enables. */
struct Enables
{
    bool power = false, newOpen = false, undo = false, redo = false;
    bool transport = false; // mute, level, pan, locate, play and stop
    bool speed = false, record = false, snap = false;
    bool ranges = false; // punch and loop toggles and bars
    bool close = false;
};

/** `recording`: the recording state is 2; `speed` in percent (0 and 100 are normal). */
Enables enablesFor (int mode, bool recording, int speed, bool hasRhythm, bool transportStopped, bool canUndo,
                    bool canRedo) noexcept;

/** The speed slider's highest step (normal speed). */
constexpr int speedSteps = 10;

/** Speed slider steps 0 ... speedSteps and speeds in percent: step x 5 + 50, normal speed at the
    top step; a speed between two steps shows at the step below it. */
int speedForStep (int step) noexcept;
int stepForSpeed (int speed) noexcept;
bool isNormalSpeed (int speed) noexcept;

/** Whether a change from speed `from` to `to` may happen in `mode`: crossing between normal and
    slowed speeds only while stopped (mode 0). */
bool speedChangeAllowed (int from, int to, int mode) noexcept;

/** The sliders' range: the jam's longest item plus a minute, at least the position. */
juce::int64 sliderRange (juce::int64 longestItem, double sampleRate, juce::int64 position) noexcept;

/** A range turned on with both points at 0 gets its end at `sliderMaximum` - 1. */
void openEmptyRange (juce::int64& start, juce::int64& end, juce::int64 sliderMaximum) noexcept;

/** "m:ss.cc" (minutes, seconds, hundredths) of `samples` at `rate` (44100 when not positive):
    6.41 s is "0:06.41". */
juce::String timeText (juce::int64 samples, double rate);

/** The speed as the panel and its tool tip show it: "70 %" ("100 %" at normal speed). */
juce::String speedText (int speed);

/** Why Rec is greyed for a track at `speed` transposed by `pitchCents`; empty when it is not for
    either reason. */
juce::String recordRefusal (int speed, int pitchCents);
} // namespace RecorderLogic
