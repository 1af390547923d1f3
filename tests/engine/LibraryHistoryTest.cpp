// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/LibraryHistory.h"
#include "platform/DesktopTrash.h"
#include "support/FolderBytes.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>

using namespace K390;

namespace
{
struct Folder
{
    Folder()
    {
        library.createDirectory();
        a.replaceWithText ("<a>first</a>\n", false, false, "\n");
        b.replaceWithText ("<b>first</b>\n", false, false, "\n");
    }

    QelTest::ScratchFolder scratch;
    juce::File library = scratch / "groups";
    juce::File a = library.getChildFile ("A.xml"), b = library.getChildFile ("B.xml");
    juce::File made = library.getChildFile ("C.xml");
    DesktopTrash desktop{ scratch / "Trash" };
    LibraryHistory::TrashFunction trash = [this] (const juce::File& f) { return desktop.moveToTrash (f); };
};
} // namespace

TEST (LibraryHistory, UndoAndRedoPutEveryFileBackByteForByte)
{
    Folder f;
    LibraryHistory history;
    const auto start = QelTest::filesOf (f.library);

    // One step changes two files and makes a third; a second step changes one of them again.
    auto change = history.begin ("Edit", { f.a, f.b });
    f.a.replaceWithText ("<a>second</a>\n", false, false, "\n");
    f.b.deleteFile();
    f.made.replaceWithText ("<c/>", false, false, "\n");
    LibraryHistory::fileMade (change, f.made);
    ASSERT_TRUE (history.commit (std::move (change)));
    const auto afterFirst = QelTest::filesOf (f.library);

    change = history.begin ("Rename", { f.a });
    f.a.replaceWithText ("<a>third, longer than before</a>\n", false, false, "\n");
    ASSERT_TRUE (history.commit (std::move (change)));
    const auto afterSecond = QelTest::filesOf (f.library);

    EXPECT_EQ (history.getUndoName(), "Rename");
    ASSERT_TRUE (history.undo (f.trash).wasOk());
    EXPECT_EQ (QelTest::filesOf (f.library), afterFirst);
    ASSERT_TRUE (history.undo (f.trash).wasOk());
    EXPECT_EQ (QelTest::filesOf (f.library), start);
    EXPECT_FALSE (history.canUndo());
    EXPECT_TRUE (history.undo (f.trash).failed());

    // The file the first step made went to the trash, not away.
    EXPECT_TRUE ((f.scratch / "Trash").getChildFile ("files/C.xml").existsAsFile());

    EXPECT_EQ (history.getRedoName(), "Edit");
    ASSERT_TRUE (history.redo (f.trash).wasOk());
    EXPECT_EQ (QelTest::filesOf (f.library), afterFirst);
    ASSERT_TRUE (history.redo (f.trash).wasOk());
    EXPECT_EQ (QelTest::filesOf (f.library), afterSecond);
    EXPECT_FALSE (history.canRedo());

    // A new step after an undo drops what could be redone.
    ASSERT_TRUE (history.undo (f.trash).wasOk());
    change = history.begin ("Store", { f.b });
    f.b.replaceWithText ("<b>again</b>", false, false, "\n");
    ASSERT_TRUE (history.commit (std::move (change)));
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.getNumUndo(), 2);
}

TEST (LibraryHistory, AStepThatChangesNothingOrCannotBeReadIsNotKept)
{
    Folder f;
    LibraryHistory history;

    // Written again with the same bytes.
    auto change = history.begin ("Store", { f.a });
    f.a.replaceWithText ("<a>first</a>\n", false, false, "\n");
    EXPECT_FALSE (history.commit (std::move (change)));

    // Something that is no regular file stands where a file is named: no step, the action is
    // simply not undoable.
    const auto folderInstead = f.library.getChildFile ("D.xml");
    folderInstead.createDirectory();
    change = history.begin ("Store", { f.a, folderInstead });
    EXPECT_FALSE (change.isValid());
    f.a.replaceWithText ("<a>changed</a>", false, false, "\n");
    EXPECT_FALSE (history.commit (std::move (change)));
    EXPECT_FALSE (history.canUndo());
}

TEST (LibraryHistory, AStepThatCannotBeAppliedLeavesEveryFileAsItWas)
{
    Folder f;
    LibraryHistory history;

    auto change = history.begin ("Delete Group", { f.a, f.b });
    f.a.replaceWithText ("<a>order changed</a>", false, false, "\n");
    ASSERT_TRUE (f.desktop.moveToTrash (f.b).wasOk());
    ASSERT_TRUE (history.commit (std::move (change)));

    // B.xml cannot be written back while a folder stands in its place: A.xml is not changed
    // either, and the step can still be undone once the way is clear.
    f.b.createDirectory();
    const auto before = QelTest::filesOf (f.library);
    const auto undone = history.undo (f.trash);
    EXPECT_TRUE (undone.failed());
    EXPECT_TRUE (undone.getErrorMessage().contains ("B.xml")) << undone.getErrorMessage();
    EXPECT_EQ (QelTest::filesOf (f.library), before);
    EXPECT_TRUE (history.canUndo());

    f.b.deleteRecursively();
    ASSERT_TRUE (history.undo (f.trash).wasOk());
    EXPECT_EQ (f.a.loadFileAsString(), "<a>first</a>\n");
    EXPECT_EQ (f.b.loadFileAsString(), "<b>first</b>\n");

    // Redo needs the trash for B.xml: without one nothing changes.
    const auto noTrash = history.redo ({});
    EXPECT_TRUE (noTrash.failed());
    EXPECT_EQ (f.a.loadFileAsString(), "<a>first</a>\n");
    EXPECT_TRUE (f.b.existsAsFile());
    EXPECT_TRUE (history.canRedo());
}
