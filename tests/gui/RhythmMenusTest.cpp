// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The rhythm panel's drum kit, bass voice, key and speed trainer menus with an instrument that offers voices
// (the fixture instrument: 128 programs below its 3 drum kits): what each lists and ticks, and
// what choosing an item does.

#include "audio/Rhythmer.h"
#include "gui/jam/RecorderPracticeMenu.h"
#include "gui/rhythmer/JamLogic.h"
#include "gui/rhythmer/RhythmerUI.h"
#include "support/FakeOwner.h"
#include "support/RhythmFixture.h"

#include <gtest/gtest.h>

namespace
{
/** A menu's items as "id:text" with a "*" after the ticked one. */
juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (juce::String (item.itemID) + ":" + item.text + (item.isTicked ? "*" : ""));
    }

    return items;
}

/** "1:name(0)" ... for `count` items named by `nameOf`, the one of `ticked` (0-based) marked. */
juce::StringArray expected (int count, int ticked, const std::function<juce::String (int)>& nameOf)
{
    juce::StringArray items;

    for (int k = 0; k < count; ++k)
        items.add (juce::String (k + 1) + ":" + nameOf (k) + (k == ticked ? "*" : ""));

    return items;
}
} // namespace

TEST (RhythmPanelMenus, KitVoiceAndKeyMenusListTheirRangesAndChooseFromThem)
{
    QelTest::RhythmFixture fixture;
    QelTest::FakeOwner owner;
    auto rhythmer = fixture.makeRhythmer (&owner);
    ASSERT_TRUE (rhythmer->hasDrumInstance());
    ASSERT_EQ (rhythmer->getNumDrumKits(), 3);
    ASSERT_GT (rhythmer->getNumBassPrograms(), 12);

    K390::RhythmerUI panel (rhythmer.get(), nullptr);
    const auto kit = [&] (int k) { return rhythmer->getDrumKitName (k); };
    const auto voice = [&] (int k) { return rhythmer->getBassProgsName (k); };
    const int root = rhythmer->getSongRoot();
    const auto key = [root] (int i) { return JamLogic::keyName (root + i - 6); };

    // Every kit; the first twelve bass programs; thirteen keys, six semitones each way.
    EXPECT_EQ (itemsOf (panel.getDrumKitMenu()), expected (3, 0, kit));
    EXPECT_EQ (itemsOf (panel.getBassVoiceMenu()), expected (12, 0, voice));
    EXPECT_EQ (itemsOf (panel.getKeyMenu()), expected (13, 6, key));

    panel.drumKitChosen (3);
    panel.bassVoiceChosen (12);
    panel.keyChosen (1);
    EXPECT_EQ (rhythmer->getSong().rhythmVoice, 2);
    EXPECT_EQ (panel.getDrumKitButton().getButtonText(), kit (2));
    EXPECT_EQ (rhythmer->getSong().bassVoice, 11);
    EXPECT_EQ (rhythmer->getBassTransposition(), -6);
    EXPECT_EQ (panel.getKeyButton().getButtonText(), JamLogic::keyName (root - 6));

    EXPECT_EQ (itemsOf (panel.getDrumKitMenu()), expected (3, 2, kit));
    EXPECT_EQ (itemsOf (panel.getBassVoiceMenu()), expected (12, 11, voice));
    EXPECT_EQ (itemsOf (panel.getKeyMenu()), expected (13, 0, key));

    // Dismissed menus, and items past the ends, change nothing.
    for (int item : { 0, 4, -1 })
        panel.drumKitChosen (item);

    for (int item : { 0, 129, -1 })
        panel.bassVoiceChosen (item);

    for (int item : { 0, 14, -1 })
        panel.keyChosen (item);

    EXPECT_EQ (rhythmer->getSong().rhythmVoice, 2);
    EXPECT_EQ (rhythmer->getSong().bassVoice, 11);
    EXPECT_EQ (rhythmer->getBassTransposition(), -6);

    panel.keyChosen (13);
    EXPECT_EQ (rhythmer->getBassTransposition(), 6);
}

TEST (RhythmPanelMenus, TheRepeatSwitchsTrainerMenuSetsTheRhythmMachinesClimb)
{
    using M = K390::RecorderPracticeMenu;
    QelTest::RhythmFixture fixture;
    QelTest::FakeOwner owner;
    auto rhythmer = fixture.makeRhythmer (&owner);
    K390::RhythmerUI panel (rhythmer.get(), nullptr);

    EXPECT_TRUE (itemsOf (panel.getTrainerMenu()).contains ("20:Climb the speed pass by pass"));

    panel.trainerChosen (M::startSpeed + 70);
    panel.trainerChosen (M::step + 4);
    panel.trainerChosen (M::trainerOnOff);
    panel.trainerChosen (0);              // dismissed: nothing changes
    panel.trainerChosen (M::target + 40); // below the slowest start: no such item

    const auto& t = rhythmer->getTrainer();
    EXPECT_TRUE (t.getSettings().on);
    EXPECT_EQ (t.getSettings().start, 70);
    EXPECT_EQ (t.getSettings().step, 4);
    EXPECT_EQ (t.getSettings().target, 100);
    EXPECT_EQ (t.getSpeed(), 70);
    EXPECT_TRUE (itemsOf (panel.getTrainerMenu()).contains ("20:Climb the speed pass by pass*"));
}
