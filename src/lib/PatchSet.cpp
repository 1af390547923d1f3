// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PatchSet.h"

#include "Utilities.h"
#include "YXMLDocument.h"

namespace K390
{
namespace
{
// Example of a refusal it opens: "not a patch group of the P4v (it holds no patches)".
juce::String notAGroup() { return "not a patch group of the " + juce::String (PatchFormat::product); }
} // namespace

PatchSet::PatchSet()
{
    // Every slot knows its place from the start, so a patch of a group that was never read (a new
    // group, a backup) is recorded with its own number when it becomes the current patch.
    for (int i = 0; i < numPatches; ++i)
    {
        patches[(size_t) i].owner = this;
        patches[(size_t) i].index = i;
    }
}

// owner and index are not touched, so every slot still points to this group at its own number.
void PatchSet::New()
{
    name.clear();
    file.clear();

    for (auto& p : patches)
        p.patch.New();
}

bool PatchSet::ReadXML (juce::XmlElement* e)
{
    // Cleared first so that a success leaves it empty.
    readError.clear();

    if (e == nullptr)
    {
        readError = "not an XML document";
        return false;
    }

    auto* product = YXMLLib::search (e, PatchFormat::productTag);

    if (product == nullptr || product->getAllSubText() != PatchFormat::product)
    {
        readError = notAGroup();
        return false;
    }

    auto* p = YXMLLib::search (e, juce::String (PatchFormat::patchesTag) + "/" + PatchFormat::patchTag);

    if (p == nullptr)
    {
        readError = notAGroup() + " (it holds no patches)";
        return false;
    }

    // Counted before anything is read, so a refusal leaves name and patches untouched; every later
    // sibling counts, whatever its tag, and a 101st is refused.
    int elements = 0;

    for (auto* q = p; q != nullptr; q = q->getNextElement())
    {
        if (++elements > numPatches)
        {
            readError = "more than " + juce::String (numPatches) + " patches";
            return false;
        }
    }

    name = YXMLLib::searchGetString (e, PatchFormat::nameTag);

    int read = 0;
    // A single patch without a keyword keeps the group from becoming a preset; preset is only ever
    // raised here, never cleared.
    bool everyOneHasKeywords = true;

    for (; p != nullptr && read < numPatches; p = p->getNextElement(), ++read)
    {
        auto& patch = patches[(size_t) read];
        patch.ReadXML (p);
        patch.owner = this;
        patch.index = read;
        everyOneHasKeywords = everyOneHasKeywords && patch.hasKeywords;
    }

    // Slots from count on keep what they held before the read.
    count = read;

    if (everyOneHasKeywords)
        preset = true;

    return true;
}

bool PatchSet::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    YXMLLib::Appender appender (e);
    appender.addTagAndText (PatchFormat::productTag, PatchFormat::product);
    appender.addTagAndText (PatchFormat::versionTag, PatchFormat::version);
    appender.addTagAndText (PatchFormat::nameTag, name);

    // All 100 slots are written whatever count is, so a group read with fewer patches is saved
    // with 100.
    YXMLLib::Appender list (appender.add (PatchFormat::patchesTag));

    for (auto& patch : patches)
        patch.WriteXML (list.add (PatchFormat::patchTag));

    return true;
}

bool PatchSet::writeToFile (const juce::File& path)
{
    juce::XmlElement root (PatchFormat::groupRoot);
    // WriteXML fails only for null, which root is not.
    WriteXML (&root);
    return Utilities::writeXmlAtomically (path, root);
}

bool PatchSet::readFromFile (const juce::File& path, juce::String* reason)
{
    // Read here rather than by the document, so that the caller's line is the only one logged.
    juce::String error;
    const auto text = Utilities::loadTextFile (path, PatchFormat::maxGroupFileSize, &error);

    if (error.isEmpty())
    {
        YXMLDocument document (text);
        auto* root = document.getRoot();

        // A parse failure is reported as no group, with the parser's message.
        if (root == nullptr)
            error = notAGroup() + " (" + document.getLastParseError() + ")";
        else if (! ReadXML (root))
            error = readError;
    }

    // reason is written on success too, then empty.
    if (reason != nullptr)
        *reason = error;

    return error.isEmpty();
}

bool writePatchFile (PatchData& patch, const juce::File& path)
{
    // Only the root's tag is set here; ExportXML fills in the rest.
    juce::XmlElement root (PatchFormat::patchTag);
    patch.ExportXML (&root);
    return Utilities::writeXmlAtomically (path, root);
}

} // namespace K390
