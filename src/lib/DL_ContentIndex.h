// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

/** Builds the static tree a download server hosts from a content folder:

        FOLDER/patchgroups/NAME.xml          one patch group each
        FOLDER/patchgroups/NAME.txt          (optional) the group's comment
        FOLDER/rhythms/NAME/                 one rhythm: exactly one song file, the description
                                             (".xml") and MIDI file of each pattern it plays
        FOLDER/rhythms/NAME/comment.txt      (optional) the rhythm's comment; the song's own
                                             comment otherwise

    The index is written (through a temporary file) to FOLDER + DL_Core::indexPath; its URLs point
    at the files where they lie, so the tree works as soon as FOLDER is served at the base URL.
    Items are listed in file name order; rhythms are numbered from 1 in that order. Hidden files
    are left out. A group or song the application could not read, a rhythm whose song names a
    pattern the folder lacks, or a file name that a URL could not carry as it stands (only
    letters, digits and "._-+()" are served) is refused: nothing is written then. */
class DL_ContentIndex
{
public:
    /** The names (display names, or file or folder names) of the items to mark as new. */
    juce::StringArray newItems;

    /** The time written as LastTime; the current time when null. */
    juce::Time publishTime{ 0 };

    /** Writes the index of `folder` for `baseUrl` (http or https). Ok, or every reason for a
        refusal, one a line. `summary` gets one line per item listed. */
    juce::Result build (const juce::File& folder, const juce::String& baseUrl, juce::StringArray& summary) const;

    /** Whether `name` may be served under its own name. */
    static bool isServableName (const juce::String& name);
};
