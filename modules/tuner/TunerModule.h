// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "PitchTracker.h"
#include "vst/ModuleBase.h"

#include <atomic>
#include <mutex>

/** The tuner's pitch detector as an effect module ("Tuner.qel").

    It listens to the two channels it is given (their mean), passes them through unchanged and
    reports through its listener, about every 11.6 ms: the fundamental frequency in Hz while a
    note sounds, 0 while the input is below the level gate. While a note cannot be read yet (its
    first milliseconds, noise) it reports nothing. See PitchTracker for the method.

    Parameter 0 "On/Off" (a switch, on at first): while off, processing does nothing; switching
    it on again starts the analysis afresh at the next block, so that input from before a pause
    in the feed is not taken for part of the note that follows.

    Threads: processDoubleReplacing on the audio thread, any block length, never allocating or
    waiting: it only tries the lock that setSampleRate() holds while it sizes the buffers, and
    skips a block that finds it taken. The listener is called from inside processDoubleReplacing.
    The switch is a lone atomic value, safe from any thread.
*/
class TunerModule : public ModuleSupport::Named<Y_TypeBase>
{
public:
    explicit TunerModule (audioMasterCallback host);
    ~TunerModule() override;

    enum Parameter
    {
        onOffParam = 0,
        numParameters = 1
    };

    void processReplacing (float**, float**, VstInt32) override {}
    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames) override;

    void setSampleRate (float rate) override;
    void setParameter (VstInt32 index, float value) override;
    float getParameter (VstInt32 index) override;

    void getParameterName (VstInt32 index, char* text) override;
    void getParameterLabel (VstInt32 index, char* label) override;
    void getParameterDisplay (VstInt32 index, char* text) override;
    bool getParameterProperties (VstInt32 index, VstParameterProperties* p) override;
    void getParameterDisplayOf (int index, float value, char* text) override;

    VstPlugCategory getPlugCategory() override { return kPlugCategAnalysis; }

    int getNumOfInJacks() override { return 1; }
    int getNumOfOutJacks() override { return 0; }
    int getNumOfInSig (int) override { return 2; }
    int getNumOfOutSig (int) override { return 0; }

    void setListner (Y_VstListner* listener) override { reportTo.store (listener); }

private:
    std::mutex lock;
    PitchTracker tracker;
    std::atomic<Y_VstListner*> reportTo{ nullptr };
    std::atomic<float> onOff{ 1.0f };
    /** Counts the switchings on; the audio thread restarts when it sees a new count. */
    std::atomic<unsigned> restarts{ 0 };
    unsigned restartsSeen = 0;
};
