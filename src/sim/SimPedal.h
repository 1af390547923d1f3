// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "PluckedStringSource.h"
#include "SimPedalMidi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace K390::Sim
{
class SimAudioIODevice;
class SimHotPlugMonitor;

/** The simulated P4v: a pedal that behaves towards the application as the real one does.

    This object holds the pedal's state shared by its faces towards the computer: whether it is
    plugged in (and the USB notifications that plugging and unplugging send), its audio interface
    (a guitar on the input, the clock that drives the blocks) and its MIDI side (getMidi()). With
    the real-time clock the audio device runs blocks on its own thread at the pace of the sample
    rate; with the stepped clock nothing runs until a test calls stepAudio().
*/
class SimPedal
{
public:
    enum class AudioClock
    {
        realTime,
        stepped
    };

    explicit SimPedal (AudioClock clock = AudioClock::realTime);
    ~SimPedal();

    //==============================================================================
    bool isPlugged() const noexcept { return plugged.load(); }

    /** Plugging in and unplugging each send one USB notification to every hot-plug monitor;
        plugging in an already plugged pedal (or unplugging an unplugged one) sends none. */
    void plug();
    void unplug();

    /** Counts the times the pedal was plugged in; the MIDI ports of one plugging die with it. */
    int getPlugGeneration() const noexcept { return plugGeneration.load(); }

    /** A USB notification for another device with the pedal's identity (the pedal itself does
        not change). */
    void announceOtherDevice();

    /** The port name of the pedal's MIDI input and output. */
    static constexpr const char* midiPortName = "P4v MIDI 1";

    /** The pedal's MIDI side: its system-exclusive peer, memory, knobs and faults. */
    SimPedalMidi& getMidi() noexcept { return midi; }

    /** Used by the hot-plug monitors. */
    void addHotPlugMonitor (SimHotPlugMonitor* monitor);
    void removeHotPlugMonitor (SimHotPlugMonitor* monitor);

    //==============================================================================
    AudioClock getAudioClock() const noexcept { return clock; }

    /** The guitar on the input. Changes are applied under the input lock, so they may be made
        while the audio runs. */
    void setGuitarPitches (const std::vector<double>& hz);
    void setGuitarLevel (float level);
    void setGuitarPluckInterval (double seconds);

    /** Latencies the audio device reports, in samples. */
    void setLatencies (int inputSamples, int outputSamples);
    int getInputLatency() const noexcept { return inputLatency.load(); }
    int getOutputLatency() const noexcept { return outputLatency.load(); }

    /** Stepped clock: runs `blocks` audio blocks on the calling thread. Answers how many ran (0
        when no device is running or the pedal is unplugged). */
    int stepAudio (int blocks);

    /** Blocks delivered to the application so far. */
    juce::int64 getBlocksRendered() const noexcept { return blocksRendered.load(); }

    /** A copy of the application's output in the most recent block. */
    juce::AudioBuffer<float> getLastOutput() const;

    /** A copy of the input (the guitar) the application got in the most recent block. */
    juce::AudioBuffer<float> getLastInput() const;

    //==============================================================================
    // Used by the simulated audio device.
    void renderInput (float* left, float* right, int n);
    void deliveredBlock (const float* const* outputs, int n);
    void deviceStarted (SimAudioIODevice* device);
    void deviceStopped (SimAudioIODevice* device);

private:
    const AudioClock clock;
    std::atomic<bool> plugged { true };
    std::atomic<int> inputLatency { 0 }, outputLatency { 0 };
    std::atomic<juce::int64> blocksRendered { 0 };

    juce::CriticalSection inputLock;
    PluckedStringSource guitar;

    juce::CriticalSection deviceLock;
    SimAudioIODevice* runningDevice = nullptr;

    mutable juce::CriticalSection outputLock;
    juce::AudioBuffer<float> lastOutput;
    juce::AudioBuffer<float> lastInput;

    std::atomic<int> plugGeneration { 1 };
    juce::CriticalSection monitorLock;
    std::vector<SimHotPlugMonitor*> monitors;
    void notifyMonitors();

    SimPedalMidi midi { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimPedal)
};

} // namespace K390::Sim
