// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "VolumePedal.h"

#include "vst/ModuleSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using ModuleSupport::copyText;
using ModuleSupport::FlushToZeroScope;

constexpr VstInt32 uniqueId = CCONST ('V', 'O', 'L', 'M');
constexpr const char* effectName = "VolumePedal";
constexpr const char* parameterNames[] = { "On/Off", "Volume", "Type" };
constexpr int displayLength = 8;
constexpr int textLength = 64;

} // namespace

AudioEffect* createPluginFilter (audioMasterCallback host) { return new VolumePedal (host); }

Y_DEFINE_MODULE_ENTRIES (createPluginFilter)

//==============================================================================
float VolumePedal::Curve::gain (double v) const noexcept
{
    // With u at 0 the gain is atOne and with u at 1 it is atZero. Values in between blend
    // linearly, so u = 0.5 gives the midpoint of the two.
    const double u = std::pow (v - offset, exponent) * scale + added;
    return (float) (atOne + (atZero - atOne) * u);
}

VolumePedal::VolumePedal (audioMasterCallback host) : ProgramModule (host, numParameters, effectName, textLength)
{
    setNumInputs (2);
    setNumOutputs (2);
    setUniqueID (uniqueId);
    canDoubleReplacing();
    m_headerVersion = 1;

    // Every value starts at 0 before setProgram(0) applies the first program.
    for (auto& v : values)
        v.store (0.0f);

    setProgram (0);
    // Tells the first block to take the switch's value as it stands instead of fading towards it.
    programLoaded = true;
}

VolumePedal::~VolumePedal() = default;

//==============================================================================
void VolumePedal::setSampleRate (float newRate)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);

    // An unchanged rate keeps the fade tables, the gains and any fade in progress.
    if ((double) newRate == rate)
        return;

    AudioEffect::setSampleRate (newRate);
    rate = newRate;
    targetGain = previousGain = 0.0;
    // previousGain at 0 makes the next block ramp up from silence. A lastVolume of -1 makes it
    // recompute targetGain unless the volume is exactly -1.
    lastVolume = lastType = -1.0f;

    curve = Curve();
    curve.atOne = m_curveAtOne;

    // A rate of 0 gives empty tables, and the switch then acts at once. For n = 4, rising holds 0,
    // .25, .5, .75 and falling holds 1, .75, .5, .25.
    const int n = std::max (0, (int) std::floor (fadeSeconds * rate));
    rising.assign ((size_t) n, 0.0);
    falling.assign ((size_t) n, 0.0);

    for (int i = 0; i < n; ++i)
    {
        rising[(size_t) i] = (double) i / n;
        falling[(size_t) i] = (double) (n - i) / n;
    }

    fadePosition = 0;
    fadeState = steady;
    // Taking the switch's current value here means a rate change alone starts no fade.
    fadeLastOn = values[onOffParam].load();
}

//==============================================================================
void VolumePedal::processDoubleReplacing (double** inputs, double** outputs, VstInt32 n)
{
    const FlushToZeroScope ftz;

    // The audio thread never waits: while the host holds the lock (a rate change rebuilding the
    // fade tables, a program change), this block keeps the gain the last one ended with and
    // touches nothing else.
    const std::unique_lock<std::recursive_mutex> guard (lock, std::try_to_lock);

    if (! guard.owns_lock())
    {
        // The gain the last locked block ended with: the volume's gain when on, 1 when off, and 0
        // if it ended mid-fade.
        const double held = appliedGain.load (std::memory_order_relaxed);

        for (int i = 0; i < n; ++i)
        {
            outputs[0][i] = inputs[0][i] * held;
            outputs[1][i] = inputs[1][i] * held;
        }

        return;
    }

    // setParameter stores under the same lock, so none of these values can change during this
    // block.
    const float on = values[onOffParam].load (std::memory_order_relaxed);
    const float volume = values[volumeParam].load (std::memory_order_relaxed);
    const float type = values[typeParam].load (std::memory_order_relaxed);

    // The curve is recomputed only when the volume moved since the last block.
    if (volume != lastVolume)
        targetGain = curve.gain (volume);

    if (programLoaded)
    {
        fadeLastOn = on;
        programLoaded = false;
    }

    // A change of the switch starts (or restarts) the fade-out from where the ramp stands.
    if (on != fadeLastOn && (fadeState == steady || fadeState == fadingIn))
        fadeState = fadingOut;

    // This is zero only when setSampleRate built empty tables.
    const int fadeLength = (int) falling.size();

    // Without a rate there is no ramp to fade through: the switch acts at once.
    if (fadeLength == 0)
    {
        fadeState = steady;
        fadePosition = 0;
    }

    // Spreads a volume change across the block so that sample 0 gets previousGain and sample n-1
    // gets targetGain. For example, going from 0.5 to 1.0 over n = 5 gives a step of 0.125: 0.5,
    // 0.625, 0.75, 0.875, 1.0. With n = 1 the step is 0 and the new gain waits for the next block.
    const double step = n > 1 ? (targetGain - previousGain) / (double) (n - 1) : 0.0;
    // The old state keeps sounding while it fades out. Switching on fades out the unity-gain
    // signal and fades in the volume gain; switching off does the reverse.
    const float flagWhileFadingOut = on == 1.0f ? 0.0f : 1.0f;

    // While the switch fades out and in.
    int i = 0;

    // The state can reach steady mid-block, and the second loop then carries on from the same i.
    for (; i < n && fadeState != steady; ++i)
    {
        double fade = 1.0;
        float flag = on;

        if (fadeState == fadingOut)
        {
            fade = falling[(size_t) fadePosition];
            flag = flagWhileFadingOut;

            // Falling ends at 1/n and rising starts at 0, so the gain touches silence exactly
            // once, between the two halves.
            if (++fadePosition >= fadeLength)
            {
                fadeState = fadingIn;
                fadePosition = 0;
            }
        }
        else if (fadeState == fadingIn)
        {
            fade = rising[(size_t) fadePosition];

            if (++fadePosition >= fadeLength)
            {
                fadeState = steady;
                fadePosition = 0;
            }
        }

        // The ramp is indexed by the block position i, which keeps it continuous with the second
        // loop.
        const double gain = flag == 1.0f ? (previousGain + step * i) * fade : fade;
        outputs[0][i] = inputs[0][i] * gain;
        outputs[1][i] = inputs[1][i] * gain;
    }

    // The rest of the block (all of it when nothing fades, as in most blocks): the volume's ramp
    // when switched on, unity when off, in a loop with nothing else to look at.
    const double from = previousGain;

    for (; i < n; ++i)
    {
        // When off, the signal passes at unity gain.
        const double gain = on == 1.0f ? from + step * i : 1.0;
        outputs[0][i] = inputs[0][i] * gain;
        outputs[1][i] = inputs[1][i] * gain;
    }

    fadeLastOn = on;
    lastVolume = volume;
    lastType = type;
    // The next block ramps on from the gain this one reached.
    previousGain = targetGain;
    // This is what a block that finds the lock taken applies: 0 mid-fade, so a held block stays
    // silent instead of jumping.
    appliedGain.store (fadeState == steady ? (on == 1.0f ? targetGain : 1.0) : 0.0, std::memory_order_relaxed);
}

//==============================================================================
void VolumePedal::setParameter (VstInt32 index, float value)
{
    if (index < 0 || index >= numParameters)
        return;

    const std::lock_guard<std::recursive_mutex> guard (lock);
    values[(size_t) index].store (value);
    // The value is mirrored into currentSettings() as well as into the atomic that the audio
    // thread reads.
    currentSettings().values[index] = value;
}

float VolumePedal::getParameter (VstInt32 index)
{
    if (index < 0 || index >= numParameters)
        return 0.0f;

    return values[(size_t) index].load();
}

void VolumePedal::applyProgram (const VolumePedalSettings& settings)
{
    // The mutex is recursive, so each nested setParameter can lock again on this thread. The whole
    // program is applied under one hold, so a block sees either all of its values or none.
    const std::lock_guard<std::recursive_mutex> guard (lock);

    for (int i = 0; i < numParameters; ++i)
        setParameter (i, settings.values[i]);
}

//==============================================================================
void VolumePedal::getParameterName (VstInt32 index, char* text)
{
    copyText (text, index >= 0 && index < numParameters ? parameterNames[index] : "", textLength);
}

void VolumePedal::getParameterLabel (VstInt32 index, char* label)
{
    copyText (label, index == volumeParam ? "dB" : "", textLength);
}

void VolumePedal::getParameterDisplay (VstInt32 index, char* text) { displayText (index, getParameter (index), text); }

void VolumePedal::getParameterDisplayOf (int index, float value, char* text) { displayText (index, value, text); }

void VolumePedal::displayText (int index, float value, char* text) const
{
    switch (index)
    {
        case onOffParam: copyText (text, value == 1.0f ? "on" : "off", textLength); break;

        case volumeParam:
        {
            // Built the same way as in setSampleRate, so the text shows the gain the audio
            // actually gets.
            Curve c;
            c.atOne = m_curveAtOne;
            const float gain = c.gain (value);

            // A gain of exactly 0 has no dB value, so it is shown as text instead.
            if (gain == 0.0f)
                copyText (text, "-Inf", textLength);
            else
                dB2string (gain, text, displayLength);
            break;
        }

        // The type is shown by thirds: a value up to 0.33 shows "1", up to 0.66 shows "2", and
        // anything above shows "3". For example, 0.5 shows "2".
        case typeParam: copyText (text, value <= 0.33f ? "1" : (value <= 0.66f ? "2" : "3"), textLength); break;

        default: text[0] = 0; break;
    }
}

bool VolumePedal::getParameterProperties (VstInt32 index, VstParameterProperties* p)
{
    if (p == nullptr || index < 0 || index >= numParameters)
        return false;

    auto* record = Y_ParameterProperties::from (p);
    // Zeroed so that the flags and limits not set in the switch below read as 0.
    std::memset (record, 0, sizeof (Y_ParameterProperties));

    switch (index)
    {
        case onOffParam: p->flags = kVstParameterIsSwitch; break;

        case volumeParam:
            p->flags = kVstParameterUsesFloatStep;
            p->stepFloat = 0.01f;
            break;

        case typeParam:
            p->flags = kVstParameterUsesIntegerMinMax;
            p->minInteger = 0;
            p->maxInteger = 2;
            p->stepInteger = 1;
            break;

        default: break;
    }

    record->extra[0] = 1;
    return true;
}
