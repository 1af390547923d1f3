// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

/** One downloadable item of the server's index: a patch group or a rhythm song with the files
    that make it up. A plain value; any thread. */
class DL_ItemInfo
{
public:
    /** What an item is. */
    enum Kind
    {
        patchGroup = 0,
        rhythm = 1,
        unset = 10000
    };

    /** The name shown in the lists. */
    juce::String name;

    /** The full URL of each file, in index order. */
    juce::StringArray urls;

    /** The file name of the URL marked as the song (rhythms only; empty otherwise). */
    juce::String songFile;

    /** The description shown under the name (may be empty). */
    juce::String comment;

    int kind = unset;

    /** A number shown beside a rhythm item; -1 when the index gives none. */
    int rhythmNumber = -1;

    /** The index marks the item as new. */
    bool isNew = false;

    /** The number of files. */
    int GetFileNums() const noexcept { return urls.size(); }

    /** The file name of URL `index`: what follows its last "/", taken as it stands (never
        percent-decoded). Empty for a URL that ends with "/" or an index out of range. */
    juce::String GetFilename (int index) const;

    /** The last "/"-separated piece of `url`, as it stands. */
    static juce::String fileNameOf (const juce::String& url);

    /** Whether the URL at `index` is the item's song file. */
    bool isSongFile (int index) const
    {
        return kind == rhythm && songFile.isNotEmpty() && GetFilename (index) == songFile;
    }
};
