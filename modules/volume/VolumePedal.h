// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "vst/ModuleBase.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

/** The volume pedal: a square-law gain with a linear ramp across each block, and an on/off
    switch that changes state through a 16 ms fade-out and fade-in. "Off" bypasses the gain.

    Parameters: 0 "On/Off" (switch), 1 "Volume" (gain = value squared), 2 "Type" (stored and
    shown, does not change the sound). Sixteen programs.

    Threads: processDoubleReplacing on the audio thread, everything else on the host's message
    thread. Parameter changes and processing take the same recursive lock, so a change lands
    between blocks; the audio thread only tries it, and a block that finds it taken keeps the
    gain the previous block ended with. getParameter and the texts read single 32-bit values
    without it. Processing never allocates and takes blocks of any length.
*/
/** A program of the volume pedal: on/off, volume and curve type. */
struct VolumePedalSettings
{
    float values[3] = { 1.0f, 1.0f, 0.5f };
};

class VolumePedal : public ModuleSupport::ProgramModule<VolumePedalSettings>
{
public:
    explicit VolumePedal (audioMasterCallback host);
    ~VolumePedal() override;

    enum Parameter
    {
        onOffParam = 0,
        volumeParam = 1,
        typeParam = 2,
        numParameters = 3
    };

    static constexpr double fadeSeconds = 0.016;

    void processReplacing (float** inputs, float** outputs, VstInt32 sampleFrames) override {}
    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames) override;

    void setSampleRate (float rate) override;
    void setParameter (VstInt32 index, float value) override;
    float getParameter (VstInt32 index) override;


    void getParameterName (VstInt32 index, char* text) override;
    void getParameterLabel (VstInt32 index, char* label) override;
    void getParameterDisplay (VstInt32 index, char* text) override;
    bool getParameterProperties (VstInt32 index, VstParameterProperties* p) override;

    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }

    int getNumOfInJacks() override { return 1; }
    int getNumOfOutJacks() override { return 1; }
    int getNumOfInSig (int) override { return 2; }
    int getNumOfOutSig (int) override { return 2; }
    int getStartNumInSig (int) override { return 0; }
    int getStartNumOutSig (int) override { return 0; }
    int getDryInSigNum() override { return -1; }
    void getParameterDisplayOf (int index, float value, char* text) override;

    /** Ramp length in samples at the current rate (0 before setSampleRate). */
    int getFadeLength() const noexcept { return (int) falling.size(); }

private:
    void applyProgram (const VolumePedalSettings& settings) override;

    /** out = atOne + (atZero - atOne) * (scale * (v - offset)^exponent + added). */
    struct Curve
    {
        double atZero = 1.0;
        double atOne = 0.0;
        double scale = 1.0;
        double offset = 0.0;
        double added = 0.0;
        double exponent = 2.0;

        float gain (double v) const noexcept;
    };

    enum FadeState
    {
        steady = 0,
        fadingOut = 1,
        fadingIn = 2
    };

    void displayText (int index, float value, char* text) const;

    std::recursive_mutex lock;
    std::array<std::atomic<float>, numParameters> values;
    double rate = -1.0;
    Curve curve;

    // Fader
    std::vector<double> rising, falling;
    int fadePosition = 0;
    float fadeLastOn = 1.0f;
    FadeState fadeState = steady;

    double targetGain = 0.0, previousGain = 0.0;
    /** The gain the last processed block ended with, for a block that finds the lock taken. */
    std::atomic<double> appliedGain { 0.0 };
    float lastVolume = -1.0f, lastType = -1.0f;
    bool programLoaded = true;
};
