// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// MIDI learn from the screens: the right-click menu, the pending learn shown and cancelled, the
// command a learnt switch invokes through the command manager and the flash on its control, and
// Device > MIDI Control...

#include "gui/component/CommandControls.h"
#include "gui/component/MidiControlWindow.h"
#include "main/CommandIds.h"
#include "gui/rhythmer/RhythmerUI.h"
#include "main/MidiControl.h"
#include "support/FakeOwner.h"
#include "support/RhythmFixture.h"
#include "support/GuiRig.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using Ids = CommandIds;

namespace
{
constexpr const char* footSwitch = "FS MIDI 1";

/** Claims the transport's commands and records those invoked; the rest go on to the main
    component. */
struct TransportTarget : juce::ApplicationCommandTarget
{
    explicit TransportTarget (juce::ApplicationCommandTarget* n) : next (n) {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return next; }

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (int id = Ids::playStop; id <= Ids::showTuner; ++id)
            ids.add (id);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo (juce::String::toHexString (id), {}, "Transport", 0);
    }

    bool perform (const InvocationInfo& info) override
    {
        invoked.push_back (info.commandID);
        return true;
    }

    juce::ApplicationCommandTarget* next;
    std::vector<int> invoked;
};

juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            items.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));

    return items;
}

juce::MouseEvent rightClickOn (juce::Component& c)
{
    const juce::Point<float> at (2.0f, 2.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
}

/** The application with its main component on the desktop and a foot switch's port present. */
struct Screens
{
    Screens()
    {
        rig.backend.controlPorts->plug (footSwitch);
        rig.start();
        rig.commands.setFirstCommandTarget (&transport);
        rig.main().addToDesktop (0);
        rig.main().setVisible (true);
        AppRig::pump (30);
    }

    ~Screens()
    {
        rig.commands.setFirstCommandTarget (nullptr);
        rig.main().removeFromDesktop();
    }

    MidiControl& midi() { return rig.controller->midiControl(); }

    QelTest::GuiRig rig;
    TransportTarget transport{ nullptr };
};
} // namespace

TEST (MidiControlScreens, ALearntFootSwitchInvokesTheCommandOfTheControlItWasLearntOnAndFlashesIt)
{
    Screens s;
    s.transport.next = &s.rig.main();
    auto& controls = CommandControls::get();
    auto& tab = s.rig.main().getTabSection().getTabButton (SectionTab::tunerPage);
    ASSERT_TRUE (controls.controlsFor (Ids::showTuner).contains (&tab));

    // The recorders' transport buttons stand for their commands as well.
    for (const int id : { Ids::playStop, Ids::returnToZero, Ids::record, Ids::loopOnOff })
        EXPECT_FALSE (controls.controlsFor (id).isEmpty()) << juce::String::toHexString (id);

    // A right-click leaves the tab alone: it is for the menu.
    const bool tunerShown = tab.getToggleState();
    auto& asComponent = static_cast<juce::Component&> (tab);
    asComponent.mouseDown (rightClickOn (tab));
    asComponent.mouseUp (rightClickOn (tab));
    EXPECT_EQ (tab.getToggleState(), tunerShown);

    EXPECT_EQ (itemsOf (controls.learnMenu (Ids::showTuner)),
               juce::StringArray ({ "Learn MIDI", "Learn MIDI (hold)" }));
    ASSERT_TRUE (controls.performLearnItem (CommandControls::learnItem, Ids::showTuner, &tab));
    EXPECT_EQ (s.midi().getLearningCommand(), Ids::showTuner);
    EXPECT_TRUE (controls.isLearning (tab));
    EXPECT_EQ (itemsOf (controls.learnMenu (Ids::showTuner)), juce::StringArray ({ "Cancel MIDI Learn" }));

    // The pending learn blinks on the tab: lit, then dark, then lit again.
    EXPECT_TRUE (AppRig::waitFor ([&] { return controls.isHighlighted (tab); }, 2000));
    EXPECT_TRUE (AppRig::waitFor ([&] { return ! controls.isHighlighted (tab); }, 2000));
    EXPECT_TRUE (AppRig::waitFor ([&] { return controls.isHighlighted (tab); }, 2000));

    // Escape cancels it.
    ASSERT_NE (s.rig.main().getPeer(), nullptr);
    s.rig.main().getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (s.midi().getLearningCommand(), 0);
    EXPECT_TRUE (AppRig::waitFor ([&] { return ! controls.isHighlighted (tab) && ! controls.isLearning (tab); }, 2000));

    // Learnt again, from the foot switch.
    controls.performLearnItem (CommandControls::learnItem, Ids::showTuner, &tab);
    s.rig.backend.controlPorts->send (footSwitch, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    ASSERT_TRUE (AppRig::waitFor ([&] { return ! s.midi().getMap().isEmpty(); }));
    AppRig::pump (50);
    EXPECT_TRUE (s.transport.invoked.empty()) << "the press that was learnt does nothing";

    // Pressed: the command manager carries out the tuner's command, and the tab flashes briefly.
    s.rig.backend.controlPorts->send (footSwitch, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    EXPECT_TRUE (AppRig::waitFor ([&] { return controls.isHighlighted (tab); }, 2000));
    EXPECT_TRUE (AppRig::waitFor ([&] { return ! s.transport.invoked.empty(); }));
    EXPECT_EQ (s.transport.invoked, std::vector<int> ({ Ids::showTuner }));
    EXPECT_TRUE (AppRig::waitFor ([&] { return ! controls.isHighlighted (tab); }, 2000));
}

TEST (MidiControlScreens, TheMidiControlCommandOpensTheListOfMappingsWhereTheyAreSwitchedAndRemoved)
{
    Screens s;
    s.transport.next = &s.rig.main();

    // A tap and a hold on one switch, and a program change.
    auto& midi = s.midi();
    auto& ports = *s.rig.backend.controlPorts;
    auto learn = [&] (int command, bool hold, const juce::MidiMessage& press, const juce::MidiMessage& release)
    {
        midi.learn (command, hold);
        ports.send (footSwitch, press);
        ports.send (footSwitch, release);
        ASSERT_TRUE (AppRig::waitFor ([&] { return midi.getLearningCommand() == 0; }));
    };

    learn (Ids::playStop, false, juce::MidiMessage::controllerEvent (1, 64, 127),
           juce::MidiMessage::controllerEvent (1, 64, 0));
    learn (Ids::record, true, juce::MidiMessage::controllerEvent (1, 64, 127),
           juce::MidiMessage::controllerEvent (1, 64, 0));
    learn (Ids::nextLoop, false, juce::MidiMessage::programChange (3, 7), juce::MidiMessage::programChange (3, 7));

    ASSERT_TRUE (s.rig.commands.invokeDirectly (Ids::midiControl, false));
    auto* window = s.rig.main().getMidiControlWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());

    auto& list = window->getList();
    using C = MidiControlList;
    ASSERT_EQ (list.getRows().size(), 3u);

    const juce::StringArray expected[] = {
        { footSwitch, "CC 64 (ch 1)", "Play / Stop", "momentary" },
        { footSwitch, "CC 64 (ch 1)", "Record", "hold" },
        { footSwitch, "Program 7 (ch 3)", "Next Named Loop", "tap" },
    };

    auto rowText = [&list] (int row)
    {
        juce::StringArray cells;

        for (const int column : { C::portColumn, C::messageColumn, C::actionColumn, C::pressColumn })
            cells.add (list.cellText (row, column));

        return cells;
    };

    for (int row = 0; row < 3; ++row)
        EXPECT_EQ (rowText (row), expected[row]) << "row " << row;

    // The controller becomes a toggle; its hold goes with it.
    list.toggleRow (0);
    AppRig::pump (30);
    ASSERT_EQ (list.getRows().size(), 2u);
    EXPECT_EQ (list.cellText (0, C::pressColumn), "toggle");

    // Removing the program change leaves the controller.
    list.removeRow (1);
    AppRig::pump (30);
    ASSERT_EQ (list.getRows().size(), 1u);
    EXPECT_EQ (list.cellText (0, C::messageColumn), "CC 64 (ch 1)");
    ASSERT_EQ (midi.getMap().getMappings().size(), 1u);

    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
}

TEST (MidiControlScreens, TheRhythmPanelsTransportCountInAndTrainerStandForTheirCommandsAndIgnoreARightClick)
{
    QelTest::RhythmFixture fixture;
    QelTest::FakeOwner owner;
    auto rhythmer = fixture.makeRhythmer (&owner);
    RhythmerUI panel (rhythmer.get(), nullptr);
    auto& controls = CommandControls::get();

    const std::pair<int, juce::Button*> expected[] = {
        { Ids::playStop, &panel.getPlayButton() },
        { Ids::returnToZero, &panel.getStopButton() },
        { Ids::countIn, &panel.getCountInButton() },
        { Ids::trainerOnOff, &panel.getRepeatButton() },
    };

    for (const auto& [id, button] : expected)
    {
        EXPECT_TRUE (controls.controlsFor (id).contains (button)) << juce::String::toHexString (id);

        // A right-click is for the menu: the button is neither pressed nor toggled.
        const bool was = button->getToggleState();
        int clicks = 0;
        button->onClick = [&clicks] { ++clicks; };
        auto& asComponent = static_cast<juce::Component&> (*button);
        asComponent.mouseDown (rightClickOn (*button));
        asComponent.mouseUp (rightClickOn (*button));
        EXPECT_EQ (clicks, 0) << juce::String::toHexString (id);
        EXPECT_EQ (button->getToggleState(), was) << juce::String::toHexString (id);
    }
}
