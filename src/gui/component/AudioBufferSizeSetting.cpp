// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AudioBufferSizeSetting.h"

#include "EmbeddedPictures.h"
#include "ResImages.h"
#include "look/Palette.h"

namespace K390
{
namespace
{
// The accent of the panel's text, outlines, track and thumb.
const juce::Colour orange{ 0xFFFF9900 };
} // namespace

BufferSizeSlider::BufferSizeSlider (BufferSizeSetting::CurveType curveToUse)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft),
      curve (curveToUse)
{
    // An editable 50 x 16 box to the left of the slider, so a size can be typed.
    setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 16);
}

void BufferSizeSlider::setAllowedSizes (const juce::Array<int>& sizes)
{
    // Stored before the range is set, since the slider's text comes from these sizes.
    allowed = sizes;

    // An empty list leaves the range as it was.
    if (allowed.isEmpty())
        return;

    const double low = BufferSizeSetting::toPosition (curve, allowed.getFirst());
    const double high = BufferSizeSetting::toPosition (curve, allowed.getLast());
    // The range is in curve positions. The maximum is kept above the minimum so that a single
    // offered size still gives a usable range. The linear curve steps by whole units, the others
    // finely.
    setRange (low, juce::jmax (high, low + 0.00001), curve == BufferSizeSetting::linear ? 1.0 : 0.00001);
}

void BufferSizeSlider::setBufferSize (int size, juce::NotificationType notification)
{
    setValue (BufferSizeSetting::toPosition (curve, size), notification);
}

juce::String BufferSizeSlider::getTextFromValue (double value)
{
    // The box shows the offered size picked for the position, not the raw position.
    return juce::String (BufferSizeSetting::toSize (curve, value, allowed));
}

double BufferSizeSlider::getValueFromText (const juce::String& text)
{
    // The typed text is read as an integer after trimming ("256" gives 256, text without a leading
    // number gives 0). The slider then shows the offered size for that position.
    return BufferSizeSetting::toPosition (curve, text.trim().getIntValue());
}

//==============================================================================
AudioSettingLookAndFeel::AudioSettingLookAndFeel()
{
    // One dark scheme for the combo boxes, pop-up menus, the slider and its text box, and the
    // editor used when typing into it.
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
    setColour (juce::ComboBox::textColourId, orange);
    setColour (juce::ComboBox::outlineColourId, orange);
    setColour (juce::ComboBox::arrowColourId, orange);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF1A1A1A));
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, orange.darker (0.4f));
    setColour (juce::Slider::textBoxTextColourId, orange);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::black);
    setColour (juce::Slider::textBoxOutlineColourId, orange);
    setColour (juce::Slider::textBoxHighlightColourId, orange.withAlpha (0.4f));
    setColour (juce::Slider::trackColourId, orange.darker (0.3f));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF303030));
    setColour (juce::Slider::thumbColourId, orange);
    setColour (juce::TextEditor::textColourId, orange);
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    setColour (juce::TextEditor::highlightColourId, orange.withAlpha (0.4f));
}

//==============================================================================
AudioBufferSizeSettingComponent::AudioBufferSizeSettingComponent (juce::AudioDeviceManager& managerToUse,
                                                                  const juce::String& deviceType)
    : manager (managerToUse)
{
    // The children inherit this look; the destructor clears it before the lookAndFeel member is
    // destroyed.
    setLookAndFeel (&lookAndFeel);

    // Each label is white, 16 pixels high, placed at the given spot and shown.
    auto label = [this] (juce::Label& l, const juce::String& text, int x, int y, int w)
    {
        l.setText (text, juce::dontSendNotification);
        l.setColour (juce::Label::textColourId, juce::Colours::white);
        l.setFont (Palette::font (13.5f));
        l.setBounds (x, y, w, 16);
        addAndMakeVisible (l);
    };

    label (sizeLabel, "Buffer Size", 10, 10, 100);
    label (latencyLabel, "Latency", 10, 35, 90);
    label (latency, "---", 100, 35, 100);
    label (deviceTypeLabel, "Audio", 10, 58, 90);
    label (deviceTypeValue, deviceType.isNotEmpty() ? deviceType : juce::String ("---"), 100, 58, 110);

    auto* device = manager.getCurrentAudioDevice();
    // With no device open, the offered sizes are worked out from an empty list.
    slider.setAllowedSizes (
        BufferSizeSetting::offeredSizes (device != nullptr ? device->getAvailableBufferSizes() : juce::Array<int>()));

    // No notification, so opening the panel does not send the current size back to the device.
    if (device != nullptr)
        slider.setBufferSize (device->getCurrentBufferSizeSamples(), juce::dontSendNotification);

    // The latency of the size in use, from the start.
    showLatency (slider.getBufferSize());

    slider.setBounds (100, 10, 200, 16);
    // The listener is added after the initial value is set, so the setup applies nothing.
    slider.addListener (this);
    addAndMakeVisible (slider);

    const auto off = EmbeddedPictures::get (ResGlobal::close_off_png, ResGlobal::close_off_pngSize);
    const auto on = EmbeddedPictures::get (ResGlobal::close_on_png, ResGlobal::close_on_pngSize);
    closeButton.setName ("Close Button");
    // The off picture for normal and hover, the on picture while pressed.
    closeButton.setImages (false, false, true, off, 1.0f, {}, off, 1.0f, {}, on, 1.0f, {});
    closeButton.setBounds (222, 50, off.getWidth(), off.getHeight());
    closeButton.onClick = [this]
    {
        // Closes the enclosing dialog with result 0; outside a dialog a click does nothing.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);
    };
    addAndMakeVisible (closeButton);

    setSize (300, 80);
}

AudioBufferSizeSettingComponent::~AudioBufferSizeSettingComponent() { setLookAndFeel (nullptr); }

void AudioBufferSizeSettingComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (backgroundColour)); }

void AudioBufferSizeSettingComponent::showLatency (int size)
{
    auto* device = manager.getCurrentAudioDevice();
    // Without a device the rate passed is 0.0.
    latency.setText (BufferSizeSetting::latencyText (size, device != nullptr ? device->getCurrentSampleRate() : 0.0),
                     juce::dontSendNotification);
}

void AudioBufferSizeSettingComponent::sliderValueChanged (juce::Slider*)
{
    // The latency follows every change, a drag included, even before the size is applied.
    showLatency (slider.getBufferSize());

    // A size typed into the box is applied at once; a drag is applied when it ends.
    if (! dragging)
        applyChosenSize();
}

void AudioBufferSizeSettingComponent::sliderDragEnded (juce::Slider*)
{
    // Cleared before applying, so later value changes (typed sizes) apply at once again.
    dragging = false;
    applyChosenSize();
}

void AudioBufferSizeSettingComponent::applyChosenSize()
{
    auto* device = manager.getCurrentAudioDevice();
    const int size = slider.getBufferSize();

    // Nothing happens without a device, for a size of 0 or less, or for the size already in use.
    if (device == nullptr || size <= 0 || size == device->getCurrentBufferSizeSamples())
        return;

    // lastApplied changes only when setDeviceSetting answers a non-zero size.
    if (const int applied = BufferSizeSetting::setDeviceSetting (manager, size, device->getCurrentSampleRate());
        applied != 0)
        lastApplied = applied;

    // The device is fetched again because setting the size may replace it. The slider and latency
    // then show the size it really runs with, so a refused size snaps back without a notification.
    if (auto* now = manager.getCurrentAudioDevice())
    {
        slider.setBufferSize (now->getCurrentBufferSizeSamples(), juce::dontSendNotification);
        showLatency (now->getCurrentBufferSizeSamples());
    }
}

} // namespace K390
