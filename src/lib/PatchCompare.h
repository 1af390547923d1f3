// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "EditBuf.h"
#include "PedalParamMap.h"

#include <array>
#include <vector>

class SE_ModuleCatalogue;

namespace K390
{

/** How two patches differ, as data: the floor's controls that would show another value (the
    compare marks of the effects editor), and the parameters that differ, named by the effect and
    control that stand for them (the librarian's list of differences).

    Pure functions over the patches and PedalParamMap: any thread.
*/
namespace PatchCompare
{

/** The floor's controls whose value differs between an edited patch and the patch it was stored
    as, for the effects the floor shows. */
struct FloorMarks
{
    /** For each floor position, the panel parameters (the controls' indices) that differ. */
    std::array<std::vector<int>, PedalParamMap::numPositions> controls;
    /** For each floor position, whether the stored patch puts another effect (or cabinet) there. */
    std::array<bool, PedalParamMap::numPositions> effect{};

    bool isMarked (int position, int index) const;

    /** Whether any control or effect is marked. */
    bool any() const;
};

/** The marks of `edited` against `stored` on the floor `shown` (the effects it shows, as the
    edited patch chose them). */
FloorMarks floorMarks (const EditBuf& edited, const EditBuf& stored, const PedalParamMap::FloorView& shown);

/** The parameters whose values differ, in table order (module, then parameter); what the pedal
    reports without it being an edit is left out (PedalParamMap::isPatchEdit). The names are not
    compared. */
std::vector<PedalParamMap::PedalChange> differingParameters (const EditBuf& a, const EditBuf& b);

/** Whether the two patches would sound different: any parameter differs. */
bool soundsDifferent (const EditBuf& a, const EditBuf& b);

/** The effects `patch` shows on the floor, as the catalogue names them for its types. */
PedalParamMap::FloorView floorViewOf (const SE_ModuleCatalogue& catalogue, const EditBuf& patch);

/** One differing parameter, as a user would name it. */
struct Difference
{
    int module = 0, prm = 0;
    /** The floor position that shows it (-1: none, as for the patch's level). */
    int position = -1;
    /** The effect shown there in the first patch (its catalogue key and name). */
    juce::String effectKey, effectName;
    /** The control (panel parameter) that stands for it; -1 for the effect's type and for the
        parameters no control shows. */
    int index = -1;
    /** The name of what differs when no control shows it ("Type", "Cabinet", "Patch Level" ...). */
    juce::String what;
    /** The values: the controls' values where a control shows it, else the pedal's. */
    int valueA = 0, valueB = 0;
    /** For a type or a cabinet: the names of the two effects. */
    juce::String textA, textB;
};

/** The differences of `b` against `a`, in floor order (then the parameters no control shows),
    named through `catalogue`. */
std::vector<Difference> describe (const EditBuf& a, const EditBuf& b, const SE_ModuleCatalogue& catalogue);

/** A difference as the list shows it: the effect, the control, and the two values, worded as the
    effect's descriptor words them (its control's name, its value texts or unit). */
struct NamedDifference
{
    juce::String effect, control, valueA, valueB;
};

/** `differences` worded through the effects' descriptors ("EfxType.xml" of each effect's
    resources); a control whose descriptor is missing is named by its number. */
std::vector<NamedDifference> name (const std::vector<Difference>& differences);

/** Names of what no control shows. */
constexpr const char* typeName = "Type";
constexpr const char* cabinetName = "Cabinet";
constexpr const char* levelName = "Patch Level";
constexpr const char* assignName = "Expression Pedal";
constexpr const char* patchName = "Patch";

} // namespace PatchCompare
} // namespace K390
