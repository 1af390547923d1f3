// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "VstSdk.h"

/** Base class of a VST 2.4 effect written in C++.

    The object owns its effect record (AEffect) and routes the record's C entry points to its
    virtual operations: the dispatcher's opcodes to the named operations below, processing and
    parameter calls to their counterparts. effClose deletes the object. A host keeps only the
    record; `getAeffect()->object` points back to the object.
*/
class AudioEffect
{
public:
    /** `host` is the host's callback (may be null for a host-less object, as tests use);
        `numPrograms` and `numParams` go into the record. One input and two outputs until the
        subclass says otherwise. */
    AudioEffect (audioMasterCallback host, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();

    //==============================================================================
    /** Answers one dispatcher opcode; subclasses extend it for their own opcodes. */
    virtual VstIntPtr dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setParameter (VstInt32 index, float value) {}
    virtual float getParameter (VstInt32 index) { return 0.0f; }
    virtual void setParameterAutomated (VstInt32 index, float value);

    /** Single-precision processing, replacing the output. */
    virtual void processReplacing (float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    /** Double-precision processing; announced with canDoubleReplacing(). */
    virtual void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames) {}

    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgram (VstInt32 program) { curProgram = program; }
    virtual void setProgramName (char* name) {}
    virtual void getProgramName (char* name) { name[0] = 0; }

    /** Texts of a parameter, written NUL-terminated into `text` (room for kVstMaxParamStrLen
        characters by the SDK's rule; hosts commonly offer more). */
    virtual void getParameterLabel (VstInt32 index, char* label) { label[0] = 0; }
    virtual void getParameterDisplay (VstInt32 index, char* text) { text[0] = 0; }
    virtual void getParameterName (VstInt32 index, char* text) { text[0] = 0; }

    virtual VstInt32 getChunk (void** data, bool isPreset = false) { return 0; }
    virtual VstInt32 setChunk (void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

    virtual void setSampleRate (float newRate) { sampleRate = newRate; }
    virtual void setBlockSize (VstInt32 newSize) { blockSize = newSize; }

    //==============================================================================
    void setUniqueID (VstInt32 id) noexcept { cEffect.uniqueID = id; }
    void setNumInputs (VstInt32 n) noexcept { cEffect.numInputs = n; }
    void setNumOutputs (VstInt32 n) noexcept { cEffect.numOutputs = n; }
    void canProcessReplacing (bool state = true) noexcept { setFlag (effFlagsCanReplacing, state); }
    void canDoubleReplacing (bool state = true) noexcept { setFlag (effFlagsCanDoubleReplacing, state); }
    void programsAreChunks (bool state = true) noexcept { setFlag (effFlagsProgramChunks, state); }
    void setInitialDelay (VstInt32 delay) noexcept { cEffect.initialDelay = delay; }

    AEffect* getAeffect() noexcept { return &cEffect; }
    float getSampleRate() const noexcept { return sampleRate; }
    VstInt32 getBlockSize() const noexcept { return blockSize; }

    /** The host's VST version (0 without a host or when the host does not say). */
    virtual VstInt32 getMasterVersion();
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();

    //==============================================================================
    // Text helpers, writing at most `maxLen` characters and a NUL.

    /** Gain as decibels: 20 log10 of `value` through float2string, "-oo" for 0 or less. */
    static void dB2string (float value, char* text, VstInt32 maxLen);
    /** Hertz of a period of `samples` at `sampleRate`; "0" for a zero period. */
    static void Hz2string (float samples, char* text, VstInt32 maxLen, float sampleRate);
    /** Milliseconds of `samples` at `sampleRate`. */
    static void ms2string (float samples, char* text, VstInt32 maxLen, float sampleRate);
    /** Eight characters at most: sign, integer digits, a point and as many decimals as fit,
        cut (not rounded); "Huge!" for values of more than eight integer digits. */
    static void float2string (float value, char* text, VstInt32 maxLen);
    static void int2string (VstInt32 value, char* text, VstInt32 maxLen);

    /** strncpy that always terminates: copies at most `maxLen` characters, then a NUL. */
    static char* vst_strncpy (char* dst, const char* src, VstInt32 maxLen);
    static char* vst_strncat (char* dst, const char* src, VstInt32 maxLen);

protected:
    VstIntPtr callHost (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    audioMasterCallback audioMaster = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;
    AEffect cEffect;

private:
    void setFlag (VstInt32 flag, bool state) noexcept;

    static VstIntPtr dispatchEffectClass (AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    static float getParameterClass (AEffect* e, VstInt32 index);
    static void setParameterClass (AEffect* e, VstInt32 index, float value);
    static void processClassReplacing (AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processClassDoubleReplacing (AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames);

    AudioEffect (const AudioEffect&) = delete;
    AudioEffect& operator= (const AudioEffect&) = delete;
};
