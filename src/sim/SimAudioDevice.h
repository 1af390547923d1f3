// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SimPedal.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace K390::Sim
{

/** The simulated pedal's USB audio interface "USB Audio CODEC ": 2 in, 2 out, 44100 Hz. */
class SimAudioIODevice : public juce::AudioIODevice, private juce::Thread
{
public:
    SimAudioIODevice (SimPedal& pedal, const juce::String& name);
    ~SimAudioIODevice() override;

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 512, 1024, 2048 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 16; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return pedal.getOutputLatency(); }
    int getInputLatencyInSamples() override { return pedal.getInputLatency(); }

    /** Runs one block: the guitar into the inputs, the callback, the outputs back to the pedal.
        Does nothing when the device is not started or the pedal is unplugged. */
    bool renderBlock();

    static constexpr int minBufferSize = 16;
    static constexpr int maxBufferSize = 4096;

private:
    void run() override;

    SimPedal& pedal;
    bool opened = false;
    int bufferSize = 512;
    juce::BigInteger activeInputs, activeOutputs;
    juce::String lastError;

    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::AudioBuffer<float> inputBuffer, outputBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimAudioIODevice)
};

/** The device type that lists the simulated pedal's audio interface while it is plugged in. */
class SimAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit SimAudioDeviceType (SimPedal& pedal);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    static constexpr const char* typeName = "Simulated P4v";

private:
    SimPedal& pedal;
};

} // namespace K390::Sim
