// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The preset patch groups that ship, as the library reads them: every group file is read, in the
// order file's order, as a preset; every patch is one the effects editor can show; the simulated
// pedal's factory memory is the first group.

#include "lib/AppInfo.h"
#include "lib/ModuleCatalogue.h"
#include "lib/PatchManager.h"
#include "lib/YXMLDocument.h"
#include "sim/FactoryPatches.h"
#include "support/ModuleFiles.h"

#include <gtest/gtest.h>

using namespace K390;

namespace
{
juce::File presetFolder() { return QelTest::builtResources().getParentDirectory().getChildFile ("patchgroupP4"); }

/** The file names the order file lists, in its order. */
juce::StringArray orderFileNames()
{
    YXMLDocument order (presetFolder().getChildFile (PatchFormat::orderFileName));
    juce::StringArray names;

    if (auto* root = order.getRoot())
        if (auto* list = root->getChildByName (PatchFormat::orderListTag))
            for (auto* path : list->getChildIterator())
                names.add (path->getAllSubText());

    return names;
}

/** Points the catalogue at the staged resources of the build tree. */
struct BuiltCatalogue
{
    BuiltCatalogue()
    {
        AppInfo::setContentsRootOverride (QelTest::builtResources().getParentDirectory());
        EXPECT_TRUE (catalogue.LoadModuleName());
    }

    ~BuiltCatalogue() { AppInfo::setContentsRootOverride ({}); }

    SE_ModuleCatalogue catalogue;
};
} // namespace

TEST (PatchContent, TheLibraryReadsEveryShippedGroupInTheOrderFilesOrderAsAPreset)
{
    const auto files = presetFolder().findChildFiles (juce::File::findFiles, false, "*.xml");
    ASSERT_GT (files.size(), 1) << presetFolder().getFullPathName();

    PatchManager library;
    library.initFrom (presetFolder());

    // Every file but the order file is a group, and the order file names each of them once.
    const auto order = orderFileNames();
    ASSERT_EQ (library.getList().size(), files.size() - 1);
    ASSERT_EQ (order.size(), library.getList().size());

    juce::StringArray styles;

    for (int g = 0; g < library.getList().size(); ++g)
    {
        const auto& group = *library.getList()[g];
        SCOPED_TRACE (group.name);

        EXPECT_EQ (juce::File (group.file).getFileName(), order[g]);
        EXPECT_EQ (juce::File (group.file).getFileNameWithoutExtension(), group.name);
        EXPECT_TRUE (group.preset);
        EXPECT_GE (group.count, 1);

        for (int i = 0; i < group.count; ++i)
            styles.addIfNotAlreadyThere (group.getPatch (i).GetKeywords()[0], true);
    }

    // Several styles, each patch's first keyword naming one.
    for (const char* style : { "Clean", "Crunch", "Blues", "Rock", "Metal", "Ambient", "Bass", "Acoustic" })
        EXPECT_TRUE (styles.contains (style, true)) << style;
}

TEST (PatchContent, EveryShippedPatchIsNamedForThePedalAndValidForTheCatalogue)
{
    BuiltCatalogue built;
    PatchManager library;
    library.initFrom (presetFolder());
    ASSERT_FALSE (library.getList().isEmpty());

    for (auto* group : library.getList())
    {
        juce::StringArray names;

        for (int i = 0; i < group->count; ++i)
        {
            const auto& patch = group->getPatch (i);
            const auto name = patch.GetName();
            SCOPED_TRACE (group->name + " " + juce::String (i) + " " + name);

            EXPECT_TRUE (patch.read);
            EXPECT_TRUE (patch.hasKeywords);
            EXPECT_TRUE (name.isNotEmpty() && name.length() <= PatchFormat::patchNameLength);
            EXPECT_FALSE (names.contains (name)) << "two patches of one group share a name";
            names.add (name);
            EXPECT_TRUE (patch.getTooltip().isNotEmpty());

            // Every effect is an entry of the catalogue the application reads (that every value is
            // one its panel shows is tested on the floor, in the effects editor's tests).
            for (int category :
                 { SE_ModuleCatalogue::catEffects, SE_ModuleCatalogue::catDrive, SE_ModuleCatalogue::catModulation,
                   SE_ModuleCatalogue::catDelay, SE_ModuleCatalogue::catReverb })
            {
                SE_ModuleInfo info;
                ASSERT_TRUE (built.catalogue.GetModuleInfo (info, category, patch.patch));
                EXPECT_TRUE (info.key.isNotEmpty() && info.name.isNotEmpty()) << "category " << category;
            }
        }
    }
}

TEST (PatchContent, TheSimulatedPedalsFactoryMemoryIsTheFirstGroup)
{
    PatchManager library;
    library.initFrom (presetFolder());
    ASSERT_FALSE (library.getList().isEmpty());

    const auto& group = *library.getList()[0];
    const auto& factory = Sim::factoryPatches();
    ASSERT_EQ (group.count, (int) factory.size());

    for (int i = 0; i < group.count; ++i)
    {
        SCOPED_TRACE (i);
        const auto& patch = group.getPatch (i);
        EXPECT_EQ (patch.GetName(), factory[(size_t) i].buf.getName());
        EXPECT_EQ (patch.GetKeywords(), factory[(size_t) i].keywords);

        for (int m = 0; m < EditBuf::numModules; ++m)
            for (int p = 0; p < EditBuf::numParams; ++p)
                EXPECT_EQ (patch.patch.getPrm (m, p), factory[(size_t) i].buf.getPrm (m, p)) << m << "." << p;
    }
}
