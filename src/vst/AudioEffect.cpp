// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AudioEffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

AudioEffect::AudioEffect (audioMasterCallback host, VstInt32 programs, VstInt32 params)
    : audioMaster (host),
      numPrograms (programs),
      numParams (params)
{
    // Zeroing the whole record first leaves every field not set below, such as the initial delay
    // and the reserved fields, at zero, so the host never reads leftovers.
    std::memset (&cEffect, 0, sizeof (cEffect));
    cEffect.magic = kEffectMagic;
    // The record's entry points are the static trampolines below, and each one recovers the object
    // from `object`, which is set a few lines further on. The old accumulating `process` entry and
    // `processReplacing` both point to the same replacing function.
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClassReplacing;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.object = this;
    // This is a default ID with one input and two outputs; subclasses change these after
    // construction through setUniqueID(), setNumInputs() and setNumOutputs().
    cEffect.uniqueID = CCONST ('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processClassReplacing;
    cEffect.processDoubleReplacing = processClassDoubleReplacing;
}

AudioEffect::~AudioEffect() = default;

void AudioEffect::setFlag (VstInt32 flag, bool state) noexcept
{
    // Only the bits of `flag` change, so flags set earlier, for instance by isSynth(), are kept.
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~(VstIntPtr) flag;
}

//==============================================================================
VstIntPtr AudioEffect::dispatchEffectClass (AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                            float opt)
{
    // A null record, or a record whose object pointer is null, answers 0 to every opcode.
    auto* effect = e != nullptr ? static_cast<AudioEffect*> (e->object) : nullptr;

    if (effect == nullptr)
        return 0;

    // effClose first lets the object run close() through the virtual dispatcher, then deletes it.
    // The record is a member of the object, so the host must not touch the record after this
    // returns 1.
    if (opcode == effClose)
    {
        effect->dispatcher (opcode, index, value, ptr, opt);
        delete effect;
        return 1;
    }

    return effect->dispatcher (opcode, index, value, ptr, opt);
}

// These trampolines do not check the record, so the host may only call them with a record taken
// from getAeffect() of a living object.
float AudioEffect::getParameterClass (AEffect* e, VstInt32 index)
{
    return static_cast<AudioEffect*> (e->object)->getParameter (index);
}

void AudioEffect::setParameterClass (AEffect* e, VstInt32 index, float value)
{
    static_cast<AudioEffect*> (e->object)->setParameter (index, value);
}

void AudioEffect::processClassReplacing (AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    static_cast<AudioEffect*> (e->object)->processReplacing (inputs, outputs, sampleFrames);
}

void AudioEffect::processClassDoubleReplacing (AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames)
{
    static_cast<AudioEffect*> (e->object)->processDoubleReplacing (inputs, outputs, sampleFrames);
}

//==============================================================================
VstIntPtr AudioEffect::dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
        case effOpen: open(); break;
        case effClose: close(); break;
        // Program numbers outside 0 to numPrograms - 1 are dropped, so setProgram() overrides only
        // ever see a valid index.
        case effSetProgram:
            if (value >= 0 && value < numPrograms)
                setProgram ((VstInt32) value);
            break;
        case effGetProgram: return getProgram();
        case effSetProgramName: setProgramName (static_cast<char*> (ptr)); break;
        case effGetProgramName: getProgramName (static_cast<char*> (ptr)); break;
        case effGetParamLabel: getParameterLabel (index, static_cast<char*> (ptr)); break;
        case effGetParamDisplay: getParameterDisplay (index, static_cast<char*> (ptr)); break;
        case effGetParamName: getParameterName (index, static_cast<char*> (ptr)); break;
        case effSetSampleRate: setSampleRate (opt); break;
        case effSetBlockSize: setBlockSize ((VstInt32) value); break;
        // A value of 0 means the host turns the effect off (suspend), and any other value turns it
        // on (resume).
        case effMainsChanged:
            if (value == 0)
                suspend();
            else
                resume();
            break;
        // A non-zero index asks for one program rather than the whole bank.
        case effGetChunk: return getChunk (static_cast<void**> (ptr), index != 0);
        case effSetChunk: return setChunk (ptr, (VstInt32) value, index != 0);
        default: break;
    }

    // Opcodes without a case, and cases above that have no return of their own, answer 0.
    return 0;
}

// The value is applied to the object first and then reported to the host, so the host can record
// the change as automation. With no host, only the first step happens.
void AudioEffect::setParameterAutomated (VstInt32 index, float value)
{
    setParameter (index, value);
    callHost (audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::callHost (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Without a host callback every host query answers 0, which getMasterVersion() and
    // getCurrentUniqueId() then return.
    return audioMaster != nullptr ? audioMaster (&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion()
{
    const auto version = (VstInt32) callHost (audioMasterVersion);
    return version;
}

VstInt32 AudioEffect::getCurrentUniqueId() { return (VstInt32) callHost (audioMasterCurrentId); }

void AudioEffect::masterIdle() { callHost (audioMasterIdle); }

//==============================================================================
char* AudioEffect::vst_strncpy (char* dst, const char* src, VstInt32 maxLen)
{
    // A negative limit becomes 0, which gives an empty string. `dst` needs room for maxLen + 1
    // bytes, because the terminator is always written at dst[maxLen], even when the source is
    // shorter.
    if (maxLen < 0)
        maxLen = 0;

    std::strncpy (dst, src, (size_t) maxLen);
    dst[maxLen] = 0;
    return dst;
}

char* AudioEffect::vst_strncat (char* dst, const char* src, VstInt32 maxLen)
{
    const auto used = (VstInt32) std::strlen (dst);

    // Only the room left below maxLen is filled: with "3." in dst and maxLen 8, at most 6
    // characters are appended. When dst already holds maxLen or more characters, nothing is
    // appended and the terminator at dst[maxLen] cuts it.
    if (used < maxLen)
        std::strncat (dst, src, (size_t) (maxLen - used));

    dst[maxLen] = 0;
    return dst;
}

void AudioEffect::dB2string (float value, char* text, VstInt32 maxLen)
{
    // Zero and negative gains have no logarithm, so they are written "-oo". Otherwise a gain of
    // 1.0 gives 0 dB, written "0.000000", and 10.0 gives 20 dB, written "20.00000".
    if (value <= 0.0f)
        vst_strncpy (text, "-oo", maxLen);
    else
        float2string ((float) (20.0 * std::log10 (value)), text, maxLen);
}

void AudioEffect::Hz2string (float samples, char* text, VstInt32 maxLen, float rate)
{
    // A zero period would divide by zero, so it is shown as 0. At 44100 Hz, a period of 100
    // samples gives 441, written "441.0000".
    if (samples == 0.0f)
        float2string (0.0f, text, maxLen);
    else
        float2string (rate / samples, text, maxLen);
}

void AudioEffect::ms2string (float samples, char* text, VstInt32 maxLen, float rate)
{
    // For example, 44100 samples at 44100 Hz are 1000 ms, written "1000.000".
    float2string ((float) (samples * 1000.0 / rate), text, maxLen);
}

void AudioEffect::int2string (VstInt32 value, char* text, VstInt32 maxLen)
{
    // Values of nine or more digits are refused. The 16-byte buffer holds any 32-bit value, minus
    // sign included.
    if (value >= 100000000)
    {
        vst_strncpy (text, "Huge!", maxLen);
        return;
    }

    char digits[16];
    std::snprintf (digits, sizeof (digits), "%d", (int) value);
    vst_strncpy (text, digits, maxLen);
}

void AudioEffect::float2string (float value, char* text, VstInt32 maxLen)
{
    // Eight characters in all: the sign and the point count, the decimals fill what is left and
    // are cut rather than rounded.
    constexpr int width = 8;
    // `used` counts the characters produced so far against the width of 8.
    double v = value;
    int used = 0;
    const bool negative = v < 0.0;

    if (negative)
    {
        v = -v;
        ++used;

        // The sign takes one place, so a negative value may have at most seven integer digits.
        if (v > 9999999.0)
        {
            vst_strncpy (text, "Huge!", maxLen);
            return;
        }
    }
    else if (v > 99999999.0)
    {
        vst_strncpy (text, "Huge!", maxLen);
        return;
    }

    // The text is built backwards from the end of the buffer: first the terminator, then the
    // point, then the integer digits. The finished integer part therefore starts at s + 1.
    char buffer[32];
    char* s = buffer + 31;
    *s-- = 0;
    *s-- = '.';
    ++used;

    // Integer digits, least significant first.
    double integral = std::floor (v);
    *s-- = (char) ((int) std::fmod (integral, 10.0) + '0');
    integral /= 10.0;
    ++used;

    while (integral >= 1.0 && used < width)
    {
        *s-- = (char) ((int) std::fmod (integral, 10.0) + '0');
        integral /= 10.0;
        ++used;
    }

    if (negative)
        *s-- = '-';

    vst_strncpy (text, s + 1, maxLen);

    // When the integer part has filled the width, no room is left for decimals and the text ends
    // in the point.
    if (used >= width)
        return;

    // Decimals: the fraction scaled to the remaining width, digits again from the last.
    s = buffer + 31;
    *s-- = 0;
    // The fraction is scaled so that its integer part has as many digits as places remain. For
    // 2.5, "2." leaves six places, and 0.5 × 10^6 = 500000 yields "500000", giving "2.500000". For
    // -12.5, "-12." leaves four places and gives "-12.5000".
    double fraction = std::fmod (v, 1.0) * std::pow (10.0, (double) (width - used));

    while (used < width)
    {
        // Once the scaled fraction is exactly zero, as it is for whole numbers, the remaining
        // places are padded with '0'.
        if (fraction <= 0.0)
        {
            *s-- = '0';
        }
        else
        {
            *s-- = (char) ((int) std::fmod (fraction, 10.0) + '0');
            fraction /= 10.0;
        }

        ++used;
    }

    // The decimals go after the integer part already in `text`, and the result is still bounded by
    // maxLen.
    vst_strncat (text, s + 1, maxLen);
}
