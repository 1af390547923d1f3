// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/DspLoader.h"
#include "audio/TypeLib.h"
#include "gui/component/Cursors.h"
#include "gui/component/ToolTipEx.h"
#include "gui/control/Controls.h"
#include "lib/FlyWeight.h"
#include "lib/ModuleNameLoader.h"
#include "lib/PatchManager.h"
#include "support/AppRig.h"
#include "support/EditorContent.h"
#include "support/EditorHost.h"
#include "support/FloorFixture.h"
#include "support/MidiBytes.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using K390::EditBuf;
using K390::PrmChg;
using QelTest::AppRig;
namespace FF = QelTest::FloorFixture;

namespace
{
using Patch = std::vector<std::tuple<int, int, int>>;

/** The simulated pedal, the controller and an effects editor showing the fixture floor (or the
    built content), wired as in the main window. */
struct EditorRig
{
    // The patch values are written into the project's edit buffer under its lock before the editor
    // exists, so the first floor shows them. Received messages are cleared last, so `sentChanges`
    // sees only what a test causes.
    explicit EditorRig (const Patch& patch = {}, bool builtContent = false)
    {
        rig.folders.createUserFolders();

        // The built content is kept in a member and is released only after the rig has stopped.
        if (builtContent)
            content = std::make_unique<QelTest::BuiltContent>();
        else
            EXPECT_TRUE (FF::writeFloor (rig.folders.contents().getChildFile ("resources")));

        auto& c = rig.start();

        {
            auto& buf = c.getProject().editBuf;
            const juce::ScopedLock sl (buf.getLock());

            for (auto [m, p, v] : patch)
                buf.setPrm (m, p, v);
        }

        editor = std::make_unique<SectionEditor> (&c);
        host = std::make_unique<QelTest::EditorHost> (rig, *editor);
        EXPECT_TRUE (QelTest::waitForFloor (*editor));
        rig.pedal.getMidi().clearReceived();
    }

    ~EditorRig()
    {
        // The host and editor go before the rig stops. The shared instances are deleted last, so
        // the next rig builds them anew.
        host.reset();
        editor.reset();
        rig.stop();
        content.reset();
        ToolTipEx::deleteInstance(); // the application's owner deletes it at shutdown
        FlyWeight::deleteInstance();
        ModuleNameLoader::deleteInstance();
        K390::DspLoader::deleteInstance();
    }

    // A copy of the editor's patch, compared by value in the tests.
    EditBuf patch() const { return editor->patchSnapshot(); }
    int undoSteps() { return rig.controller->getHistory()->getNumUndo(); }

    /** The parameter changes the pedal has received, as "module.prm=value". */
    juce::StringArray sentChanges()
    {
        // Messages of 10 bytes with 0x31 in byte 4 are read as parameter changes. Byte 5 is the
        // module and byte 6 the parameter, and the value is d[7] + 128·d[8]. For example, 499
        // arrives as 115 and 3.
        juce::StringArray out;

        for (const auto& m : rig.pedal.getMidi().getReceived())
        {
            const auto* d = m.getRawData();

            if (m.getRawDataSize() == 10 && d[4] == 0x31)
                out.add (juce::String (d[5]) + "." + juce::String (d[6]) + "=" + juce::String (d[7] + 128 * d[8]));
        }

        return out;
    }

    int editBuffersSent()
    {
        int n = 0;

        // Messages longer than 6 bytes with 0x28 in byte 4 each count as one whole patch sent.
        for (const auto& m : rig.pedal.getMidi().getReceived())
            n += m.getRawDataSize() > 6 && m.getRawData()[4] == 0x28 ? 1 : 0;

        return n;
    }

    CtrlBase* ctrl (int position, int prm) const
    {
        // The first editable control of the panel whose DSP index is `prm`. The result is nullptr
        // when the position has no panel or no such control.
        if (auto* panel = editor->getPanelAt (position))
            for (int i = 0; i < panel->getNumCtrls(); ++i)
                if (panel->getCtrl (i)->getDspIdx() == prm && panel->getCtrl (i)->getEditable())
                    return panel->getCtrl (i);

        return nullptr;
    }

    // Empty for a place that has no panel, as when a type is beyond the catalogue.
    juce::String keyAt (int position) const
    {
        auto* panel = editor->getPanelAt (position);
        return panel != nullptr ? panel->getKey() : juce::String();
    }

    int wrapperPrm (int position, int index) const
    {
        // There is no null check, so the position must hold a panel.
        return editor->getPanelAt (position)->getTypeLib()->getPrm (index, true);
    }

    /** A hit on the control of `prm` at `position` after the user set it to `value`. */
    FloorHitTest hitWith (int position, int prm, int value)
    {
        // The value is set and the panel is told of the edit, as a user change would. The hit can
        // then go to CreateMidiPrm or PrmChange. A missing control leaves nothing changed.
        FloorHitTest h;
        h.kind = FloorHitTest::onControl;
        h.panel = editor->getPanelAt (position);
        h.ctrl = ctrl (position, prm);

        if (h.ctrl != nullptr)
        {
            h.ctrl->setVal (value);
            h.panel->edited (h.ctrl);
        }

        return h;
    }

    /** Editor coordinates of a floor point. */
    juce::Point<int> toEditor (juce::Point<int> floorPoint) const
    {
        // Subtracts the view's origin, adds the picture's top, then scales by the editor size over
        // the view size.
        const auto view = editor->getFloorThread().getViewRect();
        const int top = editor->getFloorThread().getPictureRect().getY();
        return {(floorPoint.x - view.getX()) * editor->getWidth() / view.getWidth(),
                (floorPoint.y + top - view.getY()) * editor->getHeight() / view.getHeight()};
    }

    // A left-button event in editor coordinates, unless other modifiers are given.
    juce::MouseEvent mouse (juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, editor.get(), editor.get(), juce::Time::getCurrentTime(),
                                 at.toFloat(), juce::Time::getCurrentTime(), 1, false);
    }

    // Declared before the rig, so it is destroyed after it.
    std::unique_ptr<QelTest::BuiltContent> content;
    AppRig rig;
    std::unique_ptr<SectionEditor> editor;
    std::unique_ptr<QelTest::EditorHost> host;
};

juce::String change (const PrmChg& c)
{
    // The same "module.prm=value" form as `sentChanges`, so the two can be compared directly.
    return juce::String (c.module) + "." + juce::String (c.prm) + "=" + juce::String (c.value);
}

PrmChg prmChg (int module, int prm, int value)
{
    return {(juce::uint8) module, (juce::uint8) prm, (juce::uint16) value};
}
} // namespace

//==============================================================================
TEST (SectionEditor, FloorPositionsShowTheirCategoriesEffects)
{
    // Positions map to categories: 0 to 1, 1 to 4, 6 to 8. Position 8, past the eight places, maps
    // to 0. The amplifier's place also serves category 3, and an unknown category has position -1.
    EXPECT_EQ (SectionEditor::categoryOfPosition (0), 1);
    EXPECT_EQ (SectionEditor::categoryOfPosition (1), 4);
    EXPECT_EQ (SectionEditor::categoryOfPosition (6), 8);
    EXPECT_EQ (SectionEditor::categoryOfPosition (8), 0);
    EXPECT_EQ (SectionEditor::positionOfCategory (3), 6) << "the equaliser shares the amplifier's place";
    EXPECT_EQ (SectionEditor::positionOfCategory (8), 6);
    EXPECT_EQ (SectionEditor::positionOfCategory (10), -1);

    struct Case
    {
        const char* what;
        Patch patch;
        juce::StringArray keys; // positions 0-7
        int cabinet;
    };

    const Case cases[] = {
        {"the default patch", {}, {"FxA", "Gate", "DrvA", "ModA", "DlyA", "RevA", "UltraClean", "ShieldCabinet"}, 0},
        {"an amp model and cabinet 2",
         {{1, 1, 1}, {2, 1, 1}, {5, 1, 1}, {6, 1, 1}, {4, 2, 27}},
         {"FxB", "Gate", "shieldDrive", "Delay1", "Reverse", "RevA", "AmpX", "CabB"},
         2},
        {"a type beyond the catalogue leaves its place empty",
         {{7, 1, 5}, {4, 2, 35}},
         {"FxA", "Gate", "DrvA", "ModA", "DlyA", "", "UltraClean", "CabC"},
         3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig r (c.patch);

        for (int position = 0; position < SectionEditor::numPositions; ++position)
            EXPECT_EQ (r.keyAt (position), c.keys[position]) << position;

        // The chain must hold exactly the places whose key is not empty.
        int shown = 0;

        for (const auto& key : c.keys)
            shown += key.isNotEmpty() ? 1 : 0;

        EXPECT_EQ (r.editor->getChain().size(), shown);
        EXPECT_EQ (r.editor->getCurrentCabinet(), c.cabinet);
        // Place 6 is named "Amp X" when an amp model is on, and "UltraClean" otherwise.
        EXPECT_EQ (r.editor->getPositionInfo (6).name, c.keys[6] == "AmpX" ? "Amp X" : "UltraClean");
    }
}

TEST (SectionEditor, APlaceWithoutPanelDoesNotShiftTheOthers)
{
    // No reverb panel: the chain holds seven panels, so floor places and chain places differ
    // from there on. A new cabinet still replaces the cabinet, at the end of the floor.
    EditorRig r ({{7, 1, 5}, {4, 0, 1}, {4, 2, 11}});
    // 7.1 = 5 is beyond the catalogue, so the reverb place stays empty and the chain holds seven
    // panels.
    ASSERT_EQ (r.editor->getChain().size(), 7);
    auto* amp = r.editor->getPanelAt (6);

    // 4.2 = 21 has tens digit 2, so Cab B is chosen.
    r.editor->PrmChangeByMidi (prmChg (4, 2, 21));
    EXPECT_EQ (r.keyAt (7), "CabB");
    EXPECT_EQ (r.editor->getPanelAt (6), amp) << "the amplifier stays";
    EXPECT_EQ (r.editor->getChain().size(), 7);
    EXPECT_EQ (r.editor->getChain()[6], r.editor->getPanelAt (7)) << "the cabinet is last in the chain";

    // The first argument is the position plus one, so 6 is the reverb place, position 5.
    r.editor->typeChangeChosen (6, 1); // the first reverb: its place fills, in floor order
    EXPECT_EQ (r.keyAt (5), "RevA");
    ASSERT_EQ (r.editor->getChain().size(), 8);

    // Once the reverb is back, chain index and floor position agree for all eight places.
    for (int position = 0; position < SectionEditor::numPositions; ++position)
        EXPECT_EQ (r.editor->getChain()[position], r.editor->getPanelAt (position)) << position;
}

TEST (SectionEditor, PanelsTakeTheirValuesFromThePatch)
{
    EditorRig r ({{1, 0, 1},
                  {1, 2, 9},
                  {4, 0, 1},
                  {4, 2, 25},
                  {5, 1, 1},
                  {5, 3, 109},
                  {6, 1, 1},
                  {6, 3, 120},
                  {3, 0, 1},
                  {3, 2, 20},
                  {3, 4, 30},
                  {7, 3, 12}});

    struct Case
    {
        int position, index, expected;
    };

    const Case cases[] = {
        {0, 0, 1},   {0, 2, 9},              // effects
        {1, 0, 1},   {1, 2, 4},              // noise reduction: the units of 4.2, less one
        {3, 3, 100},                         // the pedal's long delay time 109 is step 100
        {4, 3, 93},                          // the reverse delay's 120 (2.2 s) is step 93
        {6, 1, 1},   {6, 4, 20}, {6, 6, 30}, // the equaliser on the amplifier
        {5, 3, 12},
    };

    for (const auto& c : cases)
        EXPECT_EQ (r.wrapperPrm (c.position, c.index), c.expected) << c.position << "." << c.index;

    // Step 100 also shows on the control itself, not just in the type library.
    EXPECT_EQ (r.ctrl (3, 3)->getVal(), 100) << "the control shows it too";

    EditorRig off ({{4, 0, 1}, {4, 2, 20}});
    // 4.2 = 20 has units 0, so noise reduction shows off.
    EXPECT_EQ (off.wrapperPrm (1, 0), 0) << "units 0: the noise reduction shows off";
}

//==============================================================================
TEST (SectionEditor, ControlsBecomeParameterChanges)
{
    // Cabinet 2 with noise reduction on at threshold 4; an amp model; the echo and the reverse delay.
    EditorRig r ({{4, 0, 1}, {4, 2, 25}, {2, 1, 1}, {5, 1, 1}, {6, 1, 1}});

    struct Case
    {
        const char* what;
        int position, prm, value;
        juce::String expected; // empty: nothing is sent
    };

    // Noise reduction keeps the cabinet in the tens and writes threshold + 1 in the units:
    // threshold 6 with cabinet 2 gives 27, and off gives 20. Echo steps up to 99 go as they are
    // and above that rise by 10: 100 is 109, 101 is 119. Reverse delay steps from 90 add 10 per
    // step: 103 is 90 + 13·10 = 220.
    const Case cases[] = {
        {"effect on", 0, 0, 1, "1.0=1"},
        {"effect knob", 0, 2, 9, "1.2=9"},
        {"noise reduction threshold", 1, 2, 6, "4.2=27"},
        {"noise reduction off keeps the cabinet", 1, 0, 0, "4.2=20"},
        {"noise reduction on again: threshold of the wrapper", 1, 0, 1, "4.2=27"},
        {"amp model on", 6, 0, 1, "2.0=1"},
        {"amp model gain", 6, 3, 17, "2.3=17"},
        {"equaliser on", 6, 1, 1, "3.0=1"},
        {"equaliser low", 6, 4, 12, "3.2=12"},
        {"equaliser mid", 6, 5, 13, "3.3=13"},
        {"equaliser high", 6, 6, 14, "3.4=14"},
        {"modulation on", 3, 0, 1, "5.0=1"},
        {"echo mix", 3, 2, 5, "5.2=5"},
        {"echo time up to 99 as it is", 3, 3, 99, "5.3=99"},
        {"echo time 1.09 s is 109", 3, 3, 100, "5.3=109"},
        {"echo time 1.19 s is 119", 3, 3, 101, "5.3=119"},
        {"reverse time below 90", 4, 3, 89, "6.3=89"},
        {"reverse time 1.0 s", 4, 3, 90, "6.3=90"},
        {"reverse time 1.1 s", 4, 3, 91, "6.3=100"},
        {"reverse time 2.3 s", 4, 3, 103, "6.3=220"},
        {"delay mix", 4, 2, 3, "6.2=3"},
        {"reverb decay", 5, 3, 21, "7.3=21"},
        {"reverb mix", 5, 2, 4, "7.2=4"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto hit = r.hitWith (c.position, c.prm, c.value);
        ASSERT_NE (hit.ctrl, nullptr);
        PrmChg out;
        // True only when a change was made; `out` is read only then.
        const bool made = r.editor->CreateMidiPrm (&hit, out);
        EXPECT_EQ (made, c.expected.isNotEmpty());

        if (made)
        {
            EXPECT_EQ (change (out), c.expected);
        }
    }

    // The threshold of noise reduction that is off sends nothing.
    auto off = r.hitWith (1, 0, 0);
    // The switch is set to off and the panel is told of it. The threshold edited next therefore
    // belongs to noise reduction that is off.
    off.panel->edited (off.ctrl);
    auto threshold = r.hitWith (1, 2, 3);
    PrmChg out;
    EXPECT_FALSE (r.editor->CreateMidiPrm (&threshold, out));

    // Switching it on sends 4.0 = 1 on its own first (when it changes), then the threshold.
    {
        auto& buf = r.rig.controller->getProject().editBuf;
        const juce::ScopedLock sl (buf.getLock());
        // 4.0 is cleared directly in the buffer, so switching on is a real change and 4.0 = 1 is
        // sent first.
        buf.setPrm (4, 0, 0);
    }

    r.rig.pedal.getMidi().clearReceived();
    auto on = r.hitWith (1, 0, 1);
    r.editor->PrmChange (&on);
    // Threshold 3 becomes units 4, which with cabinet 2 gives 24.
    EXPECT_EQ (r.sentChanges(), juce::StringArray ({"4.0=1", "4.2=24"}));
    EXPECT_EQ (r.patch().getPrm (4, 2), 24);
}

TEST (SectionEditor, PedalChangesMoveThePanels)
{
    EditorRig r ({{4, 0, 1}, {4, 2, 14}, {5, 1, 1}, {6, 1, 1}});

    struct Case
    {
        const char* what;
        PrmChg change;
        int position, index, expected;
    };

    // On the way in, echo values map back to steps: 109 is step 100, and 129 is step 102. Reverse
    // 100 is step 91. Noise reduction units 6 less one give threshold 5.
    const Case cases[] = {
        {"effect on", prmChg (1, 0, 1), 0, 0, 1},
        {"effect knob", prmChg (1, 2, 7), 0, 2, 7},
        {"drive gain", prmChg (2, 3, 12), 2, 3, 12},
        {"equaliser on", prmChg (3, 0, 1), 6, 1, 1},
        {"equaliser low", prmChg (3, 2, 11), 6, 4, 11},
        {"equaliser mid", prmChg (3, 3, 12), 6, 5, 12},
        {"equaliser high", prmChg (3, 4, 13), 6, 6, 13},
        {"echo time 109 is step 100", prmChg (5, 3, 109), 3, 3, 100},
        {"echo time 99 stays", prmChg (5, 3, 99), 3, 3, 99},
        {"echo time 129 is step 102", prmChg (5, 3, 129), 3, 3, 102},
        {"echo mix", prmChg (5, 2, 6), 3, 2, 6},
        {"reverse time 100 is step 91", prmChg (6, 3, 100), 4, 3, 91},
        {"reverse time 90 stays", prmChg (6, 3, 90), 4, 3, 90},
        {"reverb decay", prmChg (7, 3, 20), 5, 3, 20},
        {"noise reduction threshold from the units", prmChg (4, 2, 16), 1, 2, 5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        r.editor->PrmChangeByMidi (c.change);
        EXPECT_EQ (r.wrapperPrm (c.position, c.index), c.expected);
    }

    // 4.2 = 35: threshold 4, noise reduction on, cabinet 3 loaded.
    r.editor->PrmChangeByMidi (prmChg (4, 0, 0));
    // 4.0 = 0 removes the cabinet and leaves the shield, with cabinet number 0.
    EXPECT_EQ (r.keyAt (7), "ShieldCabinet") << "4.0 = 0: no cabinet";
    EXPECT_EQ (r.editor->getCurrentCabinet(), 0);
    // 35 has units 5, so threshold 4 and on, and tens 3, so Cab C.
    r.editor->PrmChangeByMidi (prmChg (4, 2, 35));
    EXPECT_EQ (r.wrapperPrm (1, 2), 4);
    EXPECT_EQ (r.wrapperPrm (1, 0), 1);
    EXPECT_EQ (r.keyAt (7), "CabC");
    EXPECT_EQ (r.editor->getCurrentCabinet(), 3);

    // Units 0 switch noise reduction off, while the threshold shown keeps its last value, 4.
    r.editor->PrmChangeByMidi (prmChg (4, 2, 30));
    EXPECT_EQ (r.wrapperPrm (1, 0), 0) << "units 0: off";
    EXPECT_EQ (r.wrapperPrm (1, 2), 4) << "the threshold stays";

    // Changes that are not shown.
    const auto before = r.wrapperPrm (0, 2);

    // Changes to modules 0, 8 and 9, and to 1.5, are not shown on any panel.
    for (auto c : {prmChg (0, 3, 5), prmChg (8, 2, 3), prmChg (1, 5, 9), prmChg (9, 0, 1)})
        r.editor->PrmChangeByMidi (c);

    EXPECT_EQ (r.wrapperPrm (0, 2), before);

    // With an amp model the drive's changes go to the amplifier.
    EditorRig model ({{2, 1, 1}});
    // With 2.1 = 1, module 2's changes reach the amplifier at place 6, not the drive's place.
    model.editor->PrmChangeByMidi (prmChg (2, 3, 9));
    EXPECT_EQ (model.wrapperPrm (6, 3), 9);
    model.editor->PrmChangeByMidi (prmChg (2, 0, 1));
    EXPECT_EQ (model.wrapperPrm (6, 0), 1);
}

TEST (SectionEditor, TheOtherEffectsOfEachPlaceMeetThePedalBothWays)
{
    // The effects the tests above do not show: a drive that is no amp model, a modulation other
    // than the echo, a delay other than the reverse one, and the clean amplifier. Noise reduction on
    // with cabinet 1 and threshold 3.
    EditorRig r ({{4, 0, 1}, {4, 2, 14}});
    ASSERT_EQ (r.keyAt (2), "DrvA");
    ASSERT_EQ (r.keyAt (3), "ModA");
    ASSERT_EQ (r.keyAt (4), "DlyA");
    ASSERT_EQ (r.keyAt (6), "UltraClean");

    struct Out
    {
        const char* what;
        int position, prm, value;
        const char* expected;
    };

    // The plain delay's long steps also rise by 10 from 109: step 139 is 109 + 39·10 = 499.
    const Out sent[] = {
        {"drive on", 2, 0, 1, "2.0=1"},
        {"drive gain", 2, 3, 17, "2.3=17"},
        {"modulation rate, plain", 3, 3, 49, "5.3=49"},
        {"delay on", 4, 0, 1, "6.0=1"},
        {"delay time up to 99 as it is", 4, 3, 99, "6.3=99"},
        {"delay time 1.09 s", 4, 3, 100, "6.3=109"},
        {"delay time 4.99 s, the longest", 4, 3, 139, "6.3=499"},
        {"reverb on", 5, 0, 1, "7.0=1"},
        {"the clean amplifier's equaliser", 6, 1, 0, "3.0=0"},
        {"the clean amplifier's treble", 6, 6, 30, "3.4=30"},
    };

    for (const auto& c : sent)
    {
        SCOPED_TRACE (c.what);
        auto hit = r.hitWith (c.position, c.prm, c.value);
        ASSERT_NE (hit.ctrl, nullptr);
        PrmChg out;
        ASSERT_TRUE (r.editor->CreateMidiPrm (&hit, out));
        EXPECT_EQ (change (out), c.expected);
    }

    struct In
    {
        const char* what;
        PrmChg change;
        int position, index, expected;
    };

    // A plain delay value between two long steps shows the step below the next one. For example,
    // 113 lies between 109 and 119 and shows 99, while 118 shows 100.
    const In received[] = {
        {"drive on", prmChg (2, 0, 0), 2, 0, 0},
        {"modulation on", prmChg (5, 0, 0), 3, 0, 0},
        {"modulation rate, plain", prmChg (5, 3, 40), 3, 3, 40},
        {"delay on", prmChg (6, 0, 0), 4, 0, 0},
        {"delay mix", prmChg (6, 2, 11), 4, 2, 11},
        {"delay time 109 is step 100", prmChg (6, 3, 109), 4, 3, 100},
        {"delay time 499 is step 139", prmChg (6, 3, 499), 4, 3, 139},
        {"delay time 113, between two steps, shows 99", prmChg (6, 3, 113), 4, 3, 99},
        {"delay time 118 shows 100", prmChg (6, 3, 118), 4, 3, 100},
        {"reverb on", prmChg (7, 0, 0), 5, 0, 0},
        {"reverb mix", prmChg (7, 2, 3), 5, 2, 3},
        {"noise reduction module off", prmChg (4, 0, 0), 1, 0, 0},
        {"noise reduction module on", prmChg (4, 0, 1), 1, 0, 1},
    };

    for (const auto& c : received)
    {
        SCOPED_TRACE (c.what);
        r.editor->PrmChangeByMidi (c.change);
        EXPECT_EQ (r.wrapperPrm (c.position, c.index), c.expected);
    }

    EXPECT_EQ (r.keyAt (7), "ShieldCabinet") << "switched off, the module took the cabinet along";
    EXPECT_EQ (r.editor->getCurrentCabinet(), 0);
    // 13 has tens 1, so Cab A, and units 3, which less one give threshold 2.
    r.editor->PrmChangeByMidi (prmChg (4, 2, 13));
    EXPECT_EQ (r.keyAt (7), "CabA");
    EXPECT_EQ (r.wrapperPrm (1, 2), 2);

    // The echo's pedal values between two long times.
    EditorRig echo ({{5, 1, 1}});

    // The echo maps the same values through its own steps: 119 is 101 and 199 is 109.
    for (auto [value, step] : std::vector<std::pair<int, int>> {{113, 99}, {118, 100}, {119, 101}, {199, 109}})
    {
        echo.editor->PrmChangeByMidi (prmChg (5, 3, value));
        EXPECT_EQ (echo.wrapperPrm (3, 3), step) << value;
    }
}

//==============================================================================
TEST (SectionEditor, TypeMenusListTheirCategoryAndTickTheCurrentType)
{
    EditorRig r ({{4, 0, 0}, {4, 2, 7}});

    // Lists a category's menu as "id:text", with "*" after the ticked item.
    const auto items = [&r] (int category)
    {
        juce::PopupMenu menu;
        r.editor->InitTypeChgMenu (menu, category);
        juce::StringArray out;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            out.add (juce::String (it.getItem().itemID) + ":" + it.getItem().text + (it.getItem().isTicked ? "*" : ""));

        return out;
    };

    EXPECT_EQ (items (1), juce::StringArray ({"1:Effect A*", "2:Effect B"}));
    EXPECT_EQ (items (2), juce::StringArray ({"1:Drive A*"})) << "no amp models among the drives";
    EXPECT_EQ (items (8), juce::StringArray ({"2:Amp X"})) << "only amp models";
    // The cabinets take ids 1 to 3, and "off" takes 100. With 4.0 = 0, "off" is ticked.
    EXPECT_EQ (items (9), juce::StringArray ({"1:Cab A", "2:Cab B", "3:Cab C", "100:off*"}));

    struct Tick
    {
        Patch patch;
        int expected;
    };

    // Tens 0 or module 4 off tick "off", and tens 4, beyond the three cabinets, ticks nothing.
    const Tick ticks[] = {
        {{{4, 0, 1}, {4, 2, 27}}, 1},
        {{{4, 0, 1}, {4, 2, 5}}, SectionEditor::menuItemOff},
        {{{4, 0, 0}, {4, 2, 27}}, SectionEditor::menuItemOff},
        {{{4, 0, 1}, {4, 2, 45}}, -1},
    };

    for (const auto& t : ticks)
    {
        {
            auto& buf = r.rig.controller->getProject().editBuf;
            const juce::ScopedLock sl (buf.getLock());

            for (auto [m, p, v] : t.patch)
                buf.setPrm (m, p, v);
        }

        EXPECT_EQ (r.editor->GetMenuTickItem (9), t.expected);
    }
}

TEST (SectionEditor, ChoosingATypeChangesThePanelAndSendsTheWholePatch)
{
    EditorRig r;
    auto* drive = r.editor->getPanelAt (2);
    // The undo count before any choice, so each choice's added step can be seen.
    const int steps = r.undoSteps();

    // The amp model, from the amplifier's menu: the drive's place shows the shield.
    r.editor->typeChangeChosen (7, 2);
    // The amp model is chosen from the amplifier's menu (position 6 plus one). It turns 2.1 on and
    // puts the shield in the drive's place.
    EXPECT_EQ (r.patch().getPrm (2, 1), 1);
    EXPECT_EQ (r.keyAt (6), "AmpX");
    EXPECT_EQ (r.keyAt (2), "shieldDrive");
    EXPECT_EQ (r.patch().getPrm (2, 3), 20) << "the amp's initial gain is in the patch";
    // A type change sends the whole patch once, and it becomes one undo step.
    EXPECT_EQ (r.editBuffersSent(), 1);
    EXPECT_EQ (r.rig.pedal.getMidi().getEditBuf().getPrm (2, 1), 1) << "the pedal has the new patch";
    EXPECT_EQ (r.undoSteps(), steps + 1);
    // The drive's place gets a new panel.
    EXPECT_NE (r.editor->getPanelAt (2), drive);

    // A drive that is not an amp model: the clean amplifier comes back.
    r.editor->typeChangeChosen (3, 1);
    EXPECT_EQ (r.keyAt (2), "DrvA");
    EXPECT_EQ (r.keyAt (6), "UltraClean");
    EXPECT_EQ (r.patch().getPrm (2, 3), 12) << "the drive's initial gain";

    // The same type again: the whole patch is still sent, the panel stays.
    auto* same = r.editor->getPanelAt (2);
    r.editor->typeChangeChosen (3, 1);
    EXPECT_EQ (r.editor->getPanelAt (2), same);
    // One send each for the amp model, the drive and this repeat makes three.
    EXPECT_EQ (r.editBuffersSent(), 3);

    // Another effect resets its parameter in the patch.
    r.editor->typeChangeChosen (1, 2);
    EXPECT_EQ (r.keyAt (0), "FxB");
    EXPECT_EQ (r.patch().getPrm (1, 1), 1);
    // The new effect starts with 1.2 = 5 in the patch.
    EXPECT_EQ (r.patch().getPrm (1, 2), 5);

    // No choice, and the noise reduction (which has no menu), change nothing.
    const auto before = r.patch();
    r.editor->typeChangeChosen (1, 0);
    r.editor->typeChangeChosen (2, 1);
    EXPECT_EQ (r.patch(), before);
    // The FxB change was the fourth send. Neither item 0 nor the menuless noise reduction adds
    // one.
    EXPECT_EQ (r.editBuffersSent(), 4);
}

TEST (SectionEditor, CabinetMenuFollowsTheTensDigit)
{
    EditorRig r ({{4, 0, 0}, {4, 2, 7}});

    r.editor->typeChangeChosen (8, 2);
    // 4.2 was 7 with module 4 off. Choosing cabinet 2 turns the module on and makes 20, with tens
    // 2 and units 0.
    EXPECT_EQ (r.patch().getPrm (4, 2), 20) << "chosen while module 4 is off: the threshold starts again";
    EXPECT_EQ (r.patch().getPrm (4, 0), 1);
    EXPECT_EQ (r.keyAt (7), "CabB");
    EXPECT_EQ (r.editor->getCurrentCabinet(), 2);

    {
        auto& buf = r.rig.controller->getProject().editBuf;
        const juce::ScopedLock sl (buf.getLock());
        buf.setPrm (4, 2, 27);
    }

    r.editor->typeChangeChosen (8, SectionEditor::menuItemOff);
    // Choosing "off" clears the tens and keeps the units: 27 becomes 7.
    EXPECT_EQ (r.patch().getPrm (4, 2), 7);
    EXPECT_EQ (r.keyAt (7), "ShieldCabinet");
    EXPECT_EQ (r.editor->getCurrentCabinet(), 0);

    r.editor->typeChangeChosen (8, 3);
    // With module 4 on, choosing cabinet 3 replaces only the tens: 7 becomes 37.
    EXPECT_EQ (r.patch().getPrm (4, 2), 37) << "module 4 is on: the threshold stays";
}

//==============================================================================
TEST (SectionEditor, DraggingAKnobSendsEachNewValueOnceAndLeavesOneUndoStep)
{
    EditorRig r;
    auto* knob = r.ctrl (0, 2); // effect knob, 0 ... 15
    ASSERT_NE (knob, nullptr);
    // The knob's floor centre, turned into editor coordinates for the mouse events.
    const auto at = r.toEditor (knob->getBounds().getCentre());
    const int steps = r.undoSteps();

    r.editor->mouseDown (r.mouse (at));
    EXPECT_TRUE (r.sentChanges().isEmpty()) << "a press alone changes nothing";

    // Seventy-five drag events of one pixel each, upward, which raises the knob.
    for (int dy = 1; dy <= 75; ++dy)
        r.editor->mouseDrag (r.mouse (at.translated (0, -dy)));

    r.editor->mouseUp (r.mouse (at.translated (0, -75)));

    juce::StringArray expected;

    // 150 pixels span 0 to 15, so 75 pixels reach 7. Each value is sent once, although there are
    // many more events than values.
    for (int v = 1; v <= 7; ++v) // 75 pixels of 150 over 0 ... 15
        expected.add ("1.2=" + juce::String (v));

    EXPECT_EQ (r.sentChanges(), expected);
    EXPECT_EQ (r.rig.pedal.getMidi().getPrm (1, 2), 7) << "the pedal has it";
    EXPECT_EQ (r.patch().getPrm (1, 2), 7);
    // The whole drag is one undo step.
    EXPECT_EQ (r.undoSteps(), steps + 1);

    // A click that leaves the knob where it is records nothing.
    r.editor->mouseDown (r.mouse (at));
    r.editor->mouseUp (r.mouse (at));
    // A press and release with no movement adds neither a step nor a send.
    EXPECT_EQ (r.undoSteps(), steps + 1);
    EXPECT_EQ (r.sentChanges().size(), 7);
}

TEST (SectionEditor, TheWheelTurnsAKnobAStepANotchAndRightClickResetsIt)
{
    EditorRig r;
    auto* knob = r.ctrl (0, 2); // effect knob, 0 ... 15
    ASSERT_NE (knob, nullptr);
    const auto at = r.toEditor (knob->getBounds().getCentre());
    const int steps = r.undoSteps();
    const int start = r.patch().getPrm (1, 2);

    // Sends one wheel event at the knob, with `deltaY` as the notch and optional modifiers.
    auto wheel = [&] (float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w{};
        w.deltaY = deltaY;
        r.editor->mouseWheelMove (r.mouse (at, mods), w);
    };

    // Each notch is one step (a fiftieth of the range, at least one value), one edit each.
    const struct
    {
        float delta;
        bool shift;
        int change;
    } notches[] = { { 0.1f, false, 1 }, { 0.1f, false, 1 }, { -0.1f, true, -1 }, { 0.1f, false, 1 } };
    // The expected value is clamped to 0 to 15. From 0, the notches give 1, 2, 1, 2.
    int expected = start;

    for (const auto& n : notches)
    {
        wheel (n.delta, n.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        expected = juce::jlimit (0, 15, expected + n.change);
        EXPECT_EQ (r.patch().getPrm (1, 2), expected);
    }

    EXPECT_EQ (r.rig.pedal.getMidi().getPrm (1, 2), expected) << "the pedal has it";
    // Four notches make four undo steps.
    EXPECT_EQ (r.undoSteps(), steps + 4) << "a notch is an edit of its own";

    // The wheel over the floor between the panels turns nothing.
    juce::MouseWheelDetails w{};
    w.deltaY = 0.1f;
    // Point (2, 2) lies over bare floor, so no control turns.
    r.editor->mouseWheelMove (r.mouse ({ 2, 2 }), w);
    EXPECT_EQ (r.patch().getPrm (1, 2), expected);

    // Back to its initial value, as Ctrl+click does, on a knob that has one.
    knob->setInitable (false);
    // A control that is not initable refuses to reset.
    EXPECT_FALSE (knob->resetToInitial());
    knob->setInitable (true);
    // Moves the knob away from its initial value: 5 when that value is 0, otherwise 0.
    knob->setVal (knob->getInitVal() == 0 ? 5 : 0);
    ASSERT_TRUE (knob->resetToInitial());
    EXPECT_EQ (knob->getVal(), juce::jlimit (0, knob->getMax(), knob->getInitVal()));
    // A second reset, with the knob already at its initial value, reports no change.
    EXPECT_FALSE (knob->resetToInitial()) << "nothing to put back";

    // At the end of the range the wheel changes nothing and records nothing.
    for (int i = 0; i < 40; ++i)
        wheel (0.1f);

    const int atTop = r.undoSteps();
    wheel (0.1f);
    EXPECT_EQ (r.patch().getPrm (1, 2), 15);
    // A notch at the top neither changes the value nor adds an undo step.
    EXPECT_EQ (r.undoSteps(), atTop);
}

TEST (SectionEditor, FootSwitchReleasedBesideItselfSendsNothing)
{
    EditorRig r;
    auto* footSwitch = r.ctrl (0, 0);
    ASSERT_NE (footSwitch, nullptr);
    const auto at = r.toEditor (footSwitch->getBounds().getCentre());
    const int steps = r.undoSteps();

    r.editor->mouseDown (r.mouse (at));
    r.editor->mouseDrag (r.mouse (at.translated (40, 0)));
    // Released 40 pixels to the right of where it was pressed, the switch sends nothing and
    // records no step.
    r.editor->mouseUp (r.mouse (at.translated (40, 0)));
    EXPECT_TRUE (r.sentChanges().isEmpty());
    EXPECT_EQ (r.undoSteps(), steps);

    r.editor->mouseDown (r.mouse (at));
    r.editor->mouseUp (r.mouse (at));
    // A press and release in place toggles the switch on and sends 1.0 = 1.
    EXPECT_EQ (r.sentChanges(), juce::StringArray ({"1.0=1"}));
    EXPECT_EQ (r.undoSteps(), steps + 1);
}

TEST (SectionEditor, DraggingTheFloorAndTheArrowsPan)
{
    EditorRig r;
    auto& floor = r.editor->getFloorThread();
    const auto start = floor.getViewRect();
    // The view starts at x = 63.
    ASSERT_EQ (start.getX(), 63);
    const juce::Point<int> bare (600, 140); // below the panels

    r.editor->mouseDown (r.mouse (bare));
    r.editor->mouseDrag (r.mouse (bare.translated (-100, 0)));
    // Dragging the pointer 100 pixels left moves the view 100 right, from 63 to 163.
    EXPECT_EQ (floor.getViewRect().getX(), 163) << "the floor follows the pointer";
    r.editor->mouseUp (r.mouse (bare.translated (-100, 0)));
    EXPECT_TRUE (r.sentChanges().isEmpty());

    // The arrow buttons step by 95 pixels.
    for (auto* child : r.editor->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == "QEL_FX_LEFT")
            button->triggerClick();

    // The arrow's click is posted, so the loop runs. One step left is 163 - 95 = 68.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (floor.getViewRect().getX(), 68);
}

TEST (SectionEditor, PointerShowsToolTipsAndCursorsForWhatIsUnderIt)
{
    EditorRig r ({{1, 2, 4}});
    auto* knob = r.ctrl (0, 2);
    auto* panel = r.editor->getPanelAt (0);
    auto* cursors = YCursors::getInstance();

    r.editor->mouseMove (r.mouse (r.toEditor (knob->getBounds().getCentre()), {}));
    EXPECT_EQ (r.editor->getMouseCursor(), cursors->getCurHandPoint());
    ASSERT_NE (ToolTipEx::getInstanceWithoutCreating(), nullptr);
    // 1.2 = 4 shows in the tooltip as "P : 4".
    EXPECT_EQ (ToolTipEx::getInstance()->getStr(), "P : 4");
    EXPECT_TRUE (ToolTipEx::getInstance()->isVisible());

    r.editor->mouseMove (r.mouse (r.toEditor (panel->getTypeChangeArea().getCentre()), {}));
    EXPECT_EQ (r.editor->getMouseCursor(), cursors->getCurTypeChange());
    EXPECT_FALSE (ToolTipEx::getInstance()->isVisible()) << "leaving the control hides the tool tip";

    r.editor->mouseMove (r.mouse (r.toEditor (r.editor->getPanelAt (1)->getTypeChangeArea().getCentre()), {}));
    // Noise reduction has no type menu, so its type area keeps the standard cursor.
    EXPECT_EQ (r.editor->getMouseCursor(), cursors->getCurStandard()) << "noise reduction has no menu";

    r.editor->mouseMove (r.mouse ({600, 140}, {}));
    // Bare floor below the panels shows the open hand.
    EXPECT_EQ (r.editor->getMouseCursor(), cursors->getCurHandOpen());

    // A change from the pedal refreshes the text of the tool tip that is showing.
    r.editor->mouseMove (r.mouse (r.toEditor (knob->getBounds().getCentre()), {}));
    r.rig.pedal.getMidi().turnKnob (1, 2, 9);
    // The pedal's change arrives asynchronously, so the test waits for the new tooltip text.
    EXPECT_TRUE (AppRig::waitFor ([] { return ToolTipEx::getInstance()->getStr() == "P : 9"; }));
    ToolTipEx::deleteInstance();
}

//==============================================================================
TEST (SectionEditor, KnobTurnedOnThePedalMovesTheKnobOnTheFloor)
{
    EditorRig r;
    auto* knob = r.ctrl (0, 2);
    const auto centre = knob->getBounds().getCentre();
    auto& floor = r.editor->getFloorThread();
    // Reads the knob's animation frame from the floor pixel at the knob's centre.
    const auto frameOnFloor = [&] { return FF::frameOfKnobColour (floor.getFloorPixel (centre.x, centre.y)); };
    ASSERT_EQ (frameOnFloor(), 0);

    r.rig.pedal.getMidi().turnKnob (1, 2, 10);
    // Value 10 of 15, scaled to 48, is 480 / 15 = 32.
    EXPECT_TRUE (AppRig::waitFor ([&] { return frameOnFloor() == 10 * 48 / 15; }));
    EXPECT_TRUE (QelTest::waitForFloor (*r.editor));

    // The editor's picture shows it where the knob is on screen.
    const auto onScreen = r.toEditor (centre);
    EXPECT_EQ (FF::frameOfKnobColour (QelTest::editorPicture (*r.editor).getPixelAt (onScreen.x, onScreen.y)), 32);

    EXPECT_TRUE (r.sentChanges().isEmpty()) << "the pedal's own change does not go back to it";
    // IsEdited answers -1 after a change that came from the pedal.
    EXPECT_EQ (r.rig.call (K390::InstController::IsEdited), -1);
}

TEST (SectionEditor, PedalMessagesWaitForTheMessageThread)
{
    EditorRig r;
    const K390::MidiRecvPrmChg knob (prmChg (1, 2, 12));

    // The call is made on another thread and joined, so the checks after it run with nothing
    // posted yet handled.
    std::thread midiThread ([&] { r.editor->midiReceived (knob); });
    midiThread.join();
    EXPECT_EQ (r.wrapperPrm (0, 2), 0) << "nothing happens on the MIDI input thread";

    // Running the loop lets the posted change reach the panel.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (r.wrapperPrm (0, 2), 12);

    // 0.3 is not an edit of the Tool Set.
    r.rig.call (K390::InstController::ResetHistory);
    const K390::MidiRecvPrmChg other (prmChg (0, 3, 1));
    r.editor->midiReceived (other);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // After a history reset, a change to 0.3 leaves IsEdited at 0.
    EXPECT_EQ (r.rig.call (K390::InstController::IsEdited), 0);
}

TEST (SectionEditor, PatchOrTypeChosenOnThePedalRebuildsTheFloor)
{
    EditorRig r;
    auto& pedal = r.rig.pedal.getMidi();

    // The stored patch sets 1.1 = 1 (FxB), 2.1 = 1 (amp model) and 4.2 = 13 with module 4 on (Cab
    // A).
    EditBuf stored;
    stored.setPrm (1, 1, 1);
    stored.setPrm (1, 2, 11);
    stored.setPrm (2, 1, 1);
    stored.setPrm (4, 0, 1);
    stored.setPrm (4, 2, 13);
    pedal.setStoredPatch (42, stored);
    ASSERT_TRUE (pedal.selectPatch (42));

    // Selecting the patch on the pedal rebuilds the floor asynchronously, so the test waits for
    // it.
    EXPECT_TRUE (AppRig::waitFor ([&] { return r.keyAt (0) == "FxB" && r.keyAt (6) == "AmpX"; }));
    EXPECT_EQ (r.keyAt (2), "shieldDrive");
    EXPECT_EQ (r.keyAt (7), "CabA");
    EXPECT_EQ (r.wrapperPrm (0, 2), 11);
    EXPECT_TRUE (QelTest::waitForFloor (*r.editor));
    EXPECT_EQ (r.rig.call (K390::InstController::IsEdited), -1);

    // An effect type turned on the pedal puts that effect on the floor.
    pedal.turnKnob (1, 1, 0);
    EXPECT_TRUE (AppRig::waitFor ([&] { return r.keyAt (0) == "FxA"; }));
    EXPECT_TRUE (r.sentChanges().isEmpty());
}

TEST (SectionEditor, UpdateRequestsFromTheControllerRebuildTheFloor)
{
    EditorRig r;
    EditBuf buf;
    buf.setPrm (5, 1, 1);
    // Setting the controller's edit buffer posts an update. The echo appears only once that update
    // has run.
    r.rig.call (K390::InstController::SetEditBuf, 0, &buf); // posts an update of the editor
    EXPECT_TRUE (AppRig::waitFor ([&] { return r.keyAt (3) == "Delay1"; }));
}

TEST (SectionEditor, ATypedDelayTimeIsSentAsOneEdit)
{
    EditorRig r ({}, true); // the built content: a delay with a time key at position 4
    auto* panel = r.editor->getPanelAt (4);
    TimeInputBtn* key = nullptr;

    for (int i = 0; i < panel->getNumCtrls(); ++i)
        if (panel->getCtrl (i)->getType() == CtrlBase::kindTimeInput)
            key = dynamic_cast<TimeInputBtn*> (panel->getCtrl (i));

    ASSERT_NE (key, nullptr);
    const int steps = r.undoSteps();

    key->timeEntered (0.25);
    // 0.25 s becomes control value 24 and a single send.
    EXPECT_EQ (r.ctrl (4, 3)->getVal(), 24) << "250 ms is the 25th step of 10 ms";
    EXPECT_EQ (r.sentChanges(), juce::StringArray ({"6.3=24"}));
    EXPECT_EQ (r.undoSteps(), steps + 1);

    key->timeEntered (1.5);
    // 1.5 s is not a step. The nearest long time, 1.49 s, is sent as 149.
    EXPECT_EQ (r.sentChanges(), juce::StringArray ({"6.3=24", "6.3=149"})) << "the nearest long time, 1.49 s";
    EXPECT_EQ (r.undoSteps(), steps + 2);

    key->timeEntered (1.5);
    EXPECT_EQ (r.sentChanges().size(), 2) << "the same time again sends nothing";
    EXPECT_EQ (r.undoSteps(), steps + 2);
}

//==============================================================================
TEST (SectionEditor, EveryDelayTimeSurvivesTheTripToThePedalAndBack)
{
    // The built content: the echo in the modulation place, every delay in the delay place.
    EditorRig r ({}, true);
    const auto* modulation = r.editor->getCatalogue().getCategory (5);
    const auto* delays = r.editor->getCatalogue().getCategory (6);
    ASSERT_NE (modulation, nullptr);

    struct Place
    {
        int position, module, item, fieldBits;
        juce::String key;
    };

    // Each place has a position, a module, a 1-based menu item and the width in bits of the
    // pedal's field: 11 for the echo and 9 for each delay.
    std::vector<Place> places{{3, 5, modulation->keys.indexOf ("Delay1") + 1, 11, "Delay1"}};

    for (int i = 0; i < delays->size(); ++i)
        places.push_back ({4, 6, i + 1, 9, delays->getKey (i)});

    for (const auto& p : places)
    {
        SCOPED_TRACE (p.key.toStdString());
        // Menu numbers are position plus one.
        r.editor->typeChangeChosen (p.position + 1, p.item);
        ASSERT_EQ (r.keyAt (p.position), p.key);
        auto* knob = r.ctrl (p.position, 3);
        ASSERT_NE (knob, nullptr);
        std::set<int> sent;

        // For every step, the value sent must fit its field (for example, below 512 for 9 bits)
        // and differ from all the others. It must also come back to the same step both from the
        // pedal and from the patch.
        for (int step = 0; step <= knob->getMax(); ++step)
        {
            auto hit = r.hitWith (p.position, 3, step);
            PrmChg out;
            ASSERT_TRUE (r.editor->CreateMidiPrm (&hit, out));
            ASSERT_LT ((int) out.value, 1 << p.fieldBits) << step << ": fits the pedal's field";
            EXPECT_TRUE (sent.insert (out.value).second) << step << ": every step has its own value";

            // Back from the pedal, and from a patch that holds it.
            r.hitWith (p.position, 3, 0);
            r.editor->PrmChangeByMidi (out);
            EXPECT_EQ (knob->getVal(), step) << "pedal value " << out.value;

            {
                auto& buf = r.rig.controller->getProject().editBuf;
                const juce::ScopedLock sl (buf.getLock());
                // Writing the value into the edit buffer, then updating the panel from it, checks
                // the path a stored patch takes.
                buf.setPrm (p.module, 3, out.value);
            }

            r.editor->UpdateCtrl (r.editor->getPanelAt (p.position)->getTypeLib(), p.position);
            EXPECT_EQ (knob->getVal(), step) << "from the patch, pedal value " << out.value;
        }
    }
}

//==============================================================================
TEST (SectionEditor, EveryShippedPatchShowsOnTheFloorAndGoesBackToThePedalUnchanged)
{
    // Each preset patch is put on the floor as the pedal would send it; every control then shows a
    // setting that, sent back, is exactly the patch's value. A value the effect cannot show (beyond
    // a knob's range, between two delay steps, a threshold of no step) would come back changed.
    EditorRig r ({}, true);
    K390::PatchManager library;
    // Reads every preset group shipped with the built content.
    library.initFrom (QelTest::builtShare().getChildFile ("patchgroupP4"));
    ASSERT_GT (library.getList().size(), 1);
    int checked = 0;

    for (auto* group : library.getList())
    {
        for (int i = 0; i < group->count; ++i)
        {
            const auto& patch = group->getPatch (i).patch;
            SCOPED_TRACE ((group->name + " " + juce::String (i) + " " + patch.getName()).toStdString());

            auto copy = patch;
            // A copy is handed over, and the test waits until the editor's patch equals the
            // original.
            r.rig.call (K390::InstController::SetEditBuf, 0, &copy);
            ASSERT_TRUE (AppRig::waitFor ([&] { return r.patch() == patch; }));
            ASSERT_TRUE (QelTest::waitForFloor (*r.editor));

            for (int position = 0; position < 8; ++position)
            {
                auto* panel = r.editor->getPanelAt (position);

                if (panel == nullptr)
                    continue;

                for (int c = 0; c < panel->getNumCtrls(); ++c)
                {
                    FloorHitTest hit;
                    hit.kind = FloorHitTest::onControl;
                    hit.panel = panel;
                    hit.ctrl = panel->getCtrl (c);
                    PrmChg out;

                    // Controls that are not editable, or that produce no change, are skipped.
                    if (! hit.ctrl->getEditable() || ! r.editor->CreateMidiPrm (&hit, out))
                        continue;

                    // Noise reduction switched off keeps no threshold on the floor, and sends none.
                    if (position == 1 && hit.ctrl->getDspIdx() == 0 && hit.ctrl->getVal() == 0)
                        continue;

                    // The value sent back must equal the patch's own value for the module and
                    // parameter it targets.
                    EXPECT_EQ ((int) out.value, patch.getPrm (out.module, out.prm))
                        << panel->getKey() << " control " << hit.ctrl->getDspIdx() << " shows "
                        << hit.ctrl->getVal();
                    ++checked;
                }
            }
        }
    }

    // More than 1000 checks confirm that the library was actually walked.
    EXPECT_GT (checked, 1000) << "the controls of every patch were read back";
}
