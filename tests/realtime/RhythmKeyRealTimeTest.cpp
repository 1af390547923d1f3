// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The rhythm panel's changes to a playing rhythm machine, made on the message thread while the
// audio thread drives the same instrument instances: key (with its sound-off of the held bass
// notes), tempo, voices, kits, levels and mutes. Under ThreadSanitizer any data race fails.

#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "main/InstController.h"
#include "support/AppRig.h"
#include "support/SmfBytes.h"
#include "support/RhythmFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace K390;
using QelTest::AppRig;
using IC = InstController;

// Runs for about one second of wall-clock time, making a random panel change on the message thread
// at each step while the simulated device renders blocks on its own thread, then checks that the
// last key set is the one in force and that audio kept advancing.
TEST (AudioThread, KeyTempoAndVoiceChangesWhileTheRhythmMachinePlaysItsInstrument)
{
    // With the real-time clock the device renders on its own thread, so the changes below run
    // concurrently with the audio; under the stepped default nothing would render unless step()
    // were called.
    AppRig rig (Sim::SimPedal::AudioClock::realTime);
    const auto contents = rig.folders.contents();
    // The instrument is copied before start() so that it is already in the contents folder when
    // the application comes up.
    juce::File (QEL_TEST_FIXTURE_DIR)
        .getChildFile ("FixtureInstrument.so")
        .copyFileTo (contents.getChildFile ("resources/rhythmmachine.so"));

    using QelTest::SmfBytes;
    const auto bar = SmfBytes::file ({ SmfBytes::event (0, { 0x99, 36, 100 }), SmfBytes::event (0, { 0x90, 40, 90 }),
                                       SmfBytes::event (240, { 0x89, 36, 0 }), SmfBytes::event (0, { 0x80, 40, 0 }),
                                       SmfBytes::event (0, { 0x90, 43, 90 }), SmfBytes::event (720, { 0x80, 43, 0 }),
                                       SmfBytes::endOfTrack() });
    // The song is written before start(), which is why the song manager lists exactly one entry
    // below.
    QelTest::OneBarSong { .midi = bar, .bpm = 180 }.writeInto (contents);

    auto& c = rig.start();
    SongManager* songs = nullptr;
    rig.call (IC::GetSongManager, 0, &songs);
    ASSERT_TRUE (songs != nullptr && songs->getList().size() == 1);
    juce::String path = songs->getList()[0]->filePath;
    // ReadSong answers -1 when the song has loaded.
    ASSERT_EQ (rig.call (IC::ReadSong, 0, &path), -1);
    JamArray::Ptr jam;
    rig.call (IC::GetJamArray, 0, &jam);
    auto* rhythm = dynamic_cast<Rhythmer*> (jam->getRhythmItem());
    ASSERT_NE (rhythm, nullptr);
    // Without a bass instance the key change would have no held bass notes to silence, so the test
    // stops here.
    ASSERT_TRUE (rhythm->hasBassInstance());
    // Repeat keeps the one-bar song looping for the whole second instead of ending after a bar.
    rhythm->setRepeat (true);
    rhythm->Start();

    // Baseline for the rendered-blocks check after the loop.
    const auto blocksAtStart = rig.pedal.getBlocksRendered();
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    // A fixed seed makes the choices repeatable, although the number of steps depends on timing.
    std::mt19937 random (17);
    int key = 0;

    for (int step = 0; juce::Time::getMillisecondCounter() < end; ++step)
    {
        switch (random() % 6)
        {
            case 0:
                // random() % 13 gives 0 to 12, so key runs from -6 to 6; for example 2 gives -4.
                // The loop variable keeps the last key set for the final check.
                key = (int) (random() % 13) - 6;
                rhythm->setRootChord (key);
                break;
            case 1:
                rhythm->setBassVoice ((int) (random() % 12));
                break;
            case 2:
                rhythm->setRhythmVoice ((int) (random() % 8));
                break;
            case 3:
                rhythm->setBassLv ((int) (random() % 101));
                rhythm->setDrumLv ((int) (random() % 101));
                break;
            case 4:
                // Mutes follow the step number so that both states occur: bass muted on even
                // steps, drums on multiples of three.
                rhythm->setBassMute (step % 2 == 0);
                rhythm->setDrumMute (step % 3 == 0);
                break;
            default:
                // The tempo is only changed while stopped, as the panel does.
                if (step % 10 == 0)
                {
                    rhythm->Stop();
                    // Tempo ranges from 60 to 179 BPM.
                    rhythm->SetBPM (60 + (int) (random() % 120));
                    rhythm->Start();
                }
                break;
        }

        // Lets posted messages and timers run between changes.
        AppRig::pump (1);
    }

    // If case 0 never ran, key is still 0, so the starting transposition is what gets compared.
    EXPECT_EQ (rhythm->getBassTransposition(), key);
    // More than 20 new blocks must appear within waitFor's default 5000 ms.
    EXPECT_TRUE (AppRig::waitFor ([&rig, blocksAtStart] { return rig.pedal.getBlocksRendered() > blocksAtStart + 20; }))
        << "the audio kept running";
    // Tear-down order: the transport stops at once, the test's jam reference is cleared, the
    // rhythm machine is removed, and only then does rig.stop() destroy the controller.
    Synchronizer::getInstance()->getState().StopImmediately();
    jam = nullptr;
    c.DirectCall (IC::RemoveJamItem, PlayableItem::RhythmMachine, 0, 0, nullptr);
    rig.stop();
}
