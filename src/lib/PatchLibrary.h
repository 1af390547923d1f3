// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "LibraryHistory.h"

#include <juce_core/juce_core.h>

namespace K390
{

class EditBuf;
class PatchData;
class PatchManager;
class PatchSet;

/** The librarian's operations on a library of patch groups. Each writes the files it changes
    (the groups' documents and the order file) and records one step of the library's history,
    named as the Edit menu shows it ("Undo Rename Group"), so that undo and redo put those files
    back byte for byte.

    A group write that fails is reported by the answer (false), for the caller to tell the user;
    a rename that could not be written is taken back in memory and records no step, every other
    operation keeps its step, as what it changed in memory stays. Only user groups are given:
    the caller refuses preset groups. Message thread. */
class PatchLibrary
{
public:
    explicit PatchLibrary (PatchManager& library);

    /** "Rename Group": the group takes `name`. */
    bool renameGroup (PatchSet& group, const juce::String& name);

    /** "Rename Patch": patch `index` of the group takes `name`. */
    bool renamePatch (PatchSet& group, int index, const juce::String& name);

    /** "Move Group": the group at `from` goes to `to` in the library's order. */
    void moveGroup (int from, int to);

    /** "Move Patch": patch `from` goes to `to`, the patches between shift by one towards `from`,
        and every patch of that range knows its place again. False (and nothing changes) when a
        place is outside the group; otherwise whether the group was written. */
    bool movePatch (PatchSet& group, int from, int to);

    /** "New Group": a new empty group at the end of the order; null when none could be made. */
    PatchSet* newGroup();

    /** "Delete Group": the group's file goes to the trash (through the history); when it was the
        last group, a new empty one takes its place. */
    void deleteGroup (PatchSet& group);

    /** What importGroup() did. */
    struct Import
    {
        PatchSet* group = nullptr; // the new group; null when none was made
        bool refused = false;      // the file is no group of this pedal (nothing changed)
        bool written = false;      // the new group's file was written
    };

    /** "Import Group": a new group with the name and patches of `file`, in its own new file. A
        file that is no group of this pedal is refused and nothing changes; a group the library
        cannot make leaves none (the library has said why). */
    Import importGroup (const juce::File& file);

    /** "Erase": the patch becomes the empty patch. */
    bool erasePatch (PatchSet& group, PatchData& patch);

    /** "Import Patch": the patch takes what `imported` holds, keeping its owner and place. */
    bool importPatch (PatchSet& group, PatchData& patch, const PatchData& imported);

    /** "Store", or "Store As" when `name` is given (the patch also takes that name): every
        parameter of `from` (the Tool Set's edit buffer) into the patch; the patch keeps its name
        otherwise. */
    bool storePatch (PatchSet& group, PatchData& patch, const EditBuf& from, const juce::String* name = nullptr);

    /** Every parameter of `from` into `to`; the name stays. Takes neither's lock. */
    static void copyParameters (const EditBuf& from, EditBuf& to);

private:
    LibraryHistory::Change begin (const juce::String& name, const juce::Array<juce::File>& files);
    void commit (LibraryHistory::Change change);

    PatchManager& library;
};

} // namespace K390
