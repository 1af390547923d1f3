// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "support/AppRig.h"
#include "support/RhythmFixture.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using QelTest::InstrumentLog;
using QelTest::RhythmFixture;

namespace
{
using IC = InstController;

/** The application with the fixture instrument installed as the rhythm instrument and one
    pattern and song in the presets. */
struct JamRig : AppRig
{
    // The instrument file and the one-bar song go into the contents folder before start(), so the
    // application finds both as it starts; the log is opened on the copied file, the one the
    // application loads.
    JamRig()
    {
        InstrumentLog::file().copyFileTo (folders.contents().getChildFile ("resources/rhythmmachine.so"));
        QelTest::OneBarSong{}.writeInto (folders.contents());
        log = std::make_unique<InstrumentLog> (folders.contents().getChildFile ("resources/rhythmmachine.so"));
        start();
    }

    std::unique_ptr<InstrumentLog> log;

    // Returns null when the controller reports no rhythm machine; otherwise the rhythm item of the
    // current jam array.
    PlayableItem* rhythm()
    {
        return controller->DirectCall (IC::HasRhythmMachine, 0, 0, 0, nullptr) != 0 ? dspRhythm() : nullptr;
    }

    PlayableItem* dspRhythm()
    {
        // The controller fills this pointer through the call's last argument.
        JamArray::Ptr jam;
        controller->DirectCall (IC::GetJamArray, 0, 0, 0, &jam);
        held = jam;
        return jam->getRhythmItem();
    }

    // Holds the array last fetched by dspRhythm(), so the item it returned stays reachable from
    // the rig after that call's local pointer goes.
    JamArray::Ptr held;
};
} // namespace

TEST (RhythmJam, ASongReadThroughTheControllerPlaysThroughTheAudioOutputInTime)
{
    JamRig rig;
    auto& log = *rig.log;

    SongManager* songs = nullptr;
    rig.call (IC::GetSongManager, 0, &songs);
    ASSERT_NE (songs, nullptr);
    ASSERT_EQ (songs->getList().size(), 1);

    juce::String path = songs->getList()[0]->filePath;
    // -1 is what the controller calls in these tests return on success; AddJamItem is checked the
    // same way.
    ASSERT_EQ (rig.call (IC::ReadSong, 0, &path), -1);
    auto* rhythm = rig.rhythm();
    ASSERT_NE (rhythm, nullptr);

    // Clears the log so that only events after Start() are counted.
    log.clear();
    rhythm->Start();
    rig.step (1); // the first block starts the transport at its first sample

    const auto startClock = Synchronizer::getInstance()->getState().getStartClock();
    // Two bars of 88200 samples in whole blocks, plus two to cover the rounding down and the first
    // step; with 512-sample blocks, 176400 / 512 = 344, so 346 blocks, or 177152 samples, pass the
    // second round's first kick at 176400.
    const int blocks = (int) (88200 * 2 / DspMain::s_blockSize.load()) + 2;
    ASSERT_EQ (rig.step (blocks), blocks);

    // Every kick of two rounds of the one-bar song, a beat apart, from the first sample on.
    std::vector<long long> kicks;

    // 0x99 is a MIDI note on on channel 10; key 36 is the kick here.
    for (const auto& e : log.events())
        if (e.status == 0x99 && e.key == 36)
            kicks.push_back (e.sample);

    ASSERT_GE (kicks.size(), 6u);
    EXPECT_EQ (kicks[0], 0);
    EXPECT_EQ (kicks[1], 22050);
    // The pattern kicks on beats 1, 2 and 4, so kicks[2] is at 66150 and kicks[3] is the second
    // round's first beat.
    EXPECT_EQ (kicks[3], 88200);
    EXPECT_GT (Synchronizer::getInstance()->getClock() - startClock, 88200u * 2);

    // The fixture sounds while a note is held: the output carries it.
    EXPECT_NE (rig.pedal.getLastOutput().getMagnitude (0, 0, rig.pedal.getLastOutput().getNumSamples()), 0.0f);
    EXPECT_NE (Synchronizer::getInstance()->getState().getPosition(), 0u);

    // Stops the machine while the rig that owns it still exists.
    rhythm->StopImmediately();
}

TEST (RhythmJam, SongPreviewParksTheToolSetsRhythmMachineAndPutsItBack)
{
    JamRig rig;
    // Gives the tool set its own rhythm machine first, so that there is one for the preview to
    // park.
    ASSERT_EQ (rig.call (IC::AddJamItem, PlayableItem::RhythmMachine), -1);
    auto* own = rig.rhythm();
    ASSERT_NE (own, nullptr);

    rig.call (IC::SongPreviewEnter);
    auto* preview = dynamic_cast<Rhythmer*> (rig.rhythm());
    ASSERT_NE (preview, nullptr);
    EXPECT_NE (preview, own);
    EXPECT_TRUE (preview->isPreview());
    EXPECT_EQ (preview->getCurrentState(), &preview->getDummyState());

    rig.call (IC::SongPreviewPlay);
    rig.step (4);
    // The preview plays on its dummy state while the shared transport stays stopped.
    EXPECT_EQ (preview->getDummyState().getState(), PlayState::Playing);
    EXPECT_TRUE (Synchronizer::getInstance()->getState().isStopped());

    rig.call (IC::SongPreviewExit);
    // After the preview ends, the rig finds the very same machine it had before.
    EXPECT_EQ (rig.rhythm(), own);
}

TEST (RhythmJam, AddingARhythmMachineGivesTheToolSetItsSongSettingFile)
{
    JamRig rig;
    const auto folder = rig.folders.documents().getChildFile ("jam");
    folder.createDirectory();
    // The project folder is set before the machine is added, so its setting file is written there.
    rig.controller->getSettings().CurrentProject = folder.getFullPathName();

    ASSERT_EQ (rig.call (IC::AddJamItem, PlayableItem::RhythmMachine), -1);
    EXPECT_EQ (rig.controller->getProject().SongFile, juce::StringArray ("RhythmerSetting.xml"));
    EXPECT_TRUE (
        folder.getChildFile ("RhythmerSetting.xml").loadFileAsString().contains ("<SongName>Eight</SongName>"));
}
