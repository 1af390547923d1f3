// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RhythmMachine.h"

#include <cstring>

namespace
{
// CCONST packs the four characters into the 32-bit ID that the host uses to tell this plug-in
// apart from others.
constexpr VstInt32 uniqueId = CCONST ('Q', 'r', 'h', 'y');
constexpr const char* effectName = "Rhythm Machine";
constexpr const char* programName = "Default";
constexpr const char* selectedText = "selected";
constexpr int textLength = 63;
} // namespace

// numParameters is 128 + 8 = 136: the twelve bass programs, the unused indices 12-127 and the
// eight kits from 128.
RhythmMachine::RhythmMachine (audioMasterCallback host) : Named (effectName, textLength, host, 1, numParameters)
{
    setNumInputs (0);
    setNumOutputs (2);
    setUniqueID (uniqueId);
    canProcessReplacing();
    isSynth();
}

//==============================================================================
VstInt32 RhythmMachine::processEvents (VstEvents* list)
{
    if (list == nullptr)
        return 0;

    for (int i = 0; i < list->numEvents; ++i)
    {
        const auto* e = list->events[i];

        // Non-MIDI events are skipped. Once maxEvents are queued, every further event in this call
        // is dropped until processReplacing empties the queue.
        if (e == nullptr || e->type != kVstMidiType || numEvents >= maxEvents)
            continue;

        const auto* midi = reinterpret_cast<const VstMidiEvent*> (e);
        // A negative deltaFrames becomes 0. An offset past the end of the block is left here and
        // clamped in processReplacing.
        const Event event{ std::max (0, (int) midi->deltaFrames),
                           { (std::uint8_t) midi->midiData[0], (std::uint8_t) midi->midiData[1],
                             (std::uint8_t) midi->midiData[2] } };

        // Keep the queue in time order; events at the same time stay in arrival order.
        int at = numEvents;

        // This is an insertion step with a strict comparison. For example, with the queue at
        // offsets [0, 5, 9], a new 5 moves only the 9 and lands after the existing 5, so equal
        // offsets keep their arrival order.
        while (at > 0 && events[(size_t) at - 1].offset > event.offset)
        {
            events[(size_t) at] = events[(size_t) at - 1];
            --at;
        }

        events[(size_t) at] = event;
        ++numEvents;
    }

    return 1;
}

void RhythmMachine::processReplacing (float**, float** outputs, VstInt32 sampleFrames)
{
    const int n = (int) sampleFrames;

    // The queue is dropped even when nothing is rendered, so stale events never reach a later
    // block.
    if (n <= 0 || outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
    {
        numEvents = 0;
        return;
    }

    // Rates of 0 or below are ignored. RhythmSynth::setSampleRate also resets the engine, so a
    // real rate change ends every sounding voice.
    const float rate = requestedRate.load (std::memory_order_relaxed);

    if (rate != appliedRate && rate > 0.0f)
    {
        appliedRate = rate;
        synth.setSampleRate (rate);
    }

    // exchange consumes the request, so one resume causes exactly one reset, even if several
    // blocks follow.
    if (resetRequested.exchange (false))
        synth.reset();

    // These are read once per block, so a selection made during a block takes effect at the next
    // one.
    synth.setBassProgram (bassProgram.load (std::memory_order_relaxed));
    synth.setDrumKit (drumKit.load (std::memory_order_relaxed));

    float* left = outputs[0];
    float* right = outputs[1];
    int done = 0;

    for (int i = 0; i < numEvents; ++i)
    {
        const auto& e = events[(size_t) i];
        // Events are split across the block in order. With n = 512 and events at 0 and 100,
        // nothing renders before the first, frames 0-99 render before the second, and frames
        // 100-511 render after the loop. An offset of 600 is applied at frame 511.
        const int offset = std::min (e.offset, n - 1);

        if (offset > done)
        {
            synth.render (left + done, right + done, offset - done);
            done = offset;
        }

        synth.handleMidi (e.bytes, 3);
    }

    // The queue holds only one block's events, so the host's processEvents for a block must come
    // before its processReplacing.
    numEvents = 0;

    if (done < n)
        synth.render (left + done, right + done, n - done);
}

//==============================================================================
void RhythmMachine::setParameter (VstInt32 index, float value)
{
    if (value != 0.0f)
        return;

    // For example, index 130 selects kit 2 ("Power"). Indices 12-127 match neither range and are
    // ignored.
    if (index >= 0 && index < numBassPrograms)
        bassProgram.store ((int) index);
    else if (index >= firstKitParameter && index < numParameters)
        drumKit.store ((int) index - firstKitParameter);
}

bool RhythmMachine::isSelected (int index) const noexcept
{
    if (index >= 0 && index < numBassPrograms)
        return index == bassProgram.load();

    if (index >= firstKitParameter && index < numParameters)
        return index - firstKitParameter == drumKit.load();

    return false;
}

float RhythmMachine::getParameter (VstInt32 index)
{
    return isSelected ((int) index) ? selectedValue : unselectedValue;
}

const char* RhythmMachine::parameterName (int index) const noexcept
{
    if (index >= 0 && index < numBassPrograms)
        return RhythmInstrument::bassProgram (index).name;

    if (index >= firstKitParameter && index < numParameters)
        return RhythmInstrument::drumKit (index - firstKitParameter).name;

    return "";
}

void RhythmMachine::getParameterName (VstInt32 index, char* text)
{
    // vst_strncpy truncates to kVstMaxParamStrLen; the table names of at most eight characters fit
    // whole.
    vst_strncpy (text, parameterName ((int) index), kVstMaxParamStrLen);
}

void RhythmMachine::getParameterDisplay (VstInt32 index, char* text)
{
    vst_strncpy (text, isSelected ((int) index) ? selectedText : "", kVstMaxParamStrLen);
}

void RhythmMachine::getParameterLabel (VstInt32, char* text) { text[0] = 0; }

//==============================================================================
void RhythmMachine::setSampleRate (float rate)
{
    AudioEffectX::setSampleRate (rate);
    // The base call keeps the rate for the host's queries. The atomic carries it to the audio
    // thread, which applies it at the next block.
    requestedRate.store (rate);
}

// Only a flag is set here; the engine resets on the audio thread at the start of the next
// processReplacing.
void RhythmMachine::resume() { resetRequested.store (true); }

void RhythmMachine::getProgramName (char* name) { vst_strncpy (name, programName, kVstMaxProgNameLen - 1); }

bool RhythmMachine::getProgramNameIndexed (VstInt32, VstInt32 index, char* text)
{
    // There is a single program, "Default", at index 0.
    if (index != 0)
        return false;

    vst_strncpy (text, programName, kVstMaxProgNameLen - 1);
    return true;
}


VstInt32 RhythmMachine::canDo (char* text)
{
    if (text == nullptr)
        return 0;

    // Only the two MIDI-input capabilities answer 1; every other query answers 0.
    return std::strcmp (text, "receiveVstEvents") == 0 || std::strcmp (text, "receiveVstMidiEvent") == 0 ? 1 : 0;
}

//==============================================================================
/** The plug-in's only exported symbol. Answers null for a host that does not say its VST
    version, or when the instrument cannot be made. */
extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback host)
{
    // Asking for audioMasterVersion checks that the callback works before anything is built.
    if (host == nullptr || host (nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;

    try
    {
        // The catch turns any exception from construction, such as a failed allocation of the
        // engine's buffers, into null, so nothing propagates across the C entry point.
        return (new RhythmMachine (host))->getAeffect();
    }
    catch (...)
    {
        return nullptr;
    }
}
