// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/MidiMain.h"
#include "gui/AppCommands.h"
#include "gui/GuiMain.h"
#include "gui/component/ShortcutList.h"
#include "main/CommandIds.h"
#include "support/AppRig.h"
#include "support/GuiRig.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace K390;
using QelTest::AppRig;
using IC = InstController;
using Ids = CommandIds;

namespace
{
// Each call builds a fresh AppCommands over the controller, so the answer always reflects the
// controller's current state. The info starts with only the id set, so an id the commands do not
// know comes back with an empty name and no flags.
juce::ApplicationCommandInfo infoOf (InstController& c, int id)
{
    juce::ApplicationCommandInfo info (id);
    AppCommands (c).getCommandInfo (id, info);
    return info;
}

// Enabled means the isDisabled bit is clear. An id that gets nothing filled in therefore counts as
// enabled here.
bool isEnabled (InstController& c, int id)
{
    return (infoOf (c, id).flags & juce::ApplicationCommandInfo::isDisabled) == 0;
}
bool isTicked (InstController& c, int id)
{
    return (infoOf (c, id).flags & juce::ApplicationCommandInfo::isTicked) != 0;
}

// The return value tells whether the command was handled. It is not whether anything changed: Exit
// returns false when the user keeps the application running.
bool perform (InstController& c, int id)
{
    AppCommands commands (c);
    return commands.perform (juce::ApplicationCommandTarget::InvocationInfo (id));
}

/** What a state should enable and tick; every other fixed command is checked disabled and not
    ticked. */
struct Expected
{
    // Only a label for the failure messages, so a failing expectation shows which step of a test
    // it came from.
    const char* state;
    std::vector<int> enabled;
    std::vector<int> ticked;
};

// Checks every fixed command against the expectation. Any id absent from e.enabled must be
// disabled, and any id absent from e.ticked must be unticked. The one exception is
// drummerAndBassist, which is always expected ticked.
void expectCommands (InstController& c, const Expected& e)
{
    for (int id : CommandIds::fixed)
    {
        // The characters are shown by default, and their tick does not depend on the rest.
        const bool enabled = std::find (e.enabled.begin(), e.enabled.end(), id) != e.enabled.end();
        const bool ticked =
            id == Ids::drummerAndBassist || std::find (e.ticked.begin(), e.ticked.end(), id) != e.ticked.end();
        EXPECT_EQ (isEnabled (c, id), enabled) << e.state << ": " << infoOf (c, id).shortName << " enabled";
        EXPECT_EQ (isTicked (c, id), ticked) << e.state << ": " << infoOf (c, id).shortName << " ticked";
    }
}

/** Always enabled outside a song preview. */
const std::vector<int> fileAndHelp = { Ids::newToolSet,    Ids::open,          Ids::save,
                                       Ids::saveAs,        Ids::importToolSet, Ids::importRhythm,
                                       Ids::exportToolSet, Ids::exit,          Ids::autoRun,
                                       Ids::drummerAndBassist, Ids::version,   Ids::cpuMeter,
                                       Ids::midiControl, Ids::gettingStarted, Ids::keyboardShortcuts, Ids::importAudio,
                                       Ids::playStop, Ids::returnToZero, Ids::record, Ids::loopOnOff,
                                       Ids::setLoopStart, Ids::setLoopEnd, Ids::previousLoop, Ids::nextLoop,
                                       Ids::slower, Ids::faster, Ids::tapTempo, Ids::countIn,
                                       Ids::trainerOnOff, Ids::showTuner };

// Takes the list by value, so the shared fileAndHelp list is never changed by adding a state's
// extra commands.
std::vector<int> plus (std::vector<int> ids, std::initializer_list<int> more)
{
    ids.insert (ids.end(), more);
    return ids;
}

// Writes a minimal Tool Set file with a Demo element of 1 into the given folder. It is found only
// when the demo list is built, either at start-up or on rebuildDemoList.
void writeDemo (const juce::File& toolsets, const juce::String& name)
{
    toolsets.getChildFile (name + ".xml")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project><Name>" + name
                          + "</Name><VersionInfo>P4v</VersionInfo><Demo>1</Demo></Project>");
}
} // namespace

TEST (Commands, EnabledAndTickedStatesFollowTheApplication)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    // Answers any dialog the commands open. No answers are set here, so no question is expected in
    // this test.
    QelTest::ScriptedDialogs dialogs;

    // Fresh Tool Set: one snapshot, so nothing to undo; the pedal is attached and its audio open.
    expectCommands (c, { "fresh",
                         plus (fileAndHelp, { Ids::connect, Ids::mixDown, Ids::connectionSetting }),
                         { Ids::connect, Ids::autoRun } });

    // Records an edit in the history, which makes Undo available.
    rig.call (IC::SetEditedSnapshot);
    expectCommands (c, { "after an edit",
                         plus (fileAndHelp, { Ids::connect, Ids::mixDown, Ids::connectionSetting, Ids::undo }),
                         { Ids::connect, Ids::autoRun } });

    EXPECT_TRUE (perform (c, Ids::undo));
    expectCommands (c, { "after undo",
                         plus (fileAndHelp, { Ids::connect, Ids::mixDown, Ids::connectionSetting, Ids::redo }),
                         { Ids::connect, Ids::autoRun } });

    EXPECT_TRUE (perform (c, Ids::cpuMeter));
    EXPECT_EQ (rig.ui.cpuMetersShown, 1);

    // Auto Run flips the EasyBoot setting, and its tick follows that setting. The second perform
    // below turns it back on, so later states expect the tick again.
    EXPECT_TRUE (perform (c, Ids::autoRun));
    EXPECT_FALSE (c.getSettings().EasyBoot);
    expectCommands (c, { "auto run off",
                         plus (fileAndHelp, { Ids::connect, Ids::mixDown, Ids::connectionSetting, Ids::redo }),
                         { Ids::connect } });
    EXPECT_TRUE (perform (c, Ids::autoRun));

    // Connect toggles the audio device and shows a tick exactly while one is open.
    EXPECT_TRUE (perform (c, Ids::connect));
    EXPECT_FALSE (c.pedal().isAudioOpen());
    EXPECT_FALSE (DspMain::s_isConnected.load());
    expectCommands (c, { "audio closed", plus (fileAndHelp, { Ids::connect, Ids::redo }), { Ids::autoRun } });
    EXPECT_TRUE (c.getMidiMain()->hasMidiOutput()) << "MIDI stays connected";

    EXPECT_TRUE (perform (c, Ids::connect));
    EXPECT_TRUE (c.pedal().isAudioOpen());
    // The engine processes the two requested blocks, which shows the reopened device really runs.
    EXPECT_EQ (rig.step (2), 2) << "the engine runs again";
    expectCommands (c, { "audio open again",
                         plus (fileAndHelp, { Ids::connect, Ids::mixDown, Ids::connectionSetting, Ids::redo }),
                         { Ids::connect, Ids::autoRun } });

    // A song preview disables every command, Exit included, and hides the auto run tick.
    writeDemo (rig.folders.userFolder ("toolsets"), "Demo One");
    // The demo was written after start-up, so the list must be rebuilt before the preview can find
    // it.
    c.toolSets().rebuildDemoList();
    EXPECT_EQ (rig.call (IC::SongPreviewEnter), -1);
    // The expected enabled list is empty, so every fixed command must be disabled. Only the
    // Connect tick stays, besides the Drummer & Bassist tick that expectCommands always expects.
    expectCommands (c, { "song preview", {}, { Ids::connect } });
    // The demo commands are not in CommandIds::fixed, so expectCommands does not cover them and
    // they are checked here.
    EXPECT_FALSE (isEnabled (c, Ids::demoFirst));
    EXPECT_EQ (rig.call (IC::SongPreviewExit), -1);
    EXPECT_TRUE (isEnabled (c, Ids::demoFirst));

    // Without the pedal there is nothing to connect to.
    rig.pedal.unplug();
    // Unplugging takes effect asynchronously, so the test polls until both the attachment and the
    // audio are gone.
    ASSERT_TRUE (AppRig::waitFor ([&c] { return ! c.isPedalAttached() && ! c.pedal().isAudioOpen(); }));
    expectCommands (c, { "pedal unplugged", plus (fileAndHelp, { Ids::redo }), { Ids::autoRun } });
}

TEST (Commands, FixedCommandsComeInOrderWithTheirKeysThenOnePerDemoToolSet)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();

    juce::Array<juce::CommandID> ids;
    // The ids come back in menu order, not numeric order. The import and export items
    // (0x2040–0x2048) sit between Save As and Mix Down, as the table below lists them.
    AppCommands (c).getAllCommands (ids);

    constexpr int ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;
    const struct
    {
        int id;
        const char* name;
        const char* category;
        int key, modifiers;
    } table[] = {
        { 0x2000, "New", "File", 'n', ctrl },
        { 0x2001, "Open", "File", 'o', ctrl },
        { 0x2002, "Save", "File", 's', ctrl },
        { 0x2003, "Save As", "File", 'a', ctrl },
        { 0x2040, "Tool Set", "File", 0, 0 },
        { 0x2041, "Rhythm", "File", 0, 0 },
        { 0x2042, "Audio File into the Selected Recorder...", "File", 0, 0 },
        { 0x2048, "Tool Set", "File", 0, 0 },
        { 0x2004, "Mix Down", "File", 'm', ctrl },
        { 0x2005, "Exit", "File", 'q', ctrl },
        { 0x2010, "Undo", "Edit", 'z', ctrl },
        { 0x2011, "Redo", "Edit", 'y', ctrl },
        { 0x201F, "Connect", "Device", 'e', ctrl },
        { 0x2020, "Connection setting", "Device", 't', ctrl },
        { 0x2021, "Auto Run", "Device", 'r', ctrl },
        { 0x2022, "CPU Meter", "Device", 'p', ctrl },
        { 0x2023, "Drummer & Bassist", "Device", 'd', ctrl },
        { 0x2024, "MIDI Control...", "Device", 0, 0 },
        { 0x2030, "Version", "Help", 'v', ctrl },
        { 0x2031, "Getting Started", "Help", juce::KeyPress::F1Key, 0 },
        { 0x2032, "Keyboard Shortcuts", "Help", 0, 0 },
        { 0x2050, "Play / Stop", "Transport", juce::KeyPress::spaceKey, 0 },
        { 0x2051, "Return to Zero", "Transport", juce::KeyPress::homeKey, 0 },
        { 0x2052, "Record", "Transport", 'r', 0 },
        { 0x2053, "Loop On / Off", "Transport", 'l', 0 },
        { 0x2054, "Set A at the Play Position", "Transport", '[', 0 },
        { 0x2055, "Set B at the Play Position", "Transport", ']', 0 },
        { 0x2056, "Previous Named Loop", "Transport", '[', shift },
        { 0x2057, "Next Named Loop", "Transport", ']', shift },
        { 0x2058, "Speed Down 5 %", "Transport", '-', 0 },
        { 0x2059, "Speed Up 5 %", "Transport", '+', 0 },
        { 0x205A, "Tap Tempo", "Transport", 't', 0 },
        { 0x205B, "Count-in On / Off", "Transport", 'k', 0 },
        { 0x205C, "Speed Trainer On / Off", "Transport", 0, 0 },
        { 0x205D, "Tuner", "Transport", 0, 0 },
    };
    // Without demo Tool Sets, the list holds exactly the fixed commands, one per table row.
    ASSERT_EQ (ids.size(), (int) std::size (table));

    // Keys a layout may report for the same press, answered as well.
    const std::map<int, std::vector<juce::KeyPress>> alternatives = {
        { 0x2011, { juce::KeyPress ('z', ctrl | shift, 0) } },
        { 0x2056, { juce::KeyPress ('{', shift, 0), juce::KeyPress ('{', 0, 0) } },
        { 0x2057, { juce::KeyPress ('}', shift, 0), juce::KeyPress ('}', 0, 0) } },
        { 0x2059, { juce::KeyPress ('+', shift, 0), juce::KeyPress ('=', 0, 0), juce::KeyPress (juce::KeyPress::numberPadAdd, 0, 0) } },
        { 0x2058, { juce::KeyPress (juce::KeyPress::numberPadSubtract, 0, 0) } },
    };

    for (int i = 0; i < (int) std::size (table); ++i)
    {
        const auto& row = table[i];
        EXPECT_EQ (ids[i], row.id) << i;
        const auto info = infoOf (c, row.id);
        EXPECT_EQ (info.shortName, row.name);
        EXPECT_EQ (info.categoryName, row.category) << row.name;
        EXPECT_TRUE (info.description.isEmpty());
        // isTransport must agree with the category for every row, so a command moved into or out
        // of the Transport menu must change both together.
        EXPECT_EQ (CommandIds::isTransport (row.id), juce::String (row.category) == "Transport") << row.name;

        juce::Array<juce::KeyPress> keys;

        // A key of 0 in the table means the command has no primary key. Only alternatives, if any,
        // are then expected.
        if (row.key != 0)
            keys.add (juce::KeyPress (row.key, row.modifiers, 0));

        // Alternatives are expected after the primary key and in the listed order, because
        // juce::Array equality compares element by element.
        if (const auto more = alternatives.find (row.id); more != alternatives.end())
            for (const auto& k : more->second)
                keys.add (k);

        EXPECT_EQ (info.defaultKeypresses, keys) << row.name;
    }

    // No two commands share a key.
    std::set<juce::String> seen;

    // The text descriptions must differ across every command, alternatives included. Two spellings
    // of one press that give the same text would fail here.
    for (const auto& row : table)
        for (const auto& key : infoOf (c, row.id).defaultKeypresses)
            EXPECT_TRUE (seen.insert (key.getTextDescription()).second) << key.getTextDescription() << " twice";

    // Demo Tool Sets are found when the main component is made, and again on request.
    const auto toolsets = rig.folders.userFolder ("toolsets");
    writeDemo (toolsets, "1965 LIVERPOOL");
    writeDemo (toolsets, "Jam Night");
    // Restarting rebuilds the main component, which is when the two demo files just written are
    // picked up.
    rig.stop();
    auto& again = rig.start();

    ids.clear();
    AppCommands (again).getAllCommands (ids);
    // The two demos follow the fixed commands, from 0x2100 upward, in the order checked below, and
    // they sit in the File category.
    ASSERT_EQ (ids.size(), (int) std::size (table) + 2);
    EXPECT_EQ (ids[(int) std::size (table)], 0x2100);
    EXPECT_EQ (ids[(int) std::size (table) + 1], 0x2101);
    EXPECT_EQ (infoOf (again, 0x2100).shortName, "1965 LIVERPOOL");
    EXPECT_EQ (infoOf (again, 0x2101).shortName, "Jam Night");
    EXPECT_EQ (infoOf (again, 0x2101).categoryName, "File");

    // An identifier past the demo list, or none of ours, gets nothing filled in.
    for (int unknown : { 0x2102, 0x1234 })
    {
        const auto info = infoOf (again, unknown);
        EXPECT_TRUE (info.shortName.isEmpty()) << unknown;
        EXPECT_FALSE (perform (again, unknown)) << unknown;
    }
}

TEST (Commands, ExitAsksAboutUnsavedEditsAndQuitsOnlyWhenAllowed)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    QelTest::ScriptedDialogs dialogs;

    // With no edit in the history, Exit asks nothing and asks the UI to quit once.
    EXPECT_TRUE (perform (c, Ids::exit)) << "nothing edited: no question";
    EXPECT_TRUE (dialogs.asked.empty());
    EXPECT_EQ (rig.ui.quitRequests, 1);
    // The view's calls are cleared so the check after the cancelled exit sees only what that exit
    // caused.
    rig.ui.view->calls.clear();

    rig.call (IC::SetEditedSnapshot);
    c.getProject().Name = "My First Jam";
    // Dialog answers are indices: 0 cancels, 1 saves and 2 quits without saving, as the
    // expectations below show.
    dialogs.answers = { 0 };
    EXPECT_FALSE (perform (c, Ids::exit));
    ASSERT_EQ (dialogs.asked.size(), 1u);
    EXPECT_EQ (dialogs.asked[0].kind, "saveChanges");
    EXPECT_EQ (dialogs.asked[0].text, "Save changes to \"My First Jam\"?");
    EXPECT_EQ (rig.ui.quitRequests, 1) << "Cancel keeps the application running";
    EXPECT_EQ (rig.ui.view->calls.size(), 0u) << "and the jam section keeps updating";

    // Save on a Tool Set never saved asks where; cancelling that keeps the application running.
    dialogs.answers = { 1 };
    // The Tool Set has no file yet, so Save opens a file dialog. No file is scripted, so that
    // dialog is cancelled and the exit stops.
    EXPECT_FALSE (perform (c, Ids::exit));
    EXPECT_EQ (dialogs.asked.back().kind, "save");
    EXPECT_EQ (rig.ui.quitRequests, 1) << "nothing saved: nothing may go";
    EXPECT_TRUE (c.getProject().edited);

    // Save with a place chosen: saved, then the application quits.
    const auto document = rig.folders.userFolder ("toolsets").getChildFile ("My First Jam.xml");
    dialogs.answers = { 1 };
    // The file dialog now returns this path, so the save succeeds and the quit goes ahead.
    dialogs.files = { document.getFullPathName() };
    EXPECT_TRUE (perform (c, Ids::exit));
    EXPECT_EQ (rig.ui.quitRequests, 2);
    EXPECT_FALSE (c.getProject().edited) << "saved on the way out";
    EXPECT_TRUE (document.existsAsFile());

    // Don't Save: quits with the edits left unsaved.
    rig.call (IC::SetEditedSnapshot);
    const auto saved = document.loadFileAsString();
    dialogs.answers = { 2 };
    EXPECT_TRUE (perform (c, Ids::exit));
    EXPECT_EQ (rig.ui.quitRequests, 3);
    EXPECT_TRUE (c.getProject().edited) << "the Tool Set is not saved on the way out";
    // The file on disk must still hold the earlier save, which proves Don't Save wrote nothing.
    EXPECT_EQ (document.loadFileAsString(), saved);
}

TEST (Commands, SaveAsWritesTheToolSetWhereTheDialogSays)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    QelTest::ScriptedDialogs dialogs;

    c.getProject().Name = "Tuesday";
    rig.call (IC::SetEditedSnapshot);

    // An empty list makes the file dialog return nothing, as a cancel would.
    dialogs.files = {};
    EXPECT_TRUE (perform (c, Ids::saveAs)) << "a cancelled dialog still counts as handled";
    EXPECT_TRUE (c.getProject().edited);

    const auto document = rig.folders.userFolder ("toolsets").getChildFile ("Tuesday.xml");
    dialogs.files = { document.getFullPathName() };
    EXPECT_TRUE (perform (c, Ids::saveAs));
    EXPECT_TRUE (document.existsAsFile());
    EXPECT_TRUE (document.loadFileAsString().contains ("<Name>Tuesday</Name>"));
    // The stored current project is the document's path without its .xml extension.
    EXPECT_EQ (c.getSettings().CurrentProject, document.getSiblingFile ("Tuesday").getFullPathName());
    EXPECT_FALSE (c.getProject().edited);
    EXPECT_FALSE (isEnabled (c, Ids::undo)) << "saving starts the history again";

    // Runs queued messages so the jam section's restart calls have arrived before they are
    // counted.
    AppRig::pump (30);
    int stops = 0, starts = 0;

    for (const auto& call : rig.ui.view->calls)
    {
        stops += call.what == "stopJam" ? 1 : 0;
        starts += call.what == "startJam" ? 1 : 0;
    }

    // Both Save As calls, the cancelled one included, stop the jam section's updates once and
    // start them once.
    EXPECT_EQ (stops, 2);
    EXPECT_EQ (starts, 2) << "every stop of the jam section's updates is matched";
}

TEST (Commands, VersionShowsThePedalsFirmwareVersion)
{
    AppRig rig;
    rig.folders.createUserFolders();
    // The simulated pedal must know its version before start-up, when the application asks for it.
    rig.pedal.getMidi().setVersion ("2.03");
    auto& c = rig.start();

    // The version arrives over MIDI after start-up, so the test waits for it before Version can
    // show it.
    ASSERT_TRUE (AppRig::waitFor ([&c] { return c.getMidiMain()->getVersion().text.isNotEmpty(); }));
    EXPECT_TRUE (perform (c, Ids::version));
    EXPECT_EQ (rig.ui.versionsShown, juce::StringArray ({ "2.03" }));
}

TEST (Commands, UndoAndRedoSendThePatchToThePedalAndRefreshEverySection)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();

    // Picks a value different from the current one. If the parameter is 1 the edit uses 2,
    // otherwise 1.
    const int before = c.getProject().editBuf.getPrm (3, 2);
    const int after = before == 1 ? 2 : 1;
    ASSERT_TRUE (AppRig::waitFor ([&rig, before] { return rig.pedal.getMidi().getPrm (3, 2) == before; }));

    EditBuf patch (c.getProject().editBuf);
    patch.setPrm (3, 2, after);
    // The same patch is first set in the controller, then sent to the pedal, then recorded as an
    // edit, so Undo has a step whose result differs on the pedal.
    rig.call (IC::SetEditBuf, 0, &patch);
    rig.call (IC::SendEditBuf, 0, &patch);
    rig.call (IC::SetEditedSnapshot);
    ASSERT_TRUE (AppRig::waitFor ([&rig, after] { return rig.pedal.getMidi().getPrm (3, 2) == after; }));
    // Lets the edit's own view updates arrive before clearing, so only the calls caused by undo
    // and redo are checked.
    AppRig::pump (20);
    rig.ui.view->calls.clear();

    EXPECT_TRUE (perform (c, Ids::undo));
    EXPECT_EQ (c.getProject().editBuf.getPrm (3, 2), before);
    ASSERT_TRUE (AppRig::waitFor ([&rig, before] { return rig.pedal.getMidi().getPrm (3, 2) == before; }))
        << "the pedal follows";
    AppRig::pump (20);

    EXPECT_TRUE (perform (c, Ids::redo));
    EXPECT_EQ (c.getProject().editBuf.getPrm (3, 2), after);
    ASSERT_TRUE (AppRig::waitFor ([&rig, after] { return rig.pedal.getMidi().getPrm (3, 2) == after; }));

    // The one redo step was used above, so this perform is handled without a change and adds no
    // view calls.
    EXPECT_TRUE (perform (c, Ids::redo)) << "nothing left to redo: handled, nothing done";
    AppRig::pump (30);

    std::vector<juce::String> seen;

    for (const auto& call : rig.ui.view->calls)
        seen.push_back (call.what + (call.what == "update" ? juce::String (call.value) : juce::String()));

    // Exactly two stop, start and update cycles: one for the undo and one for the first redo.
    const std::vector<juce::String> expected = { "stopJam", "startJam", "update65535",
                                                 "stopJam", "startJam", "update65535" };
    EXPECT_EQ (seen, expected);
}

TEST (ControllerMessages, MessagesHandledBeforeTheMainComponentExistsAreDropped)
{
    AppRig rig;
    rig.folders.createUserFolders();
    int handledDuringStartup = 0;

    // A nested message loop during start-up (as a modal progress window runs) delivers what was
    // posted so far, before there is a main component to take it.
    rig.ui.onCreateMainView = [&handledDuringStartup] (InstController& c)
    {
        // These messages are posted before the main component exists. The pump below delivers them
        // inside start-up, which must drop them.
        c.RequestMessage (new InstContUpdateUI (UpdateAll));
        c.RequestMessage (new InstContRepaintUI (RepaintAll));
        c.RequestMessage (new InstContMesTunerPitchDetect (82.4f));
        c.RequestMessage (new InstContMesUpdateTooltip());
        AppRig::pump (30);
        handledDuringStartup = 1;
    };

    auto& c = rig.start();
    ASSERT_EQ (handledDuringStartup, 1);
    AppRig::pump (30);
    // None of the start-up messages reached the view, even after more pumping once the main
    // component exists.
    EXPECT_TRUE (rig.ui.view->calls.empty());

    // The same kind of request made after start-up does reach the view, and the controller call
    // returns -1.
    EXPECT_EQ (rig.call (IC::UpdateDownloadState), -1);
    ASSERT_EQ (rig.ui.view->calls.size(), 1u);
    EXPECT_EQ (rig.ui.view->calls[0].what, "downloadState");
    juce::ignoreUnused (c);
}

TEST (BufferSizeSetting, TheConnectionCommandKeepsTheAppliedSizeAndShowsTheDeviceType)
{
    QelTest::AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    const auto type = c.getSettings().AudioDeviceType;
    ASSERT_TRUE (type.isNotEmpty());

    // Closed without a change: the setting stays as it was.
    const int before = c.getSettings().BufferSize;
    // The rig sets no size yet, so the panel closes without a choice and the stored BufferSize
    // stays as it was.
    EXPECT_TRUE (perform (c, CommandIds::connectionSetting));
    EXPECT_EQ (c.getSettings().BufferSize, before);

    // The scripted panel now answers 2048, which must be stored, applied to the device and kept
    // running.
    rig.ui.connectionSize = 2048;
    EXPECT_TRUE (perform (c, CommandIds::connectionSetting));
    EXPECT_EQ (c.getSettings().BufferSize, 2048);
    // Each panel shown received the current device type, once per perform so far.
    EXPECT_EQ (rig.ui.connectionDeviceTypes.joinIntoString ("|"), type + "|" + type);
    EXPECT_EQ (c.pedal().getAudioDeviceManager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 2048);
    EXPECT_EQ (rig.step (1), 1) << "the engine runs on the device";

    // Without an open device the panel is not shown.
    EXPECT_TRUE (perform (c, CommandIds::connect));
    EXPECT_TRUE (perform (c, CommandIds::connectionSetting));
    EXPECT_EQ (rig.ui.connectionDeviceTypes.size(), 2);
}

TEST (Commands, KeyboardShortcutsListEveryKeyByMenuAsTheMenusHaveThem)
{
    QelTest::GuiRig rig;
    rig.folders.createUserFolders();
    rig.start();

    // Rows are grouped under the menu bar's own names, in the menu bar's order.
    const auto rows = ShortcutList::rowsFor (rig.commands, rig.main().getMenuBarNames());

    juce::StringArray headers;
    std::map<juce::String, juce::String> keysOf;

    for (const auto& row : rows)
    {
        // A row with an empty name is a menu header, and its category is the menu's name.
        if (row.name.isEmpty())
            headers.add (row.category);
        else
            EXPECT_TRUE (keysOf.emplace (row.name, row.keys).second) << row.name << " twice";
    }

    EXPECT_EQ (headers, juce::StringArray ({ "File", "Edit", "Transport", "Device", "Help" }));
    EXPECT_EQ (keysOf["Play / Stop"], juce::KeyPress (juce::KeyPress::spaceKey).getTextDescription());
    EXPECT_EQ (keysOf["Record"], "R");
    // Alternative keys that use Ctrl are listed after the primary key, joined by "  or  ".
    EXPECT_EQ (keysOf["Redo"], "ctrl + Y  or  ctrl + shift + Z") << "other keys with Ctrl too";
    // Alternatives without Ctrl, such as shift-plus, = and the number pad's plus, are not listed.
    EXPECT_EQ (keysOf["Speed Up 5 %"], "+") << "not the spellings a layout may send for it";
    EXPECT_EQ (keysOf.count ("MIDI Control..."), 0u) << "a command without a key is not listed";
    EXPECT_EQ (keysOf.count ("Keyboard Shortcuts"), 0u);
}
