// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AudioEffectX.h"

#include <cstring>

AudioEffectX::AudioEffectX (audioMasterCallback host, VstInt32 programs, VstInt32 params)
    : AudioEffect (host, programs, params)
{
}

VstIntPtr AudioEffectX::dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Each boolean operation is answered as 1 or 0. Opcodes not listed here, including open,
    // close, program, parameter-text, chunk and mains opcodes, fall through to
    // AudioEffect::dispatcher, so a subclass that overrides this must end with the same fallback.
    switch (opcode)
    {
        case effProcessEvents: return processEvents (static_cast<VstEvents*> (ptr));
        case effCanBeAutomated: return canParameterBeAutomated (index) ? 1 : 0;
        case effString2Parameter: return string2parameter (index, static_cast<char*> (ptr)) ? 1 : 0;
        // The host's value is the category and its index is the program number, and
        // getProgramNameIndexed() receives them in that order.
        case effGetProgramNameIndexed: return getProgramNameIndexed ((VstInt32) value, index, static_cast<char*> (ptr)) ? 1 : 0;
        case effGetInputProperties: return getInputProperties (index, static_cast<VstPinProperties*> (ptr)) ? 1 : 0;
        case effGetOutputProperties: return getOutputProperties (index, static_cast<VstPinProperties*> (ptr)) ? 1 : 0;
        case effGetPlugCategory: return (VstIntPtr) getPlugCategory();
        // A non-zero value turns bypass on. The answer tells the host whether the effect took the
        // bypass, and the default declines with 0.
        case effSetBypass: return setBypass (value != 0) ? 1 : 0;
        case effGetEffectName: return getEffectName (static_cast<char*> (ptr)) ? 1 : 0;
        case effGetVendorString: return getVendorString (static_cast<char*> (ptr)) ? 1 : 0;
        case effGetProductString: return getProductString (static_cast<char*> (ptr)) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effVendorSpecific: return vendorSpecific (index, value, ptr, opt);
        case effCanDo: return canDo (static_cast<char*> (ptr));
        case effGetTailSize: return getTailSize();
        case effGetParameterProperties:
            return getParameterProperties (index, static_cast<VstParameterProperties*> (ptr)) ? 1 : 0;
        case effGetVstVersion: return getVstVersion();
        case effGetNumMidiInputChannels: return getNumMidiInputChannels();
        case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
        case effStartProcess: return startProcess();
        case effStopProcess: return stopProcess();
        case effSetProcessPrecision: return setProcessPrecision ((VstInt32) value);
        default: return AudioEffect::dispatcher (opcode, index, value, ptr, opt);
    }
}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    // The category follows the synth flag that isSynth() sets. Any other effect reports unknown
    // unless a subclass overrides this.
    return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

VstTimeInfo* AudioEffectX::getTimeInfo (VstInt32 filter)
{
    // The host returns the record's address as an integer, and `filter` travels as the value
    // argument. With no host callback, the result is null.
    return reinterpret_cast<VstTimeInfo*> (callHost (audioMasterGetTime, 0, filter));
}

bool AudioEffectX::ioChanged() { return callHost (audioMasterIOChanged) != 0; }

bool AudioEffectX::canHostDo (char* text) { return callHost (audioMasterCanDo, 0, 0, text) != 0; }

void AudioEffectX::isSynth (bool state)
{
    // Only the synth bit changes, so other flags survive; getPlugCategory() reads this bit.
    if (state)
        cEffect.flags |= effFlagsIsSynth;
    else
        cEffect.flags &= ~(VstIntPtr) effFlagsIsSynth;
}

void AudioEffectX::noTail (bool state)
{
    // Sets or clears the flag by which the record tells the host that the effect makes no sound
    // once its input stops.
    if (state)
        cEffect.flags |= effFlagsNoSoundInStop;
    else
        cEffect.flags &= ~(VstIntPtr) effFlagsNoSoundInStop;
}
