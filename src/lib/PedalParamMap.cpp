// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PedalParamMap.h"

#include "ModuleCatalogue.h"

namespace K390::PedalParamMap
{
namespace
{
using Cat = SE_ModuleCatalogue;

/** Floor position → catalogue category. */
constexpr int categoryAt[numPositions] = { Cat::catEffects, Cat::catNoiseReduction, Cat::catDrive, Cat::catModulation,
                                           Cat::catDelay,   Cat::catReverb,         Cat::catAmp,   Cat::catCabinet };

/** Catalogue category 1-9 → floor position (the equaliser shares the amplifier's). */
constexpr int positionOf[Cat::maxCategories] = { posEffects, posDrive,  posAmp, posNoiseGate, posModulation,
                                                 posDelay,   posReverb, posAmp, posCabinet };

using C = Conversion;

//==============================================================================
/** A control of a panel: panel parameter `index` stands for the pedal's (module, prm). */
constexpr Row control (int index, int module, int prm, Conversion conversion = C::plain)
{
    return { index, module, prm, conversion };
}

/** A knob that a new effect type sets in the patch from its initial value. */
constexpr Row knob (int index, int module, int prm, Conversion conversion = C::plain)
{
    auto row = control (index, module, prm, conversion);
    row.setByNewType = true;
    return row;
}

/** `row`, for the effect `key` only, or for every effect but it. */
constexpr Row onlyFor (const char* key, Row row)
{
    row.key = key;
    row.onlyForKey = true;
    return row;
}

constexpr Row notFor (const char* key, Row row)
{
    row.key = key;
    row.onlyForKey = false;
    return row;
}

// The rows of each position, in the order a panel takes them from the patch.

constexpr Row effectsRows[] = {
    control (prmOn, modEffects, prmOn),
    knob (prmEffectsKnob, modEffects, prmEffectsKnob),
};

constexpr Row gateRows[] = {
    control (gateSwitch, modNoiseGate, prmOn, C::gateSwitch),
    control (gateThreshold, modNoiseGate, prmGateAndCabinet, C::gateThreshold),
};

// While an amp model is used, the drive's place shows "shieldDrive", which has no gain: the
// amplifier's panel shows the drive module then.
constexpr Row driveRows[] = {
    control (prmOn, modDrive, prmOn),
    notFor (keyShieldDrive, knob (prmDriveGain, modDrive, prmDriveGain)),
};

// The echo among the modulations has the delays' long times.
constexpr Row modulationRows[] = {
    control (prmOn, modModulation, prmOn),
    knob (prmMix, modModulation, prmMix),
    onlyFor (keyDelay1, knob (prmTime, modModulation, prmTime, C::delayTime)),
    notFor (keyDelay1, knob (prmTime, modModulation, prmTime)),
};

constexpr Row delayRows[] = {
    control (prmOn, modDelay, prmOn),
    knob (prmMix, modDelay, prmMix),
    onlyFor (keyReverse, knob (prmTime, modDelay, prmTime, C::reverseTime)),
    notFor (keyReverse, knob (prmTime, modDelay, prmTime, C::delayTime)),
};

constexpr Row reverbRows[] = {
    control (prmOn, modReverb, prmOn),
    knob (prmMix, modReverb, prmMix),
    knob (prmTime, modReverb, prmTime),
};

// The amplifier carries the equaliser. The clean amplifier, shown while no amp model is used,
// has no gain.
constexpr Row ampRows[] = {
    control (ampOn, modDrive, prmOn),      control (ampEqOn, modEq, prmOn),
    control (ampEqLow, modEq, prmEqLow),   control (ampEqMid, modEq, prmEqMid),
    control (ampEqHigh, modEq, prmEqHigh), notFor (keyUltraClean, knob (ampGain, modDrive, prmDriveGain)),
};

/** The position whose panel shows a change of `module` from the pedal (-1: none). */
int positionShowing (int module, const FloorView& floor)
{
    if (module == modDrive && floor.keys[posDrive] == keyShieldDrive)
        return posAmp;

    return module >= modEffects && module <= modReverb ? positionOfCategory (module) : -1;
}

/** The first row of `position` that stands for the pedal's (module, prm) on the effect `key`. */
const Row* rowFor (int position, const juce::String& key, int module, int prm)
{
    for (const auto& row : rowsOf (position))
        if (row.module == module && row.prm == prm && row.holdsFor (key))
            return &row;

    return nullptr;
}

//==============================================================================
constexpr int lastShortDelayStep = 99;
constexpr int lastShortReverseStep = 90;
constexpr int longTimeStride = 10;
constexpr int longTimesFrom = 99; // pedal values from here on are read as long times
} // namespace

//==============================================================================
int positionOfCategory (int category) noexcept
{
    return category >= 1 && category <= (int) std::size (positionOf) ? positionOf[category - 1] : -1;
}

int categoryOfPosition (int position) noexcept
{
    return juce::isPositiveAndBelow (position, numPositions) ? categoryAt[position] : 0;
}

bool hasTypeMenu (int category) noexcept
{
    return positionOfCategory (category) >= 0 && category != Cat::catEq && category != Cat::catNoiseReduction;
}

std::optional<std::pair<int, int>> typeParamOf (int category) noexcept
{
    // Categories 1-7 are the modules of the same numbers.
    switch (category)
    {
        case Cat::catEffects:
        case Cat::catDrive:
        case Cat::catModulation:
        case Cat::catDelay:
        case Cat::catReverb:
            return std::pair{ category, prmType };

        case Cat::catAmp:
            return std::pair{ (int) modDrive, prmType };

        default:
            return std::nullopt;
    }
}

bool selectsEffectType (int module, int prm) noexcept
{
    return prm == prmType
           && (module == modEffects || module == modDrive || module == modModulation || module == modDelay
               || module == modReverb);
}

bool isPatchEdit (int module, int prm) noexcept { return ! (module == modPatch && prm == prmNotAnEdit); }

int cabinetInUse (const EditBuf& patch) noexcept
{
    const int value = patch.getPrm (modNoiseGate, prmGateAndCabinet);
    return patch.getPrm (modNoiseGate, prmOn) != 0 && value >= gateValue (1, 0) ? cabinetOf (value) : 0;
}

//==============================================================================
int delayTimeToPedal (int step) noexcept
{
    return step <= lastShortDelayStep ? step : lastShortDelayStep + longTimeStride * (step - lastShortDelayStep);
}

int delayTimeFromPedal (int value) noexcept
{
    if (value < longTimesFrom)
        return value;

    // A long time (ending in 9) is lifted by 9 so that the division lands on its step; a value
    // between two long times is not, and falls to a step below it (truncated towards zero).
    const int w = (value + 1) % longTimeStride == 0 ? value + 9 : value;
    return (w - 108) / longTimeStride + lastShortDelayStep;
}

int reverseTimeToPedal (int step) noexcept
{
    return step <= lastShortReverseStep ? step : lastShortReverseStep + longTimeStride * (step - lastShortReverseStep);
}

int reverseTimeFromPedal (int value) noexcept
{
    if (value < longTimesFrom)
        return value;

    // As for the delays, with the reverse delay's long times ending in 0.
    const int w = value % longTimeStride == 0 ? value + 9 : value;
    return (w - 98) / longTimeStride + lastShortReverseStep;
}

int valueToPedal (Conversion conversion, int value) noexcept
{
    switch (conversion)
    {
        case C::delayTime:
            return delayTimeToPedal (value);
        case C::reverseTime:
            return reverseTimeToPedal (value);
        default:
            return value;
    }
}

int valueFromPedal (Conversion conversion, int value) noexcept
{
    switch (conversion)
    {
        case C::delayTime:
            return delayTimeFromPedal (value);
        case C::reverseTime:
            return reverseTimeFromPedal (value);
        default:
            return value;
    }
}

//==============================================================================
bool Row::holdsFor (const juce::String& shownKey) const
{
    if (key == nullptr)
        return true;

    return (shownKey == key) == onlyForKey;
}

std::span<const Row> rowsOf (int position) noexcept
{
    switch (position)
    {
        case posEffects:
            return effectsRows;
        case posNoiseGate:
            return gateRows;
        case posDrive:
            return driveRows;
        case posModulation:
            return modulationRows;
        case posDelay:
            return delayRows;
        case posReverb:
            return reverbRows;
        case posAmp:
            return ampRows;
        default:
            return {};
    }
}

const Row* findRow (int position, const juce::String& key, int index)
{
    for (const auto& row : rowsOf (position))
        if (row.index == index && row.holdsFor (key))
            return &row;

    return nullptr;
}

//==============================================================================
std::vector<PedalChange> toPedal (const ControlEdit& edit)
{
    const auto* row = findRow (edit.position, edit.key, edit.index);

    if (row == nullptr)
        return {};

    const auto gate = [&edit] (int units) {
        return PedalChange{ modNoiseGate, prmGateAndCabinet, gateValue (edit.cabinet, units) };
    };

    switch (row->conversion)
    {
        case C::gateSwitch:
            if (edit.value == 0)
                return { gate (0) };

            return { PedalChange{ modNoiseGate, prmOn, 1 },
                     gate (unitsOfThreshold (edit.panel[(size_t) gateThreshold])) };

        case C::gateThreshold:
            if (edit.panel[(size_t) gateSwitch] == 0)
                return {};

            return { gate (unitsOfThreshold (edit.value)) };

        default:
            return { PedalChange{ row->module, row->prm, valueToPedal (row->conversion, edit.value) } };
    }
}

FloorUpdate fromPedal (const PedalChange& change, const FloorView& floor)
{
    FloorUpdate update;
    const int position = positionShowing (change.module, floor);

    if (position < 0)
        return update;

    const auto* row = rowFor (position, floor.keys[(size_t) position], change.module, change.prm);

    if (row == nullptr)
        return update;

    update.position = position;
    const int v = change.value;

    switch (row->conversion)
    {
        case C::gateSwitch:
            update.values.emplace_back (gateSwitch, v);

            if (v == 0)
                update.cabinet = 0;

            break;

        case C::gateThreshold:
        {
            const int units = gateUnitsOf (v);

            if (units > 0)
                update.values.emplace_back (gateThreshold, thresholdOfUnits (units));

            update.values.emplace_back (gateSwitch, units != 0 ? 1 : 0);

            if (cabinetOf (v) != floor.cabinet)
                update.cabinet = cabinetOf (v);

            break;
        }

        default:
            update.values.emplace_back (row->index, valueFromPedal (row->conversion, v));
            break;
    }

    return update;
}

std::vector<std::pair<int, int>> fromPatch (int position, const juce::String& key, const EditBuf& patch)
{
    std::vector<std::pair<int, int>> values;

    for (const auto& row : rowsOf (position))
    {
        if (! row.holdsFor (key))
            continue;

        const int v = patch.getPrm (row.module, row.prm);

        if (row.conversion == C::gateThreshold)
        {
            // Units 0: the gate is off, whatever its switch says; its threshold stays.
            const int units = gateUnitsOf (v);

            if (units > 0)
                values.emplace_back (gateThreshold, thresholdOfUnits (units));
            else
                values.emplace_back (gateSwitch, 0);
        }
        else
        {
            values.emplace_back (row.index, valueFromPedal (row.conversion, v));
        }
    }

    return values;
}

std::vector<PedalChange> initialValues (int category, const juce::String& key, const PanelValues& panel)
{
    std::vector<PedalChange> changes;

    if (! hasTypeMenu (category))
        return changes;

    for (const auto& row : rowsOf (positionOfCategory (category)))
        if (row.setByNewType && row.holdsFor (key) && juce::isPositiveAndBelow (row.index, maxPanelParams))
            changes.push_back ({ row.module, row.prm, valueToPedal (row.conversion, panel[(size_t) row.index]) });

    return changes;
}

} // namespace K390::PedalParamMap
