// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ModuleCatalogue.h"

#include "AppInfo.h"
#include "Utilities.h"
#include "YXMLDocument.h"
#include "YXMLParser.h"

namespace
{
// Answers the first child of the document element whose tag is "COMPEFX", case ignored, so any
// elements before it are skipped; null when there is none, which makes loadFromText() answer false
// with an empty catalogue.
juce::XmlElement* firstCategoryOf (juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (SE_ModuleCatalogue::firstCategoryTag))
            return child;

    return nullptr;
}

// Only the first entry has to be tagged "Type": nextElement() then takes every later element,
// whatever its tag.
juce::XmlElement* firstEntryOf (juce::XmlElement& category)
{
    for (auto* child : category.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (SE_ModuleCatalogue::entryTag))
            return child;

    return nullptr;
}

/** The next sibling that is an element (text between elements is not an entry). */
juce::XmlElement* nextElement (juce::XmlElement* e)
{
    // A do-while, so `e` always moves at least one sibling on; text nodes are skipped until an
    // element or the end (null) is reached.
    do
        e = e->getNextElement();
    while (e != nullptr && e->isTextElement());

    return e;
}
} // namespace

bool SE_ModuleCatalogue::LoadModuleName()
{
    return LoadModuleName (juce::File (AppInfo::getResourcePath()).getChildFile (fileName));
}

bool SE_ModuleCatalogue::LoadModuleName (const juce::File& file)
{
    // Emptied before the file check, so a missing file also leaves the catalogue empty.
    nodes.clearQuick();

    if (!file.existsAsFile())
        return false;

    return loadFromText (Utilities::loadTextFile (file, YXMLDocument::maxFileSize));
}

bool SE_ModuleCatalogue::loadFromText (const juce::String& xmlText)
{
    // Emptied again because callers may come here directly, without LoadModuleName().
    nodes.clearQuick();

    juce::String error;
    const auto root = YXMLParser::parse (xmlText, error);

    if (root == nullptr)
        return false;

    auto* categoryElement = firstCategoryOf (*root);

    if (categoryElement == nullptr)
        return false;

    // Numbers the categories 1 to 9 in document order. A file with eleven category elements keeps
    // nine nodes; a file with five keeps five, and getCategory() answers null for 6 to 9.
    for (int number = 1; categoryElement != nullptr && number <= maxCategories;
         ++number, categoryElement = nextElement (categoryElement))
    {
        SE_ModuleInfosNode node (number);
        // Only the drive and amplifier lists fill `modeling`; for the other categories it stays
        // empty and isModeling() answers false.
        const bool hasModeling = number == catDrive || number == catAmp;

        for (auto* entry = firstEntryOf (*categoryElement); entry != nullptr; entry = nextElement (entry))
        {
            // The key is the element's text; a missing or empty "name" attribute shows the key
            // itself.
            const auto key = entry->getAllSubText();
            const auto name = entry->getStringAttribute ("name");
            node.keys.add (key);
            node.names.add (name.isNotEmpty() ? name : key);

            if (hasModeling)
                node.modeling.add (entry->getIntAttribute ("modeling", 0) == 1);
        }

        nodes.add (node);
    }

    return true;
}

const SE_ModuleInfosNode* SE_ModuleCatalogue::getCategory (int category) const
{
    // isPositiveAndNotGreaterThan lets 0 through, and `category > 0` refuses it. With nine nodes,
    // category 9 reads index 8 and category 10 gives null.
    return juce::isPositiveAndNotGreaterThan (category, nodes.size()) && category > 0
               ? &nodes.getReference (category - 1)
               : nullptr;
}

SE_ModuleInfosNode* SE_ModuleCatalogue::getCategory (int category)
{
    return juce::isPositiveAndNotGreaterThan (category, nodes.size()) && category > 0
               ? &nodes.getReference (category - 1)
               : nullptr;
}

bool SE_ModuleCatalogue::GetModuleInfo (SE_ModuleInfo& info, int category, const K390::EditBuf& patch,
                                        int* cabinet) const
{
    // An empty node stands in for a category the file lacks, so every lookup then gives an empty
    // key and name.
    static const SE_ModuleInfosNode none;

    const auto entries = [this] (int c) -> const SE_ModuleInfosNode&
    {
        const auto* node = getCategory (c);
        return node != nullptr ? *node : none;
    };

    // Drive parameter 1 is read once because the amplifier case also indexes by the drive's type.
    const int typeOfDrive = patch.getPrm (catDrive, 1);

    switch (category)
    {
        case catEffects:
        case catModulation:
        case catDelay:
        case catReverb:
        {
            // Parameter 1 is the type number; a type past the list gives an empty key and name
            // (nothing to load).
            const int type = patch.getPrm (category, 1);
            info = {category, entries (category).getKey (type), entries (category).getName (type)};
            return true;
        }

        case catDrive:
        {
            const auto& drives = entries (catDrive);
            // A modelling drive loads the fixed shield key but keeps its own listed name.
            info = {category,
                    drives.isModeling (typeOfDrive) ? juce::String (keyShieldDrive) : drives.getKey (typeOfDrive),
                    drives.getName (typeOfDrive)};
            return true;
        }

        case catEq:
            info = {category, {}, nameEq};
            return true;

        case catNoiseReduction:
            // Noise reduction always shows entry 0. The cabinet is parameter 2 divided by 10, so a
            // value of 35 gives cabinet 3.
            info = {category, entries (catNoiseReduction).getKey (0), entries (catNoiseReduction).getName (0)};

            if (cabinet != nullptr)
                *cabinet = patch.getPrm (catNoiseReduction, 2) / 10;

            return true;

        case catAmp:
        {
            const auto& amps = entries (catAmp);

            // The amplifier reuses the drive's type number as its own index; a drive that is not a
            // model shows UltraClean as both key and name.
            if (amps.isModeling (typeOfDrive))
                info = {category, amps.getKey (typeOfDrive), amps.getName (typeOfDrive)};
            else
                info = {category, keyUltraClean, keyUltraClean};

            return true;
        }

        case catCabinet:
            // The cabinet number is derived the same way as in the noise reduction case.
            GetCabiName (info, patch.getPrm (catNoiseReduction, 2) / 10);
            return true;

        default:
            return false;
    }
}

void SE_ModuleCatalogue::GetCabiName (SE_ModuleInfo& info, int c) const
{
    info.category = catCabinet;

    // Cabinet c reads entry c - 1, so c = 1 is the first entry. If category 9 is absent from the
    // file, key and name are both empty.
    if (c != 0 && c != cabinetForcedOff)
    {
        const auto* cabinets = getCategory (catCabinet);
        info.key = cabinets != nullptr ? cabinets->getKey (c - 1) : juce::String();
        info.name = cabinets != nullptr ? cabinets->getName (c - 1) : juce::String();
    }
    else
    {
        info.key = keyShieldCabinet;
        info.name = nameCabinetOff;
    }
}
