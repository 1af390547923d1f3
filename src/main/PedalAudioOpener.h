// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "platform/AudioCandidates.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390
{

/** Opens a candidate of the pedal's audio in the controller's device manager, at the pedal's rate
    and the buffer size the settings ask for (or the nearest smaller one the device offers).

    A candidate of the framework's ALSA or JACK type is first opened once by an AudioProbe, which
    bounds the wait for a device or a server that does not answer; only one that opened there is
    opened in the device manager. A candidate that does not open (or opens at another rate) leaves
    no device open. Message thread.
*/
class PedalAudioOpener : public AudioCandidates::Opener
{
public:
    /** `bufferSetting` is the BufferSize setting: the size asked for (0: none yet), and where the
        size of an open that succeeds is stored. `firstRun` (the first start, which made the user
        folders) asks the device for its own size first and then for the fallback size. */
    PedalAudioOpener (juce::AudioDeviceManager& manager, int& bufferSetting, bool firstRun);

    AudioCandidates::Attempt open (const AudioCandidates::Candidate& candidate) override;

    /** The longest a probe may take before its candidate counts as not answering: longer than
        the framework's own wait for an ALSA device that opened to start (5 s), so that such a
        device is reported with the framework's reason. */
    static constexpr int probeTimeoutMs = 8000;

    /** The buffer size tried when the first one fails, and on the first run (10 ms). */
    static constexpr int fallbackBufferSize = 441;

private:
    /** Makes `typeName` the manager's current type without opening any of its devices. */
    void selectType (const juce::String& typeName);

    /** Opens the candidate's devices with `bufferSize` at the pedal's rate; false with `error` set
        when they are not open afterwards. */
    bool openDevices (const AudioCandidates::Candidate& candidate, int bufferSize, juce::String& error);

    /** Opens the input channels that are not monitors, when the first two are not the ones. */
    void chooseInputChannels();

    bool isOpen() const;
    void close();

    juce::AudioDeviceManager& manager;
    int& bufferSetting;
    const bool firstRun;

    JUCE_DECLARE_NON_COPYABLE (PedalAudioOpener)
};

} // namespace K390
