// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The floor's controls against the pedal's parameters, over the whole built effects catalogue:
// every value of every control of every effect goes to the pedal and comes back unchanged, fits
// the pedal's field, and the few pedal values no control holds are named.

#include "audio/DspLoader.h"
#include "lib/MidiCodec.h"
#include "audio/TypeLib.h"
#include "lib/AppInfo.h"
#include "lib/FlyWeight.h"
#include "lib/ModuleCatalogue.h"
#include "lib/PedalParamMap.h"
#include "lib/YXMLLib.h"
#include "support/ModuleFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace Map = K390::PedalParamMap;
using K390::EditBuf;

namespace
{
using QelTest::BuiltResources;

/** One described control of an effect as the floor shows it. */
struct Control
{
    int position = -1;
    juce::String key;
    int index = 0, max = 0;
    juce::StringArray texts; // the value texts, one per step (empty without)
    Map::FloorView floor;    // the floor the effect is shown on
};

juce::String nameOf (const Control& c)
{
    return juce::String (c.position) + " " + c.key + " control " + juce::String (c.index);
}

/** The floor a patch of the catalogue shows, as the editor builds it (the amplifier after the
    equaliser at their shared position). */
Map::FloorView floorOf (const SE_ModuleCatalogue& catalogue, const EditBuf& patch)
{
    Map::FloorView floor;

    for (int category = 1; category <= SE_ModuleCatalogue::maxCategories; ++category)
    {
        SE_ModuleInfo info;

        if (catalogue.GetModuleInfo (info, category, patch, &floor.cabinet) && info.name.isNotEmpty())
            floor.keys[(size_t) Map::positionOfCategory (category)] = info.key;
    }

    return floor;
}

/** Every described control of every effect the catalogue can put on the floor: one patch per
    catalogue entry (its type chosen, or its cabinet), and every effect of that patch's floor. */
std::vector<Control> controlsOnTheFloor()
{
    SE_ModuleCatalogue catalogue;
    EXPECT_TRUE (catalogue.LoadModuleName());
    std::vector<Control> controls;
    std::set<std::pair<int, juce::String>> seen;

    for (int category = 1; category <= SE_ModuleCatalogue::maxCategories; ++category)
    {
        const auto* entries = catalogue.getCategory (category);

        for (int entry = 0; entries != nullptr && entry < entries->size(); ++entry)
        {
            EditBuf patch;
            patch.setPrm (Map::modNoiseGate, Map::prmOn, 1);
            patch.setPrm (Map::modNoiseGate, Map::prmGateAndCabinet, Map::gateValue (1, 4));

            if (const auto type = Map::typeParamOf (category))
                patch.setPrm (type->first, type->second, entry);
            else if (category == SE_ModuleCatalogue::catCabinet)
                patch.setPrm (Map::modNoiseGate, Map::prmGateAndCabinet, Map::gateValue (entry + 1, 4));

            const auto floor = floorOf (catalogue, patch);

            for (int position = 0; position < Map::numPositions; ++position)
            {
                const auto key = floor.keys[(size_t) position];

                if (key.isEmpty() || ! seen.insert ({ position, key }).second)
                    continue;

                K390::TypeLib effect (key, nullptr, false, true);
                auto* descriptor = effect.getDescriptor();
                EXPECT_NE (descriptor, nullptr) << key;
                auto* ctrls = descriptor != nullptr ? descriptor->getChildByName ("Ctrls") : nullptr;

                if (ctrls == nullptr)
                    continue;

                for (auto* ctrl : ctrls->getChildIterator())
                {
                    if (ctrl->getChildByName ("DspMax") == nullptr)
                        continue; // an LED or a key: it shows or sets a described control

                    Control c;
                    c.position = position;
                    c.key = key;
                    c.index = ctrl->getIntAttribute ("prm");
                    c.max = YXMLLib::searchGetInt (ctrl, "DspMax", 0);
                    c.floor = floor;

                    if (auto* table = ctrl->getChildByName ("PrmTable"))
                        for (auto* text : table->getChildIterator())
                            c.texts.add (text->getAllSubText());

                    controls.push_back (c);
                }
            }
        }
    }

    return controls;
}

/** What the panel of `c` holds while its control has `value`: the noise gate is on, at
    threshold 4, beside cabinet 1, unless the control is one of the gate's. */
Map::ControlEdit editOf (const Control& c, int value)
{
    Map::ControlEdit edit;
    edit.position = c.position;
    edit.key = c.key;
    edit.index = c.index;
    edit.value = value;
    edit.cabinet = c.floor.cabinet;
    edit.panel[(size_t) Map::gateSwitch] = 1;
    edit.panel[(size_t) Map::gateThreshold] = 4;
    edit.panel[(size_t) c.index] = value;
    return edit;
}

/** The value the update gives panel parameter `index`, last one wins (-1: none). */
int valueOf (const std::vector<std::pair<int, int>>& values, int index)
{
    int result = -1;

    for (const auto& [i, v] : values)
        if (i == index)
            result = v;

    return result;
}

/** A value text as a number of hundredths ("1.09" is 109). */
int hundredthsOf (const juce::String& text) { return (int) std::lround (text.getDoubleValue() * 100.0); }
} // namespace

//==============================================================================
TEST (PedalParamMap, EveryValueOfEveryControlGoesToThePedalAndBack)
{
    BuiltResources resources;
    const auto controls = controlsOnTheFloor();
    std::set<juce::String> effects;

    for (const auto& c : controls)
    {
        SCOPED_TRACE (nameOf (c).toStdString());
        effects.insert (c.key);
        ASSERT_NE (Map::findRow (c.position, c.key, c.index), nullptr) << "every control stands for a pedal parameter";

        for (int value = 0; value <= c.max; ++value)
        {
            const auto changes = Map::toPedal (editOf (c, value));
            ASSERT_FALSE (changes.empty()) << value;
            EditBuf patch;
            patch.setPrm (Map::modNoiseGate, Map::prmOn, 1);

            for (const auto& change : changes)
            {
                const int width = K390::PackedPatch::widthOf (change.module, change.prm);
                ASSERT_GT (width, 0) << value << ": the parameter travels to the pedal";
                ASSERT_TRUE (juce::isPositiveAndBelow (change.value, 1 << width)) << value << ": fits its field";
                patch.setPrm (change.module, change.prm, change.value);
            }

            // Reported back by the pedal, and read from a patch that holds it.
            const auto update = Map::fromPedal (changes.back(), c.floor);
            EXPECT_EQ (update.position, c.position) << value;
            EXPECT_EQ (valueOf (update.values, c.index), value) << "from the pedal, " << changes.back().value;
            EXPECT_EQ (valueOf (Map::fromPatch (c.position, c.key, patch), c.index), value)
                << "from the patch, " << changes.back().value;
        }
    }

    EXPECT_GT (effects.size(), 60u) << "the whole catalogue was on the floor";
}

TEST (PedalParamMap, LongTimesAreTheTimesTheirTextsShow)
{
    // The delays' value texts read the long times in seconds: the delays send them in hundredths,
    // the reverse delay in hundredths less ten. The table and the effect descriptors must agree.
    BuiltResources resources;
    int checked = 0;

    for (const auto& c : controlsOnTheFloor())
    {
        const auto* row = Map::findRow (c.position, c.key, c.index);

        if (row == nullptr
            || (row->conversion != Map::Conversion::delayTime && row->conversion != Map::Conversion::reverseTime))
            continue;

        SCOPED_TRACE (nameOf (c).toStdString());
        ASSERT_EQ (c.texts.size(), c.max + 1);
        const bool reverse = row->conversion == Map::Conversion::reverseTime;

        for (int step = 0; step <= c.max; ++step)
        {
            const int value = Map::valueToPedal (row->conversion, step);

            if (reverse ? step < 90 : step < 100)
                EXPECT_EQ (value, step) << "short times are the step";
            else
                EXPECT_EQ (value, hundredthsOf (c.texts[step]) - (reverse ? 10 : 0)) << c.texts[step];
        }

        ++checked;
    }

    EXPECT_EQ (checked, 9) << "the echo and the eight delays";
}

TEST (PedalParamMap, PedalValuesNoControlHoldsAreNamed)
{
    using C = Map::Conversion;

    // Where the pedal's values between two long times land, and what the knob then sends.
    const struct
    {
        const char* what;
        C conversion;
        int fromPedal, step, sentBack;
    } cases[] = {
        { "a delay value just past a long time falls below that time", C::delayTime, 113, 99, 99 },
        { "a delay value just before the next long time falls to the one below", C::delayTime, 118, 100, 109 },
        { "a reverse value between 1.0 s and 1.1 s falls to 1.0 s", C::reverseTime, 105, 90, 90 },
        { "a reverse value just before 1.1 s", C::reverseTime, 109, 91, 100 },
        { "reverse 99 falls to 1.0 s", C::reverseTime, 99, 90, 90 },
        { "reverse 91 ... 98 are read as the steps of 1.1 s ... 1.8 s", C::reverseTime, 95, 95, 140 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (Map::valueFromPedal (c.conversion, c.fromPedal), c.step);
        EXPECT_EQ (Map::valueToPedal (c.conversion, c.step), c.sentBack);
    }

    // Over the delay module's whole field: every pedal value shows a step, which sends the value
    // back or a shorter time, except the reverse delay's 91 ... 98.
    const int field = 1 << K390::PackedPatch::widthOf (Map::modDelay, Map::prmTime);

    for (auto conversion : { C::delayTime, C::reverseTime })
    {
        for (int value = 0; value < field; ++value)
        {
            const int step = Map::valueFromPedal (conversion, value);
            const int back = Map::valueToPedal (conversion, step);
            ASSERT_GE (step, 0) << value;

            if (conversion == C::reverseTime && value >= 91 && value <= 98)
                EXPECT_GT (back, value) << value;
            else
                EXPECT_LE (back, value) << value;
        }
    }

    // The noise gate's units 0 switch it off and keep its threshold; the tens are the cabinet.
    Map::FloorView floor;
    floor.cabinet = 2;
    const auto off = Map::fromPedal ({ Map::modNoiseGate, Map::prmGateAndCabinet, Map::gateValue (2, 0) }, floor);
    EXPECT_EQ (off.values, (std::vector<std::pair<int, int>>{ { Map::gateSwitch, 0 } }));
    EXPECT_FALSE (off.cabinet.has_value()) << "the same cabinet";

    const auto other = Map::fromPedal ({ Map::modNoiseGate, Map::prmGateAndCabinet, Map::gateValue (3, 5) }, floor);
    EXPECT_EQ (valueOf (other.values, Map::gateThreshold), 4);
    EXPECT_EQ (valueOf (other.values, Map::gateSwitch), 1);
    EXPECT_EQ (other.cabinet, 3);
}

TEST (PedalParamMap, EachPedalChangeFindsThePanelThatShowsIt)
{
    // The drive module shows on the amplifier while an amp model is used.
    Map::FloorView floor;
    floor.keys[(size_t) Map::posDrive] = "OverDrive";
    floor.keys[(size_t) Map::posAmp] = Map::keyUltraClean;

    const Map::PedalChange gain{ Map::modDrive, Map::prmDriveGain, 12 };
    EXPECT_EQ (Map::fromPedal (gain, floor).position, Map::posDrive);
    EXPECT_EQ (Map::fromPedal ({ Map::modEq, Map::prmEqHigh, 7 }, floor).position, Map::posAmp);

    floor.keys[(size_t) Map::posDrive] = Map::keyShieldDrive;
    floor.keys[(size_t) Map::posAmp] = "AmpBritLead";
    const auto update = Map::fromPedal (gain, floor);
    EXPECT_EQ (update.position, Map::posAmp);
    EXPECT_EQ (update.values, (std::vector<std::pair<int, int>>{ { Map::ampGain, 12 } }));

    // Changes no panel shows: the patch level, the assignment, a type (the floor is rebuilt).
    for (auto change : { Map::PedalChange{ Map::modPatch, 2, 30 }, Map::PedalChange{ Map::modAssign, 2, 3 },
                         Map::PedalChange{ Map::modEffects, Map::prmType, 3 }, Map::PedalChange{ 9, 0, 1 } })
        EXPECT_TRUE (Map::fromPedal (change, floor).isEmpty()) << change.module << "." << change.prm;

    EXPECT_TRUE (Map::selectsEffectType (Map::modReverb, Map::prmType));
    EXPECT_FALSE (Map::selectsEffectType (Map::modAssign, Map::prmType));
    EXPECT_FALSE (Map::isPatchEdit (Map::modPatch, Map::prmNotAnEdit));
}
