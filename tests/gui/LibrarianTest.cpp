// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/BackupProgress.h"
#include "gui/Librarian/PatchdataEditableTable.h"
#include "gui/Librarian/PatchDifferenceWindow.h"
#include "gui/Librarian/PatchsetEditableTable.h"
#include "gui/Librarian/RestorePreviewWindow.h"
#include "gui/Librarian/SL_ModalWindow.h"
#include "gui/Librarian/SectionLibrarian.h"
#include "gui/Librarian/StoreAs.h"
#include "gui/GuiMain.h"
#include "gui/floor/SectionEditor.h"
#include "lib/ModuleNameLoader.h"
#include "lib/PatchManager.h"
#include "main/CommandIds.h"
#include "lib/Utilities.h"
#include "platform/DesktopTrash.h"
#include "support/FolderBytes.h"
#include "support/EditorContent.h"
#include "support/FileSizeLimit.h"
#include "support/GuiRig.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace K390;
using QelTest::AppRig;

namespace
{
//==============================================================================
// Fixtures

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, int clicks = 1)
{
    // Builds an event at `p` in `c`'s coordinates, with no modifier keys, `c` as both the event
    // and the original component, and `clicks` as the click count. The ctrl-click test sets the
    // global current modifiers instead.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p.toFloat(),
                             now, clicks, false);
}

juce::Point<int> centreOf (EditableTable& table, int row, int column)
{
    // Takes the row before the column, as getCellBounds does, and returns the cell's centre in the
    // table's coordinates.
    return table.getCellBounds (row, column).getCentre();
}

/** Hears a table and answers as told: cells it refuses, a text it refuses or rewrites. */
struct TableListener : EditableTableListener
{
    // Refuses exactly one cell; with the defaults of -1 it refuses none.
    bool tableCellWillChange (EditableTable*, int column, int row) override
    {
        return ! (column == refusedColumn && row == refusedRow);
    }

    // Records (column, row), so a change to row 3 of column 1 is the pair (1, 3).
    void tableCellChanged (EditableTable*, int column, int row) override { changes.push_back ({ column, row }); }

    // Records the text as offered, before any rewrite. A rewrite changes the text in place, so
    // when acceptText is true the table stores the rewritten text.
    bool tableCellWillChange (EditableTable*, juce::String& text, int, int) override
    {
        asked.add (text);

        if (rewrite)
            text = rewrite (text);

        return acceptText;
    }

    // Kept in the listener's argument order: target column and row, then source column and row.
    void tableCellDropped (EditableTable*, int toColumn, int toRow, int fromColumn, int fromRow) override
    {
        drops.push_back ({ toColumn, toRow, fromColumn, fromRow });
    }

    int refusedColumn = -1, refusedRow = -1;
    bool acceptText = true;
    std::function<juce::String (const juce::String&)> rewrite;
    std::vector<std::pair<int, int>> changes;
    juce::StringArray asked;
    std::vector<std::array<int, 4>> drops;
};

/** A grid of `rows` x `columns` cells of 121 x 16 pixels named "r<row>c<column>", in a table of
    `width` x `height` pixels. */
void build (EditableTable& table, int rows, int columns, int width = 242, int height = 96, bool horizontalBar = true)
{
    // Five 16-pixel rows fill rows 0-79 of a 96-pixel table, so the presses at y 90 land below the
    // cells, where the horizontal bar is. With 121-pixel columns in 242 pixels, two columns show
    // at a time. calculate runs after every size is set.
    table.setSize (width, height);
    table.setNumRows (rows);
    table.setNumColumns (columns);
    table.setHorizontalBarShown (horizontalBar);
    table.setRowHeight (16, -1);
    table.setColWidth (121, -1);
    table.calculate();

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            table.setTextAt (r, c, "r" + juce::String (r) + "c" + juce::String (c));
}

/** A patch group file: patch i is named "<prefix><i>" with module 1 parameter 2 = i % 16. A preset
    keeps `count` patches, each with a keyword, as the application's preset groups do. */
juce::File writeGroup (const juce::File& folder, const juce::String& name, bool preset = false, int count = 100,
                       const juce::String& prefix = "P")
{
    // Each of the numPatches places is named and given a value before any trimming, which then
    // happens on the XML. Patch 17, for example, gets the value 17 % 16 = 1.
    PatchSet group;
    group.New();
    group.name = name;

    for (int i = 0; i < PatchSet::numPatches; ++i)
    {
        auto& p = group.getPatch (i).patch;
        p.setName (prefix + juce::String (i));
        p.setPrm (1, 2, i % 16);
    }

    juce::XmlElement root (PatchFormat::groupRoot);
    group.WriteXML (&root);
    auto* list = root.getChildByName (PatchFormat::patchesTag);
    int n = 0;

    // The next element is taken before removeChildElement may delete the current one. Elements
    // from position `count` on are removed, so a count of 42 keeps patches 0-41.
    for (auto* patch = list->getFirstChildElement(); patch != nullptr;)
    {
        auto* next = patch->getNextElement();

        if (n++ >= count)
            list->removeChildElement (patch, true);
        else if (preset)
            patch->getChildByName (PatchFormat::keywordsTag)
                ->createNewChildElement (PatchFormat::keywordTag)
                ->addTextElement ("rock");

        patch = next;
    }

    const auto file = folder.getChildFile (name + ".xml");
    // A failed write is recorded as a test failure, but the file is still returned.
    EXPECT_TRUE (Utilities::writeXmlAtomically (file, root));
    return file;
}

/** A controller that hands out a library read from a folder and records every direct call (with
    its index, path and edit buffer where the call carries one) and every posted update. */
class RecordingController : public EngineOwner
{
public:
    // One recorded call: its code, its first argument, and, where the code carries one, a path or
    // a copy of an edit buffer.
    struct Call
    {
        int code, a;
        juce::String path;
        EditBuf buf;
    };

    // GetPatchManager is answered by writing the library's address through `p`. For
    // SetCurrentPatch, `p` is read as a String path; for the edit-buffer codes it is read as an
    // EditBuf and copied, so the record outlives the caller's buffer. Every call is recorded,
    // GetPatchManager included, and each returns -1.
    int DirectCall (int code, int a, int, int, void* p) override
    {
        Call call{ code, a, {}, {} };

        if (code == GetPatchManager)
            *static_cast<PatchManager**> (p) = &library;
        else if (code == SetCurrentPatch)
            call.path = *static_cast<juce::String*> (p);
        else if (code == SendEditBuf || code == SetEditBuf)
            call.buf = *static_cast<EditBuf*> (p);

        calls.push_back (call);
        return -1;
    }

    // Takes ownership of every message and deletes it; only UI updates leave a trace, which is
    // their state.
    void RequestMessage (InstContMesBase* m) override
    {
        if (auto* update = dynamic_cast<InstContUpdateUI*> (m))
            updates.push_back (update->state);

        delete m;
    }

    // The codes in call order, without GetPatchManager, so tests see only the calls that act.
    std::vector<int> codes() const
    {
        std::vector<int> c;

        for (const auto& call : calls)
            if (call.code != GetPatchManager)
                c.push_back (call.code);

        return c;
    }

    PatchManager library;
    std::vector<Call> calls;
    std::vector<int> updates;
};

/** A librarian page over a group folder of the private documents, with a recording controller
    and a Tool Set edit buffer. */
struct Page
{
    // The folder is filled before the library reads it, and the library's trash is redirected to
    // this page's trash folder. The section is built on the filled library, and the calls its
    // construction made are cleared, so each test sees only its own calls.
    explicit Page (std::function<void (const juce::File&)> fill)
    {
        folder.createDirectory();
        fill (folder);
        controller.library.initFrom (folder);
        controller.library.setTrash ([this] (const juce::File& f) { return trash.moveToTrash (f); });
        section = std::make_unique<SectionLibrarian> (&controller, &toolSet);
        controller.calls.clear();
    }

    /** Chooses group `g` and patch place `index` as a user's clicks do. */
    void choose (int g, int index)
    {
        // The group is pressed as a user would, so the page hears the choice. After scrollToFit,
        // the patch table is set without a report to a cell other than the target, because a
        // report comes only when the current cell changes. Places run down the columns five at a
        // time, so place 13 is row 3 of column 2.
        auto& groups = section->getGroupTable();
        groups.mouseDown (mouseAt (groups, centreOf (groups, g, 0)));
        auto& patches = section->getPatchTable();
        patches.scrollToFit();
        patches.setCurrent (index == 0 ? 1 : 0, 0, false);
        patches.setCurrent (index % 5, index / 5, true);
    }

    // Dereferences the library's group, so group `g` must exist.
    PatchSet& group (int g) { return *controller.library.getGroup (g); }

    /** The library as read from disk now (as after a restart). */
    std::unique_ptr<PatchManager> reread() const
    {
        // A separate PatchManager read from the folder sees only what is on disk, not the page's
        // library in memory.
        auto library = std::make_unique<PatchManager>();
        library->initFrom (folder);
        return library;
    }

    // Members are built in declaration order. `folders` comes first, since `folder` and `trash`
    // are made from it, and `section` comes last, so it is destroyed first.
    QelTest::TempFolders folders;
    juce::File folder = folders.userFolder ("patchgroupP4");
    DesktopTrash trash{ folders.trash() };
    // Scripted replies for the page's dialogs: `answers` for questions and `files` for file
    // choices, with `asked` recording each request shown.
    QelTest::ScriptedDialogs dialogs;
    RecordingController controller;
    EditBuf toolSet;
    std::unique_ptr<SectionLibrarian> section;
};

} // namespace

//==============================================================================
// Editable tables

TEST (EditableTable, NumbersRunDownTheColumnsAndPatchCellsReadAsBankAndNumber)
{
    EditableTable table;
    build (table, 5, 4);
    // Numbers run down the columns. With five rows, row 2 of column 3 is 3 * 5 + 2 = 17, shown as
    // "017: ".
    EXPECT_EQ (table.getLabel (2, 3)->getPrefix(), "017: ");
    EXPECT_EQ (table.getLabel (0, 0)->getPrefix(), "000: ");

    EditableTable plain;
    plain.setNumbered (false);
    build (plain, 5, 4);
    EXPECT_EQ (plain.getLabel (2, 3)->getPrefix(), "");

    // The bank letter counts tens from A and the digit is the units: 19 is B9 and 99 is J9.
    const struct
    {
        int index;
        const char* prefix;
    } banks[] = { { 0, "A0:" }, { 9, "A9:" }, { 10, "B0:" }, { 19, "B9:" }, { 99, "J9:" } };

    for (const auto& b : banks)
        EXPECT_EQ (PatchdataEditableLabel::bankPrefix (b.index), b.prefix) << b.index;

    // Outside the grid nothing is written or read, and nothing breaks.
    table.setTextAt (5, 0, "x");
    // Row 5 and column 4 lie one past the grid and -1 lies before it. setCurrent with row -1
    // leaves row 0 current.
    table.setTextAt (0, 4, "x");
    table.setCurrent (-1, 0, true);
    EXPECT_EQ (table.getTextAt (5, 0), "");
    EXPECT_EQ (table.getTextAt (-1, -1), "");
    EXPECT_EQ (table.getCurrentRow(), 0);
}

TEST (EditableTable, APressMovesTheCurrentCellOnlyWhereTheListenerAllows)
{
    EditableTable table;
    TableListener listener;
    // Row 2 of column 1 is refused, so a press there neither moves the current cell nor reports.
    listener.refusedColumn = 1;
    listener.refusedRow = 2;
    table.setListener (&listener);
    build (table, 5, 4);

    table.mouseDown (mouseAt (table, centreOf (table, 2, 1)));
    EXPECT_EQ (table.getCurrentRow(), 0);
    EXPECT_EQ (table.getCurrentColumn(), 0);
    EXPECT_TRUE (listener.changes.empty());

    table.mouseDown (mouseAt (table, centreOf (table, 3, 1)));
    EXPECT_EQ (table.getCurrentRow(), 3);
    EXPECT_EQ (table.getCurrentColumn(), 1);
    EXPECT_TRUE (table.getLabel (3, 1)->isSelected());
    EXPECT_FALSE (table.getLabel (0, 0)->isSelected());
    ASSERT_EQ (listener.changes.size(), 1u);
    // The report is (column, row), matching the press on row 3 of column 1.
    EXPECT_EQ (listener.changes[0], std::make_pair (1, 3));

    // Pressing the current cell again reports nothing; a press on the frame below the cells
    // (the scroll bar's place) chooses nothing.
    table.mouseDown (mouseAt (table, centreOf (table, 3, 1)));
    // The rows end at 80, so y 90 lies in the band beneath them.
    table.mouseDown (mouseAt (table, { 10, 90 }));
    EXPECT_EQ (listener.changes.size(), 1u);

    // setCurrent reports only when asked to.
    table.setCurrent (4, 0, false);
    table.setCurrent (1, 0, true);
    EXPECT_EQ (listener.changes.size(), 2u);
}

TEST (EditableTable, EditingKeepsToTheAllowedCharactersAndLengthAndAsksBeforeTheTextChanges)
{
    EditableTable table;
    TableListener listener;
    table.setListener (&listener);
    build (table, 5, 2);
    // The table is shown on the desktop for the edits below and taken off at the end.
    table.addToDesktop (0);
    table.setVisible (true);

    // A double-click on a cell that was not current only chooses it.
    table.mouseDown (mouseAt (table, centreOf (table, 1, 0)));
    // This press carries a click count of 2, as part of the gesture whose first press chose the
    // cell, so the double-click opens no editor. The next single press on the now-current cell is
    // followed by a double-click that does open one.
    table.mouseDown (mouseAt (table, centreOf (table, 1, 0), 2));
    table.mouseDoubleClick (mouseAt (table, centreOf (table, 1, 0), 2));
    EXPECT_EQ (table.getEditingLabel(), nullptr);
    EXPECT_EQ (table.getCurrentRow(), 1);

    // On the current cell it opens the editor.
    table.mouseDown (mouseAt (table, centreOf (table, 1, 0)));
    table.mouseDoubleClick (mouseAt (table, centreOf (table, 1, 0), 2));
    auto* label = table.getEditingLabel();
    ASSERT_NE (label, nullptr);
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    editor->setText ({});
    editor->insertTextAtCaret ("a/b*c\\d\"e:f");
    EXPECT_EQ (editor->getText(), "abcdef");
    editor->setText ({});
    // Twenty-five characters are cut to the label's default maximum length.
    editor->insertTextAtCaret (juce::String::repeatedString ("x", 25));
    EXPECT_EQ (editor->getText().length(), ModalEditLabel::defaultMaximumLength);

    // The listener refuses: the old text stays, and the label leaves the table's children.
    listener.acceptText = false;
    // The listener is asked once with the new text and refuses, so the cell keeps "r1c0" and the
    // editing label is taken out of the table. The message loop runs so the end of the edit is
    // done before the checks.
    editor->setText ("NEWNAME");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    AppRig::pump (30);
    EXPECT_EQ (listener.asked, juce::StringArray ("NEWNAME"));
    EXPECT_EQ (table.getTextAt (1, 0), "r1c0");
    EXPECT_EQ (table.getEditingLabel(), nullptr);
    EXPECT_EQ (label->getParentComponent(), nullptr);

    // The listener accepts and changes the text on the way.
    listener.acceptText = true;
    // The listener upper-cases the text it is asked about, and the table stores whatever the
    // listener left in it.
    listener.rewrite = [] (const juce::String& t) { return t.toUpperCase(); };
    table.editCurrentCell();
    editor = table.getEditingLabel()->getCurrentTextEditor();
    editor->setText ("quiet");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    AppRig::pump (30);
    EXPECT_EQ (table.getTextAt (1, 0), "QUIET");

    // An unchanged text asks nothing; Escape drops the edit.
    listener.asked.clear();
    // Return on an unchanged text and Escape on a changed one both end the edit without asking the
    // listener, so the cell keeps "QUIET".
    table.editCurrentCell();
    table.getEditingLabel()->getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    AppRig::pump (30);
    table.editCurrentCell();
    editor = table.getEditingLabel()->getCurrentTextEditor();
    editor->setText ("dropped");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    AppRig::pump (30);
    EXPECT_TRUE (listener.asked.isEmpty());
    EXPECT_EQ (table.getTextAt (1, 0), "QUIET");

    // A table that is not editable opens no editor.
    table.setEditable (false);
    // With editing turned off, editCurrentCell opens no editor.
    table.editCurrentCell();
    EXPECT_EQ (table.getEditingLabel(), nullptr);
    table.removeFromDesktop();
}

TEST (EditableTable, OnlyItsOwnDragIsAcceptedAndADropOnItselfReportsNothing)
{
    EditableTable table;
    TableListener listener;
    table.setListener (&listener);
    build (table, 5, 4);
    table.setCurrent (2, 0, false);

    // The picture is the current cell, 121 x 16, at 60 % opacity: 0.6 * 255 = 153, inside the
    // allowed 150-154.
    const auto picture = table.prepareDrag();
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 121, 16));
    EXPECT_LE (picture.getPixelAt (60, 8).getAlpha(), 154) << "the drag image is 60 % opaque";
    EXPECT_GE (picture.getPixelAt (60, 8).getAlpha(), 150);

    auto* own = table.getDragComponent();
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (own->getTable(), &table);

    using Source = juce::DragAndDropTarget::SourceDetails;
    juce::Component stranger;
    // A drag is accepted only when the description is "P4ED_DND_TABLE" and the source is this
    // table's own drag component; each check is shown failing alone.
    EXPECT_FALSE (table.isInterestedInDragSource (Source ("P4ED_DND_TABLE", &stranger, {})));
    EXPECT_FALSE (table.isInterestedInDragSource (Source ("other", own, {})));
    EXPECT_TRUE (table.isInterestedInDragSource (Source ("P4ED_DND_TABLE", own, {})));

    // A drop onto the dragged cell itself, a drop from a stranger and a drop below the cells are
    // all ignored.
    table.itemDropped (Source ("P4ED_DND_TABLE", own, centreOf (table, 2, 0)));
    table.itemDropped (Source ("P4ED_DND_TABLE", &stranger, centreOf (table, 0, 1)));
    table.itemDropped (Source ("P4ED_DND_TABLE", own, { 10, 90 })); // on the scroll bar
    EXPECT_TRUE (listener.drops.empty());

    // Dragging from row 2 of column 0 to row 4 of column 1 is reported as { 1, 4, 0, 2 }.
    table.itemDropped (Source ("P4ED_DND_TABLE", own, centreOf (table, 4, 1)));
    ASSERT_EQ (listener.drops.size(), 1u);
    EXPECT_EQ (listener.drops[0], (std::array<int, 4>{ 1, 4, 0, 2 }));

    // A new drag replaces the component of the last one; the old one is no longer accepted.
    table.prepareDrag();
    // Each prepareDrag makes a new drag component, and that new one is the one accepted.
    EXPECT_NE (table.getDragComponent(), nullptr);
    EXPECT_TRUE (table.isInterestedInDragSource (Source ("P4ED_DND_TABLE", table.getDragComponent(), {})));
}

TEST (EditableTable, AutoScrollAndGlideStayWithinTheRangeEvenForAnEmptyTable)
{
    // 5 x 20 cells seen two columns at a time.
    EditableTable table;
    // Twenty columns of 121 pixels make 2420 pixels, of which 242 show, so the bar's start can
    // reach at most 2178.
    build (table, 5, 20);
    auto& bar = table.getHorizontalBar();

    // Each step sets the bar's start and then moves the pointer once. Right of the cells the bar
    // moves 48 pixels on, and left of them 48 back, clamped at 0. From 2400, a step right ends at
    // 2178, the end of the range.
    const struct
    {
        juce::Point<int> pointer;
        double before, after;
    } steps[] = {
        { { 100, 40 }, 0.0, 0.0 },      // inside: nothing moves
        { { 250, 40 }, 0.0, 48.0 },     // right of the cells
        { { -5, 40 }, 48.0, 0.0 },      // left of them
        { { -5, 40 }, 0.0, 0.0 },       // never before the start
        { { 250, 40 }, 2400.0, 2178.0 } // never past the end (20 * 121 - 242)
    };

    for (const auto& s : steps)
    {
        bar.setCurrentRangeStart (s.before);
        table.autoScrollFor (s.pointer);
        EXPECT_EQ (bar.getCurrentRangeStart(), s.after) << s.pointer.toString();
    }

    // An empty table scrolls nowhere, whichever side the pointer is on.
    EditableTable empty;
    // No rows, no columns and no horizontal bar.
    build (empty, 0, 0, 242, 80, false);

    // Pointers above, below and on both sides of an empty table leave both bars at 0.
    for (auto p : { juce::Point<int> (-5, -5), { 300, 300 }, { 300, 10 }, { -5, 10 } })
    {
        empty.autoScrollFor (p);
        EXPECT_EQ (empty.getVerticalBar().getCurrentRangeStart(), 0.0);
        EXPECT_EQ (empty.getHorizontalBar().getCurrentRangeStart(), 0.0);
    }

    int column = 0, row = 0;
    // No cell is found in an empty table.
    EXPECT_FALSE (empty.getCellAt ({ 10, 10 }, column, row));

    // A glide of no steps jumps; a glide in steps arrives at its target and stops.
    bar.moveScrollbarAnime (363.0, 0);
    // Zero steps set the position at once and start no glide.
    EXPECT_EQ (bar.getCurrentRangeStart(), 363.0);
    EXPECT_FALSE (bar.isGliding());

    // A four-step glide runs on the message loop until it reaches 847.
    bar.moveScrollbarAnime (847.0, 4);
    EXPECT_TRUE (AppRig::waitFor ([&] { return ! bar.isGliding(); }));
    EXPECT_EQ (bar.getCurrentRangeStart(), 847.0);

    // A target of -100 on an empty table ends at 0.
    empty.getVerticalBar().moveScrollbarAnime (-100.0, 3);
    EXPECT_TRUE (AppRig::waitFor ([&] { return ! empty.getVerticalBar().isGliding(); }));
    EXPECT_EQ (empty.getVerticalBar().getCurrentRangeStart(), 0.0);
}

TEST (PatchdataEditableTable, ScrollRangeFollowsThePatchCountAColumnAtATime)
{
    PatchdataEditableTable table;
    build (table, 5, 20);

    // The range ends one column short of the patch columns. 42 patches fill ceil (42 / 5) = 9
    // columns, so the end is 8 * 121 = 968. 100 patches give 19 * 121 = 2299, and 45 still need 9
    // columns. 6 need 2 columns, giving 121, while 5 or fewer fit in one, giving 0. The visible
    // range is one column, or the whole range when that is shorter, and every count resets the
    // start to 0.
    const struct
    {
        int patches;
        double end;
    } counts[] = { { 42, 968.0 }, { 100, 2299.0 }, { 45, 968.0 }, { 6, 121.0 }, { 5, 0.0 }, { 1, 0.0 }, { 0, 0.0 } };

    for (const auto& c : counts)
    {
        table.getHorizontalBar().setCurrentRangeStart (500.0);
        table.setPatchCount (c.patches);
        table.ResizeScrollBar();
        const auto& bar = table.getHorizontalBar();
        EXPECT_EQ (bar.getMaximumRangeLimit(), c.end) << c.patches;
        EXPECT_EQ (bar.getMinimumRangeLimit(), 0.0);
        EXPECT_EQ (bar.getCurrentRangeSize(), juce::jmin (121.0, c.end)) << "a column, when there is room for it";
        EXPECT_EQ (bar.getCurrentRangeStart(), 0.0);
    }
}

TEST (PatchsetEditableLabel, ALongGroupNameIsCutToItsLongestBeginningThatFits)
{
    const auto font = juce::Font (13.0f);
    const juce::String name = "Songs for the Sunday Evening Session";

    // The name is cut to fit 96 pixels and ends with "...".
    const auto shown = PatchsetEditableLabel::fitName (name, font, 96);
    ASSERT_TRUE (shown.endsWith ("..."));
    const auto kept = shown.dropLastCharacters (3);
    EXPECT_TRUE (name.startsWith (kept));
    EXPECT_LE (font.getStringWidth (shown), 96);
    // One more character of the name would no longer fit, so the kept beginning is the longest
    // that does.
    EXPECT_GT (font.getStringWidth (name.substring (0, kept.length() + 1) + "..."), 96);

    // A name that fits comes back unchanged, and a narrower width keeps less.
    EXPECT_EQ (PatchsetEditableLabel::fitName ("Live", font, 96), "Live");
    EXPECT_LT (PatchsetEditableLabel::fitName (name, font, 80).length(), shown.length());
}

//==============================================================================
// The librarian page with a recording controller

TEST (SectionLibrarian, GroupListAndPatchGridFollowTheLibrary)
{
    // Five groups fit the list. A sixth brings in the vertical bar, which takes 16 of the column's
    // 242 pixels and leaves 226.
    const struct
    {
        int groups;
        bool bar;
        int width;
    } lists[] = { { 5, false, 242 }, { 6, true, 226 }, { 1, false, 242 } };

    for (const auto& l : lists)
    {
        Page page (
            [&] (const juce::File& f)
            {
                for (int i = 0; i < l.groups; ++i)
                    writeGroup (f, "Group " + juce::String (i));
            });
        auto& groups = page.section->getGroupTable();
        EXPECT_EQ (groups.getNumRows(), l.groups);
        EXPECT_EQ (groups.isVerticalBarShown(), l.bar);
        EXPECT_EQ (groups.IsShownScrollbar(), l.bar);
        EXPECT_EQ (groups.getColWidth (0), l.width);
        EXPECT_EQ (groups.getTextAt (l.groups - 1, 0), "Group " + juce::String (l.groups - 1));
    }

    // Without a library the list has its 20 empty rows and the grid stays empty.
    SectionLibrarian lonely (nullptr, nullptr);
    EXPECT_EQ (lonely.getGroupTable().getNumRows(), 20);
    EXPECT_EQ (lonely.getPatchTable().getTextAt (0, 0), "");
    EXPECT_EQ (lonely.GetCurrentPatch(), nullptr);

    // A preset of 42 patches fills 9 columns, the last with 2; a user group fills 20.
    Page page (
        [] (const juce::File& f)
        {
            // 42 patches fill 9 columns of five, and the last column holds places 40 and 41, so
            // row 1 of column 8 is "P41".
            writeGroup (f, "A Preset", true, 42);
            writeGroup (f, "B User");
        });
    auto& patches = page.section->getPatchTable();
    EXPECT_EQ (patches.getNumColumns(), 9);
    EXPECT_EQ (patches.getPatchCount(), 42);
    EXPECT_EQ (patches.getTextAt (1, 8), "P41");
    EXPECT_TRUE (patches.GetLabelValidate (1, 8));

    // Rows 2-4 of column 8 would be places 42-44. Each round first presses the cell at (10, 10),
    // then scrolls to the end of the range so column 8 is shown, and then presses the empty place,
    // which must not become the chosen patch.
    for (int row = 2; row < 5; ++row)
    {
        EXPECT_FALSE (patches.GetLabelValidate (row, 8)) << row;
        patches.mouseDown (mouseAt (patches, { 10, 10 }));
        patches.getHorizontalBar().setCurrentRangeStart (968.0);
        patches.mouseDown (mouseAt (patches, patches.getCellBounds (row, 8).getCentre()));
        EXPECT_NE (page.section->GetCurrentDispPatchIndex(), 40 + row) << "a place past the preset's end";
    }

    // Erase and Store are off while a preset is shown and on for the user group.
    EXPECT_FALSE (page.section->getButton (SectionLibrarian::eraseButton).isEnabled());
    EXPECT_FALSE (page.section->getButton (SectionLibrarian::storeButton).isEnabled());

    page.choose (1, 0);
    EXPECT_EQ (patches.getNumColumns(), 20);
    EXPECT_EQ (patches.getPatchCount(), 100);
    EXPECT_EQ (patches.getTextAt (4, 19), "P99");
    EXPECT_TRUE (page.section->getButton (SectionLibrarian::eraseButton).isEnabled());
    EXPECT_TRUE (page.section->getButton (SectionLibrarian::storeButton).isEnabled());
}

TEST (SectionLibrarian, ChoosingAPatchSendsItToThePedalBeforeTheToolSetTakesIt)
{
    Page page (
        [] (const juce::File& f)
        {
            writeGroup (f, "A");
            writeGroup (f, "B", false, 100, "Q");
        });

    // Place 13 of group "B", whose patches are named "Q0" to "Q99".
    page.choose (1, 13);

    using C = DirectCallCodes;
    // The last four calls, in order: the patch is sent to the pedal, then set into the Tool Set,
    // then the current place is recorded, then the Tool Set is snapshotted.
    const std::vector<int> order{ C::SendEditBuf, C::SetEditBuf, C::SetCurrentPatch, C::SetEditedSnapshot };
    ASSERT_FALSE (page.controller.calls.empty());
    const auto codes = page.controller.codes();
    ASSERT_GE (codes.size(), order.size());
    EXPECT_EQ (std::vector<int> (codes.end() - 4, codes.end()), order);

    const auto& calls = page.controller.calls;
    const auto& sent = calls[calls.size() - 4];
    // The patch sent is Q13 with the value 13 % 16 = 13. The same buffer goes into the Tool Set,
    // and SetCurrentPatch carries place 13 and the path of B.xml.
    EXPECT_EQ (sent.buf.getName(), "Q13");
    EXPECT_EQ (sent.buf.getPrm (1, 2), 13);
    EXPECT_EQ (calls[calls.size() - 3].buf, sent.buf);
    EXPECT_EQ (calls[calls.size() - 2].a, 13);
    EXPECT_EQ (calls[calls.size() - 2].path, page.folder.getChildFile ("B.xml").getFullPathName());
}

TEST (SectionLibrarian, PresetGroupsRefuseEveryChange)
{
    Page page (
        [] (const juce::File& f)
        {
            writeGroup (f, "A Preset", true, 42);
            writeGroup (f, "B User");
        });
    auto& s = *page.section;
    const auto presetFile = page.folder.getChildFile ("A Preset.xml");
    // The preset file's text before the actions, compared byte for byte after each one.
    const auto before = presetFile.loadFileAsString();
    // The Tool Set now differs from the preset's patches, so a store that went through would
    // change the file.
    page.toolSet.setPrm (1, 2, 9);

    const struct
    {
        const char* action;
        std::function<void()> run;
    } actions[] = {
        { "rename group",
          [&]
          {
              juce::String t ("X");
              // Renaming the preset group is refused.
              EXPECT_FALSE (s.getGroupTable().getListener()->tableCellWillChange (&s.getGroupTable(), t, 0, 0));
          } },
        { "rename patch",
          [&]
          {
              juce::String t ("X");
              EXPECT_FALSE (s.getPatchTable().getListener()->tableCellWillChange (&s.getPatchTable(), t, 0, 0));
          } },
        { "move patch", [&] { s.getPatchTable().getListener()->tableCellDropped (&s.getPatchTable(), 0, 0, 0, 2); } },
        { "erase",
          [&]
          {
              // An answer of 1 confirms the question, so if nothing changes, the preset refused,
              // not the dialog.
              page.dialogs.answers = { 1 };
              s.PushedPatchClear();
          } },
        { "store", [&] { s.PushedPatchStore(); } },
        { "store as",
          [&]
          {
              // The dialog's store button is pressed from inside the dialog; triggerClick posts
              // the click, so the loop is pumped.
              s.runDialog = [] (juce::Component& d, const juce::String&)
              {
                  dynamic_cast<StoreAs&> (d).getStoreButton().triggerClick();
                  AppRig::pump (20);
                  return 0;
              };
              s.PushedPatchStoreAs();
          } },
        { "patch import",
          [&]
          {
              // The import is offered the preset file itself; the check after the loop shows that
              // no file was asked for.
              page.dialogs.files = { presetFile.getFullPathName() };
              s.runDialog = [] (juce::Component&, const juce::String&) { return SL_ModalWindow::firstResult; };
              s.PushedPatchImportExport();
          } },
    };

    for (const auto& a : actions)
    {
        // Each action starts on place 2 of the preset with no calls recorded.
        page.choose (0, 2);
        page.controller.calls.clear();
        a.run();
        EXPECT_EQ (presetFile.loadFileAsString(), before) << a.action;
        // No call other than GetPatchManager reached the controller.
        EXPECT_TRUE (page.controller.codes().empty() || page.controller.codes() == std::vector<int>{}) << a.action;
        EXPECT_EQ (page.group (0).getPatch (2).GetName(), "P2") << a.action;
        EXPECT_EQ (page.group (0).getPatch (0).GetName(), "P0") << a.action;
        EXPECT_EQ (page.group (0).name, "A Preset") << a.action;
    }

    // Nothing was asked of the file panels: the import stopped before choosing a file.
    for (const auto& asked : page.dialogs.asked)
        EXPECT_NE (asked.kind, "open");
}

TEST (SectionLibrarian, MovingAPatchShiftsTheOthersAndRecordsItsNewPlace)
{
    Page page ([] (const juce::File& f) { writeGroup (f, "User"); });
    auto& s = *page.section;
    auto& table = s.getPatchTable();
    page.choose (0, 2);

    // Onto itself: nothing is reported, nothing moves.
    table.prepareDrag();
    using Source = juce::DragAndDropTarget::SourceDetails;
    // The dragged cell is place 2's own, so this drop reports nothing.
    table.itemDropped (Source ("P4ED_DND_TABLE", table.getDragComponent(), centreOf (table, 2, 0)));
    EXPECT_EQ (page.group (0).getPatch (2).GetName(), "P2");

    page.controller.calls.clear();
    // Place 2 is dropped on place 0, so it takes place 0, places 0 and 1 move down one, and place
    // 3 stays.
    table.itemDropped (Source ("P4ED_DND_TABLE", table.getDragComponent(), centreOf (table, 0, 0)));

    const juce::StringArray expected{ "P2", "P0", "P1", "P3" };

    for (int i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (page.group (0).getPatch (i).GetName(), expected[i]);
        EXPECT_EQ (page.group (0).getPatch (i).index, i) << "each patch knows its new place";
        EXPECT_EQ (table.getTextAt (i, 0), expected[i]);
    }

    // The choice follows the moved patch to place 0.
    EXPECT_EQ (s.GetCurrentDispPatchIndex(), 0);

    // The Tool Set records the moved patch at its new place, and choosing it again agrees.
    ASSERT_FALSE (page.controller.calls.empty());
    // The first call after the move records the current place as 0.
    EXPECT_EQ (page.controller.calls.front().code, DirectCallCodes::SetCurrentPatch);
    EXPECT_EQ (page.controller.calls.front().a, 0);
    page.choose (0, 1);
    page.choose (0, 0);
    // Choosing another place and then place 0 again leaves SetCurrentPatch second to last, as in
    // the choosing test, and it carries 0.
    EXPECT_EQ (page.controller.calls[page.controller.calls.size() - 2].a, 0);

    // The move is on disk.
    auto library = page.reread();
    EXPECT_EQ (library->getGroup (0)->getPatch (0).GetName(), "P2");
    EXPECT_EQ (library->getGroup (0)->getPatch (2).GetName(), "P1");
    // The page also posts a UI update with the state UpdateTab.
    EXPECT_NE (std::find (page.controller.updates.begin(), page.controller.updates.end(), (int) UpdateTab),
               page.controller.updates.end());
}

TEST (SectionLibrarian, DraggingWithTheMouseMovesAPatchAndScrollsPastTheEdge)
{
    Page page ([] (const juce::File& f) { writeGroup (f, "User"); });
    auto& s = *page.section;
    auto& table = s.getPatchTable();
    // The section goes on the desktop so it has a peer that can be sent real mouse events.
    s.setTopLeftPosition (40, 40);
    s.addToDesktop (0);
    s.setVisible (true);
    AppRig::pump (50);
    auto* peer = s.getPeer();
    ASSERT_NE (peer, nullptr);

    auto send = [&] (juce::Point<int> p, bool down)
    {
        // Converts the table point to the section's coordinates, which the peer uses, and sends it
        // with the left button held or not, then runs the message loop.
        const auto inPeer = s.getLocalArea (&table, juce::Rectangle<int> (p, p)).getPosition().toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer,
                                down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
        AppRig::pump (10);
    };

    // Patch 2 dragged onto place 0.
    const auto from = centreOf (table, 2, 0), to = centreOf (table, 0, 0);
    // A move, a press, six moves towards the target with the button held, and then a release.
    send (from, false);
    send (from, true);

    // Integer arithmetic places step i at i sixths of the way.
    for (int i = 1; i <= 6; ++i)
        send (from + (to - from) * i / 6, true);

    send (to, false);
    AppRig::pump (50);
    EXPECT_EQ (page.group (0).getPatch (0).GetName(), "P2");
    EXPECT_EQ (page.group (0).getPatch (1).GetName(), "P0");
    EXPECT_EQ (page.group (0).getPatch (2).GetName(), "P1");
    EXPECT_EQ (page.reread()->getGroup (0)->getPatch (0).GetName(), "P2");

    // Held past the right edge, the grid scrolls on; released out there, nothing is dropped.
    const auto start = centreOf (table, 3, 1);
    // Twenty pixels right of the table, level with row 3 of column 1.
    const juce::Point<int> outside (table.getWidth() + 20, start.y);
    send (start, true);

    for (int i = 1; i <= 6; ++i)
        send (start + (outside - start) * i / 6, true);

    // Holding the pointer out there keeps the grid scrolling until the bar has moved at least 96
    // pixels, waited for with 3000 as the limit.
    EXPECT_TRUE (AppRig::waitFor ([&] { return table.getHorizontalBar().getCurrentRangeStart() >= 96.0; }, 3000));
    // Released outside the cells, the drag ends with no drop, so places 3 and 8 keep their
    // patches.
    send (outside, false);
    EXPECT_FALSE (table.isDragging());
    EXPECT_EQ (page.group (0).getPatch (8).GetName(), "P8");
    EXPECT_EQ (page.group (0).getPatch (3).GetName(), "P3");
    s.removeFromDesktop();
}

TEST (SectionLibrarian, RenamesAreRefusedWhenEmptyAndKeptOnDisk)
{
    Page page ([] (const juce::File& f) { writeGroup (f, "User"); });
    auto& s = *page.section;
    auto* listener = s.getPatchTable().getListener();
    page.choose (0, 3);

    juce::String empty;
    // An empty name is refused, and the patch keeps "P3".
    EXPECT_FALSE (listener->tableCellWillChange (&s.getPatchTable(), empty, 0, 3));
    EXPECT_EQ (page.group (0).getPatch (3).GetName(), "P3");

    juce::String name ("RIFF");
    // Accepted renames of a patch and of the group are written to the group file at once, as the
    // re-read shows.
    EXPECT_TRUE (listener->tableCellWillChange (&s.getPatchTable(), name, 0, 3));
    juce::String groupName ("Gig Set");
    EXPECT_TRUE (listener->tableCellWillChange (&s.getGroupTable(), groupName, 0, 0));

    auto library = page.reread();
    EXPECT_EQ (library->getGroup (0)->getPatch (3).GetName(), "RIFF");
    EXPECT_EQ (library->getGroup (0)->name, "Gig Set");
}

TEST (SectionLibrarian, StoreEraseAndStoreAsWriteTheToolSetsPatchIntoUserGroups)
{
    Page page (
        [] (const juce::File& f)
        {
            writeGroup (f, "A User");
            writeGroup (f, "B Preset", true, 20);
            writeGroup (f, "C User", false, 100, "C");
        });
    auto& s = *page.section;
    // The Tool Set's name and value differ from every patch's, so the results show which parts
    // were stored.
    page.toolSet.setName ("TOOLSET");
    page.toolSet.setPrm (2, 1, 7);

    // Store: the parameters go in, the name stays.
    page.choose (0, 4);
    // Store writes the Tool Set's values into place 4 of group 0, and the place keeps its name
    // "P4".
    s.PushedPatchStore();

    // Store as: the dialog starts on the page's choice; a preset cannot be chosen to store in.
    int shown = 0;
    // The dialog opens on group 0, place 4. Group 1 is a 20-patch preset shown in 4 columns; its
    // store button is off, and a click does nothing. Group 2, place 57 turns the button on, and
    // the click runs. The page then shows group 2 with place 57 chosen, and the last call is
    // SetEditedSnapshot.
    s.runDialog = [&] (juce::Component& d, const juce::String& title)
    {
        auto& dialog = dynamic_cast<StoreAs&> (d);
        EXPECT_EQ (title, "Storing Patches");
        EXPECT_EQ (dialog.getBankIdx(), 0);
        EXPECT_EQ (dialog.getPatchIdx(), 4);

        dialog.setBankIdx (1);
        EXPECT_FALSE (dialog.getStoreButton().isEnabled());
        EXPECT_EQ (dialog.getPatchTable().getNumColumns(), 4);
        dialog.getStoreButton().triggerClick();
        AppRig::pump (20);
        EXPECT_FALSE (dialog.isExecuted());

        dialog.setBankIdx (2);
        dialog.setPatchIdx (57);
        EXPECT_TRUE (dialog.getStoreButton().isEnabled());
        dialog.getStoreButton().triggerClick();
        AppRig::pump (20);
        EXPECT_TRUE (dialog.isExecuted());
        ++shown;
        return 1;
    };
    s.PushedPatchStoreAs();
    EXPECT_EQ (shown, 1);
    EXPECT_EQ (s.getGroupTable().getCurrentRow(), 2);
    EXPECT_EQ (s.GetCurrentDispPatchIndex(), 57);
    EXPECT_EQ (page.controller.calls.back().code, DirectCallCodes::SetEditedSnapshot);

    // Erase: after the question, the default patch, sent to the pedal and into the Tool Set.
    page.choose (0, 5);
    // An answer of 0 cancels the erase, and the place keeps "P5"; an answer of 1 goes ahead.
    page.dialogs.answers = { 0 };
    s.PushedPatchClear();
    EXPECT_EQ (page.group (0).getPatch (5).GetName(), "P5") << "cancelled";
    page.dialogs.answers = { 1 };
    page.controller.calls.clear();
    s.PushedPatchClear();
    EditBuf fresh;
    fresh.New();
    // The erased place holds a fresh default patch, and the Tool Set takes it too. The only calls
    // are sending it and snapshotting the Tool Set.
    EXPECT_EQ (page.group (0).getPatch (5).patch, fresh);
    EXPECT_EQ (page.toolSet.getPrm (2, 1), fresh.getPrm (2, 1));
    EXPECT_EQ (page.controller.codes(),
               (std::vector<int>{ DirectCallCodes::SendEditBuf, DirectCallCodes::SetEditedSnapshot }));

    auto library = page.reread();
    const auto& stored = library->getGroup (0)->getPatch (4).patch;
    EXPECT_EQ (stored.getName(), "P4");
    EXPECT_EQ (stored.getPrm (2, 1), 7);
    const auto& storedAs = library->getGroup (2)->getPatch (57).patch;
    // Store as took the patch at place 4 after the store, so it carries "P4" and the value 7.
    EXPECT_EQ (storedAs.getName(), "P4") << "the stored patch takes the name of the page's patch";
    EXPECT_EQ (storedAs.getPrm (2, 1), 7);
    EXPECT_EQ (library->getGroup (0)->getPatch (5).patch, fresh);
}

TEST (SectionLibrarian, ImportsTakeOnlyFilesOfThisPedalAndExportsWriteWhatWasChosen)
{
    Page page ([] (const juce::File& f) { writeGroup (f, "User"); });
    auto& s = *page.section;
    const auto outside = page.folders.documents().getChildFile ("outside");
    outside.createDirectory();

    // Scripts the page's dialog answer: in these cases firstResult picks import and secondResult
    // picks export.
    auto choose = [&] (int answer)
    { s.runDialog = [answer] (juce::Component&, const juce::String&) { return answer; }; };

    // A group file of this pedal joins under its own name in a new file of the folder.
    const auto good = writeGroup (outside, "Borrowed", false, 100, "B");
    choose (SL_ModalWindow::firstResult);
    page.dialogs.files = { good.getFullPathName() };
    s.PushedPatchsetImportExport();
    // The imported group joins as a second group, keeps its own name and patches, and gets a new
    // file in the page's folder.
    ASSERT_EQ (page.controller.library.getList().size(), 2);
    EXPECT_EQ (page.group (1).name, "Borrowed");
    EXPECT_EQ (page.group (1).getPatch (7).GetName(), "B7");
    EXPECT_EQ (juce::File (page.group (1).file).getParentDirectory(), page.folder);

    // Anything else is refused and leaves no group file behind.
    const struct
    {
        const char* what;
        const char* text;
    } foreign[] = {
        { "not XML", "hello" },
        { "another device", "<PatchSet><Product>Other</Product><Patches><PatchData/></Patches></PatchSet>" },
        { "no patches", "<PatchSet><Product>P4v</Product></PatchSet>" },
        { "a single patch", "<PatchData><Product>P4v</Product><Name>X</Name></PatchData>" },
    };

    // Each foreign text is refused with one error. The list stays at two groups, and the folder
    // keeps its three XML files: the two groups and the order file.
    for (const auto& f : foreign)
    {
        const auto file = outside.getChildFile ("foreign.xml");
        file.replaceWithText (f.text);
        page.dialogs.asked.clear();
        page.dialogs.files = { file.getFullPathName() };
        s.PushedPatchsetImportExport();
        EXPECT_EQ (page.dialogs.errors(), juce::StringArray ("Patch group import error.")) << f.what;
        EXPECT_EQ (page.controller.library.getList().size(), 2) << f.what;
        EXPECT_EQ (page.folder.getNumberOfChildFiles (juce::File::findFiles, "*.xml"), 3) << f.what; // + order file
    }

    // Export a group and a patch; then import that patch into another place.
    choose (SL_ModalWindow::secondResult);
    const auto groupOut = outside.getChildFile ("out.xml");
    page.dialogs.files = { groupOut.getFullPathName() };
    page.choose (0, 6);
    // With the export answer, the current group is written to out.xml and reads back under its own
    // name.
    s.PushedPatchsetImportExport();
    PatchSet exported;
    ASSERT_TRUE (exported.readFromFile (groupOut));
    EXPECT_EQ (exported.name, "User");

    const auto patchOut = outside.getChildFile ("p6.xmp");
    page.dialogs.files = { patchOut.getFullPathName() };
    // Exports place 6; the last request shown carries the name "P6.xmp".
    s.PushedPatchImportExport();
    EXPECT_TRUE (patchOut.existsAsFile());
    EXPECT_TRUE (page.dialogs.asked.back().text.contains ("P6.xmp"));

    page.choose (0, 9);
    choose (SL_ModalWindow::firstResult);
    page.dialogs.files = { patchOut.getFullPathName() };
    // The exported patch is imported into place 9, which takes its name and its new index, on disk
    // as well.
    s.PushedPatchImportExport();
    EXPECT_EQ (page.group (0).getPatch (9).GetName(), "P6");
    EXPECT_EQ (page.group (0).getPatch (9).index, 9);
    EXPECT_EQ (page.reread()->getGroup (0)->getPatch (9).GetName(), "P6");

    // A group file offered as a patch is refused and the patch stays.
    page.dialogs.asked.clear();
    page.dialogs.files = { good.getFullPathName() };
    // A group file offered as a patch is refused with the patch error, and place 9 keeps "P6".
    s.PushedPatchImportExport();
    EXPECT_EQ (page.dialogs.errors(), juce::StringArray ("Patch import error."));
    EXPECT_EQ (page.group (0).getPatch (9).GetName(), "P6");
}

TEST (SectionLibrarian, GroupsAreMadeDeletedAndWrittenSafely)
{
    Page page ([] (const juce::File& f) { writeGroup (f, "Only"); });
    auto& s = *page.section;

    // Deleting the only group leaves one new empty group named by the library's numbering.
    page.dialogs.answers = { 0 };
    // An answer of 0 cancels the delete.
    s.PushedPatchsetDelete();
    EXPECT_EQ (page.controller.library.getList().size(), 1) << "cancelled";

    page.dialogs.answers = { 1 };
    // Once confirmed, the only group's file goes into the trash folder's files, and one new empty
    // group named "New Patch Group 001" takes its place. The last call is UpdateDownloadState.
    s.PushedPatchsetDelete();
    ASSERT_EQ (page.controller.library.getList().size(), 1);
    EXPECT_EQ (page.group (0).name, "New Patch Group 001");
    EXPECT_FALSE (page.folder.getChildFile ("Only.xml").exists());
    EXPECT_TRUE (page.folders.trash().getChildFile ("files/Only.xml").existsAsFile()) << "in the trash, not deleted";
    EXPECT_EQ (page.controller.calls.back().code, DirectCallCodes::UpdateDownloadState);

    // The new group takes the next number, becomes the current row, and is written to the order
    // file.
    s.PushedPatchsetNew();
    EXPECT_EQ (page.group (1).name, "New Patch Group 002");
    EXPECT_EQ (s.getGroupTable().getCurrentRow(), 1);
    EXPECT_EQ (page.reread()->getGroup (1)->name, "New Patch Group 002") << "the order file lists it";

    // A group that cannot be written shows the file error and keeps the old file.
    const auto blocked = page.folder.getChildFile ("blocked.xml");
    // A directory named blocked.xml stands where the group file would be written, so the store
    // fails with "File error." and leaves the directory in place.
    blocked.createDirectory();
    page.dialogs.asked.clear();
    s.StorePatchset (&page.group (0), blocked.getFullPathName(), false);
    EXPECT_EQ (page.dialogs.errors(), juce::StringArray ("File error."));
    EXPECT_TRUE (blocked.isDirectory());

    // Backups are named after the local time.
    EXPECT_EQ (SectionLibrarian::GetAvailableBackupName (juce::Time (2010, 2, 4, 5, 6, 7, 0, true)), "20100304_050607");
}

namespace
{
juce::StringArray groupNames (PatchManager& library)
{
    // The group names in library order, for comparing the list before and after an action.
    juce::StringArray names;

    for (auto* g : library.getList())
        names.add (g->name);

    return names;
}
} // namespace

TEST (SectionLibrarian, EveryActionIsUndoneAndRedoneWithItsFilesByteForByte)
{
    struct Action
    {
        const char* what;
        std::function<void (Page&)> run;
    };

    // Each action must change at least one file, and one Undo must bring every file back byte for
    // byte.
    const Action actions[] = {
        { "rename a group",
          [] (Page& p)
          {
              juce::String name ("Gig Set");
              p.section->getGroupTable().getListener()->tableCellWillChange (&p.section->getGroupTable(), name, 0, 0);
          } },
        { "rename a patch",
          [] (Page& p)
          {
              p.choose (0, 3);
              juce::String name ("RIFF");
              p.section->getPatchTable().getListener()->tableCellWillChange (&p.section->getPatchTable(), name, 0, 3);
          } },
        { "move a patch",
          [] (Page& p)
          {
              p.choose (0, 4);
              // Place 4 is dropped on place 1 of column 0.
              p.section->getPatchTable().getListener()->tableCellDropped (&p.section->getPatchTable(), 0, 1, 0, 4);
          } },
        { "move a group", [] (Page& p)
          { p.section->getGroupTable().getListener()->tableCellDropped (&p.section->getGroupTable(), 0, 1, 0, 0); } },
        { "erase",
          [] (Page& p)
          {
              p.choose (0, 5);
              p.dialogs.answers = { 1 };
              p.section->PushedPatchClear();
          } },
        { "store",
          [] (Page& p)
          {
              // Stores into place 6 of group "B User". The Tool Set's value 7, set below, differs
              // from the stored one.
              p.choose (1, 6);
              p.section->PushedPatchStore();
          } },
        { "store as",
          [] (Page& p)
          {
              p.choose (0, 2);
              p.section->runDialog = [] (juce::Component& d, const juce::String&)
              {
                  auto& dialog = dynamic_cast<StoreAs&> (d);
                  dialog.setBankIdx (1);
                  dialog.setPatchIdx (70);
                  dialog.getStoreButton().triggerClick();
                  AppRig::pump (20);
                  return 1;
              };
              p.section->PushedPatchStoreAs();
          } },
        { "import a patch",
          [] (Page& p)
          {
              PatchData patch;
              patch.patch.setName ("Borrow");
              patch.patch.setPrm (5, 2, 9);
              const auto file = p.folders.documents().getChildFile ("borrow.xmp");
              // ASSERT_TRUE returns only from this lambda; the case's own check that a file
              // changed then stops it.
              ASSERT_TRUE (writePatchFile (patch, file));
              p.choose (0, 8);
              p.section->runDialog = [] (juce::Component&, const juce::String&) { return SL_ModalWindow::firstResult; };
              p.dialogs.files = { file.getFullPathName() };
              p.section->PushedPatchImportExport();
          } },
        { "import a group",
          [] (Page& p)
          {
              const auto outside = p.folders.documents().getChildFile ("outside");
              outside.createDirectory();
              const auto file = writeGroup (outside, "Borrowed", false, 100, "B");
              p.section->runDialog = [] (juce::Component&, const juce::String&) { return SL_ModalWindow::firstResult; };
              p.dialogs.files = { file.getFullPathName() };
              p.section->PushedPatchsetImportExport();
          } },
        { "make a group", [] (Page& p) { p.section->PushedPatchsetNew(); } },
        { "delete a group",
          [] (Page& p)
          {
              // Group 1 is made current with a report, then deleted after a confirming answer.
              p.section->getGroupTable().setCurrent (1, 0, true);
              p.dialogs.answers = { 1 };
              p.section->PushedPatchsetDelete();
          } },
    };

    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.what);
        Page page (
            [] (const juce::File& f)
            {
                writeGroup (f, "A User");
                writeGroup (f, "B User", false, 100, "B");
            });
        auto& s = *page.section;
        // The order file is written first, so it is part of the snapshot taken before any action.
        page.controller.library.saveOrder();
        page.toolSet.setPrm (2, 1, 7);
        // filesOf maps each file in the folder to its bytes.
        const auto before = QelTest::filesOf (page.folder);
        const auto namesBefore = groupNames (page.controller.library);

        action.run (page);
        const auto after = QelTest::filesOf (page.folder);
        const auto namesAfter = groupNames (page.controller.library);
        ASSERT_NE (after, before) << "the action changed no file";
        EXPECT_TRUE (s.canUndo());
        EXPECT_FALSE (s.canRedo());

        // Undo, redo and undo again: the folder is each time as it was at that point, and the
        // page shows the library as its files are.
        ASSERT_TRUE (s.undo());
        EXPECT_EQ (QelTest::filesOf (page.folder), before);
        EXPECT_EQ (groupNames (page.controller.library), namesBefore);
        // The group table shows the restored first name.
        EXPECT_EQ (s.getGroupTable().getTextAt (0, 0), namesBefore[0]);
        EXPECT_FALSE (s.canUndo()) << "one action is one step";

        ASSERT_TRUE (s.redo());
        EXPECT_EQ (QelTest::filesOf (page.folder), after);
        EXPECT_EQ (groupNames (page.controller.library), namesAfter);

        ASSERT_TRUE (s.undo());
        EXPECT_EQ (QelTest::filesOf (page.folder), before);
        EXPECT_TRUE (page.dialogs.errors().isEmpty()) << page.dialogs.errors().joinIntoString ("|");
    }
}

TEST (SectionLibrarian, UndoGoesBackThroughEveryActionOfTheRunAndADeletedGroupComesBackFromTheTrash)
{
    Page page (
        [] (const juce::File& f)
        {
            writeGroup (f, "A User");
            writeGroup (f, "B User", false, 100, "B");
        });
    auto& s = *page.section;
    page.controller.library.saveOrder();
    // The folder before each action: at the start, after the rename, after the erase and after the
    // delete.
    std::vector<std::map<juce::String, juce::MemoryBlock>> states{ QelTest::filesOf (page.folder) };

    // Rename, erase, then delete the group that was renamed.
    juce::String name ("Live");
    // Renames group 0 to "Live".
    s.getGroupTable().getListener()->tableCellWillChange (&s.getGroupTable(), name, 0, 0);
    states.push_back (QelTest::filesOf (page.folder));
    page.choose (0, 9);
    page.dialogs.answers = { 1 };
    s.PushedPatchClear();
    states.push_back (QelTest::filesOf (page.folder));
    s.getGroupTable().setCurrent (0, 0, true);
    page.dialogs.answers = { 1 };
    s.PushedPatchsetDelete();
    states.push_back (QelTest::filesOf (page.folder));

    // The deleted file sits in the trash under files/ with its old name, so the rename changed
    // only the group's name, not its file.
    const auto trashed = page.folders.trash().getChildFile ("files/A User.xml");
    ASSERT_TRUE (trashed.existsAsFile()) << "the deleted group's file is in the trash";
    EXPECT_EQ (groupNames (page.controller.library), juce::StringArray ("B User"));

    // The Edit menu names what it would undo; Redo answers Ctrl+Shift+Z and Ctrl+Y.
    juce::ApplicationCommandInfo undoInfo (CommandIds::undo), redoInfo (CommandIds::redo);
    // Undo names the newest action, Delete Group, and is enabled; Redo is disabled while nothing
    // has been undone. commandModifier is Ctrl except on macOS, where it is Cmd.
    s.getCommandInfo (CommandIds::undo, undoInfo);
    s.getCommandInfo (CommandIds::redo, redoInfo);
    EXPECT_EQ (undoInfo.shortName, "Undo Delete Group");
    EXPECT_EQ (undoInfo.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_NE (redoInfo.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_TRUE (redoInfo.defaultKeypresses.contains (
        juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (undoInfo.defaultKeypresses.contains (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));

    // Undo walks back from the newest action, and each step leaves the folder as it was before
    // that action, ending at the start.
    for (int i = (int) states.size() - 2; i >= 0; --i)
    {
        ASSERT_TRUE (s.perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::undo)));
        EXPECT_EQ (QelTest::filesOf (page.folder), states[(size_t) i]) << i;
    }

    EXPECT_FALSE (s.canUndo());
    EXPECT_EQ (groupNames (page.controller.library), juce::StringArray ({ "A User", "B User" }));

    // Redo repeats the actions in the order they were done.
    for (size_t i = 1; i < states.size(); ++i)
    {
        ASSERT_TRUE (s.perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::redo)));
        EXPECT_EQ (QelTest::filesOf (page.folder), states[i]) << i;
    }

    // A step the files no longer allow (a folder where the group file comes back) changes nothing
    // and says why; once the way is clear it works.
    const auto blocked = page.folder.getChildFile ("A User.xml");
    // A directory where the deleted group's file would return makes the undo fail with one error
    // naming the step, and no file changes.
    blocked.createDirectory();
    page.dialogs.asked.clear();
    EXPECT_FALSE (s.undo());
    ASSERT_EQ (page.dialogs.errors().size(), 1);
    EXPECT_TRUE (page.dialogs.errors()[0].startsWith ("Undo Delete Group failed: ")) << page.dialogs.errors()[0];
    blocked.deleteRecursively();
    EXPECT_EQ (QelTest::filesOf (page.folder), states.back());
    // With the way clear, the same undo works and goes back to the state before the delete.
    ASSERT_TRUE (s.undo());
    EXPECT_EQ (QelTest::filesOf (page.folder), states[states.size() - 2]);
}

TEST (SectionLibrarian, ACtrlClickListsHowAPatchDiffersFromTheChosenOneByEffectAndControl)
{
    Page page ([] (const juce::File& f) { writeGroup (f, "User"); });
    QelTest::BuiltContent content;
    // The loader is deleted so it reads the built content next time; it is deleted again at the
    // end so no later test sees this content.
    ModuleNameLoader::deleteInstance(); // read again from the built content
    auto& s = *page.section;
    page.choose (0, 3);
    page.controller.calls.clear();

    // Patch 6 differs from patch 3 in module 1's knob only (its name is no parameter).
    std::vector<PatchCompare::NamedDifference> listed;
    juce::String heading;
    // The window is only inspected, for its list, its first line and its title, and 0 is given as
    // its answer.
    s.runDialog = [&] (juce::Component& c, const juce::String& title)
    {
        auto& window = dynamic_cast<PatchDifferenceWindow&> (c);
        EXPECT_EQ (title, "Differences");
        listed = window.getDifferences();
        heading = window.getLineText (0);
        return 0;
    };

    auto& patches = s.getPatchTable();
    // mouseAt carries no modifiers, so Ctrl is set on the global current modifiers for this press
    // only and cleared right after.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    // Row 1 of column 1 is place 6.
    patches.mouseDown (mouseAt (patches, centreOf (patches, 1, 1)));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

    SE_ModuleInfo effect;
    // The effect is looked up in patch 3, so its name can be checked in the list.
    ASSERT_TRUE (ModuleNameLoader::getInstance()->GetModuleInfo (effect, SE_ModuleCatalogue::catEffects,
                                                                 page.group (0).getPatch (3).patch));
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].effect, effect.name);
    EXPECT_EQ (listed[0].control, "SENSE") << "the knob's name on the panel";
    EXPECT_NE (listed[0].valueA, listed[0].valueB);
    // The first line begins with the effect's name and the control's name, each followed by two
    // spaces.
    EXPECT_TRUE (heading.startsWith (effect.name + "  SENSE  ")) << heading;

    // The chosen patch stays chosen, and nothing went to the pedal.
    EXPECT_EQ (s.GetCurrentDispPatchIndex(), 3);
    EXPECT_TRUE (page.controller.codes().empty());

    // Without Ctrl the click chooses the patch as before.
    patches.mouseDown (mouseAt (patches, centreOf (patches, 1, 1)));
    EXPECT_EQ (s.GetCurrentDispPatchIndex(), 6);
    ModuleNameLoader::deleteInstance();
}

//==============================================================================
// The librarian in the application, with the simulated pedal

namespace
{
struct App
{
    // The group "Studio", with patches S0-S99, is written before the application starts, so its
    // library reads it.
    App()
    {
        folders().createUserFolders();
        writeGroup (groupFolder(), "Studio", false, 100, "S");
        rig.start();
    }

    QelTest::TempFolders& folders() { return rig.folders; }
    juce::File groupFolder() { return rig.folders.userFolder ("patchgroupP4"); }
    SectionLibrarian& librarian() { return *rig.main().getTabSection().getLibrarian(); }
    Sim::SimPedalMidi& pedal() { return rig.pedal.getMidi(); }

    // Stops and starts the rig, as a restart of the application would.
    void restart()
    {
        rig.stop();
        rig.start();
    }

    /** The name of group `g` as its file says now. */
    juce::String reread (int g)
    {
        // Reads the folder afresh, so the name returned is the one on disk; it is an empty string
        // when there is no group `g`.
        PatchManager library;
        library.initFrom (groupFolder());
        auto* group = library.getGroup (g);
        return group != nullptr ? group->name : juce::String();
    }

    // Declared before `rig`, so the scripted dialogs are built first and outlive the application.
    QelTest::ScriptedDialogs dialogs;
    QelTest::GuiRig rig;
};
} // namespace

TEST (LibrarianWithPedal, AChosenPatchReachesThePedalAndTheFloor)
{
    App app;
    auto& s = app.librarian();
    ASSERT_GE (s.getLibrary()->getList().size(), 1);

    s.getGroupTable().setCurrent (0, 0, false);
    // Row 2 of column 3 is place 17.
    s.getPatchTable().setCurrent (2, 3, true); // patch 17
    const auto chosen = s.GetCurrentPatch()->patch;
    EXPECT_EQ (chosen.getName(), "S17");

    // The pedal receives the patch, with the value 17 % 16 = 1 and the name S17, and the floor
    // editor shows it. The project records place 17 and is marked edited.
    EXPECT_TRUE (AppRig::waitFor (
        [&]
        { return app.pedal().getEditBuf().getPrm (1, 2) == 17 % 16 && app.pedal().getEditBuf().getName() == "S17"; }));
    EXPECT_TRUE (AppRig::waitFor ([&] { return app.rig.main().getEditor()->patchSnapshot() == chosen; }));
    EXPECT_EQ (app.rig.controller->getProject().CurrentPatchIdx, 17);
    EXPECT_TRUE (app.rig.controller->getProject().edited);

    // The pedal choosing a patch of its own refreshes the page on the message thread: a name
    // changed in the library since the last refresh shows up.
    s.getLibrary()->getGroup (0)->getPatch (17).SetName ("LATER");
    // The library was changed without a refresh, so the table still shows S17. The pedal choosing
    // place 5 is what triggers the refresh.
    EXPECT_EQ (s.getPatchTable().getTextAt (2, 3), "S17");
    EXPECT_TRUE (app.pedal().selectPatch (5));
    EXPECT_TRUE (AppRig::waitFor ([&] { return s.getPatchTable().getTextAt (2, 3) == "LATER"; }));
    EXPECT_EQ (s.GetCurrentDispPatchIndex(), 17) << "the choice survives the refresh";
}

TEST (LibrarianWithPedal, ChangesToAUserGroupSurviveARestart)
{
    App app;
    {
        auto& s = app.librarian();
        auto* listener = s.getPatchTable().getListener();

        // Store the Tool Set's patch into place 0, rename place 1, move place 4 to 2, erase 9.
        {
            // The project's edit buffer is changed under its own lock.
            const juce::ScopedLock sl (app.rig.controller->getProject().editBuf.getLock());
            app.rig.controller->getProject().editBuf.setPrm (3, 1, 11);
        }

        s.getPatchTable().setCurrent (0, 0, true);
        // Store writes the value 11 into place 0, which keeps its name S0.
        s.PushedPatchStore();

        s.getPatchTable().setCurrent (1, 0, true);
        juce::String name ("RENAMED");
        EXPECT_TRUE (listener->tableCellWillChange (&s.getPatchTable(), name, 0, 1));

        s.getPatchTable().setCurrent (4, 0, true);
        // Place 4 is dropped on place 2, leaving S0, RENAMED, S4, S2, S3.
        listener->tableCellDropped (&s.getPatchTable(), 0, 2, 0, 4);

        // Row 4 of column 1 is place 9, erased after a confirming answer.
        s.getPatchTable().setCurrent (4, 1, true);
        app.dialogs.answers = { 1 };
        s.PushedPatchClear();
    }

    // After the restart, the group is read back from its file.
    app.restart();
    auto* group = app.librarian().getLibrary()->getGroup (0);
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->getPatch (0).patch.getPrm (3, 1), 11);
    EXPECT_EQ (group->getPatch (0).GetName(), "S0");
    EXPECT_EQ (group->getPatch (1).GetName(), "RENAMED");
    EXPECT_EQ (group->getPatch (2).GetName(), "S4");
    EXPECT_EQ (group->getPatch (3).GetName(), "S2");
    EXPECT_EQ (group->getPatch (4).GetName(), "S3");
    EditBuf fresh;
    fresh.New();
    EXPECT_EQ (group->getPatch (9).patch, fresh);
}

TEST (LibrarianWithPedal, BackupAndRestoreGoThroughThePage)
{
    App app;
    auto& s = app.librarian();

    // Backup: a group named after the time, with the pedal's 100 patches, listed after a re-read;
    // the count read is shown.
    s.runDialog = [] (juce::Component&, const juce::String&) { return SL_ModalWindow::firstResult; };
    // With no preview shown, the first answer to the page's dialog makes this button back the
    // pedal up into a new group.
    s.PushedPatchsetRestore();
    ASSERT_EQ (s.getLibrary()->getList().size(), 2);
    // The backup's position in the list depends on its name, so its row is found from the other
    // group's name.
    const int backupRow = s.getLibrary()->getGroup (0)->name == "Studio" ? 1 : 0;
    auto* backup = s.getLibrary()->getGroup (backupRow);
    // The backup's file is named after the time, and its group name is that file name.
    EXPECT_TRUE (juce::File (backup->file).getFileName().matchesWildcard ("????????_??????.xml", false));
    EXPECT_EQ (backup->name + ".xml", juce::File (backup->file).getFileName());
    EXPECT_EQ (app.dialogs.infos(), juce::StringArray ("Backup \"" + backup->name + "\": 100 of 100 patches read."));

    for (int i = 0; i < PatchSet::numPatches; ++i)
        EXPECT_EQ (backup->getPatch (i).patch, app.pedal().getStoredPatch (i)) << i;

    // Restore the user group: its preview first (answered from the backup just made), then all of
    // it, verified.
    s.getGroupTable().setCurrent (1 - backupRow, 0, true);
    int previews = 0;
    // The preview reports all 100 places to write and is answered with restoreAll; any other
    // dialog gets the second answer, the restore.
    s.runDialog = [&] (juce::Component& c, const juce::String&)
    {
        if (auto* preview = dynamic_cast<RestorePreviewWindow*> (&c))
        {
            ++previews;
            EXPECT_EQ (preview->getPreview().placesToWrite, 100);
            return (int) RestorePreviewWindow::restoreAll;
        }

        return SL_ModalWindow::secondResult;
    };
    app.dialogs.asked.clear();
    s.PushedPatchsetRestore();
    EXPECT_EQ (previews, 1);
    auto* studio = s.GetCurrentPatchset();
    // The backup joined the list, yet the current group is still Studio.
    ASSERT_EQ (studio->name, "Studio") << "the chosen group stays chosen when the list grows";

    for (int i = 0; i < PatchSet::numPatches; ++i)
        EXPECT_EQ (app.pedal().getStoredPatch (i), studio->getPatch (i).patch) << i;

    ASSERT_EQ (app.dialogs.infos().size(), 1);
    EXPECT_TRUE (app.dialogs.infos()[0].startsWith ("Restore of \"Studio\": 100 of 100 verified."))
        << app.dialogs.infos()[0];

    // A pedal that falls silent: the error is shown, no group is written, the list stays.
    const int groupsBefore = s.getLibrary()->getList().size();
    // The pedal stops answering identity requests, so the process fails with the message plus
    // BackupProgress's identity error, and no group is added.
    app.pedal().setSilent (Sim::SimPedalMidi::Request::identity, true);
    app.dialogs.asked.clear();
    s.runDialog = [] (juce::Component&, const juce::String&) { return SL_ModalWindow::firstResult; };
    s.PushedPatchsetRestore();
    EXPECT_EQ (app.dialogs.errors(), juce::StringArray (juce::String ("Error occurred during backup/restore process.")
                                                        + BackupProgress::errIdentity));
    EXPECT_EQ (s.getLibrary()->getList().size(), groupsBefore);
}

namespace
{
/** The pedal holding the group "Studio" (see App) but for three places: 3 holds other values, 12
    another name, 40 the default patch; and place 41 of the group is the default patch. */
std::vector<EditBuf> holdStudioButThree (App& app)
{
    // Place 41 of the group becomes the default patch and is written to the file. The pedal then
    // receives the group's patches with four places changed: 3 gets a value, 12 a name, 40 becomes
    // the default patch and 41 is named "Kept".
    auto* studio = app.librarian().getLibrary()->getGroup (0);
    studio->getPatch (41).patch.New();
    studio->writeToFile (juce::File (studio->file));

    for (int i = 0; i < PatchSet::numPatches; ++i)
    {
        auto p = studio->getPatch (i).patch;

        if (i == 3)
            p.setPrm (6, 3, 250);
        else if (i == 12)
            p.setName ("Other");
        else if (i == 40)
            p.New();
        else if (i == 41)
            p.setName ("Kept");

        app.pedal().setStoredPatch (i, p);
    }

    // The pedal's memory as set here, to compare with the backup and with the final restore.
    std::vector<EditBuf> memory;

    for (int i = 0; i < PatchSet::numPatches; ++i)
        memory.push_back (app.pedal().getStoredPatch (i));

    return memory;
}

int onePatchRequests (Sim::SimPedalMidi& pedal)
{
    int n = 0;

    // Counts the received SysEx messages whose data is longer than three bytes and whose byte at
    // offset 3 is 0x09. The restore test expects 100 of these for one full reading.
    for (const auto& m : pedal.getReceived())
        if (m.isSysEx() && m.getSysExDataSize() > 3 && m.getSysExData()[3] == 0x09)
            ++n;

    return n;
}

juce::Array<juce::File> beforeRestoreGroups (const juce::File& folder)
{
    // Looks in this folder only, not in its subfolders.
    return folder.findChildFiles (juce::File::findFiles, false, "Before restore *.xml");
}
} // namespace

TEST (LibrarianWithPedal, ARestoreShowsWhatItWouldChangeAndWritesOnlyWhatWasChosen)
{
    App app;
    auto& s = app.librarian();
    const auto memoryBefore = holdStudioButThree (app);
    // The library is read again after the group file changed, and the page is updated.
    s.getLibrary()->init();
    s.Update();
    s.getGroupTable().setCurrent (0, 0, true);

    std::vector<juce::StringArray> shown;
    int answer = RestorePreviewWindow::cancel;
    int requestsBeforePreview = -1;
    // For a preview, the number of those requests received so far is kept, and each row is joined
    // as place, pedal name, ">" and group name.
    s.runDialog = [&] (juce::Component& c, const juce::String& title)
    {
        if (auto* preview = dynamic_cast<RestorePreviewWindow*> (&c))
        {
            EXPECT_EQ (title, "Restore Preview");
            requestsBeforePreview = onePatchRequests (app.pedal());
            shown.emplace_back();

            for (int row = 0; row < (int) preview->getPreview().rows.size(); ++row)
                shown.back().add (preview->getCellText (row, 0) + " " + preview->getCellText (row, 1) + " > "
                                  + preview->getCellText (row, 2));

            // The button for changed places is enabled only when something differs.
            EXPECT_EQ (preview->getChangedButton().isEnabled(), ! preview->getPreview().isIdentical());
            return answer;
        }

        return SL_ModalWindow::secondResult;
    };

    // The preview reads the pedal now and lists the places that differ, with both names. Cancel
    // writes nothing and keeps no backup.
    app.pedal().clearReceived();
    app.pedal().clearWrittenLog();
    s.PushedPatchsetRestore();
    ASSERT_EQ (shown.size(), 1u);
    // The bank prefixes are A3 for 3, B2 for 12, E0 for 40 and E1 for 41. A default patch shows as
    // "(empty)", and place 3 differs only in a value, so its two names agree.
    EXPECT_EQ (shown[0],
               juce::StringArray ({ "A3 S3 > S3", "B2 Other > S12", "E0 (empty) > S40", "E1 Kept > (empty)" }));
    // The preview read all 100 places first; cancelling writes nothing and keeps no backup.
    EXPECT_EQ (requestsBeforePreview, 100);
    EXPECT_TRUE (app.pedal().getWrittenLog().empty());
    EXPECT_TRUE (beforeRestoreGroups (app.groupFolder()).isEmpty());

    // Only the changed ones: the preview comes from the reading just made (the pedal is not read
    // for it), the backup before the restore reads it again, and only those four places are
    // written.
    app.pedal().clearReceived();
    answer = RestorePreviewWindow::restoreChanged;
    app.dialogs.asked.clear();
    s.PushedPatchsetRestore();
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1], shown[0]);
    // No reading preceded this preview, which reused the last one. The backup then reads 100
    // places, and each of the four written places is read back, giving 100 + 4.
    EXPECT_EQ (requestsBeforePreview, 0);
    EXPECT_EQ (app.pedal().getWrittenLog(), (std::vector<int>{ 3, 12, 40, 41 }));
    EXPECT_EQ (onePatchRequests (app.pedal()), 100 + 4) << "the backup's reading, then the read-back";
    EXPECT_EQ (app.dialogs.errors().size(), 0);
    ASSERT_EQ (app.dialogs.infos().size(), 1);
    EXPECT_TRUE (app.dialogs.infos()[0].startsWith ("Restore of \"Studio\": 4 of 4 verified."))
        << app.dialogs.infos()[0];

    auto* studio = s.GetCurrentPatchset();
    ASSERT_EQ (studio->name, "Studio") << "the chosen group stays chosen when the backup joins the list";

    for (int i = 0; i < PatchSet::numPatches; ++i)
        EXPECT_TRUE (RestorePreview::sameOnPedal (app.pedal().getStoredPatch (i), studio->getPatch (i).patch)) << i;

    // The pedal's memory as it was, in a group of its own that the library lists.
    const auto kept = beforeRestoreGroups (app.groupFolder());
    ASSERT_EQ (kept.size(), 1);
    EXPECT_TRUE (kept[0].getFileName().matchesWildcard ("Before restore ????????_??????.xml", false));
    PatchSet backup;
    ASSERT_TRUE (backup.readFromFile (kept[0]));
    // The backup group's name is its file name.
    EXPECT_EQ (backup.name, kept[0].getFileNameWithoutExtension());

    for (int i = 0; i < PatchSet::numPatches; ++i)
        EXPECT_EQ (backup.getPatch (i).patch, memoryBefore[(size_t) i]) << i;

    // Restoring that group brings the old memory back.
    int row = -1;

    // Finds the backup's row by its file path.
    for (int g = 0; g < s.getLibrary()->getList().size(); ++g)
        if (s.getLibrary()->getGroup (g)->file == kept[0].getFullPathName())
            row = g;

    ASSERT_GE (row, 0);
    s.getGroupTable().setCurrent (row, 0, true);
    answer = RestorePreviewWindow::restoreAll;
    app.pedal().clearWrittenLog();
    s.PushedPatchsetRestore();
    EXPECT_EQ (app.pedal().getWrittenLog().size(), 100u);

    for (int i = 0; i < PatchSet::numPatches; ++i)
        EXPECT_EQ (app.pedal().getStoredPatch (i), memoryBefore[(size_t) i]) << i;

    // Restoring the backup made another backup first.
    EXPECT_EQ (beforeRestoreGroups (app.groupFolder()).size(), 2) << "that restore kept a backup too";
}

TEST (LibrarianWithPedal, ARestoreWhoseBackupCannotBeWrittenWritesNothing)
{
    App app;
    auto& s = app.librarian();
    s.getGroupTable().setCurrent (0, 0, true);
    // The preview gets restoreAll, and any other dialog gets the restore answer.
    s.runDialog = [] (juce::Component& c, const juce::String&)
    {
        return dynamic_cast<RestorePreviewWindow*> (&c) != nullptr ? (int) RestorePreviewWindow::restoreAll
                                                                   : SL_ModalWindow::secondResult;
    };

    const auto memory = app.pedal().getStoredPatch (7);
    app.pedal().clearWrittenLog();
    app.dialogs.asked.clear();

    {
        // A disk too full for a group file (about 100 kB), with room for the log.
        const juce::File studio (s.getLibrary()->getGroup (0)->file);
        // The backup, a group file as large as Studio's, cannot fit under the 48 KiB limit, which
        // lasts until the end of this block.
        ASSERT_GT (studio.getSize(), 48 * 1024);
        QelTest::FileSizeLimit full (48 * 1024);
        ASSERT_TRUE (full.isApplied());
        s.PushedPatchsetRestore();
    }

    ASSERT_EQ (app.dialogs.errors().size(), 1);
    EXPECT_TRUE (app.dialogs.errors()[0].startsWith ("The pedal's memory could not be backed up to "))
        << app.dialogs.errors()[0];
    EXPECT_TRUE (app.dialogs.errors()[0].endsWith (", so nothing was restored."));
    // Nothing was written, so place 7 is unchanged.
    EXPECT_TRUE (app.pedal().getWrittenLog().empty());
    EXPECT_EQ (app.pedal().getStoredPatch (7), memory);
    EXPECT_TRUE (beforeRestoreGroups (app.groupFolder()).isEmpty()) << "nor is half a file left";
    // No file whose name starts with a dot is left in the folder either.
    EXPECT_EQ (app.groupFolder().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST (LibrarianWithPedal, AnEditTheLibrarianReplacesIsOneUndoAwayAndTheToolSetIsEdited)
{
    App app;
    auto& main = app.rig.main();
    auto& s = app.librarian();
    auto& project = app.rig.controller->getProject();
    main.addToDesktop (0);
    main.setVisible (true);
    main.getEditor()->grabKeyboardFocus();
    // The history is reset so the project starts out unedited.
    app.rig.call (InstController::ResetHistory);
    ASSERT_FALSE (project.edited);

    // A knob turned on the pedal: the floor follows, the history holds no step for it.
    app.pedal().turnKnob (2, 3, 21);
    // The knob turned on the pedal reaches the project's edit buffer, and its state at that point
    // is kept.
    ASSERT_TRUE (AppRig::waitFor ([&] { return app.rig.controller->getProject().editBuf.getPrm (2, 3) == 21; }));
    const auto edited = app.rig.controller->getProject().editBuf;

    // A patch chosen in the librarian replaces it on the floor and marks the Tool Set edited.
    s.getGroupTable().setCurrent (0, 0, false);
    // Place 17 replaces that buffer and marks the Tool Set edited.
    s.getPatchTable().setCurrent (2, 3, true); // patch 17
    EXPECT_EQ (project.editBuf.getName(), "S17");
    EXPECT_TRUE (project.edited);

    // One Undo brings the edited patch back.
    ASSERT_TRUE (app.rig.commands.invokeDirectly (CommandIds::undo, false));
    EXPECT_TRUE (app.rig.controller->getProject().editBuf == edited);
    main.removeFromDesktop();
}

TEST (LibrarianWithPedal, TheEditMenusUndoTakesBackWhatTheUserDidLastWhereverTheFocusIs)
{
    App app;
    auto& main = app.rig.main();
    auto& s = app.librarian();
    main.getTabSection().showPage (SectionTab::librarianPage);
    main.addToDesktop (0);
    main.setVisible (true);
    auto& history = *app.rig.controller->getHistory();
    const auto undo = [&] { return app.rig.commands.invokeDirectly (CommandIds::undo, false); };
    const auto redo = [&] { return app.rig.commands.invokeDirectly (CommandIds::redo, false); };

    // A change of the Tool Set with a step of its own history, then a rename in the librarian.
    {
        const juce::ScopedLock sl (app.rig.controller->getProject().editBuf.getLock());
        // The edit buffer is changed under its lock, and SetEditedSnapshot then gives the change a
        // step in the controller's history.
        app.rig.controller->getProject().editBuf.setPrm (5, 2, 3);
    }
    app.rig.call (InstController::SetEditedSnapshot);
    const int toolSetSteps = history.getNumUndo();
    juce::String name ("Gig Set");
    // The rename is written at once, as the re-read shows.
    ASSERT_TRUE (s.getGroupTable().getListener()->tableCellWillChange (&s.getGroupTable(), name, 0, 0));
    ASSERT_EQ (app.reread (0), "Gig Set");

    // With the focus on the effects editor, Undo takes back the rename, not the Tool Set's step,
    // and sends the pedal nothing.
    main.getEditor()->grabKeyboardFocus();
    juce::ApplicationCommandInfo info (CommandIds::undo);
    // Asked with the editor focused, the command target for Undo names the librarian's rename, the
    // newest step.
    app.rig.commands.getTargetForCommand (CommandIds::undo, info);
    EXPECT_EQ (info.shortName, "Undo Rename Group");
    const auto sentBefore = app.pedal().getReceived().size();
    ASSERT_TRUE (undo());
    EXPECT_EQ (app.reread (0), "Studio");
    // The history's undo count is unchanged, and after the loop has run, the pedal has received
    // nothing new.
    EXPECT_EQ (history.getNumUndo(), toolSetSteps);
    AppRig::pump (100);
    EXPECT_EQ (app.pedal().getReceived().size(), sentBefore) << "undoing the rename sent the pedal nothing";

    // Then the Tool Set's step, with the focus in the librarian this time.
    s.grabKeyboardFocus();
    ASSERT_TRUE (undo());
    EXPECT_EQ (history.getNumUndo(), toolSetSteps - 1);

    // Redo does them again, newest undone first.
    ASSERT_TRUE (redo());
    // The first Redo restores the history step, so the file still reads Studio; the second renames
    // the group again.
    EXPECT_EQ (history.getNumUndo(), toolSetSteps);
    EXPECT_EQ (app.reread (0), "Studio");
    ASSERT_TRUE (redo());
    EXPECT_EQ (app.reread (0), "Gig Set");
    main.removeFromDesktop();
}

TEST (SectionLibrarian, GroupsWithTheSameNameAreToldApartByANumber)
{
    juce::OwnedArray<PatchSet> list;

    for (auto name : { "Clean", "Blues", "clean", "Clean", "Rock" })
    {
        list.add (new PatchSet());
        list.getLast()->name = name;
    }

    // Names are compared without regard to case. "clean" is the second of its name and "Clean" the
    // third, so they get (2) and (3), while the first keeps its name as shown.
    const juce::StringArray shown{ "Clean", "Blues", "clean (2)", "Clean (3)", "Rock" };

    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (SectionLibrarian::shownGroupName (list, i), shown[i]) << i;

    // The number is added only for display.
    EXPECT_EQ (list[3]->name, "Clean") << "the group keeps its own name";
}
