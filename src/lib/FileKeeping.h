// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Copying and keeping aside files that come from outside, bounded so that nothing can make the
    application wait forever or fill the disk.

    A path the user or another program controls may name a pipe (opening it waits for a writer),
    a device such as /dev/zero (reading it never ends) or a link to either. Only regular files
    (or links to them) are ever copied or kept aside here: their size is known when they are
    opened, and a copy never reads more than that. Everything else is refused, with the reason,
    and left where it is.
*/
namespace FileKeeping
{
/** The largest file keepAside() moves aside: far beyond any document the application writes. */
constexpr juce::int64 maxKeptAsideBytes = 64 * 1024 * 1024;

/** Whether `file` is a regular file (or a link to one); otherwise what it is ("it is a pipe" ...).
    Never opens it. */
juce::Result checkRegularFile (const juce::File& file);

/** Moves `file`, which could not be used, aside as `file` + `suffix` (or `file` + `suffix` + "2",
    "3" ... when that name is taken), so that the application can write a new one in its place
    while the old content stays available to the user. The file is renamed, never copied, and only
    when it is a regular file (a link to one is renamed itself) of at most `maxBytes`; a pipe, a
    device, a folder or a larger file is refused and left as it is. Answers the new place, or why
    the file was not moved (in the result's error message). */
juce::Result keepAside (const juce::File& file, juce::File& keptAs, const juce::String& suffix = ".bad",
                        juce::int64 maxBytes = maxKeptAsideBytes);

/** Copies the regular file `source` (or the regular file a link leads to) to `target`, which must
    not exist yet. Reads exactly the size the source had when it was opened, so a file that grows
    meanwhile cannot make the copy endless. Every write is checked: a full disk fails the copy and
    removes the incomplete `target`. Anything but a regular file is refused without waiting on it. */
juce::Result copyRegularFile (const juce::File& source, const juce::File& target);

/** Copies the folder `source` into the new folder `target` (which must not exist yet) with its
    regular files and sub-folders. Entries that are neither (pipes, devices, sockets, links to
    folders or to nothing) are skipped and reported through `skipped` (each with its reason, when
    given); entries for which `leaveOut` answers true are left out silently. The first failure
    (a file that cannot be read, a full disk) ends the copy; what was copied until then stays in
    `target` for the caller to remove. */
juce::Result copyFolder (const juce::File& source, const juce::File& target,
                         const std::function<bool (const juce::File&)>& leaveOut = {},
                         juce::StringArray* skipped = nullptr);

/** The reason copyFolder() gives for an entry it skipped because its name is not valid UTF-8. */
constexpr const char* notUtf8Text = "its name is not UTF-8";

/** Copies `source` to `target` as copyFolder() does, into a hidden sibling of `target` first that
    is renamed into place only when the whole copy succeeded; on failure nothing is left at
    `target` or beside it. `target` must not exist yet. */
juce::Result copyFolderWhole (const juce::File& source, const juce::File& target,
                              const std::function<bool (const juce::File&)>& leaveOut = {},
                              juce::StringArray* skipped = nullptr);

/** What whyNotWritable() answers when it finds no reason. */
constexpr const char* unknownWriteFailure = "the write failed";

/** Why `file` could not be written, found after the fact: its folder missing or not a folder, no
    write permission, a read-only or full file system, or the file not a regular one.
    unknownWriteFailure when none of these shows. */
juce::String whyNotWritable (const juce::File& file);
} // namespace FileKeeping
