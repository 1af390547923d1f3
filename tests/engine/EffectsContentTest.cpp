// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The generated effects content as the application reads it: the catalogue's shape, a descriptor
// for every key with the pictures it names, and the control order the search section relies on.

#include "audio/DspLoader.h"
#include "audio/TypeLib.h"
#include "lib/AppInfo.h"
#include "lib/FlyWeight.h"
#include "lib/ModuleCatalogue.h"
#include "lib/Utilities.h"
#include "lib/YXMLLib.h"
#include "support/ModuleFiles.h"

#include <gtest/gtest.h>

using K390::TypeLib;

namespace
{
using QelTest::BuiltResources;

// LoadModuleName is checked with EXPECT, so a failure is reported while the test goes on with
// whatever was loaded.
SE_ModuleCatalogue builtCatalogue()
{
    SE_ModuleCatalogue c;
    EXPECT_TRUE (c.LoadModuleName());
    return c;
}

// Collects every non-empty key from all nodes, once each, and adds four fixed names whether or not
// a node already lists them; addIfNotAlreadyThere keeps duplicates out.
juce::StringArray allKeys (const SE_ModuleCatalogue& c)
{
    juce::StringArray keys;

    for (const auto& node : c.nodes)
        for (const auto& key : node.keys)
            if (key.isNotEmpty())
                keys.addIfNotAlreadyThere (key);

    for (auto* fixed : {SE_ModuleCatalogue::keyShieldDrive, SE_ModuleCatalogue::keyUltraClean,
                        SE_ModuleCatalogue::nameEq, SE_ModuleCatalogue::keyShieldCabinet})
        keys.addIfNotAlreadyThere (fixed);

    return keys;
}

// Callers pass a fallback of -1 where 0 is a valid value, so that a missing element can be told
// apart from a real 0.
int intOf (juce::XmlElement* e, const char* path, int fallback = 0)
{
    return YXMLLib::searchGetInt (e, path, fallback);
}
} // namespace

TEST (EffectsContent, CatalogueFillsEveryTypeFieldOfThePatch)
{
    BuiltResources resources;
    const auto c = builtCatalogue();
    ASSERT_EQ (c.getNumCategories(), 9);

    // Type fields of 4, 5, 4, 3 and 3 bits; one equaliser and one noise reduction; the amplifiers
    // at the places of the drives; cabinets for the tens digits 1-3 of module 4's parameter 2.
    const int sizes[] = {16, 32, 1, 1, 16, 8, 8, 32, 3};

    // Categories are numbered from 1, so category c is checked against sizes[c - 1]; for example,
    // category 2 must hold 32 entries.
    for (int category = 1; category <= 9; ++category)
        EXPECT_EQ (c.getCategory (category)->size(), sizes[category - 1]) << category;

    const auto* drives = c.getCategory (2);
    const auto* amps = c.getCategory (8);
    int models = 0;

    // Slot by slot, the amplifier table holds the drive's key exactly where the drive is a model,
    // and an empty key elsewhere.
    for (int i = 0; i < drives->size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_FALSE (drives->getKey (i).isEmpty());
        EXPECT_EQ (drives->isModeling (i), amps->isModeling (i));
        EXPECT_EQ (amps->getKey (i), drives->isModeling (i) ? drives->getKey (i) : juce::String());
        models += drives->isModeling (i) ? 1 : 0;
    }

    // At least one drive and not every drive is a model, so both branches of the check above are
    // exercised.
    EXPECT_GT (models, 0);
    EXPECT_LT (models, drives->size());

    for (auto* key : {"Delay1", "PitchBend", "Air", "HPS", "MonoPitch"})
        EXPECT_TRUE (c.getCategory (5)->keys.contains (key)) << key;

    EXPECT_TRUE (c.getCategory (6)->keys.contains ("Reverse"));
}

TEST (EffectsContent, EveryKeyHasADescriptorWhosePicturesExist)
{
    BuiltResources resources;
    const auto c = builtCatalogue();

    for (const auto& key : allKeys (c))
    {
        SCOPED_TRACE (key.toStdString());
        // Each key is loaded separately, and the trace names the key that fails.
        TypeLib lib (key, nullptr, false, true);
        auto* root = lib.getDescriptor();
        ASSERT_NE (root, nullptr);

        const auto background = lib.getBkgdImg();
        ASSERT_TRUE (background.isValid());
        EXPECT_EQ (background.getWidth(), intOf (root, "Total/Width"));
        EXPECT_EQ (background.getHeight(), intOf (root, "Total/Height"));
        EXPECT_TRUE (lib.getThumb().isValid());

        // Jacks on both sides (the chain needs them) and a type-change area inside the panel.
        const int inX = intOf (root, "Total/Inputs/Jack/PosX", -1), outX = intOf (root, "Total/Outputs/Jack/PosX", -1);
        EXPECT_GE (inX, 0);
        EXPECT_GT (outX, inX);
        const juce::Rectangle<int> area (intOf (root, "Total/TypeChangeArea/X"), intOf (root, "Total/TypeChangeArea/Y"),
                                         intOf (root, "Total/TypeChangeArea/Width"),
                                         intOf (root, "Total/TypeChangeArea/Height"));
        EXPECT_FALSE (area.isEmpty());
        EXPECT_TRUE (background.getBounds().contains (area));

        // Every control must lie inside the background. Sliders are checked by their cap image and
        // then skipped; every other control is a strip of numbered frames.
        for (auto* ctrl : root->getChildByName ("Ctrls")->getChildIterator())
        {
            SCOPED_TRACE (ctrl->getIntAttribute ("index"));
            const auto type = YXMLLib::searchGetString (ctrl, "Type");
            const auto image = YXMLLib::searchGetString (ctrl, "Img");
            const juce::Rectangle<int> bounds (intOf (ctrl, "PosX"), intOf (ctrl, "PosY"), intOf (ctrl, "Width"),
                                               intOf (ctrl, "Height"));
            EXPECT_TRUE (background.getBounds().contains (bounds));

            if (type == "Slider")
            {
                const auto cap = Utilities::getImage (key, image);
                ASSERT_TRUE (cap.isValid());
                EXPECT_EQ (cap.getWidth(), intOf (ctrl, "SlWidth"));
                EXPECT_EQ (cap.getHeight(), intOf (ctrl, "SlHeight"));
                continue;
            }

            // Knobs have 49 frames and every other frame strip has 2.
            const int frames = intOf (ctrl, "Max", -1);
            ASSERT_GT (frames, 0) << "every frame strip says how many frames it has";
            EXPECT_EQ (frames, type == "Knob" ? 49 : 2);

            for (int f = 0; f < frames; ++f)
            {
                // Frame files are named by the image name followed by the frame number padded to
                // two digits: frame 7 of an image "x" is "x07". Only each frame's size is
                // compared, because withZeroOrigin drops the position.
                const auto picture = Utilities::getImage (key, image + juce::String (f).paddedLeft ('0', 2));
                ASSERT_TRUE (picture.isValid()) << f;
                EXPECT_EQ (picture.getBounds().withZeroOrigin(), bounds.withZeroOrigin()) << f;
            }

            // A described parameter starts inside its range and has a text for every step.
            if (auto* dspMax = ctrl->getChildByName ("DspMax"))
            {
                // InitDspVal must lie from 0 to steps inclusive, and a parameter table holds steps
                // + 1 entries, one for each value from 0 to steps.
                const int steps = dspMax->getAllSubText().getIntValue();
                EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (intOf (ctrl, "InitDspVal"), steps));

                if (intOf (ctrl, "UsePrmTable") == 1)
                {
                    EXPECT_EQ (ctrl->getChildByName ("PrmTable")->getNumChildElements(), steps + 1);
                }
            }
        }
    }
}

TEST (EffectsContent, MainControlsComeFirstAsTheSearchReadsThem)
{
    BuiltResources resources;
    const auto c = builtCatalogue();

    // Category → the parameters of controls 0 and 1 (-1: not checked).
    const struct
    {
        int category, control0, control1;
    } order[] = {{1, 2, -1}, {2, 3, -1}, {5, 3, 2}, {6, 3, 2}, {7, 3, 2}};

    for (const auto& o : order)
    {
        for (const auto& key : c.getCategory (o.category)->keys)
        {
            SCOPED_TRACE (key.toStdString());
            TypeLib lib (key, nullptr, false, true);
            auto* first = lib.ReadCtrlInfo (0);
            ASSERT_NE (first, nullptr);
            EXPECT_EQ (first->getIntAttribute ("prm"), o.control0);
            EXPECT_EQ (YXMLLib::searchGetString (first, "Type"), "Knob");

            if (o.control1 >= 0)
            {
                ASSERT_NE (lib.ReadCtrlInfo (1), nullptr);
                EXPECT_EQ (lib.ReadCtrlInfo (1)->getIntAttribute ("prm"), o.control1);
            }
        }
    }
}
