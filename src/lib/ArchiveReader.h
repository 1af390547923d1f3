// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Reads the application's archive container (ArchiveFormat.h): resource archives entry by entry,
    and whole packages.

    Archives are outside input. Every count, size and offset is checked against the file and the
    record that encloses it, nesting is limited, and nothing is read outside a name's field; a
    malformed archive answers false (or an empty result), never more. Only regular files are opened
    (a pipe or a device is refused at once instead of being waited on). Names are UTF-8 as stored.

    All functions may be called from any thread. getBinary() keeps the last few archives it read
    open, each folder's entries indexed by name the first time a lookup enters it, for as long as
    the file system reports the same file (device, inode, size, modification and change times): an
    archive replaced or rewritten is opened and indexed afresh. The other functions open the
    archive themselves each time.
*/
class ArchiveReader
{
public:
    /** True when `file` starts with the archive signature. False when it cannot be read. */
    static bool isArchive (const juce::File& file);

    /** Unpacks the whole archive into `folder` (created when missing). Entry names that could
        reach outside the folder ("", ".", "..", names with a separator) are refused, and so are
        two entries of the same path and an existing symbolic link in the way, or anything but a
        regular file in a file's place (a folder, a pipe, a device: left alone): the whole call then
        answers false, as it does for any malformed archive or any file that cannot be written.
        Each file is written whole through a temporary file beside it. What was unpacked before a
        failure stays in `folder`. The reason for a false answer, naming the entry or folder it
        concerns, goes to the log and to `why` when given. */
    static bool extractAll (const juce::File& archive, const juce::File& folder, juce::String* why = nullptr);

    /** Reads one entry. `path` names it as if the archive were a folder: for example
        ".../resources/Common.yrc/resource/knob.png". Names inside the archive are compared
        without regard to letter case. A `path` naming an ordinary file reads that file instead.
        False (with `size` 0) when the entry is missing, empty or unreadable. */
    static bool getBinary (const juce::String& path, juce::MemoryBlock& data, int& size);

    /** getBinary, then image decoding; a null image when either fails. */
    static juce::Image createImage (const juce::String& path);

    /** getBinary, then the bytes decoded as UTF-8 text (Utilities::decodeText); empty when the
        entry cannot be read. */
    static juce::String createString (const juce::String& path);

    /** One entry as listed by forEachEntry. */
    struct Entry
    {
        juce::String path; // inside the archive, folders joined by '/'
        bool isFolder = false;
        int size = 0; // a file's length, or the length of a folder's whole record
    };

    /** Calls `visit` for every entry, depth first in stored order (a folder before its content),
        checking each folder record as extractAll does before visiting its entries. False for a
        malformed archive (with the reason in `error` when given), in which case `visit` has seen
        the entries before the fault. */
    static bool forEachEntry (const juce::File& archive, const std::function<void (const Entry&)>& visit,
                              juce::String* error = nullptr);
};
