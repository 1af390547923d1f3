// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TunerModule.h"

#include "vst/ModuleSupport.h"

#include <cstring>

namespace
{
using ModuleSupport::copyText;
using ModuleSupport::FlushToZeroScope;

constexpr VstInt32 uniqueId = CCONST ('T', 'U', 'N', 'R');
constexpr const char* effectName = "Tuner";
constexpr int textLength = 64;

/** The rate a module works at until the host tells it its own. */
constexpr float defaultRate = 44100.0f;
} // namespace

AudioEffect* createPluginFilter (audioMasterCallback host) { return new TunerModule (host); }

Y_DEFINE_MODULE_ENTRIES (createPluginFilter)

//==============================================================================
TunerModule::TunerModule (audioMasterCallback host) : Named (effectName, textLength, host, 1, numParameters)
{
    setNumInputs (2);
    setNumOutputs (2);
    setUniqueID (uniqueId);
    canDoubleReplacing();
    m_headerVersion = 1;
    // Prepares the tracker at the default rate before any block, so process() already analyses if
    // the host never reports a rate.
    TunerModule::setSampleRate (defaultRate);
}

TunerModule::~TunerModule() = default;

void TunerModule::setSampleRate (float newRate)
{
    // The lock covers prepare(), which reallocates the tracker's buffers; processDoubleReplacing
    // only tries it and skips analysis while it is held.
    const std::lock_guard<std::mutex> guard (lock);
    AudioEffect::setSampleRate (newRate);
    // A zero or negative rate from the host falls back to 44.1 kHz; prepare() further clamps the
    // rate to 8–192 kHz.
    tracker.prepare (newRate > 0.0f ? newRate : defaultRate);
}

void TunerModule::processDoubleReplacing (double** inputs, double** outputs, VstInt32 n)
{
    // Null buffer arrays or an empty block leave everything untouched, including the outputs.
    if (inputs == nullptr || outputs == nullptr || n <= 0)
        return;

    // The samples pass through; the host runs this in place, so usually there is nothing to copy.
    for (int ch = 0; ch < 2; ++ch)
        if (outputs[ch] != inputs[ch])
            std::memmove (outputs[ch], inputs[ch], sizeof (double) * (size_t) n);

    // While off, the input is still copied through but not fed to the tracker, so its rings keep
    // the input from before the pause until the restart count forces a reset.
    if (onOff.load (std::memory_order_relaxed) < 0.5f)
        return;

    // Never waits: if setSampleRate holds the lock, this block passes through with no analysis and
    // no readings.
    const std::unique_lock<std::mutex> guard (lock, std::try_to_lock);

    if (! guard.owns_lock())
        return;

    // The acquire load pairs with the release increment in setParameter. Any number of switchings
    // on since the last block gives a single reset, and an unsigned count that wraps still
    // compares unequal.
    if (const auto count = restarts.load (std::memory_order_acquire); count != restartsSeen)
    {
        restartsSeen = count;
        tracker.reset();
    }

    // The anti-alias filters ring down into denormals as a note dies away.
    const FlushToZeroScope noDenormals;
    // Read once per block, so every reading of this block goes to the same listener, or to none if
    // it is null.
    auto* listener = reportTo.load (std::memory_order_acquire);

    tracker.process (inputs[0], inputs[1], n,
                     [listener] (const PitchTracker::Reading& reading)
                     {
                         // Readings of kind none are dropped; silence still calls the listener,
                         // with 0 Hz.
                         if (listener != nullptr && reading.kind != PitchTracker::Reading::none)
                             listener->CallBack ((float) reading.hz);
                     });
}

//==============================================================================
void TunerModule::setParameter (VstInt32 index, float value)
{
    if (index != onOffParam)
        return;

    // Stored as exactly 0 or 1, with 0.5 as the threshold, so getParameter returns only those two
    // values.
    const float previous = onOff.exchange (value >= 0.5f ? 1.0f : 0.0f);

    // Only an off-to-on change counts: setting on while already on starts no restart.
    if (previous < 0.5f && value >= 0.5f)
        restarts.fetch_add (1, std::memory_order_release);
}

float TunerModule::getParameter (VstInt32 index) { return index == onOffParam ? onOff.load() : 0.0f; }

void TunerModule::getParameterName (VstInt32 index, char* text)
{
    copyText (text, index == onOffParam ? "On/Off" : "", textLength);
}

void TunerModule::getParameterLabel (VstInt32, char* label) { label[0] = 0; }

void TunerModule::getParameterDisplay (VstInt32 index, char* text)
{
    getParameterDisplayOf (index, getParameter (index), text);
}

void TunerModule::getParameterDisplayOf (int index, float value, char* text)
{
    copyText (text, index == onOffParam ? (value >= 0.5f ? "on" : "off") : "", textLength);
}

bool TunerModule::getParameterProperties (VstInt32 index, VstParameterProperties* p)
{
    if (p == nullptr || index != onOffParam)
        return false;

    auto* record = Y_ParameterProperties::from (p);
    // The record is zeroed first, so every field not set below reads as 0.
    std::memset (record, 0, sizeof (Y_ParameterProperties));
    p->flags = kVstParameterIsSwitch;
    record->extra[0] = 1;
    return true;
}
