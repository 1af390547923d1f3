// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "vst/VstSdk.h"

namespace K390
{

/** The callback every module gets from the application (the VST audio-master callback).

    Answers the host opcodes the modules use: version, sample rate and block size of the audio
    device, the time record, vendor and product texts and the "can do" list; anything else is 0.
    May be called on any thread, the audio thread included: nothing here allocates. Exceptions
    never leave it. The value and the answer are pointer-sized because the time query answers
    a pointer.
*/
VstIntPtr audioMaster (AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

/** The answers of audioMaster, without the exception guard. */
VstIntPtr handleGeneralCallback (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

/** Host constants. */
struct VstHostInfo
{
    /** The host's VST version answer. */
    static constexpr VstIntPtr version = 0x2400;
    /** Vendor and product text given to modules. */
    static constexpr const char* name = "Qel Tools";
    /** Room the callers of the vendor and product queries give, NUL included. */
    static constexpr int textRoom = 64;
    /** Flags of the time record when a position is known: PPQ position and tempo valid. */
    static constexpr VstInt32 positionFlags = 0x600;
};

} // namespace K390
