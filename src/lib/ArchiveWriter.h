// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

/** Packs a folder tree into the application's archive container (ArchiveFormat.h).

    The archive is reproducible: each folder's children are stored in name order. Symbolic links
    are not followed (they are left out, with a line in the log). Everything written reads back as
    it was: a name that ArchiveReader would not give back as itself (bytes that are not UTF-8) or
    would refuse (a backslash) is refused here. The archive is written to a temporary file and
    renamed into place, so a failure leaves whatever `target` held before.
*/
class ArchiveWriter
{
public:
    /** Writes the archive of `folder` to `target`. Answers false, with one line in the log (and
        the reason, without the log's prefix, in `failure` when given), when `folder` is missing or
        not a folder, a file cannot be read, a file is 2 GiB or larger, a name is not valid UTF-8,
        holds a backslash or does not fit its field, folders nest deeper than a reader accepts, the
        archive would exceed 2 GiB, or the archive cannot be written. */
    bool archive (const juce::File& folder, const juce::File& target, juce::String* failure = nullptr);
};
