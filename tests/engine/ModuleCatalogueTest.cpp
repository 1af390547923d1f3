// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/ModuleCatalogue.h"
#include "lib/ModuleNameLoader.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

using K390::EditBuf;

namespace
{
/** A small catalogue in the file's form; category 2 has an amp model at place 1, category 8
    its amplifier there and an unused place 0. */
const char* catalogueText = R"(<?xml version="1.0"?>
<Module>
  <Ignored><Type>NotACategory</Type></Ignored>
  <COMPEFX><Type name="Squeeze">Comp</Type><Type>Wah</Type></COMPEFX>
  <DRIVE><Type name="Hot" modeling="0">Drive</Type><Type name="Combo" modeling="1">AmpCombo</Type></DRIVE>
  <EQ><Type>EQ</Type></EQ>
  <ZNR><Type name="Gate">NoiseGate</Type><Type>Second</Type></ZNR>
  <MOD><Type modeling="1">Chorus</Type></MOD>
  <DELAY><Type>Delay</Type></DELAY>
  <REVERB><Type>Hall</Type></REVERB>
  <AMP><Type modeling="0"/><Type name="Combo Amp" modeling="1">AmpCombo</Type></AMP>
  <CABINET><Other>before</Other><Type name="One">Cab1</Type><Type name="Two">Cab2</Type><Extra name="Three">Cab3</Extra></CABINET>
  <TENTH><Type>Never</Type></TENTH>
</Module>)";

// A load failure is reported as a test failure, but the catalogue is returned anyway.
SE_ModuleCatalogue loaded()
{
    SE_ModuleCatalogue c;
    EXPECT_TRUE (c.loadFromText (catalogueText));
    return c;
}

// Sets the given (module, parameter, value) triples on a default patch and leaves everything else
// at its default.
EditBuf patchWith (std::initializer_list<std::tuple<int, int, int>> values)
{
    EditBuf b;

    for (auto [m, p, v] : values)
        b.setPrm (m, p, v);

    return b;
}
} // namespace

TEST (ModuleCatalogue, ReadsCategoriesFromCompEfxOnAndEntriesFromTheFirstType)
{
    const auto c = loaded();
    // Categories are numbered from 1, starting at COMPEFX; the element before it is skipped, and
    // only nine are read.
    ASSERT_EQ (c.getNumCategories(), 9) << "the element before COMPEFX and a tenth category are not read";

    const auto* effects = c.getCategory (1);
    ASSERT_NE (effects, nullptr);
    EXPECT_EQ (effects->category, 1);
    EXPECT_EQ (effects->keys, juce::StringArray ({"Comp", "Wah"}));
    EXPECT_EQ (effects->names, juce::StringArray ({"Squeeze", "Wah"})) << "without a name the key stands for it";

    // Modeling flags are kept per entry.
    EXPECT_EQ (c.getCategory (2)->modeling, juce::Array<bool> ({false, true}));
    EXPECT_TRUE (c.getCategory (5)->modeling.isEmpty()) << "the flag is read only in categories 2 and 8";
    EXPECT_EQ (c.getCategory (8)->keys, juce::StringArray ({"", "AmpCombo"}));

    // Entries run from the first "Type" on, whatever the later siblings are called.
    EXPECT_EQ (c.getCategory (9)->keys, juce::StringArray ({"Cab1", "Cab2", "Cab3"}));
    // An element not named Type still counts, and its name attribute is used.
    EXPECT_EQ (c.getCategory (9)->getName (2), "Three");

    EXPECT_EQ (c.getCategory (0), nullptr);
    EXPECT_EQ (c.getCategory (10), nullptr);
}

TEST (ModuleCatalogue, LookupOfEachCategoryFromAPatch)
{
    const auto c = loaded();

    struct Case
    {
        const char* what;
        int category;
        EditBuf patch;
        juce::String key, name;
    };

    // The cabinet is the tens digit of parameter 4.2, counted from 1: 27 gives 2 and so Cab2, 5
    // gives 0 and so off, and 47 gives 4, past three entries, and so empty. Category 8 follows
    // drive type 2.1, falling back to the clean amp when that type is not a model or lies past the
    // list.
    const Case cases[] = {
        {"effect type 1.1", 1, patchWith ({{1, 1, 1}}), "Wah", "Wah"},
        {"a drive", 2, patchWith ({{2, 1, 0}}), "Drive", "Hot"},
        {"an amp model in the drive's place", 2, patchWith ({{2, 1, 1}}), "shieldDrive", "Combo"},
        {"the equaliser", 3, patchWith ({}), "", "EQ"},
        {"noise reduction: always the first entry", 4, patchWith ({{4, 1, 1}}), "NoiseGate", "Gate"},
        {"modulation", 5, patchWith ({}), "Chorus", "Chorus"},
        {"delay", 6, patchWith ({}), "Delay", "Delay"},
        {"reverb", 7, patchWith ({}), "Hall", "Hall"},
        {"the amp of an amp model", 8, patchWith ({{2, 1, 1}}), "AmpCombo", "Combo Amp"},
        {"no amp model: the clean amp", 8, patchWith ({{2, 1, 0}}), "UltraClean", "UltraClean"},
        {"cabinet from the tens digit of 4.2", 9, patchWith ({{4, 2, 27}}), "Cab2", "Two"},
        {"no cabinet", 9, patchWith ({{4, 2, 5}}), "ShieldCabinet", "off"},
        {"a cabinet beyond the list", 9, patchWith ({{4, 2, 47}}), "", ""},
        {"a type beyond the list", 1, patchWith ({{1, 1, 9}}), "", ""},
        {"a negative type", 7, patchWith ({{7, 1, -1}}), "", ""},
        {"a drive type beyond the list", 8, patchWith ({{2, 1, 31}}), "UltraClean", "UltraClean"},
    };

    for (const auto& t : cases)
    {
        SE_ModuleInfo info;
        ASSERT_TRUE (c.GetModuleInfo (info, t.category, t.patch)) << t.what;
        EXPECT_EQ (info.category, t.category) << t.what;
        EXPECT_EQ (info.key, t.key) << t.what;
        EXPECT_EQ (info.name, t.name) << t.what;
    }

    // A category outside 1 to 9 must return false and leave this info as it was.
    SE_ModuleInfo untouched (3, "kept", "kept");

    for (int outside : {0, 10, -1})
    {
        EXPECT_FALSE (c.GetModuleInfo (untouched, outside, EditBuf())) << outside;
        EXPECT_EQ (untouched.key, "kept");
    }
}

TEST (ModuleCatalogue, NoiseReductionLookupReportsTheCabinet)
{
    const auto c = loaded();
    SE_ModuleInfo info;
    int cabinet = -1;

    // 35 has tens digit 3, which is reported through the pointer.
    c.GetModuleInfo (info, 4, patchWith ({{4, 2, 35}}), &cabinet);
    EXPECT_EQ (cabinet, 3);

    // 100 forces the cabinet off; 1 selects the first entry.
    c.GetCabiName (info, 100);
    EXPECT_EQ (info, SE_ModuleInfo (9, "ShieldCabinet", "off")) << "100 forces the cabinet off";
    c.GetCabiName (info, 1);
    EXPECT_EQ (info, SE_ModuleInfo (9, "Cab1", "One"));
}

TEST (ModuleCatalogue, MissingOrBrokenFilesGiveAnEmptyCatalogue)
{
    QelTest::TempFolders folders;
    const auto resources = folders.contents().getChildFile ("resources");

    SE_ModuleCatalogue c;
    ASSERT_TRUE (c.loadFromText (catalogueText));
    // LoadModuleName empties the catalogue first, then reads resources/Module.xml from the
    // temporary contents folder.
    EXPECT_FALSE (c.LoadModuleName()) << "no Module.xml";
    EXPECT_EQ (c.getNumCategories(), 0) << "emptied first";

    SE_ModuleInfo info;
    c.GetModuleInfo (info, 1, EditBuf());
    EXPECT_TRUE (info.key.isEmpty() && info.name.isEmpty());

    // A file without COMPEFX, a truncated file and text that is not XML all fail and leave no
    // categories.
    for (const char* text : {"<Module><DRIVE><Type>x</Type></DRIVE></Module>", "<Module><COMPEFX>", "not xml at all"})
    {
        ASSERT_TRUE (resources.getChildFile ("Module.xml").replaceWithText (text));
        EXPECT_FALSE (c.LoadModuleName()) << text;
        EXPECT_EQ (c.getNumCategories(), 0) << text;
    }

    ASSERT_TRUE (resources.getChildFile ("Module.xml")
                     .replaceWithText ("<Module><COMPEFX/><DRIVE><Type>d</Type></DRIVE></Module>"));
    ASSERT_TRUE (c.LoadModuleName());
    EXPECT_EQ (c.getNumCategories(), 2);
    // Out-of-range entries give an empty key and a false modeling flag.
    EXPECT_EQ (c.getCategory (1)->size(), 0) << "a category without a Type is empty";
    EXPECT_EQ (c.getCategory (1)->getKey (0), "");
    EXPECT_FALSE (c.getCategory (2)->isModeling (5));
}

TEST (ModuleNameLoader, ReadsTheCatalogueOnceUntilDeleted)
{
    QelTest::TempFolders folders;
    const auto file = folders.contents().getChildFile ("resources").getChildFile ("Module.xml");
    ASSERT_TRUE (file.replaceWithText (catalogueText));

    // Deleting first ensures that an instance left by an earlier test does not answer.
    ModuleNameLoader::deleteInstance();
    auto* loader = ModuleNameLoader::getInstance();
    ASSERT_NE (loader, nullptr);
    EXPECT_EQ (loader->getNumCategories(), 9);
    EXPECT_EQ (ModuleNameLoader::getInstance(), loader);

    ASSERT_TRUE (file.replaceWithText ("<Module><COMPEFX><Type>Only</Type></COMPEFX></Module>"));
    // The singleton keeps what it read first, even after the file changes.
    EXPECT_EQ (ModuleNameLoader::getInstance()->getNumCategories(), 9) << "not read again while it lives";

    ModuleNameLoader::deleteInstance();
    EXPECT_EQ (ModuleNameLoader::getInstance()->getNumCategories(), 1);
    // Leaves no instance behind for later tests.
    ModuleNameLoader::deleteInstance();
}
