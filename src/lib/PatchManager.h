// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "LibraryHistory.h"
#include "PatchSet.h"

namespace K390
{

/** The patch library: every patch group file of the user's patch group folder, in the order the
    order file "OrderInf.xml" gives (groups it does not name follow, by file name).

    The library owns its groups. Every change of the list that concerns files (a new group, an
    import, a move, a deletion) writes the files at once; the failures the user must see are shown
    as YExceptionPatchListWrite. A deleted group's file goes to the trash (setTrash()), never
    deleted. The library keeps the librarian's history of file changes (getHistory()). Message
    thread only.
*/
class PatchManager
{
public:
    /** The start of the log line for a group file that cannot be read (describeReadFailure()). */
    static constexpr const char* logReadFailed = "Failed reading the patch group";

    /** The log line for a group file that cannot be read: logReadFailed, the group's name (its
        file's, as the librarian lists a group it cannot read), its file and why. */
    static juce::String describeReadFailure (const juce::File& file, const juce::String& reason);

    PatchManager() = default;
    virtual ~PatchManager() = default;

    /** (Re)builds the list from the patch group folder (created from the presets on first use). */
    void init();

    /** (Re)builds the list from `folder` instead. Each group file that cannot be read is skipped
        with one log line naming it and the reason. A quit asked for meanwhile ends the scan early. */
    void initFrom (const juce::File& folder);

    /** The groups in display order. The library keeps ownership. */
    juce::OwnedArray<PatchSet>& getList() noexcept { return list; }

    /** The group at `index`, or null. */
    PatchSet* getGroup (int index) const noexcept { return list[index]; }

    /** The group whose file is `file`: its full path, or its file name alone (as a Tool Set
        document records it); null when none is. */
    PatchSet* findGroup (const juce::String& file) const;

    /** Creates an empty group named "New Patch Group NNN" (the first free number from 001) with its
        own file in the patch group folder, and appends it. False (the error shown, the list
        unchanged) when no number up to 999 is free or the file cannot be written. */
    bool patchListNew();

    /** Appends the group file `f` (which stays where it is) and rewrites the order file. False when
        `f` does not exist or is not a patch group of this pedal. */
    bool patchListImport (const juce::File& f);

    /** Moves the group at `from` to `to` (the others shift) and rewrites the order file; answers
        whether the order file was written. False for places outside the list. */
    bool patchListInsert (int from, int to);

    /** Moves `g`'s file to the trash and, when that worked, deletes the group (a group whose file
        is already gone goes too). False (the error shown, the group kept) when the file cannot go
        to the trash (or there is none) or `g` is not in the list. The order file is not
        rewritten. */
    bool patchListDelete (PatchSet* g);

    /** Where deleted group files go (the owner hands in the user's desktop trash). Without one,
        no group file is deleted. */
    void setTrash (LibraryHistory::TrashFunction trashToUse) { trash = std::move (trashToUse); }
    const LibraryHistory::TrashFunction& getTrash() const noexcept { return trash; }

    /** The librarian's undo and redo of its file changes, kept for the whole run. */
    LibraryHistory& getHistory() noexcept { return history; }

    /** Writes the order file in list order; answers whether it was written. */
    bool saveOrder();

    /** The folder init() last read (the patch group folder unless initFrom() named another). */
    const juce::File& getFolder() const noexcept { return folder; }

    /** The order file of the library's folder. */
    juce::File getOrderFile() const { return currentFolder().getChildFile (PatchFormat::orderFileName); }

    /** Reads the library's folder again (after its files were changed behind the list's back,
        as undo and redo do). */
    void reread() { initFrom (currentFolder()); }

    /** The name patchListNew() gives the group with `number`. */
    static juce::String newGroupName (int number);

    static constexpr const char* newGroupBaseName = "New Patch Group";
    static constexpr int lastNewGroupNumber = 999;

private:
    juce::File currentFolder() const;

    juce::OwnedArray<PatchSet> list;
    juce::File folder;
    LibraryHistory::TrashFunction trash;
    LibraryHistory history;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchManager)
};

} // namespace K390
