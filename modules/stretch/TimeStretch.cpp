// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TimeStretch.h"

#include "vst/ModuleSupport.h"
#include "vst/StretchRate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using ModuleSupport::copyText;
using ModuleSupport::FlushToZeroScope;

constexpr VstInt32 uniqueId = CCONST ('T', 'M', 'S', 'T');
constexpr const char* effectName = "TimeStretch";
constexpr const char* parameterNames[] = { "OUTPUT", "Count", "PITCH" };
constexpr int displayLength = 8;
constexpr int textLength = 64;
constexpr float parameterStep = 0.01f;

/** The block size assumed until the host sets one. */
constexpr int initialBlockSize = 512;

} // namespace

// Each call builds a new module bound to the given host callback.
AudioEffect* createPluginFilter (audioMasterCallback host) { return new TimeStretch (host); }

Y_DEFINE_MODULE_ENTRIES (createPluginFilter)

//==============================================================================
TimeStretch::TimeStretch (audioMasterCallback host) : ProgramModule (host, numParameters, effectName, textLength)
{
    setNumInputs (2);
    setNumOutputs (2);
    setUniqueID (uniqueId);
    canDoubleReplacing();
    m_headerVersion = 1;

    // The defaults are normal speed, no Count trigger and no transposition; rate stays -1 until
    // setSampleRate, so blocks before that are silent.
    values[outputParam].store (1.0f);
    values[countParam].store (0.0f);
    values[pitchParam].store (0.5f);
    // Sizes the work buffers and the resampler for 512 samples before the host names a block size.
    setBlockSize (initialBlockSize);
    setProgram (0);
}

TimeStretch::~TimeStretch() = default;

void TimeStretch::designAntiAlias (double designRate, int glide) noexcept
{
    filterPrm_tag prm;
    prm.type = IIRFilter::butterworthLowPass2;
    // The corner stays at antiAliasCorner times the sample rate, and only designRate changes: rate
    // / ratio from processing (at ratio 0.5 and 48 kHz, 96 kHz), and 2 x rate after a rate change.
    prm.freq = antiAliasCorner * rate;
    prm.q = 1.0;
    prm.designRate = designRate;

    for (auto& f : antiAlias)
        f.design (prm, glide);
}

void TimeStretch::setSampleRate (float newRate)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);

    // A repeated or nonpositive rate leaves the buffers and state as they are.
    if ((double) newRate == rate || newRate <= 0.0f)
        return;

    AudioEffect::setSampleRate (newRate);
    rate = newRate;
    ratio = 1.0;
    // Values of -1 lie outside the clamped 0 ... 1 range, so the next block derives ratio, filter
    // and shifter settings again.
    lastOutput = -1.0f;
    lastPitch = -1.0f;
    resampler.reset();
    shifter.prepare (rate);
    setInitialDelay ((VstInt32) std::lround (shifter.shiftLatency()));
    // These are provisional settings (p 0.9 gives 960 cents), and the next block replaces them
    // because lastOutput was just reset.
    shifter.setParameter (1, 0.9);
    shifter.setParameter (2, 0.5);
    designAntiAlias (2.0 * rate, 0);

    for (auto& f : antiAlias)
        f.clear();
}

void TimeStretch::setBlockSize (VstInt32 size)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    AudioEffect::setBlockSize (size);

    // The buffers only grow, so a smaller size keeps what is allocated.
    if (size > capacity)
    {
        resampler.prepare (size);

        for (auto& w : work)
            w.assign ((size_t) size, 0.0);

        capacity = size;
    }
}

//==============================================================================
void TimeStretch::processDoubleReplacing (double** inputs, double** outputs, VstInt32 n)
{
    const FlushToZeroScope ftz;
    const std::unique_lock<std::recursive_mutex> guard (lock, std::try_to_lock);

    // Reconfiguring (the host keeps that away from running audio), or a block larger than the
    // host promised: silence rather than waiting or allocating.
    if (! guard.owns_lock() || rate <= 0.0 || n > capacity)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (outputs[ch], outputs[ch] + std::max (0, (int) n), 0.0);

        return;
    }

    if (n <= 0)
        return;

    // Several Count changes between two blocks cause only one reset; the acquire load pairs with
    // the release increment in setParameter.
    if (const auto changes = countChanges.load (std::memory_order_acquire); changes != countChangesSeen)
    {
        countChangesSeen = changes;
        resampler.reset();
        shifter.presume();

        for (auto& f : antiAlias)
            f.clear();
    }

    // setParameter stores values unclamped, so each block clamps its own copies.
    const float output = std::clamp (values[outputParam].load (std::memory_order_relaxed), 0.0f, 1.0f);
    const float pitch = std::clamp (values[pitchParam].load (std::memory_order_relaxed), 0.0f, 1.0f);

    // A speed change sets both the stretch and the shift that undoes it: output 0.5 gives ratio
    // 2^-0.5, which lowers the pitch by 600 cents, and p = 0.75, which raises it by 2400 x 0.75 -
    // 1200 = 600 cents; output 1 gives ratio 1 and p 0.5, so there is no shift.
    if (output != lastOutput)
    {
        ratio = StretchRate::ratio (output);
        // The filter is redesigned at rate / ratio, with this block's length passed as glide.
        designAntiAlias (rate / ratio, n);
        shifter.setParameter (1, 1.0 - 0.5 * output);
        shifter.setParameter (2, 0.5 * output);
    }

    if (pitch != lastPitch)
        shifter.setTranspose (StretchRate::pitchCents (pitch));

    double* channels[2] = { work[0].data(), work[1].data() };
    // The consumed count is not needed here, because the host advances its own position by the
    // same StretchRate rule.
    resampler.process (inputs, channels, n, ratio);

    // Both channels in one pass: their filters' feedback runs side by side.
    for (int i = 0; i < n; ++i)
    {
        channels[0][i] = antiAlias[0].process (channels[0][i]);
        channels[1][i] = antiAlias[1].process (channels[1][i]);
    }

    shifter.process (channels[0], channels[1], n);

    // Outputs are written only after the resampler has copied the inputs, so the two may share
    // memory.
    for (int ch = 0; ch < 2; ++ch)
        std::copy (channels[ch], channels[ch] + n, outputs[ch]);

    // These are remembered only after a full block, so an early return leaves any change for the
    // next block to apply.
    lastOutput = output;
    lastPitch = pitch;
}

//==============================================================================
void TimeStretch::setParameter (VstInt32 index, float value)
{
    if (index < 0 || index >= numParameters)
        return;

    // The value is stored unclamped, and the audio thread reads it at the next block.
    values[(size_t) index].store (value);

    // A Count change is only a trigger that the next block consumes. The host gives it from its
    // audio thread, so it touches nothing the programs' lock guards.
    if (index == countParam)
    {
        // Each call counts, even with an unchanged value, and the release increment makes the
        // stored value visible along with it.
        countChanges.fetch_add (1, std::memory_order_release);
        return;
    }

    // Only OUTPUT and PITCH belong to a program, so any other in-range index that reaches this
    // point is OUTPUT.
    const std::lock_guard<std::recursive_mutex> guard (programLock);

    if (index == pitchParam)
        currentSettings().pitch = value;
    else
        currentSettings().output = value;
}

float TimeStretch::getParameter (VstInt32 index)
{
    if (index < 0 || index >= numParameters)
        return 0.0f;

    return values[(size_t) index].load();
}

void TimeStretch::applyProgram (const TimeStretchSettings& settings)
{
    // Count is not part of a program, so loading one never resets the stream.
    values[outputParam].store (settings.output);
    values[pitchParam].store (settings.pitch);
}

//==============================================================================
void TimeStretch::getParameterName (VstInt32 index, char* text)
{
    copyText (text, index >= 0 && index < numParameters ? parameterNames[index] : "", textLength);
}

void TimeStretch::getParameterLabel (VstInt32, char* label) { label[0] = 0; }

void TimeStretch::getParameterDisplay (VstInt32 index, char* text) { displayText (index, getParameter (index), text); }

void TimeStretch::getParameterDisplayOf (int index, float value, char* text) { displayText (index, value, text); }

void TimeStretch::displayText (int index, float value, char* text) const
{
    switch (index)
    {
        case outputParam:
            // OUTPUT shows as the speed ratio, which is 1 at the top of its range.
            float2string ((float) StretchRate::ratio (value), text, displayLength);
            break;
        case countParam:
            float2string (value, text, displayLength);
            break;
        case pitchParam:
            // PITCH shows as signed whole cents, and the size leaves room for the terminator after
            // eight characters.
            std::snprintf (text, displayLength + 1, "%+d", (int) std::lround (StretchRate::pitchCents (value)));
            break;
        default:
            text[0] = 0;
            break;
    }
}

bool TimeStretch::getParameterProperties (VstInt32 index, VstParameterProperties* p)
{
    if (p == nullptr || index < 0 || index >= numParameters)
        return false;

    auto* record = Y_ParameterProperties::from (p);
    // The whole record is zeroed before the flags and step are set, so its other fields read as
    // zero.
    std::memset (record, 0, sizeof (Y_ParameterProperties));
    p->flags = kVstParameterUsesFloatStep;
    p->stepFloat = parameterStep;
    record->extra[0] = 1;
    return true;
}
