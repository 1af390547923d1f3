// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "AudioEffect.h"

/** The VST 2.4 extensions of AudioEffect: parameter properties, indexed program names, effect
    identity texts, plug-in category, capabilities and the time query. */
class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX (audioMasterCallback host, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override = default;

    VstIntPtr dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    virtual VstInt32 processEvents (VstEvents* events) { return 0; }
    virtual bool canParameterBeAutomated (VstInt32 index) { return true; }
    virtual bool string2parameter (VstInt32 index, char* text) { return false; }
    /** Fills `p` for parameter `index`; false when the parameter has no description. */
    virtual bool getParameterProperties (VstInt32 index, VstParameterProperties* p) { return false; }
    virtual bool getProgramNameIndexed (VstInt32 category, VstInt32 index, char* text) { return false; }
    virtual bool getInputProperties (VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties (VstInt32 index, VstPinProperties* properties) { return false; }
    virtual VstPlugCategory getPlugCategory();
    virtual bool setBypass (bool onOff) { return false; }
    virtual bool getEffectName (char* name) { return false; }
    virtual bool getVendorString (char* text) { return false; }
    virtual bool getProductString (char* text) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific (VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg) { return 0; }
    /** 1 for yes, -1 for no, 0 for don't know. */
    virtual VstInt32 canDo (char* text) { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstInt32 getTailSize() { return 0; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual VstInt32 setProcessPrecision (VstInt32 precision) { return 0; }

    /** The host's transport record, or null. `filter` names the fields wanted (kVst...Valid). */
    virtual VstTimeInfo* getTimeInfo (VstInt32 filter);
    virtual bool ioChanged();
    virtual bool canHostDo (char* text);
    virtual void isSynth (bool state = true);
    virtual void noTail (bool state = true);
};
