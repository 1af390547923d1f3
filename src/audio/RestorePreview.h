// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/EditBuf.h"

#include <vector>

namespace K390
{
class PatchSet;

/** What restoring a patch group would change in the pedal's memory: the places whose patch, as
    the pedal stores it (fields cut to their widths, the name to eight characters), differs
    between what the pedal holds and what the group would write there, with the names on both
    sides.

    A restore writes the group's places from 0 on, as many as the pedal holds and at most the
    group's count; the places past that are neither written nor listed. A place holding the
    default patch ("No Name" with the pedal's default values) counts as empty.

    A plain value: made on any thread, read on any.
*/
class RestorePreview
{
public:
    /** One place that a restore of the whole group would change. */
    struct Row
    {
        int place = 0;
        juce::String pedalName, groupName;
        /** The place holds the default patch on that side. */
        bool pedalEmpty = false, groupEmpty = false;
    };

    /** Compares the pedal's patches `pedal` (its memory, place 0 first: as many as it holds)
        with the first `limit` places of `group`. */
    static RestorePreview compare (const std::vector<EditBuf>& pedal, const PatchSet& group, int limit);

    /** Whether `a` and `b` are the same patch as the pedal stores them. */
    static bool sameOnPedal (const EditBuf& a, const EditBuf& b);

    /** Whether `patch` is the default patch as the pedal stores it. */
    static bool isEmpty (const EditBuf& patch);

    /** The places that differ, in order. */
    std::vector<Row> rows;

    /** How many places a restore of the whole group writes. */
    int placesToWrite = 0;

    /** The places of rows, in order: what a restore of only the changed places writes. */
    std::vector<int> changedPlaces() const;

    /** Whether the pedal already holds every patch a restore would write. */
    bool isIdentical() const noexcept { return rows.empty(); }
};

} // namespace K390
