// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/PedalAssign.h"
#include "gui/SectionPedalAssign.h"
#include "gui/component/ToolTipEx.h"
#include "support/GuiRig.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace K390;
using QelTest::AppRig;
using QelTest::GuiRig;

namespace
{
// Builds a left-button event at p relative to c, with down as the press position; it reports a
// drag whenever p differs from down.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::Point<int> down)
{
    const auto at = p.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), down.toFloat(), juce::Time::getCurrentTime(), 1, p != down);
}

// Throws rather than returning null so a missing section fails the test instead of crashing it.
SectionPedalAssign& sectionOf (GuiMain& main)
{
    for (auto* child : main.getChildren())
        if (auto* s = dynamic_cast<SectionPedalAssign*> (child))
            return *s;

    throw std::runtime_error ("no pedal assign section");
}

/** The pedal's value of (module, parameter), once the MIDI has arrived. */
int pedalValue (GuiRig& rig, int module, int prm, int expected)
{
    // The wait's result is ignored: the value is returned either way, so on a timeout the caller's
    // assertion shows the value the pedal actually holds.
    AppRig::waitFor ([&] { return rig.pedal.getMidi().getPrm (module, prm) == expected; }, 2000);
    return rig.pedal.getMidi().getPrm (module, prm);
}
} // namespace

TEST (SectionPedalAssign, DraggingTheKnobSetsTheLevelOnThePedalWithOneUndoStepAndATooltip)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    auto& section = sectionOf (rig.main());
    // The knob point below is given relative to these bounds.
    EXPECT_EQ (section.getBounds(), juce::Rectangle<int> (656, 349, 45, 152));

    // Parameter 2 of module 0 in the edit buffer is compared with the section's level after the
    // drag.
    const int start = c.getProject().editBuf.getPrm (0, 2);
    const int undoBefore = c.getHistory()->getNumUndo();
    const juce::Point<int> knob (20, 24);

    // Up by 30 pixels: a fifth of the 150-pixel travel.
    section.mouseDown (mouseAt (section, knob, knob));

    // Six move events in 5-pixel steps; each keeps the press at the knob, so every one counts as a
    // drag.
    for (int dy = 5; dy <= 30; dy += 5)
        section.mouseDrag (mouseAt (section, knob.translated (0, -dy), knob));

    const int level = section.getState().getLevel();
    EXPECT_GT (level, start);
    ASSERT_NE (ToolTipEx::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (ToolTipEx::getInstance()->getStr(), PedalAssign::tooltipText (level));
    EXPECT_TRUE (ToolTipEx::getInstance()->isVisible());

    // Releasing hides the tooltip and commits the level to the edit buffer and the pedal, with a
    // single undo step for the whole drag.
    section.mouseUp (mouseAt (section, knob.translated (0, -30), knob));
    EXPECT_FALSE (ToolTipEx::getInstance()->isVisible());
    EXPECT_EQ (c.getProject().editBuf.getPrm (0, 2), level);
    EXPECT_EQ (pedalValue (rig, 0, 2, level), level);
    EXPECT_EQ (c.getHistory()->getNumUndo(), undoBefore + 1) << "one snapshot for the drag";

    // A drag that begins outside the knob changes nothing.
    const juce::Point<int> outside (20, 80);
    // Same column as the knob but lower, so the press misses the knob and the drag is ignored.
    section.mouseDown (mouseAt (section, outside, outside));
    section.mouseDrag (mouseAt (section, outside.translated (0, -40), outside));
    section.mouseUp (mouseAt (section, outside.translated (0, -40), outside));
    EXPECT_EQ (section.getState().getLevel(), level);
    EXPECT_EQ (c.getHistory()->getNumUndo(), undoBefore + 1);
    ToolTipEx::deleteInstance(); // the application's owner deletes it at shutdown
}

TEST (SectionPedalAssign, TheButtonStepsTheTargetOnThePedalAndThePedalsPatchMovesTheLeds)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    auto& section = sectionOf (rig.main());
    const int before = c.getProject().editBuf.getPrm (8, 2);

    section.getAssignButton().triggerClick();
    AppRig::pump (50);
    // The expected target is the next LED's target after the LED of the current target.
    const int target = PedalAssign::targetOfLed (PedalAssign::nextLed (PedalAssign::ledOfTarget (before)));
    EXPECT_EQ (c.getProject().editBuf.getPrm (8, 2), target);
    EXPECT_EQ (pedalValue (rig, 8, 2, target), target);

    // A patch chosen on the pedal brings its target and level.
    auto& pedal = rig.pedal.getMidi();
    // The target and the level are changed on the pedal, not in the section.
    pedal.turnKnob (8, 2, 5);
    pedal.turnKnob (0, 2, 7);
    ASSERT_TRUE (AppRig::waitFor ([&] { return section.getState().getLevel() == 7; }));
    rig.call (InstController::ReqEditBuf);
    // The wait's result is ignored; the LED is asserted after UpdateAndDrawReq() has refreshed the
    // section from the edit buffer that ReqEditBuf asked for.
    AppRig::waitFor ([&] { return section.getState().getLed() == 4; }, 2000);
    section.UpdateAndDrawReq();
    EXPECT_EQ (section.getState().getLed(), 4);
    EXPECT_EQ (section.getState().getLevel(), 7);
}
