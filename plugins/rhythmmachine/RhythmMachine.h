// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "RhythmSynth.h"
#include "vst/AudioEffectX.h"
#include "vst/ModuleBase.h"

#include <array>
#include <atomic>
#include <cstdint>

/** The drum-and-bass instrument "rhythmmachine.so": a VST 2.4 synth plug-in with no inputs and
    two outputs around a RhythmInstrument::RhythmSynth. The rhythm machine loads it twice, one
    instance for the drums (MIDI channel 10), one for the bass (channel 1).

    Parameters select sounds rather than set values: parameters 0-11 are the bass programs,
    12-127 are unused (no name, writes ignored), 128 + k is drum kit k. Writing exactly 0 to a
    program's or a kit's parameter selects it; any other value is ignored. A parameter reads 1
    while its program or kit is selected and 1/4 otherwise. Reading never yields 0, so a host that
    skips writing a value the parameter already reports still passes every selection on; and
    reading below one half for the unselected ones means that a host which nudges parameter 0 to
    1 or 0 and back (as the framework's VST host does around prepareToPlay) writes 0 only when
    program 0 is already selected. A selection applies from the next processed block.

    Threads: processEvents and processReplacing on the audio thread; setParameter, getParameter,
    the texts and setSampleRate/resume on any other thread, concurrently with processing.
    Selections, the sample rate and the reset that resume asks for are handed over through
    atomics and applied at the start of the next block. Processing never allocates or locks. */
class RhythmMachine : public ModuleSupport::Named<AudioEffectX>
{
public:
    explicit RhythmMachine (audioMasterCallback host);

    static constexpr int numBassPrograms = RhythmInstrument::numBassPrograms;
    static constexpr int firstKitParameter = 128;
    static constexpr int numDrumKits = RhythmInstrument::numDrumKits;
    static constexpr int numParameters = firstKitParameter + numDrumKits;
    /** MIDI events one block can carry; more are dropped. */
    static constexpr int maxEvents = 1024;
    static constexpr float selectedValue = 1.0f;
    static constexpr float unselectedValue = 0.25f;

    void processReplacing (float** inputs, float** outputs, VstInt32 sampleFrames) override;
    VstInt32 processEvents (VstEvents* events) override;

    void setParameter (VstInt32 index, float value) override;
    float getParameter (VstInt32 index) override;
    void getParameterName (VstInt32 index, char* text) override;
    void getParameterDisplay (VstInt32 index, char* text) override;
    void getParameterLabel (VstInt32 index, char* text) override;
    bool canParameterBeAutomated (VstInt32) override { return false; }

    void setSampleRate (float rate) override;
    void resume() override;

    void getProgramName (char* name) override;
    bool getProgramNameIndexed (VstInt32 category, VstInt32 index, char* text) override;
    VstInt32 canDo (char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategSynth; }
    VstInt32 getNumMidiInputChannels() override { return 16; }

    /** The bass program and drum kit selected now (any thread). */
    int getBassProgram() const noexcept { return bassProgram.load(); }
    int getDrumKit() const noexcept { return drumKit.load(); }

private:
    struct Event
    {
        int offset;
        std::uint8_t bytes[3];
    };

    const char* parameterName (int index) const noexcept;
    bool isSelected (int index) const noexcept;

    RhythmInstrument::RhythmSynth synth;
    std::array<Event, maxEvents> events{};
    int numEvents = 0;
    float appliedRate = 44100.0f;

    std::atomic<int> bassProgram{ 0 };
    std::atomic<int> drumKit{ 0 };
    std::atomic<float> requestedRate{ 44100.0f };
    std::atomic<bool> resetRequested{ false };
};
