// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SectionLibrarian.h"

#include <algorithm>

#include "look/LibrarianLayout.h"
#include "look/Palette.h"
#include "ResImages.h"
#include "PatchDifferenceWindow.h"
#include "RestorePreviewWindow.h"
#include "SL_ModalWindow.h"
#include "StoreAs.h"
#include "audio/BackupProgress.h"
#include "main/CommandIds.h"
#include "gui/component/Cursors.h"
#include "gui/component/ToolTipEx.h"
#include "gui/component/YDialog.h"
#include "lib/AppInfo.h"
#include "lib/ModuleNameLoader.h"
#include "lib/Dialogs.h"
#include "lib/PatchLibrary.h"
#include "lib/PatchManager.h"
#include "lib/YException.h"
#include "lib/YXMLDocument.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace K390
{
namespace
{
using namespace LibrarianLayout;
using Codes = DirectCallCodes;

// Patch index i sits at row i % rows, column i / rows throughout this file.
constexpr int rows = PatchdataEditableTable::rowsPerColumn;

juce::Image picture (const char* data, int size) { return EmbeddedPictures::get (data, size); }

// Pastes name and nameSize, so every picture needs a matching size constant in ResPatchLibrarian.
#define QEL_LIBRARIAN_PICTURE(name) picture (ResPatchLibrarian::name, ResPatchLibrarian::name##Size)

// One librarian button's component name and its two pictures.
struct ButtonPictures
{
    const char* name;
    juce::Image off, on;
};

// Destructive actions go on only when this returns true.
bool confirm() { return Utilities::YMessageBoxOkCancel ("Are you sure?"); }
} // namespace

// library stays null without a controller, and every method below checks it before use. runDialog
// is a replaceable callable, so callers test it before invoking. InitCtrl must build the tables
// before updateBankPatch reads their current cells.
SectionLibrarian::SectionLibrarian (EngineOwner* c, EditBuf* editBuf) : controller (c), toolSetEditBuf (editBuf)
{
    setName ("Librarian");
    setSize (page.w, page.h);

    if (controller != nullptr)
        controller->DirectCall (Codes::GetPatchManager, 0, 0, 0, &library);

    skin = QEL_LIBRARIAN_PICTURE (librarian_skin_png);
    runDialog = [] (juce::Component& dialog, const juce::String& title)
    { return YShowModalDialog (title, &dialog, true); };

    InitCtrl();
    updateBankPatch();
    setWantsKeyboardFocus (true);
}

SectionLibrarian::~SectionLibrarian()
{
    for (auto& b : buttons)
    {
        b.removeListener (this);
        b.removeMouseListener (this);
    }
}

void SectionLibrarian::InitCtrl()
{
    // The order must match the button index constants, because buttonClicked maps a button's
    // position in buttons to its action.
    const ButtonPictures pictures[numButtons] = {
        { "LIB_BTN_NEW", QEL_LIBRARIAN_PICTURE (btnlibnew_off_png), QEL_LIBRARIAN_PICTURE (btnlibnew_on_png) },
        { "LIB_BTN_DELETE", QEL_LIBRARIAN_PICTURE (btnlibdelete_off_png), QEL_LIBRARIAN_PICTURE (btnlibdelete_on_png) },
        { "LIB_BTN_GROUP_IMPORT_EXPORT", QEL_LIBRARIAN_PICTURE (btnlibimportexport_o_png),
          QEL_LIBRARIAN_PICTURE (btnlibimportexport_on_png) },
        { "LIB_BTN_BACKUP_RESTORE", QEL_LIBRARIAN_PICTURE (btnlibbackuprestore_off_png),
          QEL_LIBRARIAN_PICTURE (btnlibbackuprestore_on_png) },
        { "LIB_BTN_ERASE", QEL_LIBRARIAN_PICTURE (btnliberase_o_png), QEL_LIBRARIAN_PICTURE (btnliberase_on_png) },
        { "LIB_BTN_PATCH_IMPORT_EXPORT", QEL_LIBRARIAN_PICTURE (btnpatchimportexport_o_png),
          QEL_LIBRARIAN_PICTURE (btnpatchimportexport_on_png) },
        { "LIB_BTN_STORE", QEL_LIBRARIAN_PICTURE (btnlibsave_o_png), QEL_LIBRARIAN_PICTURE (btnlibsave_on_png) },
        { "LIB_BTN_STORE_AS", QEL_LIBRARIAN_PICTURE (btnlibsaveas_off_png),
          QEL_LIBRARIAN_PICTURE (btnlibsaveas_on_png) },
    };

    for (int i = 0; i < numButtons; ++i)
    {
        auto& b = buttons[i];
        b.setName (pictures[i].name);
        // Unlike the chooser's buttons, these have no mouse-over image and no toggle.
        b.setImages (false, false, false, pictures[i].off, 1.0f, {}, {}, 1.0f, {}, pictures[i].on, 1.0f, {});
        b.setWantsKeyboardFocus (false);
        // The first four buttons form the group row and the next four the patch row; button 5, for
        // example, takes buttonX[1] at patchButtonY.
        b.setBounds (buttonX[i % 4], i < 4 ? groupButtonY : patchButtonY, buttonWidth, buttonHeight);
        b.addListener (this);
        // With this listener, mouseMove and mouseExit also see moves over the buttons.
        b.addMouseListener (this, false);
        addAndMakeVisible (b);
    }

    groups.setBounds (groupTable.rect());
    groups.setAllowedCharacters (ModalEditLabel::nameCharacters);
    groups.setCellColours (ModalEditLabel::Colours::of (Palette::list));
    groups.setLineColour (Palette::listLine);
    groups.setListener (this);
    addAndMakeVisible (groups);
    // The group table is filled before the patch table is set up, because _updatePatchDisp at the
    // end reads the current group.
    UpdatePatchsetDispAndCalculate();

    patches.setBounds (patchTable.rect());
    patches.setNumRows (patchRows);
    patches.setNumColumns (patchColumns);
    patches.setVerticalBarShown (false);
    patches.setHorizontalBarShown (true);
    patches.setRowHeight (rowHeight, -1);
    patches.setColWidth (patchColumnWidth, -1);
    patches.setMaximumTextLength (patchNameLength);
    patches.setAllowedCharacters (ModalEditLabel::nameCharacters);
    patches.setCellColours (ModalEditLabel::Colours::of (Palette::list));
    patches.setLineColour (Palette::listLine);
    patches.setListener (this);
    patches.calculate();
    addAndMakeVisible (patches);
    _updatePatchDisp();
}

//==============================================================================
void SectionLibrarian::fillGroupTable (PatchsetEditableTable& table, PatchManager* lib, int rowsWithoutLibrary)
{
    // The current cell is reset to the first row before the row count changes; callers that keep a
    // choice (updateBankPatch, _rereadLibrary) set it again afterwards.
    table.setCurrent (0, 0, false);
    // Without a library, the table shows rowsWithoutLibrary empty rows.
    const int count = lib != nullptr ? lib->getList().size() : rowsWithoutLibrary;
    // The vertical bar appears only above rowsWithoutBar rows, and the column is then narrowed to
    // make room for it.
    const bool bar = count > PatchsetEditableTable::rowsWithoutBar;

    table.setNumRows (count);
    table.setNumColumns (1);
    table.setVerticalBarShown (bar);
    table.setHorizontalBarShown (false);
    table.setRowHeight (rowHeight, -1);
    table.setColWidth (bar ? groupColumnWidthWithBar : groupColumnWidth, -1);
    table.calculate();

    if (lib != nullptr)
    {
        for (int i = 0; i < lib->getList().size(); ++i)
        {
            const auto* group = lib->getList()[i];
            table.setTextAt (i, 0, shownGroupName (lib->getList(), i));
            table.SetLastModificationTime (i, juce::File (group->file).getLastModificationTime());
        }
    }

    table.scrollToFit();
}

void SectionLibrarian::fillPatchTable (PatchdataEditableTable& table, PatchSet* group)
{
    if (group != nullptr)
    {
        // A user group always fills all numPatches cells across patchColumns.
        int count = PatchSet::numPatches, columns = patchColumns, full = patchColumns;

        if (group->preset)
        {
            // A preset shows only its count, clamped to 0..numPatches. If rows were 10 and count
            // 23, then full = 2 and columns = 3, and the third column holds rows 0 to 2.
            count = juce::jlimit (0, PatchSet::numPatches, group->count);
            full = count / rows;
            columns = full + (count % rows != 0 ? 1 : 0);
        }

        table.setNumColumns (columns);
        table.setPatchCount (count);
        // Every cell is first marked invalid, and only filled cells are marked valid again;
        // tableCellWillChange refuses the invalid ones in presets.
        table.InvalidateAllLabel();

        for (int c = 0; c < full; ++c)
            for (int r = 0; r < rows; ++r)
            {
                table.setTextAt (r, c, group->getPatch (r + rows * c).GetName());
                table.SetLabelValidate (r, c, true);
            }

        // A short preset's last patches go down the next column.
        for (int r = 0; r < count - rows * full; ++r)
        {
            table.setTextAt (r, full, group->getPatch (rows * full + r).GetName());
            table.SetLabelValidate (r, full, true);
        }
    }
    else
    {
        // With no group, the text is cleared but the column count is left as it was.
        for (int c = 0; c < patchColumns; ++c)
            for (int r = 0; r < rows; ++r)
                table.setTextAt (r, c, {});
    }

    // The bar is resized after setNumColumns may have changed the width of the content.
    table.ResizeScrollBar();
}

void SectionLibrarian::UpdatePatchsetDispAndCalculate() { fillGroupTable (groups, library, groupRowsWithoutLibrary); }

juce::String SectionLibrarian::shownGroupName (const juce::OwnedArray<PatchSet>& list, int index)
{
    // Names are compared ignoring case: "Clean", "clean", "CLEAN" show as "Clean", "clean (2)",
    // "CLEAN (3)". Each call scans all rows above it.
    const auto& name = list[index]->name;
    int sameBefore = 0;

    for (int i = 0; i < index; ++i)
        if (list[i]->name.equalsIgnoreCase (name))
            ++sameBefore;

    // A group named like one above it (a download called "Clean", say) shows a number to tell
    // it apart; its file and its name stay as they are.
    return sameBefore == 0 ? name : name + " (" + juce::String (sameBefore + 1) + ")";
}

// Only the texts and times are rewritten; the row count and the current cell stay, which suits a
// move where the number of groups is unchanged.
void SectionLibrarian::SetPatchsetTabelText()
{
    if (library == nullptr)
        return;

    for (int i = 0; i < library->getList().size(); ++i)
    {
        const auto* group = library->getList()[i];
        groups.setTextAt (i, 0, shownGroupName (library->getList(), i));
        groups.SetLastModificationTime (i, juce::File (group->file).getLastModificationTime());
    }
}

void SectionLibrarian::_updatePatchDisp()
{
    auto* group = GetCurrentPatchset();
    fillPatchTable (patches, group);

    // Delete needs only a group, while erase and store also need it to be a user group.
    const bool user = isUserGroup (group);
    buttons[deleteGroupButton].setEnabled (group != nullptr);
    buttons[eraseButton].setEnabled (user);
    buttons[storeButton].setEnabled (user);
}

void SectionLibrarian::updateBankPatch()
{
    // Both positions are read before fillGroupTable resets the current cells, then put back.
    const int group = groups.getCurrentRow();
    const int index = GetCurrentDispPatchIndex();

    UpdatePatchsetDispAndCalculate();
    // The group row must be restored before _updatePatchDisp, which fills the patches of the
    // current group.
    groups.setCurrent (group, 0, false);
    _updatePatchDisp();
    // For example, index 13 with 10 rows goes back to row 3, column 1.
    patches.setCurrent (index % rows, index / rows, false);
    groups.scrollToFit();
    patches.scrollToFit();
    repaint();
}

void SectionLibrarian::Update()
{
    // A refresh rebuilds the cells: it waits until a name being typed is settled.
    if (groups.getEditingLabel() == nullptr && patches.getEditingLabel() == nullptr)
        updateBankPatch();

    repaint();
}

//==============================================================================
PatchSet* SectionLibrarian::GetPatchset (int index) const
{
    // Out-of-range indexes are left to getGroup.
    return library != nullptr ? library->getGroup (index) : nullptr;
}

PatchSet* SectionLibrarian::GetCurrentPatchset() const { return GetPatchset (groups.getCurrentRow()); }

int SectionLibrarian::GetCurrentDispPatchIndex() const
{
    // The inverse of the row/column split: column 1, row 3 with 10 rows gives 13.
    return patches.getCurrentColumn() * rows + patches.getCurrentRow();
}

PatchData* SectionLibrarian::GetCurrentPatch() const
{
    auto* group = GetCurrentPatchset();
    const int index = GetCurrentDispPatchIndex();

    // Null when no group is chosen or the cell lies outside 0..numPatches-1.
    if (group == nullptr || ! juce::isPositiveAndBelow (index, PatchSet::numPatches))
        return nullptr;

    return &group->getPatch (index);
}

bool SectionLibrarian::isUserGroup (const PatchSet* group) const { return group != nullptr && ! group->preset; }

void SectionLibrarian::CopyPatchToEditbuf (PatchData* patch)
{
    if (patch == nullptr || toolSetEditBuf == nullptr)
        return;

    // Both locks are held for the whole copy, so neither side changes part-way; the patch is
    // locked first, then the edit buffer.
    const juce::ScopedLock patchLock (patch->patch.getLock());
    const juce::ScopedLock toolSetLock (toolSetEditBuf->getLock());
    PatchLibrary::copyParameters (patch->patch, *toolSetEditBuf);
}

//==============================================================================
void SectionLibrarian::StorePatchset (PatchSet* group, const juce::String& path, bool notify)
{
    // A missing group or an empty path writes nothing. A failed write shows the error but still
    // sends the notification.
    if (group != nullptr && path.isNotEmpty() && ! group->writeToFile (juce::File (path)))
        YExceptionPatchListWrite().showErrorDialog();

    if (controller != nullptr && notify)
        controller->RequestMessage (new InstContUpdateUI (UpdateTab));
}

bool SectionLibrarian::ExportPatch (PatchData* patch, const juce::String& path)
{
    if (patch == nullptr || path.isEmpty())
        return false;

    if (writePatchFile (*patch, juce::File (path)))
        return true;

    YExceptionPatchListWrite().showErrorDialog();
    return false;
}

// Gives eight date digits, an underscore and six time digits, so these names sort in time order.
juce::String SectionLibrarian::GetAvailableBackupName (juce::Time when) { return when.formatted ("%Y%m%d_%H%M%S"); }

//==============================================================================
void SectionLibrarian::_changeBankAndPatch()
{
    // The chosen cells are scrolled into view even when nothing is sent.
    groups.scrollToFit();
    patches.scrollToFit();

    auto* group = GetCurrentPatchset();
    auto* current = GetCurrentPatch();

    if (controller == nullptr || group == nullptr || current == nullptr)
        return;

    // The calls get pointers to a local copy of the patch and of the file path, not to the
    // library's own objects.
    PatchData copy (*current);
    auto path = group->file;

    // The pedal first, then the Tool Set (the editor and the pedal assign strip follow it).
    controller->DirectCall (Codes::SendEditBuf, 0, 0, 0, &copy.patch);
    controller->DirectCall (Codes::SetEditBuf, 0, 0, 0, &copy.patch);
    // The index and the group file tell the Tool Set where its patch lives.
    controller->DirectCall (Codes::SetCurrentPatch, copy.index, 0, 0, &path);
    controller->DirectCall (Codes::SetEditedSnapshot, 0, 0, 0, nullptr);
}

// Returning false keeps the current selection.
bool SectionLibrarian::tableCellWillChange (EditableTable* table, int column, int row)
{
    if (table == &patches)
    {
        auto* group = GetCurrentPatchset();

        // A preset's cells beyond its count are invalid and cannot be chosen.
        if (group != nullptr && group->preset && ! patches.GetLabelValidate (row, column))
            return false;

        // Ctrl+click: the patch is compared with the chosen one, which stays chosen.
        if (juce::ModifierKeys::currentModifiers.isCommandDown())
        {
            showDifferences (row + rows * column);
            return false;
        }
    }

    return true;
}

void SectionLibrarian::showDifferences (int index)
{
    auto* group = GetCurrentPatchset();
    auto* chosen = GetCurrentPatch();

    // Nothing is shown without a chosen patch, a valid index or the module name catalogue.
    if (group == nullptr || chosen == nullptr || ! juce::isPositiveAndBelow (index, PatchSet::numPatches))
        return;

    const auto& other = group->getPatch (index);
    // Labels a patch by its place name followed by its patch name.
    const auto nameOf = [] (int place, const PatchData& p)
    { return BackupProgress::placeName (place) + " " + p.GetName(); };

    auto* catalogue = ModuleNameLoader::getInstance();

    if (catalogue == nullptr)
        return;

    PatchDifferenceWindow window (nameOf (GetCurrentDispPatchIndex(), *chosen), nameOf (index, other),
                                  PatchCompare::name (PatchCompare::describe (chosen->patch, other.patch, *catalogue)));

    if (runDialog)
        runDialog (window, PatchDifferenceWindow::title);
}

void SectionLibrarian::tableCellChanged (EditableTable* table, int, int)
{
    if (table == &groups)
    {
        // A new group starts at its first patch, which is then loaded.
        patches.setCurrent (0, 0, false);
        _changeBankAndPatch();
        _updatePatchDisp();
        repaint();
    }
    else if (table == &patches)
    {
        _changeBankAndPatch();
    }
}

// Both renames act on the current group: a preset, a read-only file, empty text or a missing
// library refuses them. Each refusal or failed write returns false.
bool SectionLibrarian::tableCellWillChange (EditableTable* table, juce::String& text, int column, int row)
{
    auto* group = GetCurrentPatchset();

    if (group == nullptr || group->preset || ! juce::File (group->file).hasWriteAccess() || text.isEmpty())
        return false;

    if (library == nullptr)
        return false;

    if (table == &groups)
    {
        if (! PatchLibrary (*library).renameGroup (*group, text))
        {
            YExceptionPatchListWrite().showErrorDialog();
            return false;
        }

        return true;
    }

    if (table == &patches)
    {
        const int index = row + rows * column;

        if (! juce::isPositiveAndBelow (index, PatchSet::numPatches))
            return false;

        if (! PatchLibrary (*library).renamePatch (*group, index, text))
        {
            YExceptionPatchListWrite().showErrorDialog();
            return false;
        }

        // Only a patch rename asks for a tab refresh; a group rename does not.
        if (controller != nullptr)
            controller->RequestMessage (new InstContUpdateUI (UpdateTab));

        return true;
    }

    return false;
}

void SectionLibrarian::tableCellDropped (EditableTable* table, int toColumn, int toRow, int fromColumn, int fromRow)
{
    if (table == &groups)
    {
        if (library == nullptr)
            return;

        // Group moves use rows only, since the group table has a single column.
        PatchLibrary (*library).moveGroup (fromRow, toRow);
        SetPatchsetTabelText();
        groups.setCurrent (toRow, toColumn, false);
        return;
    }

    auto* group = GetCurrentPatchset();

    // Patches move only within a user group.
    if (table != &patches || controller == nullptr || library == nullptr || ! isUserGroup (group))
        return;

    // The flat indexes run down each column, then across.
    const int from = fromRow + fromColumn * rows, to = toRow + toColumn * rows;

    if (! juce::isPositiveAndBelow (from, PatchSet::numPatches)
        || ! juce::isPositiveAndBelow (to, PatchSet::numPatches))
        return;

    // The grid shows the patches in their new places.
    const auto movedText = patches.getTextAt (from % rows, from / rows);
    const int step = from < to ? 1 : -1;

    // Cells between the two places take their neighbour's text. Moving from 2 to 5 fills cells 2,
    // 3 and 4 from 3, 4 and 5; moving from 5 to 2 fills 5, 4 and 3 from 4, 3 and 2. Then the moved
    // text goes to 5 (or 2).
    for (int i = from; i != to; i += step)
        patches.setTextAt (i % rows, i / rows, patches.getTextAt ((i + step) % rows, (i + step) / rows));

    patches.setTextAt (to % rows, to / rows, movedText);
    patches.setCurrent (to % rows, to / rows, false);

    // Even if the move fails, updateBankPatch below refills the grid from the library, so the
    // shifted texts do not outlast it.
    if (! PatchLibrary (*library).movePatch (*group, from, to))
        YExceptionPatchListWrite().showErrorDialog();

    // The Tool Set records where its patch went.
    auto path = group->file;
    controller->DirectCall (Codes::SetCurrentPatch, to, 0, 0, &path);
    controller->RequestMessage (new InstContUpdateUI (UpdateTab));
    updateBankPatch();
}

//==============================================================================
void SectionLibrarian::buttonClicked (juce::Button* b)
{
    // A switch, not a table of member function pointers: GCC's bounds sanitizer misreads an index
    // into such a table (it reported index 32 of 8 for the first button).
    const auto found = std::find_if (std::begin (buttons), std::end (buttons), [b] (const auto& x) { return &x == b; });

    // A button not in the array gives numButtons, which falls to the default.
    switch ((int) (found - std::begin (buttons)))
    {
        case newGroupButton: PushedPatchsetNew(); break;
        case deleteGroupButton: PushedPatchsetDelete(); break;
        case groupImportExportButton: PushedPatchsetImportExport(); break;
        case backupRestoreButton: PushedPatchsetRestore(); break;
        case eraseButton: PushedPatchClear(); break;
        case patchImportExportButton: PushedPatchImportExport(); break;
        case storeButton: PushedPatchStore(); break;
        case storeAsButton: PushedPatchStoreAs(); break;
        default: break;
    }
}

std::unique_ptr<juce::Component> SectionLibrarian::createChooser (Chooser kind)
{
    // The group and patch choosers share the import and export pictures; backup/restore has its
    // own.
    const auto importOff = QEL_LIBRARIAN_PICTURE (btndlgimportoff_png);
    const auto importOn = QEL_LIBRARIAN_PICTURE (btndlgimporton_png);
    const auto exportOff = QEL_LIBRARIAN_PICTURE (btndlgexportoff_png);
    const auto exportOn = QEL_LIBRARIAN_PICTURE (btndlgexporton_png);

    switch (kind)
    {
        case Chooser::backupRestore:
            return std::make_unique<SL_ModalWindow> (
                QEL_LIBRARIAN_PICTURE (dlg_backupwiz_skin_png), QEL_LIBRARIAN_PICTURE (btndlgbackupoff_png),
                QEL_LIBRARIAN_PICTURE (btndlgbackupon_png), QEL_LIBRARIAN_PICTURE (btndlgrestoreoff_png),
                QEL_LIBRARIAN_PICTURE (btndlgrestoreon_png));
        case Chooser::groupImportExport:
            return std::make_unique<SL_ModalWindow> (QEL_LIBRARIAN_PICTURE (dlg_patchsetwiz_skin_png), importOff,
                                                     importOn, exportOff, exportOn);
        // Any other kind gets the patch chooser.
        case Chooser::patchImportExport:
        default:
            return std::make_unique<SL_ModalWindow> (QEL_LIBRARIAN_PICTURE (dlg_patchwiz_skin_png), importOff, importOn,
                                                     exportOff, exportOn);
    }
}

int SectionLibrarian::runChooser (Chooser kind)
{
    auto chooser = createChooser (kind);
    // The cast holds because createChooser returns an SL_ModalWindow for every kind.
    auto* window = static_cast<SL_ModalWindow*> (chooser.get());

    if (kind == Chooser::patchImportExport)
    {
        // The patch chooser's import button is enabled and given a cursor, as erase and store are,
        // for as long as the dialog runs.
        patchImportButton = &window->getFirstButton();
        patchImportButton->addMouseListener (this, false);
        updateButtonFor (patchImportButton);
    }

    // Without runDialog the result is 0, which matches neither button result.
    const int result = runDialog ? runDialog (*window, {}) : 0;

    // The chooser is destroyed on return, so the listener and the pointer are dropped first.
    if (patchImportButton != nullptr)
    {
        patchImportButton->removeMouseListener (this);
        patchImportButton = nullptr;
    }

    return result;
}

void SectionLibrarian::PushedPatchsetNew()
{
    if (library == nullptr)
        return;

    // A null new group leaves the display untouched.
    if (PatchLibrary (*library).newGroup() == nullptr)
        return;

    UpdatePatchsetDispAndCalculate();
    // The new group is taken to be the last row, and its first patch is loaded.
    groups.setCurrent (library->getList().size() - 1, 0, false);
    _updatePatchDisp();
    patches.setCurrent (0, 0, false);
    _changeBankAndPatch();
}

void SectionLibrarian::PushedPatchsetDelete()
{
    if (! confirm())
        return;

    auto* group = GetCurrentPatchset();

    if (group == nullptr)
        return;

    if (library != nullptr)
        PatchLibrary (*library).deleteGroup (*group);

    // The group above becomes current; at row 0 the row stays and now shows the next group.
    if (const int k = groups.getCurrentRow(); k > 0)
        groups.setCurrent (k - 1, 0, false);

    patches.setCurrent (0, 0, false);
    updateBankPatch();
    _changeBankAndPatch();

    if (controller != nullptr)
        controller->DirectCall (Codes::UpdateDownloadState, 0, 0, 0, nullptr);
}

void SectionLibrarian::PushedPatchsetImportExport()
{
    const int choice = runChooser (Chooser::groupImportExport);

    if (choice == SL_ModalWindow::firstResult)
    {
        juce::String chosen;

        if (! Utilities::SFileDialogOpen ({}, PatchFormat::groupExtension, chosen, this) || library == nullptr)
            return;

        const auto imported = PatchLibrary (*library).importGroup (juce::File (chosen));

        // A refused file gets a message; a null group with no refusal ends silently.
        if (imported.refused)
        {
            Utilities::YMessageBox ("Patch group import error.", true);
            return;
        }

        if (imported.group == nullptr)
            return;

        // A group that imported but failed to write still refreshes the display.
        if (! imported.written)
            YExceptionPatchListWrite().showErrorDialog();

        if (controller != nullptr)
            controller->RequestMessage (new InstContUpdateUI (UpdateTab));

        updateBankPatch();
    }
    else if (choice == SL_ModalWindow::secondResult)
    {
        auto* group = GetCurrentPatchset();

        if (group == nullptr)
            return;

        // A name read from an outside file proposes no path outside the export folder.
        const auto proposed = AppInfo::getExportPath() + juce::File::getSeparatorString()
                              + juce::File::createLegalFileName (groups.getTextAt (groups.getCurrentRow(), 0)) + "."
                              + PatchFormat::groupExtension;
        juce::String chosen;

        if (Utilities::SFileDialogSave (proposed, PatchFormat::groupExtension, chosen, this))
            StorePatchset (group, chosen, true);
    }
}

void SectionLibrarian::PushedPatchClear()
{
    if (! confirm())
        return;

    auto* group = GetCurrentPatchset();
    auto* patch = GetCurrentPatch();

    // Outside a user group, only the display is refreshed.
    if (isUserGroup (group) && patch != nullptr && library != nullptr)
    {
        if (! PatchLibrary (*library).erasePatch (*group, *patch))
            YExceptionPatchListWrite().showErrorDialog();

        // The erased patch becomes the edit buffer and is then sent to the pedal, so the editor
        // shows what the cell now holds.
        CopyPatchToEditbuf (patch);

        if (controller != nullptr)
        {
            controller->DirectCall (Codes::SendEditBuf, 0, 0, 0, &patch->patch);
            controller->DirectCall (Codes::SetEditedSnapshot, 0, 0, 0, nullptr);
            controller->RequestMessage (new InstContUpdateUI (UpdateEditor));
            controller->RequestMessage (new InstContUpdateUI (UpdatePedalAssign));
        }
    }

    _updatePatchDisp();
    patches.scrollToFit();
    repaint();
}

void SectionLibrarian::PushedPatchImportExport()
{
    const int choice = runChooser (Chooser::patchImportExport);

    if (choice == SL_ModalWindow::firstResult)
    {
        auto* group = GetCurrentPatchset();

        // Only a user group can receive an imported patch.
        if (! isUserGroup (group))
            return;

        juce::String chosen;

        if (! Utilities::SFileDialogOpen ({}, PatchFormat::patchExtension, chosen, this))
            return;

        auto* patch = GetCurrentPatch();

        if (patch == nullptr)
            return;

        YXMLDocument document{ juce::File (chosen) };
        auto* root = document.getRoot();

        // The patch is read into a copy first: a refused file leaves the current patch as it was.
        PatchData imported (*patch);

        if (root != nullptr && imported.ImportXML (root) && library != nullptr)
        {
            if (! PatchLibrary (*library).importPatch (*group, *patch, imported))
                YExceptionPatchListWrite().showErrorDialog();

            _updatePatchDisp();
            _changeBankAndPatch();
        }
        else
        {
            Utilities::YMessageBox ("Patch import error.", true);
        }
    }
    else if (choice == SL_ModalWindow::secondResult)
    {
        auto* patch = GetCurrentPatch();

        if (patch == nullptr)
            return;

        // The proposed name is the cell's shown text.
        const auto proposed =
            AppInfo::getExportPath() + juce::File::getSeparatorString()
            + juce::File::createLegalFileName (patches.getTextAt (patches.getCurrentRow(), patches.getCurrentColumn()))
            + "." + PatchFormat::patchExtension;
        juce::String chosen;

        if (Utilities::SFileDialogSave (proposed, PatchFormat::patchExtension, chosen, this))
            ExportPatch (patch, chosen);
    }
}

void SectionLibrarian::PushedPatchStore()
{
    auto* group = GetCurrentPatchset();

    if (! isUserGroup (group))
        return;

    // The Tool Set's edit buffer is written over the current patch.
    if (auto* patch = GetCurrentPatch(); patch != nullptr && toolSetEditBuf != nullptr && library != nullptr)
    {
        if (! PatchLibrary (*library).storePatch (*group, *patch, *toolSetEditBuf))
            YExceptionPatchListWrite().showErrorDialog();
    }

    _updatePatchDisp();
    patches.scrollToFit();
    repaint();
}

void SectionLibrarian::PushedPatchStoreAs()
{
    StoreAs dialog (controller);
    // The dialog opens at the current group and patch.
    dialog.setBankIdx (groups.getCurrentRow());
    dialog.setPatchIdx (GetCurrentDispPatchIndex());
    dialog.setBounds (storeAs.rect());
    dialog.setVisible (true);

    if (runDialog)
        runDialog (dialog, StoreAs::title);

    if (! dialog.isExecuted())
    {
        // Brings the section forward without taking the keyboard focus.
        toFront (false);
        return;
    }

    const int b = dialog.getBankIdx(), t = dialog.getPatchIdx();
    auto* target = GetPatchset (b);
    // The source is read before the selection moves, so the stored name is that of the previously
    // chosen patch.
    auto* source = GetCurrentPatch();

    // The target must be a user group and a valid index; otherwise only the display is refreshed.
    if (isUserGroup (target) && juce::isPositiveAndBelow (t, PatchSet::numPatches))
    {
        const auto name = source != nullptr ? source->GetName() : juce::String();
        groups.setCurrent (b, 0, false);
        patches.setCurrent (t % rows, t / rows, false);

        if (toolSetEditBuf != nullptr && library != nullptr
            && ! PatchLibrary (*library).storePatch (*target, target->getPatch (t), *toolSetEditBuf, &name))
            YExceptionPatchListWrite().showErrorDialog();
    }

    _updatePatchDisp();
    patches.scrollToFit();
    _changeBankAndPatch();
    toFront (false);
}

//==============================================================================
void SectionLibrarian::_rereadLibrary()
{
    // The chosen group stays chosen by its file, wherever the new list puts it.
    const auto* group = GetCurrentPatchset();
    // Empty when no group is chosen; a group whose file no longer exists then leaves row 0, as set
    // by fillGroupTable.
    const auto file = group != nullptr ? group->file : juce::String();

    if (library != nullptr)
        library->reread();

    UpdatePatchsetDispAndCalculate();

    // If two groups share a file, the later row wins.
    if (library != nullptr)
        for (int i = 0; i < library->getList().size(); ++i)
            if (library->getList()[i]->file == file)
                groups.setCurrent (i, 0, false);

    // updateBankPatch keeps the row chosen above, because it reads it back before refilling.
    updateBankPatch();
}

bool SectionLibrarian::canUndo() const { return library != nullptr && library->getHistory().canUndo(); }

bool SectionLibrarian::canRedo() const { return library != nullptr && library->getHistory().canRedo(); }

bool SectionLibrarian::undo() { return _undoOrRedo (true); }

bool SectionLibrarian::redo() { return _undoOrRedo (false); }

bool SectionLibrarian::_undoOrRedo (bool undoing)
{
    // Not while a name is being typed: its editor takes its own undo, and the cells are about to
    // change.
    if (library == nullptr || ! (undoing ? canUndo() : canRedo()) || groups.getEditingLabel() != nullptr
        || patches.getEditingLabel() != nullptr)
        return false;

    auto& history = library->getHistory();
    // The name is taken before the step, because the history moves afterwards.
    const auto name = undoing ? history.getUndoName() : history.getRedoName();
    const auto done = undoing ? history.undo (library->getTrash()) : history.redo (library->getTrash());

    // The library is reread and the tab refreshed even when the step failed, since part of it may
    // have been applied.
    _rereadLibrary();

    if (controller != nullptr)
        controller->RequestMessage (new InstContUpdateUI (UpdateTab));

    // The message reads, for example, "Undo Rename failed: " followed by the error and a full
    // stop.
    if (done.failed())
        Utilities::YMessageBox ((undoing ? "Undo " : "Redo ") + name + " failed: " + done.getErrorMessage() + ".",
                                true);

    return done.wasOk();
}

juce::ApplicationCommandTarget* SectionLibrarian::getNextCommandTarget() { return findFirstTargetParentComponent(); }

void SectionLibrarian::getAllCommands (juce::Array<juce::CommandID>&)
{
    // Undo and Redo go to the main component whatever has the focus: it asks the controller which
    // history holds what the user did last, and passes them on here when it is the library's.
}

void SectionLibrarian::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const bool undoing = id == CommandIds::undo;

    if (! undoing && id != CommandIds::redo)
        return;

    // Without a library, the empty history gives empty names and inactive items.
    auto& history = library != nullptr ? library->getHistory() : emptyHistory();
    const auto name = undoing ? history.getUndoName() : history.getRedoName();
    // With undo name "Move Patch" the item reads "Undo Move Patch"; with no name it reads just
    // "Undo".
    info.setInfo (juce::String (undoing ? "Undo" : "Redo") + (name.isNotEmpty() ? " " + name : juce::String()), {},
                  "Edit", 0);
    // Undo takes Cmd+Z; redo takes Cmd+Shift+Z and also Cmd+Y.
    info.addDefaultKeypress ('z', undoing ? juce::ModifierKeys::commandModifier
                                          : juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

    if (! undoing)
        info.addDefaultKeypress ('y', juce::ModifierKeys::commandModifier);

    info.setActive (undoing ? canUndo() : canRedo());
}

bool SectionLibrarian::perform (const InvocationInfo& info)
{
    // Undo and redo count as handled even when the step was refused.
    if (info.commandID == CommandIds::undo)
        undo();
    else if (info.commandID == CommandIds::redo)
        redo();
    else
        return false;

    return true;
}

LibraryHistory& SectionLibrarian::emptyHistory()
{
    // Created on first use and shared by every librarian.
    static LibraryHistory none;
    return none;
}

//==============================================================================
void SectionLibrarian::midiReceived (const MidiRecvEv& ev)
{
    // exchange returns the previous flag, so a burst of edit-buffer messages queues only one
    // refresh.
    if (ev.kind != RecvEditBuf || refreshPending.exchange (true))
        return;

    juce::MessageManager::callAsync (
        [self = safeSelf]
        {
            // A section deleted before the call runs is skipped.
            if (auto* section = self.getComponent())
            {
                // The flag is cleared before Update, so a message that arrives during the refresh
                // queues another one.
                section->refreshPending = false;
                section->Update();
            }
        });
}

void SectionLibrarian::updateButtonFor (juce::Component* source)
{
    auto* group = GetCurrentPatchset();
    const bool user = isUserGroup (group);
    source->setEnabled (user);
    // The standard cursor is used for a user group, and the no-drag cursor otherwise.
    source->setMouseCursor (user ? YCursors::getInstance()->getCurStandard() : YCursors::getInstance()->getCurNoDrag());
}

void SectionLibrarian::mouseMove (const juce::MouseEvent& e)
{
    auto* source = e.eventComponent;

    // The state is refreshed on hover, because the chosen group may have changed since the button
    // was last updated.
    if (source != nullptr
        && (source == &buttons[eraseButton] || source == &buttons[storeButton] || source == patchImportButton))
        updateButtonFor (source);
}

void SectionLibrarian::mouseExit (const juce::MouseEvent&)
{
    // An existing tooltip is hidden; none is created.
    if (auto* tip = ToolTipEx::getInstanceWithoutCreating())
    {
        tip->hide();
        tip->repaint();
    }
}

void SectionLibrarian::paint (juce::Graphics& g) { K390::PictureScale::drawAt (g, skin, 0, 0); }

} // namespace K390
