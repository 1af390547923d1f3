// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "LibraryHistory.h"

#include "OutputFile.h"
#include "Utilities.h"

namespace K390
{
namespace
{
// Records and restores file contents for undo and redo of the librarian's actions. begin() reads
// each named file through read() and stores its gzip-compressed bytes, or the fact that it was
// absent, in a Change. commit() compares those entries with the disk and pushes the Change onto
// undoSteps only when some file differs. undo() and redo() move the newest step between the two
// stacks through swap(). swap() first captures the current contents with takeNow(), then writes
// every entry back with put(), rolling back the entries already written when one fails. The
// captured contents then replace the step's entries, so the same step can later be swapped back
// the other way.
juce::MemoryBlock compress (const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;

    {
        // The compressor sits in its own scope so that it is destroyed, flushing its last
        // compressed bytes into `out`, before the block is taken; 9 is the strongest compression
        // level.
        juce::GZIPCompressorOutputStream zipped (out, 9);
        zipped.write (data.getData(), data.getSize());
    }

    return out.getMemoryBlock();
}

juce::MemoryBlock decompress (const juce::MemoryBlock& packed)
{
    // Passing false makes the stream read the block in place instead of keeping its own copy.
    juce::MemoryInputStream in (packed, false);
    juce::GZIPDecompressorInputStream unzipped (in);
    juce::MemoryBlock data;
    unzipped.readIntoMemoryBlock (data);
    return data;
}

/** What `file` holds now: its bytes, or that it does not exist. False (with the reason) when
    something is there that is not a regular file of bounded size. */
bool read (const juce::File& file, bool& exists, juce::MemoryBlock& data, juce::String& error)
{
    // A symbolic link counts as existing even when its target is missing, so a dangling link goes
    // to readRegularFile instead of being treated as no file.
    exists = file.exists() || file.isSymbolicLink();
    // The block is emptied even when the file is missing, so a caller never sees bytes from an
    // earlier read.
    data.reset();

    if (! exists)
        return true;

    const auto result = Utilities::readRegularFile (file, LibraryHistory::maxFileBytes, data);

    if (result.failed())
        error = file.getFullPathName() + ": " + result.getErrorMessage();

    return result.wasOk();
}
} // namespace

LibraryHistory::Change LibraryHistory::begin (const juce::String& name, const juce::Array<juce::File>& files) const
{
    Change change;
    change.name = name;

    for (const auto& file : files)
    {
        Change::Entry entry;
        entry.file = file;
        juce::MemoryBlock data;
        juce::String error;

        // A failed read marks the whole change invalid, but the loop goes on, so every unreadable
        // file is logged and still gets an entry; commit() later drops the change.
        if (! read (file, entry.exists, data, error))
        {
            juce::Logger::writeToLog ("The librarian cannot undo \"" + name + "\": " + error + ".");
            change.valid = false;
        }

        // Only existing files get packed bytes; a missing file keeps an empty block with exists
        // false.
        if (entry.exists)
            entry.packed = compress (data);

        change.entries.push_back (std::move (entry));
    }

    return change;
}

// Nothing is read from disk: the entry keeps exists false, so undoing the action sends the made
// file to the trash through put().
void LibraryHistory::fileMade (Change& change, const juce::File& file)
{
    Change::Entry entry;
    entry.file = file;
    change.entries.push_back (std::move (entry));
}

bool LibraryHistory::commit (Change change)
{
    // An invalid change, or one naming no files, is dropped without touching either stack.
    if (! change.valid || change.entries.empty())
        return false;

    bool changed = false;

    for (const auto& entry : change.entries)
    {
        bool exists = false;
        juce::MemoryBlock now;
        juce::String error;

        // If any file cannot be read now, the step is not kept.
        if (! read (entry.file, exists, now, error))
            return false;

        // Once changed is true, the short-circuit skips decompression, but each remaining file is
        // still read, so a later unreadable file still rejects the step. Example: a file absent
        // before and present now differs on exists alone.
        changed = changed || exists != entry.exists || (exists && now != decompress (entry.packed));
    }

    if (! changed)
        return false;

    undoSteps.push_back (std::move (change));
    // A newly kept step makes the undone steps unreachable, so they are forgotten.
    redoSteps.clear();
    tell (HistoryEvent::done);
    return true;
}

juce::String LibraryHistory::getUndoName() const { return undoSteps.empty() ? juce::String() : undoSteps.back().name; }

juce::String LibraryHistory::getRedoName() const { return redoSteps.empty() ? juce::String() : redoSteps.back().name; }

juce::Result LibraryHistory::undo (const TrashFunction& trash)
{
    if (undoSteps.empty())
        return juce::Result::fail ("there is nothing to undo");

    auto step = std::move (undoSteps.back());
    undoSteps.pop_back();
    // The step is already off its stack; on failure it returns to the same stack unchanged, and on
    // success it moves to the other stack holding the contents just replaced.
    const auto result = swap (step, trash);
    (result.wasOk() ? redoSteps : undoSteps).push_back (std::move (step));

    if (result.wasOk())
        tell (HistoryEvent::undone);

    return result;
}

juce::Result LibraryHistory::redo (const TrashFunction& trash)
{
    if (redoSteps.empty())
        return juce::Result::fail ("there is nothing to redo");

    auto step = std::move (redoSteps.back());
    redoSteps.pop_back();
    const auto result = swap (step, trash);
    (result.wasOk() ? undoSteps : redoSteps).push_back (std::move (step));

    if (result.wasOk())
        tell (HistoryEvent::redone);

    return result;
}

void LibraryHistory::clear()
{
    undoSteps.clear();
    redoSteps.clear();
    tell (HistoryEvent::cleared);
}

void LibraryHistory::tell (HistoryEvent e)
{
    if (onChange != nullptr)
        onChange (e);
}

size_t LibraryHistory::getKeptBytes() const
{
    size_t bytes = 0;

    // Only compressed bytes of both stacks are counted; entries for missing files add zero.
    for (const auto* steps : { &undoSteps, &redoSteps })
        for (const auto& step : *steps)
            for (const auto& entry : step.entries)
                bytes += entry.packed.getSize();

    return bytes;
}

bool LibraryHistory::takeNow (const Change& step, Change& now, juce::String& error)
{
    // `now` is filled in the same entry order as `step`, so swap() can pair the entries by index.
    now.name = step.name;

    for (const auto& entry : step.entries)
    {
        Change::Entry current;
        current.file = entry.file;
        juce::MemoryBlock data;

        // Stops at the first unreadable file and leaves `now` partly filled; swap() then fails
        // before anything is written.
        if (! read (entry.file, current.exists, data, error))
            return false;

        if (current.exists)
            current.packed = compress (data);

        now.entries.push_back (std::move (current));
    }

    return true;
}

bool LibraryHistory::put (const Change::Entry& entry, const TrashFunction& trash, juce::String& error)
{
    // Exists false means the file must not be there: an absent file (not even a dangling link)
    // needs nothing; otherwise it goes through `trash`, and an empty trash function fails.
    if (! entry.exists)
    {
        if (! entry.file.exists() && ! entry.file.isSymbolicLink())
            return true;

        const auto moved = trash ? trash (entry.file) : juce::Result::fail ("there is no trash to move it to");

        if (moved.failed())
            error = entry.file.getFullPathName() + " cannot go to the trash: " + moved.getErrorMessage();

        return moved.wasOk();
    }

    const auto data = decompress (entry.packed);
    const auto written = OutputFile::write (entry.file, [&data] (juce::OutputStream& out)
                                            { return out.write (data.getData(), data.getSize()); });

    if (written.failed())
        error = entry.file.getFullPathName() + " cannot be written: " + written.getErrorMessage();

    return written.wasOk();
}

juce::Result LibraryHistory::swap (Change& step, const TrashFunction& trash)
{
    Change now;
    juce::String error;

    // Capturing happens before any write, so a failure here leaves every file untouched.
    if (! takeNow (step, now, error))
        return juce::Result::fail (error);

    for (size_t i = 0; i < step.entries.size(); ++i)
    {
        if (! put (step.entries[i], trash, error))
        {
            // What was already put back is undone again, so that the files stay as one whole.
            for (size_t j = 0; j < i; ++j)
            {
                juce::String ignored;
                // Errors while rolling back are ignored, so the error from entry i is the one
                // returned.
                put (now.entries[j], trash, ignored);
            }

            return juce::Result::fail (error);
        }
    }

    // On success the step now holds the contents from before the swap, so the next swap in the
    // other direction restores them.
    step.entries = std::move (now.entries);
    return juce::Result::ok();
}

} // namespace K390
