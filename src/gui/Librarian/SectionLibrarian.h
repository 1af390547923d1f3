// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "PatchdataEditableTable.h"
#include "PatchsetEditableTable.h"
#include "audio/MidiRecvEv.h"
#include "lib/EditBuf.h"
#include "lib/EngineOwner.h"
#include "lib/LibraryHistory.h"

#include <atomic>
#include <functional>

namespace K390
{
class PatchData;
class RestorePreviewWindow;
struct PedalRun;
class PatchManager;
class PatchSet;

/** The librarian page of the tab section: the list of patch groups on disk, the patch grid of the
    chosen group, and the buttons that make, delete, import, export, back up and restore groups
    and erase, import, export and store patches.

    Choosing a patch makes it the current patch at once: it goes to the pedal and becomes the
    Tool Set's edit buffer. Preset groups are read-only. The page keeps no copy of the library:
    it reads it at every refresh and writes every change to the group's file at once.

    A Ctrl+click on a patch lists how it differs from the chosen one, by effect and control.

    Renames, moves, erases, stores, imports, new groups and group deletions can be undone and
    redone back to the start of the run (the library's history): the Edit menu's Undo and Redo
    (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y) come here when the step they take back or do again is the
    library's (the user acted here last), wherever the keyboard focus is, and the files follow
    each step.

    A restore first shows what it would change (the pedal's patches against the group's) and lets
    the user restore all, only the changed places, or nothing; before it writes, the pedal's memory
    is backed up into a group named "Before restore" and the time. Every restore is read
    back and verified.

    Message thread, except midiReceived().
*/
class SectionLibrarian : public juce::Component,
                         public juce::DragAndDropContainer,
                         public juce::ApplicationCommandTarget,
                         private juce::Button::Listener,
                         private EditableTableListener
{
public:
    /** The buttons, in the order of the layout (group row, then patch row). */
    enum ButtonId
    {
        newGroupButton = 0,
        deleteGroupButton,
        groupImportExportButton,
        backupRestoreButton,
        eraseButton,
        patchImportExportButton,
        storeButton,
        storeAsButton,
        numButtons
    };

    /** The choosers the page shows. */
    enum class Chooser
    {
        backupRestore,
        groupImportExport,
        patchImportExport
    };

    /** `controller` (not owned) answers the direct calls; `toolSetEditBuf` (not owned) is the
        Tool Set's edit buffer that store and erase copy to and from. Either may be null. */
    SectionLibrarian (EngineOwner* controller, EditBuf* toolSetEditBuf);
    ~SectionLibrarian() override;

    /** Reads the library again and repaints (the tab section's update); while a name is being
        edited only repaints. */
    void Update();

    /** Writes `group` to `path` (through a temporary file renamed into place). A failed write
        keeps the old file and shows the file error. With `notify`, the tab section refreshes. */
    void StorePatchset (PatchSet* group, const juce::String& path, bool notify);

    /** Writes `patch` to `path` as a single patch file; answers whether it was written. */
    bool ExportPatch (PatchData* patch, const juce::String& path);

    /** The name group `index` of `list` shows: its own, with " (2)", " (3)" ... after it when
        groups above it have the same name. */
    static juce::String shownGroupName (const juce::OwnedArray<PatchSet>& list, int index);

    /** The local time as a backup's name, "%Y%m%d_%H%M%S". */
    static juce::String GetAvailableBackupName (juce::Time when = juce::Time::getCurrentTime());

    /** The name of the group a restore keeps the pedal's memory in: beforeRestorePrefix, then
        the backup's name (first, so that the list's narrow column tells it from a backup). */
    static juce::String beforeRestoreName (juce::Time when = juce::Time::getCurrentTime());
    static constexpr const char* beforeRestorePrefix = "Before restore";

    /** How old a reading of the pedal's memory may be to stand for the pedal in a restore's
        preview (the backup made before the restore always reads it again). */
    static constexpr int recentReadingMs = 5 * 60 * 1000;

    PatchSet* GetPatchset (int index) const;
    PatchSet* GetCurrentPatchset() const;
    PatchData* GetCurrentPatch() const;
    /** The current place in the grid: column * 5 + row. */
    int GetCurrentDispPatchIndex() const;

    /** Copies the parameters (not the name) of `patch` into the Tool Set's edit buffer. */
    void CopyPatchToEditbuf (PatchData* patch);

    /** Lists how the patch at place `index` of the shown group differs from the chosen patch (a
        Ctrl+click on it). */
    void showDifferences (int index);

    /** The preview of restoring the chosen group, the pedal read as a restore reads it; null
        when there is no group or the pedal could not be read (the error shown). */
    std::unique_ptr<RestorePreviewWindow> previewRestoreOfChosenGroup();

    /** The actions of the buttons. */
    void PushedPatchsetNew();
    void PushedPatchsetDelete();
    void PushedPatchsetImportExport();
    void PushedPatchsetRestore();
    void PushedPatchClear();
    void PushedPatchImportExport();
    void PushedPatchStore();
    void PushedPatchStoreAs();

    /** A message from the pedal (MIDI input thread): when the pedal reports a whole patch (it
        chose another one) the page refreshes, on the message thread. */
    void midiReceived (const MidiRecvEv& ev);

    /** Undo and Redo of the library's history: the files go back (or forward) one step and the
        page reads the library again. A step that cannot be applied changes nothing and says why.
        Answers whether a step was applied. */
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

    //==============================================================================
    // Undo and Redo of the library's history, passed on by the main component (the page lists
    // no command of its own: every command goes on to the main component).
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    PatchsetEditableTable& getGroupTable() noexcept { return groups; }
    PatchdataEditableTable& getPatchTable() noexcept { return patches; }
    juce::ImageButton& getButton (ButtonId id) noexcept { return buttons[id]; }
    PatchManager* getLibrary() const noexcept { return library; }

    /** Runs a modal dialog (a chooser, or the store dialog titled `title`) and answers its
        result. The page shows them in a dialog window; tests answer them instead. */
    std::function<int (juce::Component& dialog, const juce::String& title)> runDialog;

    /** Fills `table` with the groups of `library` (rows, scroll bar, column width, names and
        file dates); the configuration the page and the store dialog share. */
    static void fillGroupTable (PatchsetEditableTable& table, PatchManager* library, int rowsWithoutLibrary);

    /** Shows `group` in `table`: a preset shows its patches down as many columns as they need
        (places past its end cannot be chosen); a user group shows all 100. Null empties it. */
    static void fillPatchTable (PatchdataEditableTable& table, PatchSet* group);

    /** Makes the chooser `kind` (an SL_ModalWindow) with its pictures. */
    static std::unique_ptr<juce::Component> createChooser (Chooser kind);

    /** The colours of the librarian's lists (also the store dialog's): quiet wells with the accent
        for the chosen cell. */

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    void buttonClicked (juce::Button* b) override;
    bool tableCellWillChange (EditableTable* table, int column, int row) override;
    void tableCellChanged (EditableTable* table, int column, int row) override;
    bool tableCellWillChange (EditableTable* table, juce::String& text, int column, int row) override;
    void tableCellDropped (EditableTable* table, int toColumn, int toRow, int fromColumn, int fromRow) override;

    void InitCtrl();
    void UpdatePatchsetDispAndCalculate();
    void SetPatchsetTabelText();
    void _updatePatchDisp();
    void updateBankPatch();
    void _changeBankAndPatch();
    int runChooser (Chooser kind);
    void updateButtonFor (juce::Component* source);
    bool isUserGroup (const PatchSet* group) const;

    /** A restore of `group` through its preview, with the backup before it. */
    void _restoreWithPreview (PatchSet& group);
    /** Reads the pedal into `pedal` (a recent reading will do, as `read` then says) and makes the
        preview of restoring `group`; null when the pedal could not be read. */
    std::unique_ptr<RestorePreviewWindow> _previewOf (const PatchSet& group, PatchSet& pedal, PedalRun& read);
    /** Reads the library again, keeping the chosen group chosen. */
    void _rereadLibrary();
    bool _undoOrRedo (bool undo);
    static LibraryHistory& emptyHistory();

    EngineOwner* controller;
    EditBuf* toolSetEditBuf;
    PatchManager* library = nullptr;
    /** The import button of the patch import/export chooser while it is open. */
    juce::Component* patchImportButton = nullptr;
    PatchsetEditableTable groups;
    PatchdataEditableTable patches;
    juce::ImageButton buttons[numButtons];
    juce::Image skin;
    /** Made on the message thread, so that the MIDI input thread only copies it. */
    juce::Component::SafePointer<SectionLibrarian> safeSelf{ this };
    std::atomic<bool> refreshPending{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionLibrarian)
};

} // namespace K390
