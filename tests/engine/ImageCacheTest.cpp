// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/ArchiveWriter.h"
#include "lib/FlyWeight.h"
#include "lib/Utilities.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

namespace
{
/** Resource archives built for one test in a private contents root; the image cache starts empty
    and is deleted afterwards. */
class ImageCache : public testing::Test
{
protected:
    ImageCache() { FlyWeight::deleteInstance(); }
    ~ImageCache() override { FlyWeight::deleteInstance(); }

    /** Packs `images` (name → width; every image is 3 pixels high) as the group's archive. */
    void makeGroup (const juce::String& group, std::initializer_list<std::pair<const char*, int>> images)
    {
        const auto source = folders.contents().getChildFile ("source-" + group);
        source.deleteRecursively();

        for (const auto& [name, width] : images)
        {
            const auto file = source.getChildFile ("resource").getChildFile (name);
            file.getParentDirectory().createDirectory();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, width, 3, true), out);
        }

        ASSERT_TRUE (ArchiveWriter().archive (source, juce::File (AppInfo::getResourcePathOf (group))));
    }

    QelTest::TempFolders folders;
};
} // namespace

TEST_F (ImageCache, CommonPrefixRedirectsToTheCommonGroupAndPngIsAppendedOnlyWithoutExtension)
{
    makeGroup ("Common", {{"knob.png", 11}});
    makeGroup ("Amp", {{"knob.png", 22}, {"panel.bmp", 33}, {"panel.bmp.png", 44}});

    EXPECT_EQ (Utilities::getImage ("Amp", "Common:knob").getWidth(), 11);
    EXPECT_EQ (Utilities::getImage ("Amp", "knob").getWidth(), 22);
    EXPECT_EQ (Utilities::getImage ("Amp", "knob.png").getWidth(), 22);
    EXPECT_EQ (Utilities::getImage ("Amp", "panel.bmp").getWidth(), 33);
    EXPECT_FALSE (Utilities::getImage ("Amp", "missing").isValid());
    EXPECT_FALSE (Utilities::getImage ("Nowhere", "knob").isValid());

    // What was found is cached where it was found: the redirected image under "Common".
    auto& root = FlyWeight::getInstance()->getRoot();
    EXPECT_TRUE (root.findChildNode ("Common")->getObj ("knob.png").isValid());
    EXPECT_FALSE (root.findChildNode ("Amp")->getObj ("missing.png").isValid());
}

TEST_F (ImageCache, CachedImagesAreNotReadAgainUntilTheirGroupIsReleased)
{
    makeGroup ("Amp", {{"knob.png", 22}});
    const auto first = Utilities::getImage ("Amp", "knob");
    ASSERT_EQ (first.getWidth(), 22);

    // Without the archive, the cache still answers the same image.
    juce::File (AppInfo::getResourcePathOf ("Amp")).deleteFile();
    EXPECT_EQ (Utilities::getImage ("Amp", "knob"), first);

    // A failed read is not cached: the next call tries again.
    EXPECT_FALSE (Utilities::getImage ("Amp", "later").isValid());
    makeGroup ("Amp", {{"knob.png", 55}, {"later.png", 5}});
    EXPECT_EQ (Utilities::getImage ("Amp", "later").getWidth(), 5);
    EXPECT_EQ (Utilities::getImage ("Amp", "knob").getWidth(), 22) << "still the cached one";

    // A user that retains and releases the group drops its images; the next lookup reloads.
    auto* cache = FlyWeight::getInstance();
    auto* node = cache->getAndRetainNode ("Amp");
    EXPECT_EQ (node->getCount(), 1);
    cache->releaseNode ("Amp");
    EXPECT_EQ (cache->getRoot().findChildNode ("Amp"), nullptr);
    EXPECT_EQ (first.getWidth(), 22) << "images handed out outlive the cache's copy";
    EXPECT_EQ (Utilities::getImage ("Amp", "knob").getWidth(), 55);
}

TEST_F (ImageCache, NodesLiveWhileAnyUserRetainsThem)
{
    auto* cache = FlyWeight::getInstance();
    auto* group = cache->getAndRetainNode ("Module/Amp");
    cache->getAndRetainNode ("Module/Amp");
    group->addObj ("a.png", juce::Image (juce::Image::ARGB, 1, 1, true));
    group->addObj ("a.png", juce::Image (juce::Image::ARGB, 2, 2, true));
    EXPECT_EQ (group->getNumChildren(), 1) << "an image of the same name is replaced";
    EXPECT_EQ (group->getObj ("a.png").getWidth(), 2);
    EXPECT_EQ (cache->getNode ("Module")->findChildNode ("Amp"), group);
    EXPECT_EQ (group->getParent(), cache->getNode ("Module"));

    cache->releaseNode ("Module/Amp");
    EXPECT_EQ (cache->getNode ("Module")->findChildNode ("Amp"), group);
    cache->releaseNode ("Module/Amp");
    EXPECT_EQ (cache->getNode ("Module")->findChildNode ("Amp"), nullptr);
    EXPECT_EQ (cache->getNode ("Module")->getNumChildren(), 0);

    cache->releaseNode ("No/Such/Node"); // nothing to release, nothing created
    EXPECT_EQ (cache->getRoot().findChildNode ("No"), nullptr);

    // A fresh cache after deletion.
    FlyWeight::deleteInstance();
    EXPECT_EQ (FlyWeight::getInstance()->getRoot().getNumChildren(), 0);
    EXPECT_EQ (FlyWeight::getInstance()->getRoot().getName(), "P4EDRoot");
}
