// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "UndoOrder.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace K390
{

/** Undo and redo of what the librarian does to its files.

    A step remembers, for each file one action changed (a group's file, the order file, a group
    file made or deleted), what the file held before the action: its bytes, or that there was no
    file. Undoing the step puts that back, after taking what the file holds now into the step, so
    that redoing puts exactly that back in turn: every undo and redo leaves the files byte for
    byte as they were at that point. Files are written through a temporary file renamed into
    place; a file that did not exist at that point goes to the trash, never deleted. The bytes
    are kept compressed; a step that would change nothing is not kept.

    Usage: begin() before an action names the files it may change (and fileMade() the ones it
    made that did not exist before), commit() after it keeps the step when a file changed.

    Message thread only.
*/
class LibraryHistory
{
public:
    /** Moves a file to the trash; the result says why when it could not. */
    using TrashFunction = std::function<juce::Result (const juce::File&)>;

    /** The largest file a step keeps: a group file or the order file is far smaller. */
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

    /** What the files of an action held before it, between begin() and commit(). */
    class Change
    {
    public:
        Change() = default;

        /** Whether it can become a step: every file named was a regular file or nothing. */
        bool isValid() const noexcept { return valid; }

    private:
        friend class LibraryHistory;

        struct Entry
        {
            juce::File file;
            bool exists = false;
            juce::MemoryBlock packed; // the bytes, compressed
        };

        juce::String name;
        std::vector<Entry> entries;
        bool valid = true;
    };

    LibraryHistory() = default;

    /** Told of each step kept, undone or redone and of every clearing, after it happened. */
    std::function<void (HistoryEvent)> onChange;

    /** Takes what `files` hold now, for the action `name` ("Rename", "Delete Group" ...). */
    Change begin (const juce::String& name, const juce::Array<juce::File>& files) const;

    /** Adds `file` to `change` as a file the action made: there was none before it. */
    static void fileMade (Change& change, const juce::File& file);

    /** Keeps `change` as the newest step when any of its files now holds something else than
        before, and forgets the steps that could be redone. Answers whether it was kept. */
    bool commit (Change change);

    bool canUndo() const noexcept { return ! undoSteps.empty(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }

    /** The action the next undo or redo takes back or does again; empty when there is none. */
    juce::String getUndoName() const;
    juce::String getRedoName() const;

    /** Puts the files of the newest step back as they were before it, using `trash` for files
        that did not exist then. Ok, or why not: then every file is as it was before the call
        and the step stays where it was. */
    juce::Result undo (const TrashFunction& trash);

    /** Does the newest undone step again, as undo() does. */
    juce::Result redo (const TrashFunction& trash);

    /** Forgets every step. */
    void clear();

    int getNumUndo() const noexcept { return (int) undoSteps.size(); }
    int getNumRedo() const noexcept { return (int) redoSteps.size(); }

    /** The bytes the steps keep (compressed), for the benchmark and the log. */
    size_t getKeptBytes() const;

private:
    /** What every file of a step holds now, into `now`; false when one is not a regular file. */
    static bool takeNow (const Change& step, Change& now, juce::String& error);
    static bool put (const Change::Entry& entry, const TrashFunction& trash, juce::String& error);
    static juce::Result swap (Change& step, const TrashFunction& trash);
    void tell (HistoryEvent e);

    std::vector<Change> undoSteps, redoSteps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryHistory)
};

} // namespace K390
