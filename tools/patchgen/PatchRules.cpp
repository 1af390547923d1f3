// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PatchRules.h"

#include "fxgen/FxTable.h"
#include "lib/MidiCodec.h"
#include "lib/ModuleCatalogue.h"

namespace PatchRules
{
namespace
{
using Cat = SE_ModuleCatalogue;

/** The amp models' speaker cabinet and the noise gate share module 4, parameter 2: the tens digit
    picks a cabinet (0 none), the units the gate's threshold step plus one (0 off). */
constexpr int maxCabinet = 3;

/** Whether `v` is the pedal's value of one of the settings of `knob`. */
bool fits (const FxTable::Param& knob, int v)
{
    using FxTable::Texts;

    switch (knob.texts)
    {
        case Texts::delayTime:
            // Settings 0-99 are the value itself; each later one is ten hundredths longer and its
            // value ends in 9 (109, 119, ...).
            return (v >= 0 && v <= 99) || (v > 99 && (v + 1) % 10 == 0 && v <= 99 + 10 * (knob.dspMax - 99));

        case Texts::reverseTime:
            // Settings 0-90 are the value itself; each later one adds ten and ends in 0 (100, ...).
            return (v >= 0 && v <= 90) || (v > 90 && v % 10 == 0 && v <= 100 + 10 * (knob.dspMax - 91));

        default:
            return v >= 0 && v <= knob.dspMax;
    }
}

const FxTable::Effect* entry (int category, int type)
{
    const auto& categories = FxTable::categories();

    if (! juce::isPositiveAndBelow (category - 1, (int) categories.size()))
        return nullptr;

    const auto& entries = categories[(size_t) category - 1].entries;
    return juce::isPositiveAndBelow (type, (int) entries.size()) && entries[(size_t) type].key.isNotEmpty()
               ? &entries[(size_t) type]
               : nullptr;
}

juce::String where (int module, int prm) { return "m" + juce::String (module) + "." + juce::String (prm); }
} // namespace

juce::String check (const K390::EditBuf& patch)
{
    const auto value = [&patch] (int m, int p) { return patch.getPrm (m, p); };

    // Parameters that do not travel to the pedal are 0, as in a patch that came from it.
    for (int m = 0; m < K390::EditBuf::numModules; ++m)
        for (int p = 0; p < K390::EditBuf::numParams; ++p)
            if (K390::PackedPatch::widthOf (m, p) == 0 && value (m, p) != 0)
                return where (m, p) + " does not exist on the pedal";

    if (! juce::isPositiveAndNotGreaterThan (value (0, 2), maxLevel))
        return "the patch level " + juce::String (value (0, 2)) + " is beyond " + juce::String (maxLevel);

    if (! juce::isPositiveAndNotGreaterThan (value (8, 2), maxAssignTarget))
        return "the expression pedal target " + juce::String (value (8, 2)) + " does not exist";

    for (int m = 1; m <= 7; ++m)
        if (value (m, 0) != 0 && value (m, 0) != 1)
            return where (m, 0) + " is neither off nor on";

    for (int p = 2; p <= 4; ++p)
        if (! juce::isPositiveAndNotGreaterThan (value (Cat::catEq, p), 36))
            return where (Cat::catEq, p) + " is beyond the equaliser's range";

    const int gate = value (Cat::catNoiseReduction, 2);

    if (gate < 0 || gate / 10 > maxCabinet)
        return where (Cat::catNoiseReduction, 2) + " names no cabinet";

    if (gate % 10 > 0)
    {
        const auto* noiseGate = entry (Cat::catNoiseReduction, 0);

        if (noiseGate == nullptr || gate % 10 - 1 > noiseGate->knobs.at (0).dspMax)
            return where (Cat::catNoiseReduction, 2) + " is beyond the noise gate's threshold";
    }

    for (int m : { Cat::catEffects, Cat::catDrive, Cat::catModulation, Cat::catDelay, Cat::catReverb })
    {
        const auto* effect = entry (m, value (m, 1));

        if (effect == nullptr)
            return where (m, 1) + " = " + juce::String (value (m, 1)) + " is no effect of the catalogue";

        for (const auto& knob : effect->knobs)
            if (! fits (knob, value (m, knob.prm)))
                return where (m, knob.prm) + " = " + juce::String (value (m, knob.prm)) + " is no setting of "
                       + effect->name + "'s " + knob.label;
    }

    return {};
}

juce::String describe (const K390::EditBuf& patch)
{
    juce::StringArray parts;

    for (int m : { Cat::catEffects, Cat::catDrive, Cat::catEq, Cat::catModulation, Cat::catDelay, Cat::catReverb })
    {
        if (patch.getPrm (m, 0) == 0)
            continue;

        if (m == Cat::catEq)
            parts.add (Cat::nameEq);
        else if (const auto* effect = entry (m, patch.getPrm (m, 1)))
            parts.add (effect->name);
    }

    return parts.isEmpty() ? juce::String ("Dry") : parts.joinIntoString (" > ");
}

} // namespace PatchRules
