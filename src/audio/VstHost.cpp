// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "VstHost.h"

#include "DspMain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace K390
{
namespace
{
/** The time record a query answers with: one per thread, so that a query on the message thread
    never rewrites the record a module on the audio thread is reading. It stays valid until the
    same thread asks again. */
thread_local VstTimeInfo timeInfo;

/** What a shell plug-in should create next; this host loads no shells, so it stays 0. */
VstIntPtr shellUidToCreate = 0;

constexpr const char* canDoTexts[] = { "supplyIdle",       "sendVstEvents",       "sendVstMidiEvent", "sendVstTimeInfo",
                                       "receiveVstEvents", "receiveVstMidiEvent", "supportShell",     "shellCategory" };

VstIntPtr canDo (const char* text)
{
    if (text == nullptr)
        return 0;

    for (auto* known : canDoTexts)
        if (std::strcmp (text, known) == 0)
            return 1;

    return 0;
}

VstTimeInfo* fillTimeInfo()
{
    std::memset (&timeInfo, 0, sizeof (timeInfo));
    const auto& pos = DspMain::s_posInf;
    timeInfo.sampleRate = DspMain::s_sampleRate.load();
    timeInfo.samplePos = timeInfo.sampleRate * pos.timeInSeconds.load();
    timeInfo.tempo = pos.bpm.load();
    timeInfo.ppqPos = pos.ppqPosition.load();
    timeInfo.barStartPos = pos.ppqPositionOfLastBarStart.load();
    timeInfo.timeSigNumerator = pos.timeSigNumerator.load();
    timeInfo.timeSigDenominator = pos.timeSigDenominator.load();
    timeInfo.smpteFrameRate = pos.frameRate.load();
    timeInfo.flags = VstHostInfo::positionFlags;
    return &timeInfo;
}

VstIntPtr sampleRateAnswer() { return (VstIntPtr) (float) DspMain::s_sampleRate.load(); }

void unhandled (VstInt32 opcode)
{
   #if JUCE_DEBUG
    // A fixed buffer and stdio: this may run on the audio thread.
    char line[64];
    std::snprintf (line, sizeof (line), "*** Unhandled VST Callback: %d\n", (int) opcode);
    std::fputs (line, stderr);
   #else
    (void) opcode;
   #endif
}
} // namespace

VstIntPtr handleGeneralCallback (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
        case audioMasterVersion: return VstHostInfo::version;
        case audioMasterCurrentId: return shellUidToCreate;
        case audioMasterGetTime: return reinterpret_cast<VstIntPtr> (fillTimeInfo());
        case audioMasterGetNumAutomatableParameters: return 0;
        case audioMasterGetSampleRate:
        case audioMasterSetOutputSampleRate: return sampleRateAnswer();
        case audioMasterGetBlockSize: return DspMain::s_blockSize.load();
        case audioMasterGetAutomationState: return 1;
        case audioMasterGetVendorVersion: return 1;
        case audioMasterGetVendorString:
        case audioMasterGetProductString:
            if (ptr != nullptr)
            {
                auto* text = static_cast<char*> (ptr);
                const auto length = std::min (std::strlen (VstHostInfo::name), (size_t) VstHostInfo::textRoom - 1);
                std::memcpy (text, VstHostInfo::name, length);
                text[length] = 0;
            }
            return 0;
        case audioMasterCanDo: return canDo (static_cast<const char*> (ptr));
        default: unhandled (opcode); return 0;
    }
}

VstIntPtr audioMaster (AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    try
    {
        return handleGeneralCallback (opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

} // namespace K390
