// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "platform/CPUResource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace K390
{

/** The processor load as a lit bar on the meter's face, measured once a second while the meter
    runs. Message thread. */
class CpuMeter : public juce::Component, private juce::Timer
{
public:
    /** `statFile`: where the kernel's tick counters are read (a fixture in tests). */
    explicit CpuMeter (const juce::File& statFile = juce::File (CPUResource::defaultStatFile));

    /** Starts and stops the measurements (one every `periodMs`). */
    void start() { startTimer (periodMs); }
    void stop() { stopTimer(); }
    bool isRunning() const { return isTimerRunning(); }

    /** Takes one measurement and repaints: what each timer tick does. */
    void measure();

    /** The load shown, 0 to 1. */
    float getLoad() const noexcept { return load; }

    /** The lit part of the bar for `load`, in pixels of a bar `barWidth` wide. */
    static int litWidth (int barWidth, float load) noexcept;

    void paint (juce::Graphics& g) override;

    static constexpr int periodMs = 1000;
    static constexpr int barX = 51;
    static constexpr int barY = 6;

private:
    void timerCallback() override { measure(); }

    CPUResource resource;
    float load = 0.0f;
    juce::Image skin, bar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CpuMeter)
};

/** The floating "CPU Meter" window: always on top, not resizable, not in the task bar, centred
    when made; its close button hides it (Escape does not) and brings `owner` to the front.
    Created once and shown on request. Message thread. */
class CpuMeterWindow : public juce::DialogWindow
{
public:
    /** `owner` (not owned, may be null): what comes to the front when the window closes. */
    explicit CpuMeterWindow (juce::Component* owner,
                             const juce::File& statFile = juce::File (CPUResource::defaultStatFile));

    /** Starts the meter, makes the window visible and brings it to the front. */
    void show();

    void closeButtonPressed() override;

    CpuMeter& getMeter() noexcept { return *meter; }

private:
    juce::Component::SafePointer<juce::Component> owner;
    CpuMeter* meter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CpuMeterWindow)
};

} // namespace K390
