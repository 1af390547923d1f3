#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390
{

/** Finding the pedal's audio interface among the devices the audio system lists. */
namespace AudioDeviceMatch
{
struct Found
{
    juce::String typeName;
    juce::String deviceName;

    bool isValid() const { return deviceName.isNotEmpty(); }
};

/** Whether a listed output device name belongs to the device asked for as `wanted`: the trimmed
    names compared case-insensitively, the listed one allowed to carry more text after it (Linux
    lists "USB Audio CODEC, USB Audio" and similar). */
bool nameMatches (const juce::String& listed, const juce::String& wanted);

/** Picks the best listed match for `wanted` across the manager's device types, preferring the
    direct hardware entry over the converting ones. */
Found find (juce::AudioDeviceManager& manager, const juce::String& wanted);

/** The buffer size to reopen with: `wanted` clamped into the offered range (ascending list), then
    the offered size equal to it or, failing that, the next smaller one. 0 when nothing is offered. */
int chooseBufferSize (int wanted, const juce::Array<int>& offered);
} // namespace AudioDeviceMatch

} // namespace K390
