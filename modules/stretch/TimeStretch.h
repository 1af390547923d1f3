// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "IIRFilter.h"
#include "PitchShifter.h"
#include "StretchResampler.h"
#include "vst/ModuleBase.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

/** The time stretch module: plays a recorder's take slower without lowering its pitch.

    The host (a slowed recorder) advances its song position by r x n samples per block of n, with
    r = 2^(OUTPUT - 1) (StretchRate), and hands over the samples from that position on. The module
    reads the first r x n of them stretched over the whole block (which lowers the pitch by r),
    through an anti-alias low-pass, and raises the pitch again by 1 / r with a two-tap pitch
    shifter (PitchShifter).

    Parameters: 0 "OUTPUT" (speed: 1.0 normal, 0.0 half speed), 1 "Count" (any change empties
    the module and starts reading again at the block's first sample), 2 "PITCH" (a transposition
    independent of the speed: 0.5 none, 0 ... 1 for -1250 ... +1250 cents, see StretchRate::
    pitchCents; the pitch shifter adds it to the shift that restores the speed's pitch). Sixteen
    programs.

    While the pitch shifter shifts, the output lags what it reads by the shifter's average delay,
    reported as the effect's initial delay (samples at the current rate); a host that plays from
    memory hands over its samples that much ahead (times the speed) to keep them in time. With
    no shift at all (normal speed, no transposition) the lag is zero.

    Threads: processDoubleReplacing on the audio thread; everything else on the host's message
    thread, except a Count change, which the host may also give from the audio thread: it only
    bumps a counter that the next block consumes, without any lock. Parameters are single 32-bit
    values the audio thread reads at the start of a block, so setting them never waits for or
    stalls processing. setSampleRate and setBlockSize (the only calls that allocate) take the lock that
    processing only tries: a block that finds it taken is silent.
*/
/** A program of the time stretch: its output level and pitch. */
struct TimeStretchSettings
{
    float output = 1.0f;
    float pitch = 0.5f;
};

class TimeStretch : public ModuleSupport::ProgramModule<TimeStretchSettings>
{
public:
    explicit TimeStretch (audioMasterCallback host);
    ~TimeStretch() override;

    enum Parameter
    {
        outputParam = 0,
        countParam = 1,
        pitchParam = 2,
        numParameters = 3
    };


    /** The anti-alias low-pass: its corner as a fraction of the sample rate (at the stretched
        rate), and the design rate it starts with. */
    static constexpr double antiAliasCorner = 0.45;

    void processReplacing (float**, float**, VstInt32) override {}
    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames) override;

    void setSampleRate (float rate) override;
    void setBlockSize (VstInt32 size) override;
    void setParameter (VstInt32 index, float value) override;
    float getParameter (VstInt32 index) override;


    void getParameterName (VstInt32 index, char* text) override;
    void getParameterLabel (VstInt32 index, char* label) override;
    void getParameterDisplay (VstInt32 index, char* text) override;
    bool getParameterProperties (VstInt32 index, VstParameterProperties* p) override;

    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }

    int getNumOfInJacks() override { return 1; }
    int getNumOfOutJacks() override { return 1; }
    int getNumOfInSig (int) override { return 1; }
    int getNumOfOutSig (int) override { return 1; }
    int getStartNumInSig (int) override { return 0; }
    int getStartNumOutSig (int) override { return 0; }
    int getDryInSigNum() override { return -1; }
    void getParameterDisplayOf (int index, float value, char* text) override;

private:
    void applyProgram (const TimeStretchSettings& settings) override;

    void displayText (int index, float value, char* text) const;
    void designAntiAlias (double designRate, int glide) noexcept;

    /** Guards the buffers against a rate or block size change while processing. */
    std::recursive_mutex lock;

    std::array<std::atomic<float>, numParameters> values;
    std::atomic<unsigned int> countChanges{ 0 };

    double rate = -1.0;
    double ratio = 1.0;
    float lastOutput = -1.0f;
    float lastPitch = -1.0f;
    unsigned int countChangesSeen = 0;
    int capacity = 0;

    StretchResampler resampler;
    IIRFilter antiAlias[2];
    PitchShifter shifter;
    std::vector<double> work[2];
};
