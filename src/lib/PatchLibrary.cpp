// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PatchLibrary.h"

#include "lib/EditBuf.h"
#include "lib/PatchData.h"
#include "lib/PatchManager.h"
#include "lib/PatchSet.h"

namespace K390
{

PatchLibrary::PatchLibrary (PatchManager& libraryToUse) : library (libraryToUse) {}

// The step enters the history only when passed to commit().
LibraryHistory::Change PatchLibrary::begin (const juce::String& name, const juce::Array<juce::File>& files)
{
    return library.getHistory().begin (name, files);
}

void PatchLibrary::commit (LibraryHistory::Change change) { library.getHistory().commit (std::move (change)); }

// Copies the numModules × numParams grid through getPrm and setPrm, so the name, kept outside it,
// stays.
void PatchLibrary::copyParameters (const EditBuf& from, EditBuf& to)
{
    for (int m = 0; m < EditBuf::numModules; ++m)
        for (int p = 0; p < EditBuf::numParams; ++p)
            to.setPrm (m, p, from.getPrm (m, p));
}

bool PatchLibrary::renameGroup (PatchSet& group, const juce::String& name)
{
    auto change = begin ("Rename Group", { juce::File (group.file) });
    const auto before = group.name;
    group.name = name;

    if (! group.writeToFile (juce::File (group.file)))
    {
        // A failed write puts the old name back and leaves the step uncommitted, so memory, file
        // and history agree.
        group.name = before;
        return false;
    }

    commit (std::move (change));
    return true;
}

bool PatchLibrary::renamePatch (PatchSet& group, int index, const juce::String& name)
{
    // getPatch does not check index, which must be 0 to 99.
    auto& patch = group.getPatch (index);
    auto change = begin ("Rename Patch", { juce::File (group.file) });
    const auto before = patch.GetName();
    patch.SetName (name);

    if (! group.writeToFile (juce::File (group.file)))
    {
        patch.SetName (before);
        return false;
    }

    commit (std::move (change));
    return true;
}

void PatchLibrary::moveGroup (int from, int to)
{
    auto change = begin ("Move Group", { library.getOrderFile() });
    // Places outside the list change nothing, yet the step is committed.
    library.patchListInsert (from, to);
    commit (std::move (change));
}

bool PatchLibrary::movePatch (PatchSet& group, int from, int to)
{
    // Checked before the step begins, so a refused move leaves everything as it was.
    if (! juce::isPositiveAndBelow (from, PatchSet::numPatches) || ! juce::isPositiveAndBelow (to, PatchSet::numPatches))
        return false;

    auto change = begin ("Move Patch", { juce::File (group.file) });
    const PatchData moved (group.getPatch (from));
    // Example: from 2 to 5, slots 2, 3, 4 take 3, 4, 5 and slot 5 takes the old 2; from 5 to 2,
    // slots 5, 4, 3 take 4, 3, 2 and slot 2 takes the old 5.
    const int step = from < to ? 1 : -1;

    for (int i = from; i != to; i += step)
        group.getPatch (i) = group.getPatch (i + step);

    group.getPatch (to) = moved;

    // Each slot of the range gets its own number back, whatever the copies above left in index.
    for (int i = juce::jmin (from, to); i <= juce::jmax (from, to); ++i)
        group.getPatch (i).index = i;

    const bool written = group.writeToFile (juce::File (group.file));
    // Committed even after a failed write, as the patches stay moved in memory.
    commit (std::move (change));
    return written;
}

PatchSet* PatchLibrary::newGroup()
{
    // The new group's file does not exist yet; it joins the step through fileMade once written.
    auto change = begin ("New Group", { library.getOrderFile() });

    if (! library.patchListNew())
        return nullptr;

    auto* group = library.getList().getLast();
    LibraryHistory::fileMade (change, juce::File (group->file));
    // patchListNew only appends, so the order file is written here.
    library.saveOrder();
    commit (std::move (change));
    return group;
}

void PatchLibrary::deleteGroup (PatchSet& group)
{
    auto change = begin ("Delete Group", { juce::File (group.file), library.getOrderFile() });

    // A deletion that left the list empty makes a new empty group at once, recorded in the same
    // step so one undo takes both back.
    if (library.patchListDelete (&group) && library.getList().isEmpty() && library.patchListNew())
        LibraryHistory::fileMade (change, juce::File (library.getList().getLast()->file));

    // Rewritten whether or not the deletion worked, since patchListDelete leaves the order file
    // alone.
    library.saveOrder();
    commit (std::move (change));
}

PatchLibrary::Import PatchLibrary::importGroup (const juce::File& file)
{
    // Read first: a file that is no group of this pedal leaves no new group behind.
    PatchSet imported;
    imported.New();
    Import result;

    if (! imported.readFromFile (file))
    {
        result.refused = true;
        return result;
    }

    auto change = begin ("Import Group", { library.getOrderFile() });

    // Leaves group null and refused false; patchListNew has shown its error.
    if (! library.patchListNew())
        return result;

    auto* group = library.getList().getLast();
    LibraryHistory::fileMade (change, juce::File (group->file));

    // The new group takes the file's name and patches, in its own new file.
    group->readFromFile (file);
    result.group = group;
    // readFromFile above leaves the file field alone, so this writes the group's own new file;
    // slots the imported file lacks stay default patches from patchListNew.
    result.written = group->writeToFile (juce::File (group->file));
    library.saveOrder();
    commit (std::move (change));
    return result;
}

bool PatchLibrary::erasePatch (PatchSet& group, PatchData& patch)
{
    auto change = begin ("Erase", { juce::File (group.file) });

    {
        const juce::ScopedLock sl (patch.patch.getLock());
        patch.patch.New();
    }

    const bool written = group.writeToFile (juce::File (group.file));
    commit (std::move (change));
    return written;
}

bool PatchLibrary::importPatch (PatchSet& group, PatchData& patch, const PatchData& imported)
{
    auto change = begin ("Import Patch", { juce::File (group.file) });
    // Copied first so the target slot's owner and index survive the assignment below.
    PatchData taken (imported);
    taken.owner = patch.owner;
    taken.index = patch.index;
    patch = taken;
    const bool written = group.writeToFile (juce::File (group.file));
    commit (std::move (change));
    return written;
}

bool PatchLibrary::storePatch (PatchSet& group, PatchData& patch, const EditBuf& from, const juce::String* name)
{
    auto change = begin (name != nullptr ? "Store As" : "Store", { juce::File (group.file) });

    {
        const juce::ScopedLock patchLock (patch.patch.getLock());
        const juce::ScopedLock fromLock (from.getLock());
        copyParameters (from, patch.patch);
    }

    // Only "Store As" renames; copyParameters never touches the name.
    if (name != nullptr)
        patch.SetName (*name);

    const bool written = group.writeToFile (juce::File (group.file));
    commit (std::move (change));
    return written;
}

} // namespace K390
