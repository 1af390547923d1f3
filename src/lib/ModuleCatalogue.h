// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "EditBuf.h"

#include <juce_core/juce_core.h>

/** Display values of one parameter of one effect type, indexed by the parameter's raw value
    (filled by the search section). */
class SE_ModulePrms : public juce::Array<float>
{
public:
    SE_ModulePrms() = default;
    SE_ModulePrms (const SE_ModulePrms&) = default;
    SE_ModulePrms& operator= (const SE_ModulePrms&) = default;
    virtual ~SE_ModulePrms() = default;
};

/** The value lists of one effect type, one per parameter the search section compares. */
class SE_ModulePrmsTable : public juce::Array<SE_ModulePrms>
{
public:
    SE_ModulePrmsTable() = default;
    SE_ModulePrmsTable (const SE_ModulePrmsTable&) = default;
    SE_ModulePrmsTable& operator= (const SE_ModulePrmsTable&) = default;
    virtual ~SE_ModulePrmsTable() = default;
};

/** One category of the module catalogue: its entries in file order, the entry's place being the
    type number the pedal uses. */
class SE_ModuleInfosNode
{
public:
    SE_ModuleInfosNode() = default;
    explicit SE_ModuleInfosNode (int categoryNumber)
        : category (categoryNumber)
    {
    }
    SE_ModuleInfosNode (const SE_ModuleInfosNode&) = default;
    SE_ModuleInfosNode& operator= (const SE_ModuleInfosNode&) = default;
    virtual ~SE_ModuleInfosNode() = default;

    /** The key of entry `index`; empty outside the list. */
    juce::String getKey (int index) const { return keys[index]; }
    /** The display name of entry `index`; empty outside the list. */
    juce::String getName (int index) const { return names[index]; }
    /** Whether entry `index` is an amplifier model (categories 2 and 8); false outside the list. */
    bool isModeling (int index) const { return modeling[index]; }
    int size() const noexcept { return keys.size(); }

    int category = -1;
    juce::StringArray keys;
    juce::StringArray names;
    juce::Array<bool> modeling;
    juce::Array<SE_ModulePrmsTable> prmTables;
};

/** The effect shown for one module of a patch. An empty key means nothing to load. */
class SE_ModuleInfo
{
public:
    SE_ModuleInfo() = default;
    SE_ModuleInfo (int c, const juce::String& k, const juce::String& n)
        : category (c),
          key (k),
          name (n)
    {
    }
    SE_ModuleInfo (const SE_ModuleInfo&) = default;
    SE_ModuleInfo& operator= (const SE_ModuleInfo&) = default;
    virtual ~SE_ModuleInfo() = default;

    bool operator== (const SE_ModuleInfo& o) const { return category == o.category && key == o.key && name == o.name; }

    int category = -1;
    juce::String key;
    juce::String name;
};

/** The module catalogue: for every effect module of the pedal and every type number, the key of
    the effect (its descriptor, images and plug-in) and the name shown to the user, read from the
    resource file "Module.xml".

    The file's document element holds the categories: the first element named "COMPEFX" and the
    elements after it, at most nine, numbered 1 to 9 in order. A category's entries are its first
    "Type" child and every element after it:

        <Module>
          <COMPEFX><Type name="Shown name">Key</Type> ...</COMPEFX>
          <DRIVE><Type name="..." modeling="1">Key</Type> ...</DRIVE>
          ...
        </Module>

    Categories: 1 effects, 2 drives (an entry with modeling="1" is an amplifier model, shown at
    the amplifier's place), 3 equaliser, 4 noise reduction (its first entry only), 5 modulation,
    6 delay, 7 reverb, 8 amplifiers at the positions of category 2, 9 cabinets.

    Not thread-safe: one thread owns an instance (the editor's copy and the search section's both
    live on the message thread).
*/
class SE_ModuleCatalogue
{
public:
    SE_ModuleCatalogue() = default;
    virtual ~SE_ModuleCatalogue() = default;

    /** The categories of the pedal's patch. */
    enum Category
    {
        catEffects = 1,
        catDrive = 2,
        catEq = 3,
        catNoiseReduction = 4,
        catModulation = 5,
        catDelay = 6,
        catReverb = 7,
        catAmp = 8,
        catCabinet = 9
    };

    static constexpr int maxCategories = 9;
    static constexpr const char* fileName = "Module.xml";
    static constexpr const char* firstCategoryTag = "COMPEFX";
    static constexpr const char* entryTag = "Type";

    /** Fixed texts of the lookup. */
    static constexpr const char* keyShieldDrive = "shieldDrive";
    static constexpr const char* keyUltraClean = "UltraClean";
    static constexpr const char* nameEq = "EQ";
    static constexpr const char* keyShieldCabinet = "ShieldCabinet";
    static constexpr const char* nameCabinetOff = "off";

    /** The cabinet number that forces "off" in GetCabiName(). */
    static constexpr int cabinetForcedOff = 100;

    /** (Re)reads "Module.xml" from the application's resource folder. The catalogue is emptied
        first; a missing or unreadable file leaves it empty. Answers whether a catalogue was read. */
    bool LoadModuleName();

    /** As LoadModuleName(), from `file`. */
    bool LoadModuleName (const juce::File& file);

    /** As LoadModuleName(), from the document's text. */
    bool loadFromText (const juce::String& xmlText);

    /** The effect shown for `category` of `patch`; false (and `info` untouched) for a category
        outside 1-9. Category 4 also reports the cabinet number (4.2 div 10) through `cabinet`. */
    bool GetModuleInfo (SE_ModuleInfo& info, int category, const K390::EditBuf& patch, int* cabinet = nullptr) const;

    /** The cabinet `c` (1 = the first entry of category 9); 0 and cabinetForcedOff give the
        "off" plate. */
    void GetCabiName (SE_ModuleInfo& info, int c) const;

    /** The category numbered `category` (1-9), or null. */
    const SE_ModuleInfosNode* getCategory (int category) const;
    SE_ModuleInfosNode* getCategory (int category);

    int getNumCategories() const noexcept { return nodes.size(); }

    /** The categories in file order (category n at index n - 1). */
    juce::Array<SE_ModuleInfosNode> nodes;
};
