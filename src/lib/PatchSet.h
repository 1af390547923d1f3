// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "PatchData.h"
#include "PatchFormat.h"

#include <array>

namespace K390
{

/** One patch group: a name and the 100 patches of the pedal's memory, slot i being pedal patch i,
    read from and written to a patch group file (see PatchFormat).

    A group made by the library (or read from one of the application's preset files) knows its
    file. Groups whose every patch carries a keyword are presets: read-only in the librarian and
    searchable. Each patch points back to its group and knows its slot. Message thread.
*/
class PatchSet : public UserData
{
public:
    PatchSet();

    /** A group with the default patch in every slot, no name and no file (preset and count stay). */
    void New();

    /** Reads a group element (its name is not examined): false when it has no "Product" of exactly
        "P4v" or no "Patches/PatchData", and when more than 100 elements follow the first
        PatchData (a group holds the pedal's 100 patches; nothing is read then). Every element
        from the first PatchData on counts as a patch; count becomes the number read, the slots
        after them keep what they held. The group becomes a preset when every patch read has a
        keyword. After a refusal getReadError() says why. */
    bool ReadXML (juce::XmlElement* e) override;

    /** Appends Product, Version, Name and all 100 patches, whatever count is; false for null. */
    bool WriteXML (juce::XmlElement* e) override;

    /** Writes the group to `path` as a patch group file, through a temporary file renamed into
        place: a failed write leaves the old file as it was. Answers whether it was written. */
    bool writeToFile (const juce::File& path);

    /** Reads the group file `path` into this group; false when it is not a regular file of at most
        PatchFormat::maxGroupFileSize bytes, cannot be parsed or ReadXML() refuses it (with the
        reason in `reason` when given). Logs nothing. The file field is not changed. */
    bool readFromFile (const juce::File& path, juce::String* reason = nullptr);

    /** Why the last ReadXML() refused its element; empty after a success. */
    const juce::String& getReadError() const noexcept { return readError; }

    PatchData& getPatch (int slot) { return patches[(size_t) slot]; }
    const PatchData& getPatch (int slot) const { return patches[(size_t) slot]; }

    static constexpr int numPatches = PatchFormat::patchesPerGroup;

    juce::String name;
    std::array<PatchData, numPatches> patches;
    /** Full path of the group's file; empty until it is saved or loaded. */
    juce::String file;
    /** One of the application's presets: every patch read carried a keyword. */
    bool preset = false;
    /** How many PatchData elements the file held (at most 100). */
    int count = numPatches;

private:
    juce::String readError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSet)
};

/** Writes `patch` as a single patch file (root "PatchData", Product first) to `path`, through a
    temporary file renamed into place. */
bool writePatchFile (PatchData& patch, const juce::File& path);

} // namespace K390
