// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PatchData.h"

#include "PatchFormat.h"
#include "YXMLLib.h"

namespace K390
{

// Copies the base and every field. `owner` is a plain pointer, so the copy points to the same
// group.
PatchData::PatchData (const PatchData& other)
    : SearchTarget (other),
      patch (other.patch),
      productAccepted (other.productAccepted),
      read (other.read),
      hasKeywords (other.hasKeywords),
      owner (other.owner),
      index (other.index)
{
}

PatchData& PatchData::operator= (const PatchData& other)
{
    // Guards self-assignment.
    if (this == &other)
        return *this;

    // The base part is assigned first, then each field in the copy constructor's order.
    SearchTarget::operator= (other);
    patch = other.patch;
    productAccepted = other.productAccepted;
    read = other.read;
    hasKeywords = other.hasKeywords;
    owner = other.owner;
    index = other.index;
    return *this;
}

bool PatchData::ReadXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    // The read flag is set before parsing, even when patch.ReadXML() later fails.
    read = true;
    patch.setName (YXMLLib::searchGetString (e, PatchFormat::nameTag));
    tooltip = YXMLLib::searchGetString (e, PatchFormat::tooltipTag);
    // Keywords are cleared first, so reading again replaces them rather than adding to them.
    keywords.clear();
    hasKeywords = false;

    // Finds the first "Keyword" under "Keywords", then walks every following sibling whatever its
    // tag. Trimmed empty texts are skipped.
    if (auto* keyword = YXMLLib::search (e, juce::String (PatchFormat::keywordsTag) + "/" + PatchFormat::keywordTag))
    {
        for (; keyword != nullptr; keyword = keyword->getNextElement())
        {
            const auto text = keyword->getAllSubText().trim();

            if (text.isEmpty())
                continue;

            keywords.add (text);
            hasKeywords = true;
        }
    }

    // The result is the edit buffer's.
    return patch.ReadXML (e);
}

bool PatchData::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    {
        // The appender lives in its own block, so it has ended before the parameters are appended.
        YXMLLib::Appender appender (e);
        appender.addTagAndText (PatchFormat::nameTag, patch.getName());
        appender.addTagAndText (PatchFormat::tooltipTag, tooltip);
        // An empty "Keywords" element is written; keywords are not saved.
        appender.add (PatchFormat::keywordsTag);
    }

    return patch.WriteXML (e);
}

bool PatchData::ImportXML (juce::XmlElement* e)
{
    // Reset first, so every early return leaves it false.
    productAccepted = false;

    if (e == nullptr || e->getTagName() != PatchFormat::patchTag)
        return false;

    auto* product = YXMLLib::search (e, PatchFormat::productTag);

    // The product text must match exactly, without trimming.
    if (product == nullptr || product->getAllSubText() != PatchFormat::product)
        return false;

    productAccepted = true;
    return ReadXML (e);
}

bool PatchData::ExportXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    // "Product" is appended before the rest, then WriteXML() adds the patch.
    YXMLLib::addTagAndText (e, PatchFormat::productTag, PatchFormat::product);
    return WriteXML (e);
}

} // namespace K390
