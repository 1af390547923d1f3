#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390
{

/** The devices the application talks to: the real ones of this computer, or the simulated pedal.
    Apart from this choice, the application's code paths are the same for both. */
class PlatformBackend
{
public:
    virtual ~PlatformBackend() = default;

    /** A short name for the log ("Linux", "Simulated pedal"). */
    virtual juce::String getName() const = 0;

    /** Registers the audio device types the application may open. Called before the manager
        scans; a back end that registers none leaves the framework's own types (ALSA, JACK). */
    virtual void addAudioDeviceTypes (juce::AudioDeviceManager& manager) = 0;

    /** The presence test: whether the pedal is attached to the computer now. */
    virtual bool isPedalPresent() = 0;
};

} // namespace K390
