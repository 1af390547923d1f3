// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "support/TempFolders.h"

#include <gtest/gtest.h>

// Checks how AppInfo builds its paths from the two roots that QelTest::TempFolders sets up.
// Resource, DSP and image paths hang off the contents root, while export and setting paths hang
// off the documents folder. User folders such as song and rhythm are only computed when asked with
// false. With true, a missing one is first copied, subfolders included, from the preset folder of
// the same name under the contents root.
TEST (AppInfo, ResourcePathsFollowTheContentsRoot)
{
    QelTest::TempFolders folders;
    const auto root = folders.contents().getFullPathName() + "/";

    EXPECT_EQ (AppInfo::getContentsRoot(), root);
    EXPECT_EQ (AppInfo::getResourcePath(), root + "resources");
    EXPECT_EQ (AppInfo::getFullPathOfDsp ("Tuner"), root + "resources/Tuner.qel");
    EXPECT_EQ (AppInfo::getResourcePathOf ("Common"), root + "resources/Common.yrc");
    EXPECT_EQ (AppInfo::getImgPathOf ("Common", "knob.png"), root + "resources/Common.yrc/resource/knob.png");
    EXPECT_EQ (AppInfo::getExportPath(), folders.documents().getFullPathName());
    EXPECT_EQ (AppInfo::getSettingPath (false), folders.documents().getFullPathName() + "/Yosk/Qel Tools/setting");
    EXPECT_TRUE (AppInfo::getInstallPath().endsWith ("/"));
}

TEST (AppInfo, MissingUserFolderIsCreatedFromItsPresetsAndAnExistingOneIsLeftAlone)
{
    QelTest::TempFolders folders;
    folders.contents().getChildFile ("song/Blues.xml").replaceWithText ("<Song/>");
    folders.contents().getChildFile ("song/sub/Deep.xml").create();

    // Only computed: nothing is created.
    const juce::File song (AppInfo::getPresetSongPath (false));
    EXPECT_FALSE (song.exists());

    EXPECT_EQ (AppInfo::getPresetSongPath (true), song.getFullPathName());
    EXPECT_EQ (song.getChildFile ("Blues.xml").loadFileAsString(), "<Song/>");
    EXPECT_TRUE (song.getChildFile ("sub/Deep.xml").existsAsFile());
    // The pattern ".*" matches only names starting with a dot, so this shows that no hidden
    // staging entry remains beside the copied folder.
    EXPECT_EQ (song.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0)
        << "no partial copy is left behind";

    // An existing folder is not touched, even when it lacks presets.
    song.getChildFile ("Blues.xml").deleteFile();
    // Blues.xml is now gone but the folder exists, so asking with true must not copy the preset
    // back in.
    AppInfo::getPresetSongPath (true);
    EXPECT_FALSE (song.getChildFile ("Blues.xml").exists());
}

TEST (AppInfo, MissingPresetLeavesTheUserFolderMissingButAnswersItsPath)
{
    QelTest::TempFolders folders;
    // With no preset to copy from, the call still returns the path but creates nothing.
    folders.contents().getChildFile ("rhythm").deleteRecursively();

    const juce::File rhythm (AppInfo::getRhythmPath (true));
    EXPECT_EQ (rhythm.getFileName(), "rhythm");
    EXPECT_FALSE (rhythm.exists());
}
