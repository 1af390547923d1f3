// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The edit against the stored patch on the floor: the amber marks by the controls that differ,
// and the Compare button, which lets the pedal play the stored patch and then the edit again.

#include "audio/RestorePreview.h"
#include "gui/GuiMain.h"
#include "gui/Librarian/SectionLibrarian.h"
#include "gui/floor/CompareOverlay.h"
#include "gui/floor/SectionEditor.h"
#include "lib/PatchManager.h"
#include "support/EditorContent.h"
#include "support/GuiRig.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
namespace Map = K390::PedalParamMap;

namespace
{
/** The application with a user group "Studio" (patch i named "S<i>", its delay's time 40 + i)
    and patch 3 of it chosen in the librarian. */
struct App
{
    App()
    {
        rig.folders.createUserFolders();
        content = std::make_unique<QelTest::BuiltContent>();
        PatchSet group;
        group.New();
        group.name = "Studio";

        for (int i = 0; i < PatchSet::numPatches; ++i)
        {
            auto& p = group.getPatch (i).patch;
            p.setName ("S" + juce::String (i));
            p.setPrm (Map::modDelay, Map::prmOn, 1);
            p.setPrm (Map::modDelay, Map::prmTime, 40 + i % 50);
        }

        EXPECT_TRUE (group.writeToFile (rig.folders.userFolder ("patchgroupP4").getChildFile ("Studio.xml")));
        rig.start();
        choose (3);
    }

    void choose (int place)
    {
        auto& s = librarian();

        for (int g = 0; g < s.getLibrary()->getList().size(); ++g)
            if (s.getLibrary()->getGroup (g)->name == "Studio")
                s.getGroupTable().setCurrent (g, 0, false);

        s.getPatchTable().setCurrent (place % 5, place / 5, true);
        EXPECT_TRUE (AppRig::waitFor ([&] { return pedal().getEditBuf().getName() == "S" + juce::String (place); }));
        AppRig::pump (50);
    }

    SectionLibrarian& librarian() { return *rig.main().getTabSection().getLibrarian(); }
    SectionEditor& editor() { return *rig.main().getEditor(); }
    CompareOverlay& overlay() { return rig.main().getCompareOverlay(); }
    Sim::SimPedalMidi& pedal() { return rig.pedal.getMidi(); }
    EditBuf toolSet() { return editor().patchSnapshot(); }

    /** The edit buffers the pedal received since the last clearReceived(). */
    int editBuffersSent()
    {
        int n = 0;

        for (const auto& m : pedal().getReceived())
            if (m.isSysEx() && m.getSysExDataSize() > 3 && m.getSysExData()[3] == 0x28)
                ++n;

        return n;
    }

    std::unique_ptr<QelTest::BuiltContent> content;
    QelTest::ScriptedDialogs dialogs;
    QelTest::GuiRig rig;
};
} // namespace

TEST (Compare, TheFloorMarksTheControlsThatDifferFromTheStoredPatch)
{
    App app;
    auto& overlay = app.overlay();
    auto& editor = app.editor();
    overlay.refresh();
    EXPECT_FALSE (overlay.isAvailable()) << "the chosen patch as it was stored";
    EXPECT_FALSE (overlay.getMarks().any());
    EXPECT_FALSE (overlay.hitTest (overlay.getButtonBounds().getCentreX(), overlay.getButtonBounds().getCentreY()));

    // The delay's time turned on the floor: one mark, by that knob, and the button is offered.
    editor.SendPrmChg (Map::modDelay, Map::prmTime, 77, true, true);
    AppRig::pump (20);
    ASSERT_TRUE (QelTest::waitForFloor (editor));
    editor.createComponentSnapshot (editor.getLocalBounds()); // paints the overlay with the editor
    EXPECT_TRUE (overlay.isAvailable());
    EXPECT_TRUE (overlay.getMarks().isMarked (Map::posDelay, Map::prmTime));
    ASSERT_EQ (overlay.getDots().size(), 1);

    auto* delay = editor.getPanelAt (Map::posDelay);
    ASSERT_NE (delay, nullptr);
    const auto dot = editor.getFloorThread().ptToFloor (overlay.getDots()[0]);
    CtrlBase* time = nullptr;

    for (int i = 0; i < delay->getNumCtrls(); ++i)
        if (delay->getCtrl (i)->getType() == CtrlBase::kindKnob && delay->getCtrl (i)->getDspIdx() == Map::prmTime)
            time = delay->getCtrl (i);

    ASSERT_NE (time, nullptr);
    EXPECT_TRUE (time->getBounds().expanded (CompareOverlay::dotSize).contains (dot))
        << "the dot stands by the time knob: " << dot.toString() << " " << time->getBounds().toString();

    // The button takes clicks; the rest of the floor does not see the overlay.
    const auto button = overlay.getButtonBounds().getCentre();
    EXPECT_TRUE (overlay.hitTest (button.x, button.y));
    EXPECT_FALSE (overlay.hitTest (overlay.getDots()[0].x, overlay.getDots()[0].y));

    // Turned back to the stored value: no mark, no button.
    editor.SendPrmChg (Map::modDelay, Map::prmTime, 43, true, true);
    editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_FALSE (overlay.isAvailable());
    EXPECT_TRUE (overlay.getDots().isEmpty());
}

TEST (Compare, CompareSendsTheStoredPatchThenTheEditAndLeavesTheEditAsItWas)
{
    App app;
    auto& overlay = app.overlay();
    auto& editor = app.editor();
    const auto stored = app.librarian().GetCurrentPatch()->patch;

    editor.SendPrmChg (Map::modDelay, Map::prmTime, 90, true, true);
    editor.SendPrmChg (Map::modReverb, Map::prmOn, 1, true, true);
    AppRig::pump (20);
    const auto edited = app.toolSet();
    ASSERT_TRUE (AppRig::waitFor ([&] { return RestorePreview::sameOnPedal (app.pedal().getEditBuf(), edited); }));

    overlay.refresh();
    ASSERT_TRUE (overlay.isAvailable());
    app.pedal().clearReceived();

    // On: the pedal plays the stored patch, by one whole edit buffer; the Tool Set keeps the edit.
    overlay.toggleCompare();
    EXPECT_TRUE (overlay.isComparing());
    EXPECT_TRUE (AppRig::waitFor ([&] { return RestorePreview::sameOnPedal (app.pedal().getEditBuf(), stored); }));
    EXPECT_EQ (app.editBuffersSent(), 1);
    EXPECT_EQ (app.pedal().getReceived().size(), 1u);
    EXPECT_EQ (app.toolSet(), edited);

    // Off: the edit again, exactly.
    overlay.toggleCompare();
    EXPECT_FALSE (overlay.isComparing());
    EXPECT_TRUE (AppRig::waitFor ([&] { return RestorePreview::sameOnPedal (app.pedal().getEditBuf(), edited); }));
    EXPECT_EQ (app.editBuffersSent(), 2);
    EXPECT_EQ (app.pedal().getReceived().size(), 2u);
    EXPECT_EQ (app.toolSet(), edited);
    EXPECT_EQ (app.rig.controller->getProject().editBuf, edited);

    // A compare that another patch ends: the pedal is left with that patch, not the stored one.
    overlay.toggleCompare();
    ASSERT_TRUE (overlay.isComparing());
    app.choose (7);
    editor.createComponentSnapshot (editor.getLocalBounds());
    AppRig::pump (50);
    EXPECT_FALSE (overlay.isComparing());
    EXPECT_TRUE (AppRig::waitFor ([&] { return app.pedal().getEditBuf().getName() == "S7"; }));
    EXPECT_TRUE (RestorePreview::sameOnPedal (app.pedal().getEditBuf(), app.toolSet()));
}
