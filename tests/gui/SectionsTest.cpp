// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "support/GuiRig.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using QelTest::GuiRig;
using IC = InstController;

namespace
{
// Plays the part of the meter's level source with a scripted list of answers per channel, handed
// out in order. Once a channel's list runs out it answers -1, which the first test shows the meter
// treats as "no new level".
struct ScriptedMeterSource : LvMeterListener
{
    // `next[channel]` moves on only when an answer is taken, so every call past the end of the
    // list keeps answering -1. `channel` indexes the two-entry arrays unchecked, so only 0 and 1
    // may be asked for.
    int getValue (LvMeter*, int channel) override
    {
        const auto& queue = answers[channel];
        return next[channel] < queue.size() ? queue[next[channel]++] : -1;
    }

    std::vector<int> answers[2];
    // One read position per channel into `answers`, both starting at the first answer.
    size_t next[2] = {0, 0};
};

/** The main component on the desktop, so that its editor can take the keyboard focus. */
struct OnDesktop
{
    // Pumping the message loop for 30 ms after showing gives the desktop window time to appear
    // before a test asks for keyboard focus. The destructor takes it off again, so the window
    // lasts only for the test's scope.
    explicit OnDesktop (juce::Component& c)
        : component (c)
    {
        component.addToDesktop (0);
        component.setVisible (true);
        AppRig::pump (30);
    }

    ~OnDesktop() { component.removeFromDesktop(); }

    juce::Component& component;
};

/** The items of `menu` as text: names (with their command id when they have one), "--" for a
    separator, and submenus in brackets. */
juce::StringArray describe (const juce::PopupMenu& menu)
{
    // Walks the menu's own items in order and turns each into one string. Submenus recurse, so
    // nesting shows as brackets inside brackets.
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            items.add ("--");
        else if (item.subMenu != nullptr)
            items.add (item.text + " [" + describe (*item.subMenu).joinIntoString (", ") + "]");
        else
            items.add (item.text + " " + juce::String::toHexString (item.itemID));
    }

    return items;
}
} // namespace

// Traced from the table: 300 then two empty ticks decay by a fifth each time (300, 240, 192). An
// answer of 0 drops straight to 0, and 509 is still below overload. 510 clamps to 511 and lights
// the overload, which then stays on. An empty tick after 511 gives 408 (511 × 0.8, truncated),
// 4000 clamps to 511 again, and a negative answer such as -5 decays like an empty one.
TEST (LvMeter, EachTickTakesANewLevelDecaysWithoutOneAndLatchesOverload)
{
    ScriptedMeterSource source;
    LvMeter meter (&source);

    // Per tick: the answer for the left channel, then the left level and overload light after it.
    const struct
    {
        int answer, level;
        bool overload;
    } ticks[] = {
        {300, 300, false}, {-1, 240, false}, {-1, 192, false}, {0, 0, false},     {509, 509, false},
        {510, 511, true},  {-1, 408, true},  {100, 100, true}, {4000, 511, true}, {-5, 408, true},
    };

    for (const auto& t : ticks)
        source.answers[0].push_back (t.answer);

    // Only one answer for the right channel, so every later tick there gets -1.
    source.answers[1] = {1};

    for (size_t i = 0; i < std::size (ticks); ++i)
    {
        meter.tick();
        EXPECT_EQ (meter.getLevel (0), ticks[i].level) << "tick " << i;
        EXPECT_EQ (meter.isOverloaded (0), ticks[i].overload) << "tick " << i;
    }

    EXPECT_EQ (meter.getLevel (1), 0) << "the right channel decayed on its own: 1, then 0";
    EXPECT_FALSE (meter.isOverloaded (1));

    // A bare mouse-down built by hand on the meter, with no mouse movement behind it. The level
    // must stay at 408 afterwards: the click clears only the latched light.
    meter.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &meter, &meter, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_FALSE (meter.isOverloaded (0)) << "a click clears the light";
    EXPECT_EQ (meter.getLevel (0), 408);
}

// At 43 × 14 pixels the left bar falls on row 1 and the right bar on row 6. Column 42, the last
// one, is the overload light. A left answer of 511 is full scale and also lights the overload.
TEST (LvMeter, BarsShowTheLevelsInTheirRows)
{
    ScriptedMeterSource source;
    source.answers[0] = {511};
    source.answers[1] = {0};
    LvMeter meter (&source);
    meter.setSize (43, 14);
    meter.tick();

    const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f);
    EXPECT_GT (image.getPixelAt (20, 1).getAlpha(), 200) << "the left bar is lit";
    EXPECT_GT (image.getPixelAt (42, 1).getRed(), 200) << "and its overload light";
    EXPECT_EQ (image.getPixelAt (20, 6).getAlpha(), 0) << "the right bar is dark at level 0";
    EXPECT_EQ (image.getPixelAt (42, 6).getAlpha(), 0);
}

// The stops nest like a counter. Two stops need two starts before the section runs again, and the
// last stop and start pair pauses and resumes it once. The count back at 0 shows the starts and
// stops balanced out exactly.
TEST (GuiMain, NestedStopsResumeTheJamSectionOnlyAtTheLastStart)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    rig.start();
    auto& main = rig.main();

    const struct
    {
        bool stop;
        bool pausedAfter;
    } steps[] = {{true, true}, {true, true}, {false, true}, {false, false}, {true, true}, {false, false}};

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        // The conditional is used only for its side effect: each step calls exactly one of the two
        // methods.
        steps[i].stop ? main.stopUpdatingJamSection() : main.startUpdatingJamSection();
        EXPECT_EQ (main.isJamSectionPaused(), steps[i].pausedAfter) << "step " << i;
    }

    EXPECT_EQ (main.getJamUpdateStopCount(), 0);
}

TEST (GuiMain, MenusListTheCommandsAndADemoSubmenuOnlyWithDemoToolSets)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    rig.start();

    // The menu bar indexes used below follow this order: 0 is File, through 4 for Help.
    EXPECT_EQ (rig.main().getMenuBarNames(), juce::StringArray ({"File", "Edit", "Transport", "Device", "Help"}));

    const juce::StringArray file = {"New 2000",
                                    "Open 2001",
                                    "Save 2002",
                                    "Save As 2003",
                                    "Import [Tool Set 2040, Rhythm 2041, Audio File into the Selected Recorder... 2042]",
                                    "Export [Tool Set 2048]",
                                    "--",
                                    "Mix Down 2004",
                                    "--",
                                    "Exit 2005"};
    EXPECT_EQ (describe (rig.main().getMenuForIndex (0, "File")), file);
    EXPECT_EQ (describe (rig.main().getMenuForIndex (1, "Edit")), juce::StringArray ({"Undo 2010", "Redo 2011"}));
    EXPECT_EQ (describe (rig.main().getMenuForIndex (2, "Transport")),
               juce::StringArray ({"Play / Stop 2050", "Return to Zero 2051", "Record 2052", "--",
                                   "Loop On / Off 2053", "Set A at the Play Position 2054",
                                   "Set B at the Play Position 2055", "Previous Named Loop 2056",
                                   "Next Named Loop 2057", "--", "Speed Down 5 % 2058", "Speed Up 5 % 2059",
                                   "Tap Tempo 205a", "Count-in On / Off 205b", "Speed Trainer On / Off 205c", "--",
                                   "Tuner 205d"}));
    EXPECT_EQ (describe (rig.main().getMenuForIndex (3, "Device")),
               juce::StringArray ({"Auto Run 2021", "Drummer & Bassist 2023", "--", "CPU Meter 2022", "--",
                                   "Connect 201f", "--", "Connection setting 2020", "MIDI Control... 2024"}));
    EXPECT_EQ (describe (rig.main().getMenuForIndex (4, "Help")),
               juce::StringArray ({"Getting Started 2031", "Keyboard Shortcuts 2032", "--", "Version 2030"}));

    // The demo tool sets are picked up only when the app starts, so it is stopped, two minimal
    // project files are written into the user's toolsets folder, and it is started again. The
    // submenu lists them by file name, with ids from 2100 upward.
    rig.stop();
    const auto toolsets = rig.folders.userFolder ("toolsets");
    toolsets.getChildFile ("1984 BLUES ROCK.xml").replaceWithText ("<Project><VersionInfo>P4v</VersionInfo></Project>");
    toolsets.getChildFile ("1999 LATIN ROCK.xml").replaceWithText ("<Project><VersionInfo>P4v</VersionInfo></Project>");
    rig.start();

    auto withDemos = file;
    // Inserting at 9 and then 10 puts "Demo" and a new separator after the second separator and
    // before "Exit", which moves to index 11.
    withDemos.insert (9, "Demo [1984 BLUES ROCK 2100, 1999 LATIN ROCK 2101]");
    withDemos.insert (10, "--");
    EXPECT_EQ (describe (rig.main().getMenuForIndex (0, "File")), withDemos);
}

// At start the search page is the only one laid out, and every other page has empty bounds. The
// controller answers 0 to IsTunerVisible while the tuner page is hidden and -1 while it shows.
TEST (SectionTab, TabsShowTheirPagesAndTheTunerTabIsReportedToTheController)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    rig.start();
    auto& tabs = rig.main().getTabSection();

    EXPECT_TRUE (tabs.isShowing (SectionTab::searchPage));
    EXPECT_TRUE (tabs.getTabButton (SectionTab::searchPage).getToggleState());
    EXPECT_EQ (tabs.getPage (SectionTab::searchPage).getBounds(), juce::Rectangle<int> (0, 37, 300, 313));
    EXPECT_TRUE (tabs.getPage (SectionTab::tunerPage).getBounds().isEmpty());
    EXPECT_EQ (rig.call (IC::IsTunerVisible), 0);

    int changes = 0;
    // The handler that was there before is kept and still called, so whatever the section itself
    // does on a page change still happens while the test counts the changes.
    const auto previous = tabs.onPageChanged;
    tabs.onPageChanged = [&changes, previous]
    {
        ++changes;
        previous();
    };

    // `triggerClick` delivers the click through the message loop, so the test pumps before
    // checking the result.
    tabs.getTabButton (SectionTab::tunerPage).triggerClick();
    AppRig::pump (30);
    EXPECT_TRUE (tabs.isShowing (SectionTab::tunerPage));
    EXPECT_FALSE (tabs.getTabButton (SectionTab::searchPage).getToggleState()) << "one tab at a time";
    EXPECT_TRUE (tabs.getPage (SectionTab::searchPage).getBounds().isEmpty());
    // A hidden page is taken out of the tab section entirely, not only resized to nothing.
    EXPECT_EQ (tabs.getPage (SectionTab::searchPage).getParentComponent(), nullptr);
    EXPECT_TRUE (rig.main().isTunerVisible());
    EXPECT_EQ (rig.call (IC::IsTunerVisible), -1) << "the audio thread feeds the tuner now";

    tabs.getTabButton (SectionTab::tunerPage).triggerClick();
    AppRig::pump (30);
    EXPECT_EQ (changes, 1) << "clicking the shown tab changes nothing";
    EXPECT_TRUE (tabs.isShowing (SectionTab::tunerPage));
    EXPECT_TRUE (tabs.getTabButton (SectionTab::tunerPage).getToggleState());

    // Switching pages in code also fires `onPageChanged`, and leaving the tuner page sets the
    // controller's answer back to 0.
    tabs.showPage (SectionTab::downloadPage);
    EXPECT_EQ (rig.call (IC::IsTunerVisible), 0);
    EXPECT_EQ (changes, 2);
}

TEST (SectionProj, EscapeRestoresTheNameAndLeavingTheEditorRecordsAChangedOne)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    OnDesktop shown (rig.main());
    auto& section = rig.main().getProjectSection();
    auto& editor = section.getNameEditor();
    auto* history = c.getHistory();
    EXPECT_EQ (editor.getText(), "New Tool Set");

    // Selecting everything first makes the inserted text replace the whole name, just as typing
    // over a selection would.
    const auto type = [&editor] (const juce::String& text)
    {
        editor.grabKeyboardFocus();
        editor.selectAll();
        editor.insertTextAtCaret (text);
    };

    // Escape: the Tool Set's name comes back and nothing is recorded.
    type ("Scratch");
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    AppRig::pump (50);
    EXPECT_EQ (editor.getText(), "New Tool Set");
    EXPECT_FALSE (editor.hasKeyboardFocus (false));
    EXPECT_EQ (c.getProject().Name, "New Tool Set");
    EXPECT_FALSE (c.getProject().edited);
    // One undo step is already in the history before any edit, so a count of 1 means Escape added
    // none.
    EXPECT_EQ (history->getNumUndo(), 1);

    // Leaving the editor unchanged records nothing either.
    editor.grabKeyboardFocus();
    // Giving the focus to the section takes it from the editor, which is the "leaving" that would
    // commit a changed name.
    section.grabKeyboardFocus();
    AppRig::pump (50);
    EXPECT_FALSE (c.getProject().edited);
    EXPECT_EQ (history->getNumUndo(), 1);

    // A changed name is taken when the editor loses the focus, with one undo step.
    type ("Friday Gig");
    // Return ends the edit. The new name reaches the project with exactly one more undo step,
    // taking the count from 1 to 2, and marks the project edited.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    AppRig::pump (50);
    EXPECT_EQ (c.getProject().Name, "Friday Gig");
    EXPECT_TRUE (c.getProject().edited);
    EXPECT_EQ (history->getNumUndo(), 2);

    // Characters outside the name set and past 32 are refused as they are typed.
    editor.grabKeyboardFocus();
    editor.selectAll();
    // The C++ literal is a/b\c: the slash and the backslash are refused as they arrive, and "abc"
    // is left.
    editor.insertTextAtCaret ("a/b\\c");
    EXPECT_EQ (editor.getText(), "abc");
    editor.selectAll();
    editor.insertTextAtCaret (juce::String::repeatedString ("x", 40));
    EXPECT_EQ (editor.getText().length(), 32);
}

TEST (SectionProj, ControlsFollowTheControllerAndTheFolderButtonRevealsTheToolSetFolder)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    auto& section = rig.main().getProjectSection();
    EXPECT_TRUE (section.showsPedalAttached());
    EXPECT_FALSE (rig.main().isPedalNoticeShown());

    // The slider sets the master level; the section reads it back when asked to update.
    section.getMasterSlider().setValue (40.0, juce::sendNotificationSync);
    EXPECT_EQ (c.getSettings().MasterLv, 40);
    // The controller changes the level behind the section's back. The slider shows the new value
    // only after the section is asked to update and redraw.
    rig.call (IC::SetMasterLevel, 75);
    section.UpdateAndDrawReq();
    EXPECT_EQ (section.getMasterSlider().getValue(), 75.0);
    EXPECT_TRUE (section.getToolTipVal().startsWith ("Master "));

    // The meters read the engine's input and output peaks.
    rig.pedal.stepAudio (4);
    AppRig::waitFor ([&section] { return section.getInputMeter().getLevel (0) > 0; }, 2000);
    EXPECT_GT (section.getInputMeter().getLevel (0), 0) << "the simulated guitar reaches the input meter";

    juce::StringArray launched;
    // The launch hook is replaced so that no real process starts and the command line is captured
    // instead. Returning true reports the launch as done.
    section.desktop.launch = [&launched] (const juce::StringArray& command)
    {
        launched = command;
        return true;
    };

    section.getFolderButton().triggerClick();
    AppRig::pump (30);
    ASSERT_EQ (launched.size(), 2);
    EXPECT_EQ (launched[0], "xdg-open");
    EXPECT_EQ (juce::URL (launched[1]).getLocalFile(), rig.folders.userFolder ("toolsets")) << "no Tool Set yet";

    // A folder name with a semicolon, a dollar sign and parentheses checks that the path reaches
    // the launcher as a single argument, unchanged, inside the URL.
    const auto folder = rig.folders.userFolder ("toolsets").getChildFile ("Odd name; $(x)");
    ASSERT_TRUE (c.toolSets().saveInto (folder.getFullPathName()));
    section.getFolderButton().triggerClick();
    AppRig::pump (30);
    EXPECT_EQ (juce::URL (launched[1]).getLocalFile(), folder) << "the folder travels as one argument";

    // Without the pedal the section's icon goes dark and the main window says how to go on.
    rig.pedal.unplug();
    ASSERT_TRUE (AppRig::waitFor ([&rig] { return rig.main().isPedalNoticeShown(); }));
    EXPECT_FALSE (section.showsPedalAttached());
    rig.pedal.plug();
    ASSERT_TRUE (AppRig::waitFor ([&rig] { return !rig.main().isPedalNoticeShown(); }));
    EXPECT_TRUE (section.showsPedalAttached());
}
