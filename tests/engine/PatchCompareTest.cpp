// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Two patches compared as the effects editor and the librarian show it: the floor's controls that
// differ, and the differing parameters named by effect and control, on the built catalogue.

#include "lib/AppInfo.h"
#include "lib/ModuleCatalogue.h"
#include "lib/PatchCompare.h"
#include "support/ModuleFiles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace K390;
namespace Map = K390::PedalParamMap;

namespace
{
// Fixture that points AppInfo's contents root at the parent of the built resources before
// LoadModuleName runs, so the catalogue reads the staged module files. The destructor hands the
// override an empty value again, so the root set here lasts only as long as the fixture.
struct Catalogue
{
    Catalogue()
    {
        AppInfo::setContentsRootOverride (QelTest::builtResources().getParentDirectory());
        EXPECT_TRUE (catalogue.LoadModuleName());
    }

    ~Catalogue() { AppInfo::setContentsRootOverride ({}); }

    // Loaded once per test in the constructor; every floor view, description and module lookup
    // below reads this one instance.
    SE_ModuleCatalogue catalogue;
};

/** A patch with an effect in every module, the noise gate on at threshold 4 before cabinet 1. */
EditBuf somePatch()
{
    EditBuf p;
    // Everything not set below keeps the state New() leaves, so the comparisons depend only on the
    // values written here.
    p.New();
    p.setName ("Base");

    // Every module index from modEffects through modReverb, both ends included, gets prmOn set to
    // 1, so each effect in that range is switched on.
    for (int m = Map::modEffects; m <= Map::modReverb; ++m)
        p.setPrm (m, Map::prmOn, 1);

    // One parameter holds both the cabinet and the gate threshold: here cabinet 1 with 4 threshold
    // units. The "gate" and "cabinet" cases and the describe test change either half of it.
    p.setPrm (Map::modNoiseGate, Map::prmGateAndCabinet, Map::gateValue (1, Map::unitsOfThreshold (4)));
    // 45 is the base delay time that the cases change to 60, and that describe reports as valueA
    // 45 and names as "46".
    p.setPrm (Map::modDelay, Map::prmTime, 45);
    return p;
}
} // namespace

TEST (PatchCompare, TheFloorMarksTheControlsAndEffectsThatDiffer)
{
    Catalogue c;
    const auto stored = somePatch();
    // Built once from the stored patch and reused for every case, so each case's marks are taken
    // against the same floor.
    const auto floor = PatchCompare::floorViewOf (c.catalogue, stored);
    // Guards the cases that expect posDelay: without a key at that position, the floor holds no
    // delay effect to mark.
    ASSERT_TRUE (floor.keys[Map::posDelay].isNotEmpty());

    struct Case
    {
        const char* what;
        std::function<void (EditBuf&)> edit;
        // Expected pairs, in the order the loop below gathers them: ascending position, then the
        // order of each position's marked indices.
        std::vector<std::pair<int, int>> controls; // (position, index) marked
        std::vector<int> effects;                  // positions whose effect is marked
        // The expected result of soundsDifferent. It is independent of the marks: a level change
        // sounds different but marks nothing, and a name change does neither.
        bool sounds;
    };

    // Type and cabinet changes mark the whole effect rather than a control. The EQ shows on the
    // amplifier at ampEqMid. prmNotAnEdit neither marks nor sounds.
    const Case cases[] = {
        { "nothing", [] (EditBuf&) {}, {}, {}, false },
        { "the name only", [] (EditBuf& p) { p.setName ("Renamed"); }, {}, {}, false },
        { "a delay time",
          [] (EditBuf& p) { p.setPrm (Map::modDelay, Map::prmTime, 60); },
          { { Map::posDelay, Map::prmTime } },
          {},
          true },
        { "a switch and a knob",
          [] (EditBuf& p)
          {
              // Reverb is listed after modulation in the expected pairs, because gathering walks
              // positions upward and posModulation comes before posReverb.
              p.setPrm (Map::modReverb, Map::prmOn, 0);
              p.setPrm (Map::modModulation, Map::prmMix, 7);
          },
          { { Map::posModulation, Map::prmMix }, { Map::posReverb, Map::prmOn } },
          {},
          true },
        { "the equaliser, on the amplifier's panel",
          [] (EditBuf& p) { p.setPrm (Map::modEq, Map::prmEqMid, 30); },
          { { Map::posAmp, Map::ampEqMid } },
          {},
          true },
        { "the gate's threshold, packed with the cabinet",
          [] (EditBuf& p) { p.setPrm (Map::modNoiseGate, Map::prmGateAndCabinet, Map::gateValue (1, 9)); },
          { { Map::posNoiseGate, Map::gateThreshold } },
          {},
          true },
        { "the cabinet",
          [] (EditBuf& p) { p.setPrm (Map::modNoiseGate, Map::prmGateAndCabinet, Map::gateValue (2, 5)); },
          {},
          { Map::posCabinet },
          true },
        { "the delay's type",
          [] (EditBuf& p) { p.setPrm (Map::modDelay, Map::prmType, 1); },
          {},
          { Map::posDelay },
          true },
        { "the patch's level, which no control shows",
          [] (EditBuf& p) { p.setPrm (Map::modPatch, 2, 20); },
          {},
          {},
          true },
        { "what the pedal reports without an edit",
          [] (EditBuf& p) { p.setPrm (Map::modPatch, Map::prmNotAnEdit, 5); },
          {},
          {},
          false },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        // A fresh copy per case, so no edit carries over into the next case.
        auto edited = stored;
        test.edit (edited);

        const auto marks = PatchCompare::floorMarks (edited, stored, floor);
        std::vector<std::pair<int, int>> controls;
        std::vector<int> effects;

        // Walks every floor position in ascending order, which fixes the order of the flattened
        // lists compared with each case.
        for (int position = 0; position < Map::numPositions; ++position)
        {
            for (int index : marks.controls[(size_t) position])
                controls.emplace_back (position, index);

            if (marks.effect[(size_t) position])
                effects.push_back (position);
        }

        EXPECT_EQ (controls, test.controls);
        EXPECT_EQ (effects, test.effects);
        // any() must be true exactly when at least one control or one effect is marked.
        EXPECT_EQ (marks.any(), ! test.controls.empty() || ! test.effects.empty());
        EXPECT_EQ (PatchCompare::soundsDifferent (edited, stored), test.sounds);

        // Checks that isMarked agrees with the per-position lists for every expected pair.
        for (const auto& [position, index] : test.controls)
            EXPECT_TRUE (marks.isMarked (position, index));
    }
}

TEST (PatchCompare, TheDifferencesOfTwoPatchesAreNamedByEffectAndControl)
{
    Catalogue c;
    const auto a = somePatch();
    auto b = a;
    // The four edits give five differences, because the packed gate value changes both the
    // threshold and the cabinet.
    b.setPrm (Map::modPatch, 2, 33);                     // level
    b.setPrm (Map::modDelay, Map::prmTime, 60);          // a delay knob
    b.setPrm (Map::modModulation, Map::prmType, 1);      // another modulation
    b.setPrm (Map::modNoiseGate, Map::prmGateAndCabinet, // another cabinet and threshold
              Map::gateValue (2, Map::unitsOfThreshold (6)));

    // Differences come out in floor order, and the patch level, which has no floor position, comes
    // last.
    const auto differences = PatchCompare::describe (a, b, c.catalogue);
    ASSERT_EQ (differences.size(), 5u);

    // In floor order: the gate, the modulation's type, the delay's time, the cabinet, the level.
    EXPECT_EQ (differences[0].position, Map::posNoiseGate);
    EXPECT_EQ (differences[0].index, Map::gateThreshold);
    // 4 and 6 are the counts given to unitsOfThreshold, so describe unpacks the threshold from the
    // parameter it shares with the cabinet.
    EXPECT_EQ (differences[0].valueA, 4);
    EXPECT_EQ (differences[0].valueB, 6);

    SE_ModuleInfo modulationA, modulationB;
    // The type's text is the catalogue name of each patch's modulation entry, looked up the same
    // way describe is expected to look it up.
    c.catalogue.GetModuleInfo (modulationA, SE_ModuleCatalogue::catModulation, a);
    c.catalogue.GetModuleInfo (modulationB, SE_ModuleCatalogue::catModulation, b);
    EXPECT_EQ (differences[1].position, Map::posModulation);
    EXPECT_EQ (differences[1].what, PatchCompare::typeName);
    EXPECT_EQ (differences[1].textA, modulationA.name);
    EXPECT_EQ (differences[1].textB, modulationB.name);
    // Ensures that prmType 1 really selects another catalogue entry than the base patch does.
    EXPECT_NE (differences[1].textA, differences[1].textB);

    SE_ModuleInfo delay;
    c.catalogue.GetModuleInfo (delay, SE_ModuleCatalogue::catDelay, a);
    EXPECT_EQ (differences[2].position, Map::posDelay);
    EXPECT_EQ (differences[2].effectName, delay.name);
    EXPECT_EQ (differences[2].effectKey, delay.key);
    EXPECT_EQ (differences[2].index, Map::prmTime);
    EXPECT_EQ (differences[2].valueA, 45);
    EXPECT_EQ (differences[2].valueB, 60);

    EXPECT_EQ (differences[3].position, Map::posCabinet);
    EXPECT_EQ (differences[3].what, PatchCompare::cabinetName);
    EXPECT_NE (differences[3].textA, differences[3].textB);

    // -1 stands for "no floor position" for the patch level.
    EXPECT_EQ (differences[4].position, -1);
    EXPECT_EQ (differences[4].what, PatchCompare::levelName);
    EXPECT_EQ (differences[4].valueB, 33);

    // Identical patches produce an empty description.
    EXPECT_TRUE (PatchCompare::describe (a, a, c.catalogue).empty());

    // Worded as the panels word them: the controls' names and value texts from the descriptors.
    const auto named = PatchCompare::name (differences);
    // name() produces one worded entry for each difference, in the same order.
    ASSERT_EQ (named.size(), differences.size());

    const auto line = [&named] (size_t i)
    { return named[i].effect + " | " + named[i].control + " | " + named[i].valueA + " | " + named[i].valueB; };
    // The raw thresholds 4 and 6 are shown as "5" and "7": the value text comes from the control's
    // descriptor, not from the raw number.
    EXPECT_EQ (line (0), "Noise Gate | THRESH | 5 | 7");
    EXPECT_EQ (line (1), modulationA.name + " | Type | " + modulationA.name + " | " + modulationB.name);
    // The delay's own value texts show the raw 45 and 60 as "46" and "61".
    EXPECT_EQ (line (2), delay.name + " | TIME | 46 | 61") << "the delay's own value texts";
    EXPECT_EQ (named[3].control, "Cabinet");
    // The level's old value is whatever somePatch leaves in modPatch parameter 2, so it is read
    // back from the patch rather than written out.
    EXPECT_EQ (line (4), "Patch | Patch Level | " + juce::String (a.getPrm (Map::modPatch, 2)) + " | 33");
}
