// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RestorePreview.h"

#include "lib/MidiCodec.h"
#include "lib/PatchSet.h"

#include <cstring>

namespace K390
{

bool RestorePreview::sameOnPedal (const EditBuf& a, const EditBuf& b)
{
    // Both patches are packed into the byte image the pedal stores, so fields cut to their widths
    // and the shortened name compare as the pedal would keep them; a byte comparison then decides.
    juce::uint8 imageA[PackedPatch::size], imageB[PackedPatch::size];
    PackEditBuf (imageA, &a);
    PackEditBuf (imageB, &b);
    return std::memcmp (imageA, imageB, sizeof (imageA)) == 0;
}

bool RestorePreview::isEmpty (const EditBuf& patch)
{
    // Built once, on the first call, from New(): the default patch that emptiness is judged
    // against.
    static const EditBuf empty = []
    {
        EditBuf e;
        e.New();
        return e;
    }();

    return sameOnPedal (patch, empty);
}

RestorePreview RestorePreview::compare (const std::vector<EditBuf>& pedal, const PatchSet& group, int limit)
{
    RestorePreview preview;
    // The smaller of the pedal's count and `limit`, held within 0…numPatches; e.g. 100 pedal
    // places with limit 50 give 50, and a negative limit gives 0.
    preview.placesToWrite = juce::jlimit (0, PatchSet::numPatches, juce::jmin ((int) pedal.size(), limit));

    for (int place = 0; place < preview.placesToWrite; ++place)
    {
        const auto& before = pedal[(size_t) place];
        const auto& after = group.getPatch (place).patch;

        // Unchanged places get no row, so an empty `rows` means the restore changes nothing.
        if (sameOnPedal (before, after))
            continue;

        Row row;
        row.place = place;
        // Names are cut to the length the pedal keeps.
        row.pedalName = before.getName().substring (0, PackedPatch::nameLength);
        row.groupName = after.getName().substring (0, PackedPatch::nameLength);
        row.pedalEmpty = isEmpty (before);
        row.groupEmpty = isEmpty (after);
        preview.rows.push_back (row);
    }

    return preview;
}

std::vector<int> RestorePreview::changedPlaces() const
{
    std::vector<int> places;

    for (const auto& row : rows)
        places.push_back (row.place);

    return places;
}

} // namespace K390
