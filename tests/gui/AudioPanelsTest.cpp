// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/component/AudioBufferSizeSetting.h"
#include "gui/component/CpuMeter.h"
#include "support/GuiRig.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::GuiRig;

// Opens the pedal's audio through the rig, then builds the buffer size panel over that device
// manager and checks that the panel reflects the device: its sizes, its current size and its
// latency.
TEST (ConnectionPanel, OffersTheDeviceSizesShowsTheLatencyAndAppliesAChosenSize)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    auto& manager = c.pedal().getAudioDeviceManager();
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

    AudioBufferSizeSettingComponent panel (manager, "JACK");
    EXPECT_EQ (panel.getWidth(), 300);
    EXPECT_EQ (panel.getHeight(), 80);
    EXPECT_EQ (panel.getDeviceTypeText(), "JACK");
    auto& slider = panel.getSlider();
    // The slider offers only what BufferSizeSetting::offeredSizes keeps of the device's own list,
    // so a size the device cannot take is never offered.
    EXPECT_EQ (slider.getAllowedSizes(),
               BufferSizeSetting::offeredSizes (manager.getCurrentAudioDevice()->getAvailableBufferSizes()));
    EXPECT_EQ (slider.getBufferSize(), manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples());
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String (slider.getBufferSize()));
    EXPECT_EQ (panel.getChosenBufferSize(), 0);

    // A typed size is applied at once and becomes the panel's answer.
    const int other = slider.getBufferSize() == 1024 ? 256 : 1024;
    // The text goes through getValueFromText, as typing would. The synchronous notification makes
    // the panel apply the size before the next line reads it back from the device.
    slider.setValue (slider.getValueFromText (juce::String (other)), juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), other);
    EXPECT_EQ (panel.getChosenBufferSize(), other);
    // The expected text assumes the device runs at 44100 Hz.
    EXPECT_EQ (panel.getLatencyText(), BufferSizeSetting::latencyText (other, 44100.0));
    EXPECT_EQ (rig.pedal.stepAudio (1), 1);
}

TEST (CpuMeter, TheBarIsLitInProportionToTheLoadOfTheLastInterval)
{
    QelTest::ScratchFolder folder;
    const auto stat = folder / "stat";
    // Between this sample and the next, the four fields grow by 75, 0, 0 and 25, a total of 100. A
    // load of 0.75 is 75 ÷ 100, with the fourth field counted as idle.
    ASSERT_TRUE (stat.replaceWithText ("cpu 100 0 100 800\n"));

    CpuMeter meter (stat);
    EXPECT_GT (meter.getWidth(), CpuMeter::barX);
    ASSERT_TRUE (stat.replaceWithText ("cpu 175 0 100 825\n"));
    meter.measure();
    EXPECT_FLOAT_EQ (meter.getLoad(), 0.75f);

    EXPECT_EQ (CpuMeter::litWidth (144, 0.75f), 108);
    // 144 × 0.999 = 143.856, cut to 143.
    EXPECT_EQ (CpuMeter::litWidth (144, 0.999f), 143) << "whole pixels, rounded down";
    EXPECT_EQ (CpuMeter::litWidth (144, 1.0f), 144);
    EXPECT_EQ (CpuMeter::litWidth (144, 0.0f), 0);

    // The window runs the meter only while it is shown.
    CpuMeterWindow window (nullptr, stat);
    EXPECT_EQ (window.getName(), "CPU Meter");
    EXPECT_FALSE (window.getMeter().isRunning());
    window.show();
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.getMeter().isRunning());
    EXPECT_TRUE (window.isAlwaysOnTop());
    // Closing only hides the window, and hiding stops the meter's measuring.
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (window.getMeter().isRunning());
}
