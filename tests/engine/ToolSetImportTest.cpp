// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The package commands through the controller, and the demo Tool Sets that ship with the
// application, on the presets as the build stages them.

#include "audio/Rhythmer.h"
#include "support/AppRig.h"
#include "support/RhythmFixture.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedDialogs.h"

#include "lib/ToolSetPackage.h"
#include "lib/YXMLDocument.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using QelTest::InstrumentLog;
using IC = InstController;

namespace
{
/** The staged preset folder `name` (beside the build tree's resources). */
juce::File staged (const juce::String& name) { return juce::File (QEL_TEST_RESOURCES_DIR).getSiblingFile (name); }

/** The application on a fresh home with the presets that ship with it, the count-in files and the
    fixture instrument as the rhythm instrument. */
struct ShippedRig : AppRig
{
    ShippedRig()
    {
        for (auto name : { "toolsets", "song", "rhythm", "patchgroupP4" })
        {
            folders.contents().getChildFile (name).deleteRecursively();
            staged (name).copyDirectoryTo (folders.contents().getChildFile (name));
        }

        for (const auto& f :
             juce::RangedDirectoryIterator (juce::File (QEL_TEST_RESOURCES_DIR), false, "preCount*.mid"))
            f.getFile().copyFileTo (
                folders.contents().getChildFile ("resources").getChildFile (f.getFile().getFileName()));

        InstrumentLog::file().copyFileTo (folders.contents().getChildFile ("resources/rhythmmachine.so"));
        log = std::make_unique<InstrumentLog> (folders.contents().getChildFile ("resources/rhythmmachine.so"));
        start();
    }

    Rhythmer* rhythm()
    {
        JamArray::Ptr jam;
        controller->DirectCall (IC::GetJamArray, 0, 0, 0, &jam);
        held = jam;
        return jam != nullptr ? dynamic_cast<Rhythmer*> (jam->getRhythmItem()) : nullptr;
    }

    std::unique_ptr<InstrumentLog> log;
    JamArray::Ptr held;
};

const char* const demoNames[] = {
    "1965 LIVERPOOL",
    "1968 PSYCHEDELIC",
    "1969 BRITISH HARD ROCK",
    "1970 BLUES ROCK",
    "1970 HEAVY METAL",
    "1972 BRITISH HARD ROCK",
    "1975 ROCK OPERAS",
    "1976 ROCK INSTRUMENTS",
    "1977 FUSION INSTRUMENTS",
    "1978 AMERICAN HARD ROCK",
    "1980 HEAVY METAL",
    "1981 NEO ROCKABILLY",
    "1983 UK ROCK",
    "1984 BLUES ROCK",
    "1984 PROGRESSIVE INSTRUMENTS",
    "1987 L.A. METAL",
    "1987 ROCK INSTRUMENTS",
    "1989 EUROPEAN HARD ROCK",
    "1991 HEAVY METAL",
    "1999 LATIN ROCK",
};
} // namespace

TEST (DemoToolSets, TheMenuListsTheTwentyDemosAndEachOpensWithItsPatchSongAndCountIn)
{
    ShippedRig rig;
    auto& c = *rig.controller;

    juce::StringArray listed;
    for (const auto& d : c.toolSets().getDemoList())
        listed.add (d.getFileNameWithoutExtension());
    juce::StringArray expected (demoNames, (int) std::size (demoNames));
    expected.sort (false);
    ASSERT_EQ (listed, expected);

    juce::StringArray songNames;

    for (const auto& demo : c.toolSets().getDemoList())
    {
        SCOPED_TRACE (demo.getFileName().toStdString());
        c.toolSets().openDemo (demo);
        EXPECT_TRUE (rig.logText().indexOf (IC::logToolSetRead) < 0);
        EXPECT_EQ (c.getProject().Name, demo.getFileNameWithoutExtension());
        EXPECT_GT (c.getProject().PreCount, 0);

        // The patch is one of the preset groups' patches, and the pedal gets it.
        EXPECT_TRUE (
            juce::File (AppInfo::getPatchSetPath (false)).getChildFile (c.getProject().CurrentPatchSet).existsAsFile());
        EXPECT_GT (c.getProject().editBuf.getPrm (0, 2), 0);

        auto* rhythm = rig.rhythm();
        ASSERT_NE (rhythm, nullptr);
        EXPECT_GT (rhythm->getSongLength(), 0u);
        EXPECT_GT (rhythm->getSongNotes().size(), 0);
        songNames.addIfNotAlreadyThere (rhythm->getSong().songName + " " + juce::String (rhythm->getSong().bpm));

        // It plays: the instrument hears notes within the count-in and the first bars.
        rig.log->clear();
        rhythm->Start();
        const int blocks = (int) (44100 * 6 / DspMain::s_blockSize.load());
        ASSERT_EQ (rig.step (blocks), blocks);
        int notes = 0;
        for (const auto& e : rig.log->events())
            notes += (e.status & 0xF0) == 0x90 && e.velocity > 0 ? 1 : 0;
        EXPECT_GT (notes, 8);
        rhythm->StopImmediately();
        rig.step (2);
    }

    // Twenty jams, not one song twenty times.
    EXPECT_EQ (songNames.size(), 20);
}

TEST (ToolSetImport, AnExportedToolSetOpensWholeOnAFreshHomeAndJoinsTheDemoMenuWhenItIsADemo)
{
    juce::File package;
    QelTest::ScratchFolder carried;

    {
        ShippedRig home;
        QelTest::ScriptedDialogs dialogs;
        auto& c = *home.controller;
        c.toolSets().openDemo (c.toolSets().getDemoList()[0]);
        const auto folder = juce::File (c.getSettings().CurrentProject);
        ASSERT_TRUE (folder.isDirectory());

        // Two recordings beside the rhythm machine's setting.
        folder.getChildFile ("RecorderSetting/one.wav").create();
        folder.getChildFile ("RecorderSetting/one.wav").replaceWithText ("RIFF one");
        folder.getChildFile ("RecorderSetting1/two.wav").create();
        folder.getChildFile ("RecorderSetting1/two.wav").replaceWithText ("RIFF two");
        c.getProject().Name = "Carried";

        package = carried / "Carried.yts";
        dialogs.files = { package.getFullPathName() };
        c.toolSets().exportPackage();
        ASSERT_TRUE (package.existsAsFile()) << dialogs.errors().joinIntoString ("; ");

        // The user is told where the package went, with a way to see it.
        ASSERT_EQ (dialogs.asked.back().kind, "done");
        EXPECT_EQ (dialogs.asked.back().text, "The Tool Set is exported: Carried.yts\n" + package.getFullPathName());
    }

    ShippedRig fresh;
    fresh.folders.userFolder ("toolsets").deleteRecursively();
    fresh.folders.userFolder ("toolsets").createDirectory();
    fresh.controller->toolSets().rebuildDemoList();
    ASSERT_TRUE (fresh.controller->toolSets().getDemoList().isEmpty());

    QelTest::ScriptedDialogs dialogs;
    dialogs.files = { package.getFullPathName() };
    fresh.controller->toolSets().importPackage (false);
    EXPECT_TRUE (dialogs.errors().isEmpty()) << dialogs.errors().joinIntoString ("; ");

    auto& c = *fresh.controller;
    EXPECT_EQ (c.getProject().Name, "Carried");
    const auto folder = juce::File (c.getSettings().CurrentProject);
    EXPECT_EQ (folder.getParentDirectory(), fresh.folders.userFolder ("toolsets"));
    EXPECT_EQ (folder.getChildFile ("RecorderSetting/one.wav").loadFileAsString(), "RIFF one");
    EXPECT_EQ (folder.getChildFile ("RecorderSetting1/two.wav").loadFileAsString(), "RIFF two");
    ASSERT_NE (fresh.rhythm(), nullptr);
    EXPECT_GT (fresh.rhythm()->getSongNotes().size(), 0);

    // The imported Tool Set is a demo: the menu lists it now.
    ASSERT_EQ (c.toolSets().getDemoList().size(), 1);
}

TEST (ToolSetImport, ErrorsOfTheCommandsAreShownAndChangeNothing)
{
    ShippedRig rig;
    QelTest::ScriptedDialogs dialogs;
    auto& c = *rig.controller;
    const auto toolsets = rig.folders.userFolder ("toolsets");
    const int before = toolsets.getNumberOfChildFiles (juce::File::findFilesAndDirectories);

    // Export of a Tool Set never saved: "Default" is proposed, and the missing folder is shown.
    c.getSettings().CurrentProject = {};
    dialogs.files = { rig.folders.documents().getChildFile ("x.yts").getFullPathName() };
    c.toolSets().exportPackage();
    ASSERT_FALSE (dialogs.asked.empty());
    EXPECT_EQ (dialogs.asked.front().text,
               rig.folders.documents().getChildFile ("Default.yts").getFullPathName() + " yts");
    EXPECT_EQ (dialogs.errors(), juce::StringArray ("No toolset."));
    EXPECT_FALSE (rig.folders.documents().getChildFile ("x.yts").exists());

    struct Case
    {
        const char* what;
        bool container; // else the text "hello"
        bool rhythm;
        const char* shown;
    };

    const Case cases[] = {
        // A file that is no package is a damaged one, not a package without a Tool Set or song.
        { "a file that is no package", false, false, "Toolset load error." },
        { "a rhythm file that is no package", false, true, "Toolset load error." },
        { "a container cut short", true, false, "Toolset load error." },
    };

    for (const auto& c2 : cases)
    {
        SCOPED_TRACE (c2.what);
        dialogs.asked.clear();
        const auto file = rig.folders.documents().getChildFile (c2.rhythm ? "bad.yrp" : "bad.yts");
        file.replaceWithText ("hello");

        // A container's signature is 44 characters and a zero byte; its root record is missing.
        if (c2.container)
        {
            juce::MemoryOutputStream bytes;
            bytes.write ("YOSK QEL       ARCHIVE DATA VER1000         ", 44);
            bytes.writeByte (0);
            bytes.writeRepeatedByte (0, 3);
            bytes.write ("1000", 4);
            bytes.writeInt (56);
            bytes.writeInt (1 << 30);
            file.replaceWithData (bytes.getData(), bytes.getDataSize());
        }

        dialogs.files = { file.getFullPathName() };
        c.toolSets().importPackage (c2.rhythm);

        // The kind of error, then the file and the reason on a line of its own.
        ASSERT_EQ (dialogs.errors().size(), 1);
        const auto shown = dialogs.errors()[0];
        EXPECT_EQ (shown.upToFirstOccurrenceOf ("\n", false, false), c2.shown);
        EXPECT_TRUE (shown.contains (file.getFullPathName())) << shown;
        EXPECT_GT (shown.fromFirstOccurrenceOf (file.getFullPathName(), false, false).length(), 2) << shown;
        EXPECT_EQ (toolsets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), before);
    }
}
