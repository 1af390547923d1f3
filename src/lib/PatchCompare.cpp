// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PatchCompare.h"

#include "AppInfo.h"
#include "ArchiveReader.h"
#include "ModuleCatalogue.h"
#include "YXMLDocument.h"

#include <algorithm>
#include <map>
#include <memory>

namespace K390::PatchCompare
{
namespace
{
using namespace PedalParamMap;

/** The patch's level, and the expression pedal's target (EditBuf::assignModule/assignParam). */
constexpr int prmPatchLevel = 2;

/** The final value of every control of `position` for `patch` (the later of two settings of a
    control wins, as on the panel). */
std::map<int, int> panelValues (int position, const juce::String& key, const EditBuf& patch)
{
    // Fills a map from fromPatch()'s pairs of index and value. Assigning through the map lets a
    // later pair for the same index overwrite an earlier one: pairs (3, 10) then (3, 12) leave {3:
    // 12}. The map also keeps the indices in ascending order.
    std::map<int, int> values;

    for (const auto& [index, value] : fromPatch (position, key, patch))
        values[index] = value;

    return values;
}

/** The value of the type parameter that picks the effect at `position`, or the cabinet there. */
int effectAt (int position, const EditBuf& patch)
{
    // The cabinet position has no type parameter of its own, so the cabinet that cabinetInUse()
    // reports stands for its effect.
    if (position == posCabinet)
        return cabinetInUse (patch);

    // Reads the category's type parameter as a module and parameter pair. A category without one
    // gives 0, so such a position compares equal in both patches.
    if (const auto type = typeParamOf (categoryOfPosition (position)))
        return patch.getPrm (type->first, type->second);

    return 0;
}

juce::String effectName (const SE_ModuleCatalogue& catalogue, int category, const EditBuf& patch)
{
    SE_ModuleInfo info;
    // Empty when the catalogue has no module info for the category in this patch.
    return catalogue.GetModuleInfo (info, category, patch) ? info.name : juce::String();
}

juce::String cabinetShown (const SE_ModuleCatalogue& catalogue, const EditBuf& patch)
{
    SE_ModuleInfo info;
    // Names the cabinet that cabinetInUse() picks; the lookup's result is not checked.
    catalogue.GetCabiName (info, cabinetInUse (patch));
    return info.name;
}
} // namespace

//==============================================================================
bool FloorMarks::isMarked (int position, int index) const
{
    // An out-of-range position is simply not marked, which also keeps the index into controls in
    // bounds.
    if (! juce::isPositiveAndBelow (position, numPositions))
        return false;

    // A linear search of that position's list, which holds only the indices floorMarks() found
    // differing.
    const auto& marked = controls[(size_t) position];
    return std::find (marked.begin(), marked.end(), index) != marked.end();
}

bool FloorMarks::any() const
{
    // True as soon as one position has its effect flag set or a non-empty control list.
    for (int p = 0; p < numPositions; ++p)
        if (effect[(size_t) p] || ! controls[(size_t) p].empty())
            return true;

    return false;
}

FloorMarks floorMarks (const EditBuf& edited, const EditBuf& stored, const FloorView& shown)
{
    FloorMarks marks;

    for (int position = 0; position < numPositions; ++position)
    {
        const auto& key = shown.keys[(size_t) position];
        // The effect flag is set for every position, even one whose shown key is empty, so a
        // changed type or cabinet is marked wherever it is.
        marks.effect[(size_t) position] = effectAt (position, edited) != effectAt (position, stored);

        // A position that shows no effect has no controls to compare, so it gets no control marks.
        if (key.isEmpty())
            continue;

        // Both patches are read through the same key, the effect the floor shows, so each control
        // is compared as that effect interprets it.
        const auto mine = panelValues (position, key, edited);
        const auto theirs = panelValues (position, key, stored);

        // Only indices the edited patch has are marked, in ascending order; an index found only in
        // the stored patch is not marked.
        for (const auto& [index, value] : mine)
        {
            const auto other = theirs.find (index);

            if (other == theirs.end() || other->second != value)
                marks.controls[(size_t) position].push_back (index);
        }
    }

    return marks;
}

std::vector<PedalChange> differingParameters (const EditBuf& a, const EditBuf& b)
{
    std::vector<PedalChange> differing;

    // Visits every module and parameter, module first, so the result is in table order;
    // isPatchEdit() drops what is not an edit.
    for (int m = 0; m < EditBuf::numModules; ++m)
        for (int p = 0; p < EditBuf::numParams; ++p)
            if (isPatchEdit (m, p) && a.getPrm (m, p) != b.getPrm (m, p))
                differing.push_back ({ m, p, b.getPrm (m, p) });

    return differing;
}

// Builds the whole list just to test whether it is empty.
bool soundsDifferent (const EditBuf& a, const EditBuf& b) { return ! differingParameters (a, b).empty(); }

FloorView floorViewOf (const SE_ModuleCatalogue& catalogue, const EditBuf& patch)
{
    FloorView view;

    for (int position = 0; position < numPositions; ++position)
    {
        SE_ModuleInfo info;

        // A position whose category the catalogue cannot name keeps an empty key.
        if (catalogue.GetModuleInfo (info, categoryOfPosition (position), patch))
            view.keys[(size_t) position] = info.key;
    }

    view.cabinet = cabinetInUse (patch);
    return view;
}

std::vector<Difference> describe (const EditBuf& a, const EditBuf& b, const SE_ModuleCatalogue& catalogue)
{
    // The view is taken from `a`, so every position, key and effect name below describes the first
    // patch.
    const auto view = floorViewOf (catalogue, a);
    std::vector<Difference> found;

    for (const auto& change : differingParameters (a, b))
    {
        Difference d;
        d.module = change.module;
        d.prm = change.prm;
        d.valueA = a.getPrm (change.module, change.prm);
        d.valueB = b.getPrm (change.module, change.prm);

        // A type change is placed at its category's position. The drive is the exception: when the
        // floor shows keyShieldDrive, its type is placed at the amplifier.
        if (selectsEffectType (change.module, change.prm))
        {
            // The drive's type picks the amplifier model too: it is named where the floor shows it.
            d.position = change.module == modDrive && view.keys[posDrive] == keyShieldDrive
                             ? (int) posAmp
                             : positionOfCategory (change.module);
            // The category comes from the chosen position, so a drive type moved to the amplifier
            // is named as the amplifier's effect.
            const int category = categoryOfPosition (d.position);
            d.what = typeName;
            d.textA = effectName (catalogue, category, a);
            d.textB = effectName (catalogue, category, b);
            d.effectKey = view.keys[(size_t) d.position];
            // The effect column shows the first patch's effect.
            d.effectName = d.textA;
            found.push_back (d);
            continue;
        }

        if (change.module == modPatch && change.prm == prmPatchLevel)
        {
            d.what = levelName;
            d.effectName = patchName;
            found.push_back (d);
            continue;
        }

        if (change.module == EditBuf::assignModule && change.prm == EditBuf::assignParam)
        {
            d.what = assignName;
            d.effectName = patchName;
            found.push_back (d);
            continue;
        }

        // Module 4's parameter 2 carries the cabinet beside the gate.
        if (change.module == modNoiseGate && change.prm == prmGateAndCabinet
            && cabinetOf (d.valueA) != cabinetOf (d.valueB))
        {
            // The cabinet entry is a copy, so it keeps the module and parameter. When the gate
            // units differ as well, `d` goes on to the control search, and the one parameter
            // yields two entries. Example: cabinet 1, gate 5 against cabinet 2, gate 5 gives only
            // the cabinet entry.
            Difference cabinet = d;
            cabinet.position = posCabinet;
            cabinet.what = cabinetName;
            cabinet.textA = cabinetShown (catalogue, a);
            cabinet.textB = cabinetShown (catalogue, b);
            cabinet.effectKey = view.keys[posCabinet];
            cabinet.effectName = cabinetName;
            found.push_back (cabinet);

            // Only the cabinet changed, so the gate needs no entry.
            if (gateUnitsOf (d.valueA) == gateUnitsOf (d.valueB))
                continue;
        }

        // A control of the floor.
        for (int position = 0; position < numPositions && d.position < 0; ++position)
        {
            // The loop ends once a position is set, and the break ends the rows, so the first
            // matching row in floor order wins.
            const auto& key = view.keys[(size_t) position];

            for (const auto& row : rowsOf (position))
            {
                // A row must match the module and the parameter, and must hold for the effect that
                // position shows in `a`.
                if (row.module != change.module || row.prm != change.prm || ! row.holdsFor (key))
                    continue;

                d.position = position;
                d.index = row.index;
                d.effectKey = key;
                d.effectName = effectName (catalogue, categoryOfPosition (position), a);

                if (row.conversion == Conversion::gateThreshold)
                {
                    // Gate units of 0 become -1, which valueText() shows as "off"; other units
                    // become a threshold.
                    d.valueA = gateUnitsOf (d.valueA) > 0 ? thresholdOfUnits (gateUnitsOf (d.valueA)) : -1;
                    d.valueB = gateUnitsOf (d.valueB) > 0 ? thresholdOfUnits (gateUnitsOf (d.valueB)) : -1;
                }
                else if (row.conversion != Conversion::gateSwitch)
                {
                    // Other conversions turn the pedal's value into the control's. A gate switch
                    // keeps the raw value.
                    d.valueA = valueFromPedal (row.conversion, d.valueA);
                    d.valueB = valueFromPedal (row.conversion, d.valueB);
                }

                break;
            }
        }

        // An unmatched parameter keeps position -1 and gets a generic name.
        if (d.position < 0)
            d.what = "Module " + juce::String (change.module) + " parameter " + juce::String (change.prm);

        found.push_back (d);
    }

    // In floor order, then what no control shows, each in table order.
    std::stable_sort (found.begin(), found.end(),
                      [] (const Difference& x, const Difference& y)
                      {
                          // Mapping -1 to numPositions sends unshown parameters to the end. The
                          // stable sort keeps differingParameters()' table order within each
                          // position. Example: positions 3, -1, 1 become 1, 3, -1.
                          const int px = x.position < 0 ? numPositions : x.position;
                          const int py = y.position < 0 ? numPositions : y.position;
                          return px < py;
                      });
    return found;
}

namespace
{
/** An effect's descriptor, read once per list. */
class Descriptors
{
public:
    /** The control element of `key`'s descriptor that describes panel parameter `index`. */
    juce::XmlElement* control (const juce::String& key, int index)
    {
        // operator[] inserts a null entry for a new key, so each key's descriptor is loaded at
        // most once per Descriptors object, which name() makes once per call.
        auto& document = documents[key];

        // Loaded from the effect's resource folder through ArchiveReader.
        if (document == nullptr)
            document = std::make_unique<YXMLDocument> (ArchiveReader::createString (
                AppInfo::getResourcePathOf (key) + juce::File::getSeparatorString() + descriptorName));

        // A document without a root, or without "Ctrls", yields no control.
        auto* ctrls = document->getRoot() != nullptr ? YXMLLib::search (document->getRoot(), "Ctrls") : nullptr;

        if (ctrls != nullptr)
            for (auto* ctrl : ctrls->getChildIterator())
                if (ctrl->getIntAttribute ("prm", -1) == index && ctrl->getChildByName ("PrmName") != nullptr)
                    return ctrl;

        // A null result makes name() fall back to "Control N" and the raw numbers.
        return nullptr;
    }

    static constexpr const char* descriptorName = "EfxType.xml";

private:
    // The parsed descriptors, owned by this object and keyed by effect key.
    std::map<juce::String, std::unique_ptr<YXMLDocument>> documents;
};

/** A control's value as its panel shows it: its value text, or the number (offset) and unit. */
juce::String valueText (juce::XmlElement& ctrl, int value)
{
    // A gate that is off has no threshold.
    if (value < 0)
        return "off";

    // With a "PrmTable", the value indexes its entries; a value outside the table falls through to
    // the number.
    if (auto* table = ctrl.getChildByName ("PrmTable"))
    {
        juce::StringArray texts;

        for (auto* text : table->getChildIterator())
            texts.add (text->getAllSubText());

        if (juce::isPositiveAndBelow (value, texts.size()))
            return texts[value];
    }

    // The shown number is the value plus "PrmOffset" (0 when absent), followed by the unit if
    // there is one: value 5, offset -10 and unit "dB" give "-5 dB".
    const auto unit = YXMLLib::searchGetString (&ctrl, "PrmUnit");
    return juce::String (value + YXMLLib::searchGetInt (&ctrl, "PrmOffset", 0)) + (unit.isNotEmpty() ? " " + unit : "");
}
} // namespace

std::vector<NamedDifference> name (const std::vector<Difference>& differences)
{
    // One cache of descriptors serves every difference in the list.
    Descriptors descriptors;
    std::vector<NamedDifference> named;

    for (const auto& d : differences)
    {
        NamedDifference n;
        // Falls back to the key when the catalogue gave no name.
        n.effect = d.effectName.isNotEmpty() ? d.effectName : d.effectKey;

        // Entries with texts are types and cabinets, whose effect names are shown as the values.
        if (d.textA.isNotEmpty() || d.textB.isNotEmpty())
        {
            n.control = d.what;
            n.valueA = d.textA;
            n.valueB = d.textB;
        }
        else if (d.index >= 0)
        {
            // A control-backed difference is worded by its descriptor, or by "Control N" and raw
            // numbers when none is found.
            auto* ctrl = descriptors.control (d.effectKey, d.index);
            n.control =
                ctrl != nullptr ? YXMLLib::searchGetString (ctrl, "PrmName") : "Control " + juce::String (d.index);
            n.valueA = ctrl != nullptr ? valueText (*ctrl, d.valueA) : juce::String (d.valueA);
            n.valueB = ctrl != nullptr ? valueText (*ctrl, d.valueB) : juce::String (d.valueB);
        }
        else
        {
            // Level, expression pedal and generic parameters show their label and raw values.
            n.control = d.what;
            n.valueA = juce::String (d.valueA);
            n.valueB = juce::String (d.valueB);
        }

        named.push_back (n);
    }

    return named;
}

} // namespace K390::PatchCompare
