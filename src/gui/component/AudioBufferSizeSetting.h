// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/BufferSizeSetting.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** A slider over the buffer sizes a device offers, on a chosen curve (see BufferSizeSetting):
    its text shows the size for its position and typed sizes move it there. */
class BufferSizeSlider : public juce::Slider
{
public:
    explicit BufferSizeSlider (BufferSizeSetting::CurveType curve = BufferSizeSetting::squareRoot);

    /** The sizes the slider chooses from (ascending); sets the range from the smallest to the
        largest. */
    void setAllowedSizes (const juce::Array<int>& sizes);
    const juce::Array<int>& getAllowedSizes() const noexcept { return allowed; }

    /** The size at the slider's position, and the position of a size. */
    int getBufferSize() const { return BufferSizeSetting::toSize (curve, getValue(), allowed); }
    void setBufferSize (int size, juce::NotificationType notification);

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;

private:
    BufferSizeSetting::CurveType curve;
    juce::Array<int> allowed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferSizeSlider)
};

/** The dark combo boxes, pop-up menus and slider text box of the connection panel. */
class AudioSettingLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AudioSettingLookAndFeel();
};

/** The connection setting panel (300 x 80): the audio device's buffer size on a slider with the
    latency it gives, and the audio device type the pedal's audio last opened through.

    A size chosen (a drag ended, or a size typed) is applied to the device at once; a size the
    device refuses is replaced by the size it runs with, which the panel then shows. Message
    thread.
*/
class AudioBufferSizeSettingComponent : public juce::Component, private juce::Slider::Listener
{
public:
    /** `deviceType`: the device type to show ("JACK", "ALSA"); empty shows "---". */
    AudioBufferSizeSettingComponent (juce::AudioDeviceManager& manager, const juce::String& deviceType);
    ~AudioBufferSizeSettingComponent() override;

    void paint (juce::Graphics& g) override;

    /** The buffer size last applied to the device, 0 when none was. */
    int getChosenBufferSize() const noexcept { return lastApplied; }

    /** Applies the slider's size to the device when it differs from the device's own (what the
        end of a drag does). */
    void applyChosenSize();

    BufferSizeSlider& getSlider() noexcept { return slider; }
    juce::String getLatencyText() const { return latency.getText(); }
    juce::String getDeviceTypeText() const { return deviceTypeValue.getText(); }

    static constexpr juce::uint32 backgroundColour = 0xFF0E0E0E;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { dragging = true; }
    void sliderDragEnded (juce::Slider*) override;
    void showLatency (int size);

    juce::AudioDeviceManager& manager;
    AudioSettingLookAndFeel lookAndFeel;
    juce::Label sizeLabel, latencyLabel, latency, deviceTypeLabel, deviceTypeValue;
    BufferSizeSlider slider;
    juce::ImageButton closeButton;
    int lastApplied = 0;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioBufferSizeSettingComponent)
};

} // namespace K390
