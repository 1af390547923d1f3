// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/DemoToolSets.h"
#include "support/AppRig.h"
#include "support/FakeItem.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using IC = InstController;

namespace
{
/** A started application whose dialogs answer from a script and whose recorders are fakes that
    write their settings into the Tool Set folder. */
struct ToolSetRig
{
    // The user folders are made before the first start, so the toolsets folder that saveAs and the
    // tests write into is there from the outset; the constructor leaves the application running.
    ToolSetRig()
    {
        rig.folders.createUserFolders();
        start();
    }

    // Starts the rig's application, then installs a factory that makes a QelTest::FakeItem with
    // 0.0f for each PlayableItem type asked for. Every start sets the factory again, restarts
    // included. The controller is returned so callers can use it straight away.
    InstController& start()
    {
        auto& c = rig.start();
        // Only items created after this call come from the factory; the lambda ignores nothing but
        // the level, passing the requested type through.
        rig.useItemFactory ([] (PlayableItem::PlayableItemType type)
        {
            return PlayableItem::Ptr (new QelTest::FakeItem (type, 0.0f));
        });
        return c;
    }

    // Stops and starts again on the same folders, so whatever the earlier run wrote to disk (the
    // document, its folder and the settings file) is what the new run reads back.
    void restart()
    {
        rig.stop();
        start();
    }

    // Read from rig.controller at each call, so it gives whatever controller the rig holds at that
    // moment, also after a restart.
    InstController& c() { return *rig.controller; }
    Project& project() { return c().getProject(); }
    // Each Tool Set lives here as a document <name>.xml beside a folder <name> that holds its
    // recorder settings and takes.
    juce::File toolsets() const { return rig.folders.userFolder ("toolsets"); }

    /** Saves the current Tool Set as toolsets/<name> through "Save As". */
    void saveAs (const juce::String& name)
    {
        // ScriptedDialogs answers the Save As chooser from this queue, so the path is pushed
        // before saveAs runs; the document becomes toolsets/<name>.xml and the Tool Set's folder
        // toolsets/<name>.
        dialogs.files.push_back (toolsets().getChildFile (name + ".xml").getFullPathName());
        c().toolSets().saveAs();
    }

    AppRig rig;
    QelTest::ScriptedDialogs dialogs;
};

// Writes the smallest Tool Set document the tests open: a Project with the given Name, a
// VersionInfo that defaults to "P4v" and one parameter Module0/Prm0 of 11. Once opened, that 11 is
// expected as editBuf.getPrm (0, 0); a document with another version, such as "X9", is expected to
// be refused as not a Tool Set of this pedal.
void writeDocument (const juce::File& file, const juce::String& name, const juce::String& version = "P4v")
{
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project><Name>" + name + "</Name><VersionInfo>"
                          + version + "</VersionInfo><Module0><Prm0>11</Prm0></Module0></Project>");
}
} // namespace

TEST (ToolSetFiles, SavedToolSetComesBackIdenticalAcrossARestart)
{
    ToolSetRig t;
    t.project().Name = "Blues Jam";
    t.project().editBuf.setPrm (3, 5, 64);
    juce::String group ("Crunch.xml");
    // The patch index 7 goes in the first number and the group's file name through the pointer;
    // both are expected back after the restart as CurrentPatchIdx and CurrentPatchSet.
    t.c().DirectCall (IC::SetCurrentPatch, 7, 0, 0, &group);
    // The snapshot records one undo step and marks the Tool Set edited, which IsEdited reports as
    // -1; the save must then clear the edited flag while keeping that single step.
    t.c().DirectCall (IC::SetEditedSnapshot, 0, 0, 0, nullptr);
    EXPECT_EQ (t.c().DirectCall (IC::IsEdited, 0, 0, 0, nullptr), -1);

    t.saveAs ("Blues Jam");
    const auto folder = t.toolsets().getChildFile ("Blues Jam");
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (t.toolsets().getChildFile ("Blues Jam.xml").existsAsFile());
    // The setting names the Tool Set's folder, not its .xml document, and the restart finds the
    // Tool Set through it.
    EXPECT_EQ (t.c().getSettings().CurrentProject, folder.getFullPathName());
    EXPECT_FALSE (t.project().edited);
    EXPECT_EQ (t.c().getHistory()->getNumUndo(), 1);

    // After the restart, name, parameter, patch choice and folder all come from disk; the history
    // is expected to hold one undo step and nothing to redo.
    t.restart();
    EXPECT_EQ (t.project().Name, "Blues Jam");
    EXPECT_EQ (t.project().editBuf.getPrm (3, 5), 64);
    EXPECT_EQ (t.project().CurrentPatchSet, "Crunch.xml");
    EXPECT_EQ (t.project().CurrentPatchIdx, 7);
    EXPECT_FALSE (t.project().edited);
    EXPECT_EQ (t.c().getHistory()->getNumUndo(), 1);
    EXPECT_EQ (t.c().getHistory()->getNumRedo(), 0);
    EXPECT_EQ (t.c().getSettings().CurrentProject, folder.getFullPathName());
}

TEST (ToolSetFiles, StartupFindsTheStoredToolSetByItsLastPathComponent)
{
    struct Case
    {
        // The CurrentProject text written into the settings file.
        const char* stored;
        // Whether startup is expected to load toolsets/Jam from that text.
        bool opens;
    };

    // Only the last component of the stored path is looked up in the local toolsets folder, so the
    // first three cases all resolve to Jam; "Missing" names no Tool Set here and the empty path
    // names none, and both leave the default "New Tool Set".
    const Case cases[] = {
        { "/Users/someone/Documents/Yosk/Qel Tools/toolsets/Jam", true }, // from another machine
        { "Jam", true },
        { "../../../elsewhere/Jam", true },                              // only the last component counts
        { "/Users/someone/Missing", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        // A fresh rig per case, so no settings or Tool Set from an earlier case is seen.
        AppRig rig;
        rig.folders.createUserFolders();
        const auto toolsets = rig.folders.userFolder ("toolsets");
        toolsets.getChildFile ("Jam").createDirectory();
        // The document's Name, "Jam Session", differs from the file name, so the check on Name
        // shows the document was read rather than named after its file.
        writeDocument (toolsets.getChildFile ("Jam.xml"), "Jam Session");
        // Written before the start, since startup is when CurrentProject is read.
        rig.settingFile().replaceWithText (juce::String ("<Setting><CurrentProject>") + c.stored + "</CurrentProject></Setting>");

        auto& controller = rig.start();
        EXPECT_EQ (controller.getProject().Name, c.opens ? "Jam Session" : "New Tool Set") << c.stored;
        // When it opens, the stored text is replaced by the full local path of toolsets/Jam; when
        // it does not, the setting is cleared to an empty string.
        EXPECT_EQ (controller.getSettings().CurrentProject,
                   c.opens ? toolsets.getChildFile ("Jam").getFullPathName() : juce::String())
            << c.stored;
        EXPECT_EQ (controller.getProject().editBuf.getPrm (0, 0), c.opens ? 11 : 0);
    }
}

TEST (ToolSetFiles, AnUnreadableDocumentLeavesTheToolSetAndItsItemsAsTheyWere)
{
    ToolSetRig t;
    // One recorder is added before the refused open, so the test can see whether opening clears
    // the jam items.
    t.c().DirectCall (IC::AddJamItem, PlayableItem::RecorderItem, 0, 0, nullptr);
    t.project().Name = "Current";
    ASSERT_EQ (t.c().DirectCall (IC::GetRecorderCount, 0, 0, 0, nullptr), 1);

    const auto other = t.toolsets().getChildFile ("Other.xml");
    // The version "X9" makes openDocument refuse this document.
    writeDocument (other, "Other", "X9");
    // Log lines are collected from here on, so the refusal's log line can be checked.
    QelTest::LogCapture log;
    t.c().toolSets().openDocument (other);

    EXPECT_EQ (t.project().Name, "Current");
    EXPECT_EQ (t.c().DirectCall (IC::GetRecorderCount, 0, 0, 0, nullptr), 1) << "the jam items stay";
    // The error gives its kind on the first line, then the document's full path and the reason
    // after a colon.
    EXPECT_EQ (t.dialogs.errors(),
               juce::StringArray ({ "Toolset load error.\n" + other.getFullPathName() + ": it is not a Tool Set of this pedal" }));
    EXPECT_TRUE (log.lines.contains ("Failed reading toolset file."));

    // A readable one clears the items and loads.
    writeDocument (other, "Other");
    // Rewritten with the default version, the same file opens: Name comes from it, the recorder
    // added above is gone, and CurrentProject points at toolsets/Other, the document's name
    // without .xml.
    t.c().toolSets().openDocument (other);
    EXPECT_EQ (t.project().Name, "Other");
    EXPECT_EQ (t.c().DirectCall (IC::GetRecorderCount, 0, 0, 0, nullptr), 0);
    EXPECT_EQ (t.c().getSettings().CurrentProject, t.toolsets().getChildFile ("Other").getFullPathName());
}

TEST (ToolSetFiles, SaveAsCopiesTheFolderButNeverIntoItself)
{
    ToolSetRig t;
    t.saveAs ("Jam");
    t.c().toolSets().save(); // the recorder made from the new Tool Set writes its setting
    const auto jam = t.toolsets().getChildFile ("Jam");
    jam.getChildFile ("take.wav").replaceWithText ("data");
    // The entry count, taken once the recording is in place, is the baseline a save into the same
    // folder must not change.
    const int entries = jam.getNumberOfChildFiles (juce::File::findFilesAndDirectories);

    // Into the same folder: nothing is copied, the document is rewritten.
    t.saveAs ("Jam");
    EXPECT_EQ (jam.getNumberOfChildFiles (juce::File::findFilesAndDirectories), entries);
    EXPECT_TRUE (t.dialogs.errors().isEmpty());

    // Into a folder inside the Tool Set's own folder: refused.
    t.dialogs.files.push_back (jam.getChildFile ("Inner.xml").getFullPathName());
    t.c().toolSets().saveAs();
    EXPECT_EQ (t.dialogs.errors(), juce::StringArray ({ "File error." }));
    EXPECT_FALSE (jam.getChildFile ("Inner").exists());
    EXPECT_EQ (t.c().getSettings().CurrentProject, jam.getFullPathName());

    // Elsewhere: the recordings come along.
    t.saveAs ("Jam Copy");
    // take.wav was put into the folder by the test, not by the application, yet it reaches the
    // copy, so the whole folder is copied.
    EXPECT_EQ (t.toolsets().getChildFile ("Jam Copy/take.wav").loadFileAsString(), "data");
    EXPECT_EQ (t.c().getSettings().CurrentProject, t.toolsets().getChildFile ("Jam Copy").getFullPathName());
}

TEST (ToolSetFiles, SavingMovesToTheTrashRecorderFilesOnlyTheHistoryRefersTo)
{
    ToolSetRig t;
    // Emptying RecorderFile makes the two recorders added next the only ones, numbered 0 and 1 in
    // their setting names.
    t.project().RecorderFile.clear();
    t.c().DirectCall (IC::AddJamItem, PlayableItem::RecorderItem, 0, 0, nullptr);
    t.c().DirectCall (IC::AddJamItem, PlayableItem::RecorderItem, 0, 0, nullptr);
    t.saveAs ("Jam");
    const auto jam = t.toolsets().getChildFile ("Jam");
    ASSERT_EQ (t.project().RecorderFile, juce::StringArray ({ "RecorderSetting0.xml", "RecorderSetting1.xml" }));

    // A Tool Set of the same name elsewhere, and a file outside every Tool Set folder.
    const auto twin = t.rig.folders.documents().getChildFile ("elsewhere/Jam");
    twin.getChildFile ("RecorderSetting1").createDirectory();
    twin.getChildFile ("RecorderSetting1.xml").replaceWithText ("keep");
    // victim.xml sits in the toolsets folder, one level above Jam, which is where the entry
    // "../victim.xml" points.
    const auto victim = t.toolsets().getChildFile ("victim.xml");
    victim.replaceWithText ("keep");

    // The history now also names hostile entries and the second recorder, which is then removed.
    t.project().RecorderFile.add ("../victim.xml");
    // This snapshot puts ../victim.xml into the history; it leaves the live list right after, so
    // only the history names it.
    t.c().DirectCall (IC::SetEditedSnapshot, 0, 0, 0, nullptr);
    t.project().RecorderFile.removeString ("../victim.xml");
    // Removing recorder 1 and snapshotting again leaves RecorderSetting1.xml named only by earlier
    // history steps.
    t.c().DirectCall (IC::RemoveJamItem, PlayableItem::RecorderItem, 1, 0, nullptr);
    t.c().DirectCall (IC::SetEditedSnapshot, 0, 0, 0, nullptr);
    ASSERT_TRUE (jam.getChildFile ("RecorderSetting1.xml").existsAsFile()) << "nothing moves before the save";

    // The save moves the removed recorder's setting file and take folder to trash/files, keeps
    // recorder 0 in place and touches neither victim.xml nor the twin; afterwards one undo step
    // and an unedited Tool Set are expected.
    t.c().toolSets().save();

    EXPECT_FALSE (jam.getChildFile ("RecorderSetting1.xml").exists());
    EXPECT_FALSE (jam.getChildFile ("RecorderSetting1").exists());
    EXPECT_TRUE (t.rig.folders.trash().getChildFile ("files/RecorderSetting1.xml").existsAsFile());
    EXPECT_TRUE (t.rig.folders.trash().getChildFile ("files/RecorderSetting1").isDirectory());
    EXPECT_TRUE (jam.getChildFile ("RecorderSetting0.xml").existsAsFile());
    EXPECT_TRUE (jam.getChildFile ("RecorderSetting0").isDirectory());
    EXPECT_EQ (victim.loadFileAsString(), "keep");
    EXPECT_EQ (twin.getChildFile ("RecorderSetting1.xml").loadFileAsString(), "keep");
    EXPECT_TRUE (twin.getChildFile ("RecorderSetting1").isDirectory());
    EXPECT_EQ (t.c().getHistory()->getNumUndo(), 1);
    EXPECT_FALSE (t.project().edited);
}

TEST (ToolSetFiles, NewToolSetIsNamedAfterItsFileWithoutForbiddenCharacters)
{
    ToolSetRig t;
    // Marked edited, so newToolSet asks before it does anything.
    t.project().edited = true;

    t.dialogs.answers.push_back (0); // Cancel at "Save changes?"
    // Cancel leaves everything as it was, the edited flag included.
    t.c().toolSets().newToolSet();
    EXPECT_EQ (t.dialogs.asked.back().kind, "saveChanges");
    EXPECT_EQ (t.dialogs.asked.back().text, "Save changes to \"New Tool Set\"?");
    EXPECT_EQ (t.project().Name, "New Tool Set");
    EXPECT_TRUE (t.project().edited);

    t.dialogs.answers.push_back (2); // Don't Save
    // The chooser answers with a name holding * and ?; the document is written under that name as
    // given, while the Tool Set's Name drops both characters.
    t.dialogs.files.push_back (t.toolsets().getChildFile ("My*Tool?Set.xml").getFullPathName());
    t.c().toolSets().newToolSet();
    EXPECT_EQ (t.project().Name, "MyToolSet");
    EXPECT_FALSE (t.project().edited);
    EXPECT_TRUE (t.toolsets().getChildFile ("My*Tool?Set.xml").existsAsFile());
    EXPECT_EQ (t.project().RecorderFile.size(), 1) << "a new Tool Set has one recorder";
}

TEST (ToolSetFiles, CloseAsksAboutUnsavedEditsOnly)
{
    ToolSetRig t;
    // Without edits PrepareToClose returns -1 and asks nothing.
    EXPECT_EQ (t.c().DirectCall (IC::PrepareToClose, 0, 0, 0, nullptr), -1);
    EXPECT_TRUE (t.dialogs.asked.empty());

    t.c().DirectCall (IC::SetEdited, 0, 0, 0, nullptr);
    // One question per call: Cancel makes it return 0, Don't Save makes it return -1.
    t.dialogs.answers = { 0, 2 }; // Cancel, then Don't Save
    EXPECT_EQ (t.c().DirectCall (IC::PrepareToClose, 0, 0, 0, nullptr), 0);
    EXPECT_EQ (t.c().DirectCall (IC::PrepareToClose, 0, 0, 0, nullptr), -1);
    EXPECT_EQ (t.dialogs.asked.size(), 2u);
}

TEST (ToolSetFiles, EditsAreUndoneAndRedoneThroughTheHistory)
{
    ToolSetRig t;
    auto* history = t.c().getHistory();

    t.project().Name = "One";
    // Undo is expected to return to the state this first snapshot records, Name "One" with
    // parameter (2, 2) still 0, and Redo to the second, which includes the SetEditBuf.
    t.c().DirectCall (IC::SetEditedSnapshot, 0, 0, 0, nullptr);
    EditBuf patch;
    patch.setPrm (2, 2, 5);
    t.c().DirectCall (IC::SetEditBuf, 0, 0, 0, &patch);
    t.project().Name = "Two";
    t.c().DirectCall (IC::SetEditedSnapshot, 0, 0, 0, nullptr);

    history->Undo();
    EXPECT_EQ (t.project().Name, "One");
    EXPECT_EQ (t.project().editBuf.getPrm (2, 2), 0);
    history->Redo();
    EXPECT_EQ (t.project().Name, "Two");
    EXPECT_EQ (t.project().editBuf.getPrm (2, 2), 5);

    // Pumping lets queued updates reach the fake view before its calls are counted; exactly two
    // editor or pedal-assign updates are expected over the Undo and the Redo.
    AppRig::pump (30);
    int editorUpdates = 0;

    for (const auto& call : t.rig.ui.view->calls)
        if (call.what == "update" && (call.value == UpdateEditor || call.value == UpdatePedalAssign))
            ++editorUpdates;

    EXPECT_EQ (editorUpdates, 2);
}

TEST (ToolSetFiles, AddedRecorderWritesItsSettingIntoTheToolSetFolder)
{
    ToolSetRig t;
    // Emptying RecorderFile starts the numbering of setting files from 0.
    t.project().RecorderFile.clear();

    // Without a Tool Set folder the entry stays empty.
    EXPECT_EQ (t.c().DirectCall (IC::AddJamItem, PlayableItem::RecorderItem, 0, 0, nullptr), -1);
    EXPECT_EQ (t.project().RecorderFile, juce::StringArray ({ "" }));

    // Save As gives the Tool Set a folder, and the recorder's empty entry then becomes
    // RecorderSetting0.xml.
    t.saveAs ("Jam");
    EXPECT_EQ (t.project().RecorderFile, juce::StringArray ({ "RecorderSetting0.xml" }));

    // Once a folder exists, an added recorder writes its setting there at once, named by its
    // index, here 1.
    t.c().DirectCall (IC::AddJamItem, PlayableItem::RecorderItem, 0, 0, nullptr);
    EXPECT_EQ (t.project().RecorderFile, juce::StringArray ({ "RecorderSetting0.xml", "RecorderSetting1.xml" }));
    EXPECT_TRUE (t.toolsets().getChildFile ("Jam/RecorderSetting1.xml").existsAsFile());

    // A failed write keeps the recorder and shows the error.
    t.c().getDspMain()->setItemFactory ([] (PlayableItem::PlayableItemType type)
    {
        auto* item = new QelTest::FakeItem (type, 0.0f);
        item->writeSucceeds = false;
        return PlayableItem::Ptr (item);
    });
    // The recorder whose write fails is still added, bringing the count to 3, and "Recorder file
    // error." is shown.
    EXPECT_EQ (t.c().DirectCall (IC::AddJamItem, PlayableItem::RecorderItem, 0, 0, nullptr), -1);
    EXPECT_EQ (t.c().DirectCall (IC::GetRecorderCount, 0, 0, 0, nullptr), 3);
    EXPECT_EQ (t.dialogs.errors(), juce::StringArray ({ "Recorder file error." }));

    // RemoveJamItem returns 0 both for index 5, past the three recorders, and for the rhythm
    // machine.
    EXPECT_EQ (t.c().DirectCall (IC::RemoveJamItem, PlayableItem::RecorderItem, 5, 0, nullptr), 0);
    EXPECT_EQ (t.c().DirectCall (IC::RemoveJamItem, PlayableItem::RhythmMachine, 0, 0, nullptr), 0);
}

TEST (ToolSetFiles, DemoToolSetsAreFoundByPresetNameOrMark)
{
    ToolSetRig t;
    // The file name is one of the demo presets', so it counts as a demo although its document is
    // named "x".
    writeDocument (t.toolsets().getChildFile ("1970 BLUES ROCK.xml"), "x");
    // An ordinary Tool Set, with neither a demo name nor the mark.
    writeDocument (t.toolsets().getChildFile ("Mine.xml"), "Mine");
    // Marked by <Demo>1</Demo> alone, under a name that is no preset's.
    t.toolsets().getChildFile ("Marked.xml").replaceWithText ("<Project><Demo>1</Demo></Project>");
    // Marked too, but with a VersionInfo of Z, and expected to be left out.
    t.toolsets().getChildFile ("Broken.xml").replaceWithText ("<Project><Demo>1</Demo><VersionInfo>Z</VersionInfo></Project>");

    juce::StringArray names;

    for (const auto& f : DemoToolSets::find())
        names.add (f.getFileNameWithoutExtension());

    EXPECT_EQ (names, juce::StringArray ({ "1970 BLUES ROCK", "Marked" }));
}
