// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "EditBuf.h"
#include "SearchTarget.h"

namespace K390
{
class PatchSet;

/** One patch of a patch group: its parameters and name (the edit buffer), its search keywords
    and tooltip, and where it belongs (its group and its place there, 0-99).

    Copying copies every field; the edit buffer is copied by its assignment, so the copy has a
    lock of its own. Message thread (a copy may travel to another thread).
*/
class PatchData : public SearchTarget
{
public:
    PatchData() = default;
    PatchData (const PatchData& other);
    PatchData& operator= (const PatchData& other);

    /** Reads one PatchData element: name, tooltip, the non-empty keywords (the first "Keyword"
        child of "Keywords" and every element after it) and the parameters. Sets the read flag;
        false only for a null element. */
    bool ReadXML (juce::XmlElement* e) override;

    /** Appends "Name", "Tooltip", an empty "Keywords" and the parameters; false for null. */
    bool WriteXML (juce::XmlElement* e) override;

    /** Reads a single patch file's root: it must be exactly "PatchData" (letter case included)
        and hold a "Product" of exactly "P4v"; otherwise false and nothing is read. */
    bool ImportXML (juce::XmlElement* e);

    /** Appends "Product" and then what WriteXML() writes. */
    bool ExportXML (juce::XmlElement* e);

    juce::String GetName() const override { return patch.getName(); }
    void SetName (const juce::String& newName) override { patch.setName (newName); }

    /** The parameters; the edit buffer's name is the patch's name. */
    EditBuf patch;

    /** ImportXML() found the right device in the file. */
    bool productAccepted = false;
    /** The patch was read from a file. */
    bool read = false;
    /** Reading found at least one non-empty keyword. */
    bool hasKeywords = false;
    /** The group the patch belongs to (not owned). */
    PatchSet* owner = nullptr;
    /** The patch's place in its group. */
    int index = 0;

private:
    JUCE_LEAK_DETECTOR (PatchData)
};

} // namespace K390
