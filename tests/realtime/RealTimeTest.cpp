// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// What the audio thread may and may not do, checked on the real engine: it never allocates, and
// the whole application stays free of data races (ThreadSanitizer) while the audio runs and the
// other threads change what it plays.

#include "audio/DspMain.h"
#include "audio/Locate.h"
#include "audio/Recorder.h"
#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "lib/YException.h"
#include "main/InstController.h"
#include "sim/PluckedStringSource.h"
#include "sim/SimAudioDevice.h"
#include "support/AllocationCounter.h"
#include "support/AppRig.h"
#include "support/FakeItem.h"
#include "support/FakeOwner.h"
#include "support/ModuleFiles.h"
#include "support/RhythmFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

using namespace K390;
using QelTest::AppRig;
using QelTest::FakeItem;
using IC = InstController;

namespace
{
/** An item on the real transport whose sound changes with its setting: readSetting() swaps the
    level in under the transport lock, as the item contract asks, while the audio thread plays it. */
class SettingItem : public PlayableItem
{
public:
    explicit SettingItem (PlayableItemType type) : PlayableItem (type) {}

    void prepare (double, int) override {}

    void processPlay (juce::uint32, const float** in, float** out, int offset, int count) override
    {
        for (int i = offset; i < offset + count; ++i)
        {
            out[0][i] = in[0][i] * level;
            out[1][i] = in[1][i] * level;
        }
    }

    void processPreCnt (juce::uint32, const float**, float**, int, int) override {}

    juce::uint32 getSongLength() override { return 44100; }

    bool readSetting (const juce::String& file, const juce::String&) override
    {
        // The slow part first (here: a little arithmetic on the name), then the swap.
        const float next = 0.25f + 0.01f * (float) (file.hashCode() & 7);
        const juce::ScopedLock sl (g_cLocateLock);
        level = next;
        return true;
    }

private:
    float level = 0.5f;
};

PlayableItem::Ptr makeSettingItem (PlayableItem::PlayableItemType type) { return new SettingItem (type); }

Recorder* recorderOf (const JamArray::Ptr& jam, int index)
{
    return dynamic_cast<Recorder*> (jam->getRecorder (index));
}

/** Runs `work` on a thread of its own, as an audio callback runs, and answers how many
    allocations it made there. */
int allocationsOnOwnThread (const std::function<void()>& work)
{
    int allocations = -1;

    std::thread (
        [&]
        {
            QelTest::AllocationCounter::Scope scope;
            work();
            allocations = scope.allocations();
        })
        .join();

    return allocations;
}
} // namespace

//==============================================================================
TEST (AudioThread, TheCallbackNeverAllocatesWithItemsTheVolumeModuleAndTheTunerFed)
{
    QelTest::TempFolders folders;
    QelTest::FreshDspLoader loader;
    const auto resources = folders.contents().getChildFile ("resources");
    QelTest::installModule (QelTest::builtResources(), "Dadori_Rovur.qel", resources);

    QelTest::installModule (QelTest::builtResources(), "Tuner.qel", resources);

    Sim::SimPedal pedal (Sim::SimPedal::AudioClock::stepped);
    Sim::SimAudioIODevice device (pedal, "USB Audio CODEC ");
    device.open (3, 3, 44100.0, 256);

    QelTest::FakeOwner owner;
    owner.tunerVisible = true;
    DspMain dsp (&owner);
    ASSERT_TRUE (dsp.getTuner().hasModule());
    dsp.setItemFactory ([] (PlayableItem::PlayableItemType type) { return PlayableItem::Ptr (new FakeItem (type, 0.1f)); });
    dsp.addItem (PlayableItem::RhythmMachine);

    for (int i = 0; i < 3; ++i)
        dsp.addItem (PlayableItem::RecorderItem);

    dsp.audioDeviceAboutToStart (&device);
    dsp.setMaster (0.7f);

    // Blocks of the sizes the device offers, one larger than any (mixed in pieces), and blocks
    // after the item collection changed (a new snapshot to take, an old one to hand back).
    const int sizes[] = { 64, 256, 512, 4096, 1, 333 };
    int allocations = -1;

    // The input is a guitar, so the tuner's whole analysis runs (period, refinement, reports).
    juce::AudioBuffer<float> guitar (2, 44100);
    Sim::PluckedStringSource strings;
    strings.setPitches ({ 82.41 });
    strings.setPluckInterval (0.4);
    strings.render (guitar.getWritePointer (0), guitar.getNumSamples());
    guitar.copyFrom (1, 0, guitar, 0, 0, guitar.getNumSamples());

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> in (2, 8192), out (2, 8192);
        QelTest::AllocationCounter::Scope scope;
        int position = 0;

        for (int round = 0; round < 8; ++round)
        {
            for (int n : sizes)
            {
                if (position + n > guitar.getNumSamples())
                    position = 0;

                for (int ch = 0; ch < 2; ++ch)
                    in.copyFrom (ch, 0, guitar, ch, position, n);

                position += n;
                dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, n, {});
            }
        }

        allocations = scope.allocations();
    });

    audio.join();
    EXPECT_EQ (allocations, 0);

    float pitch = 0.0f;
    EXPECT_TRUE (dsp.getTuner().takePendingCallback (pitch)) << "the tuner was fed";
    EXPECT_GT (pitch, 70.0f) << "and read the guitar";

    // Once more with changes published between blocks.
    for (int round = 0; round < 4; ++round)
    {
        if (round % 2 == 0)
            dsp.addItem (PlayableItem::RecorderItem);
        else
            dsp.removeItem (PlayableItem::RecorderItem, 0);

        juce::AudioBuffer<float> in (2, 512), out (2, 512);
        in.clear();
        allocations = allocationsOnOwnThread (
            [&] {
                dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                      512, {});
            });

        EXPECT_EQ (allocations, 0) << "round " << round;
        dsp.collectRetiredSnapshots();
    }

}

//==============================================================================
namespace
{
/** The modules a recorder uses, in the private resources folder of `folders`. */
void installRecorderModules (const QelTest::TempFolders& folders)
{
    const auto resources = folders.contents().getChildFile ("resources");
    QelTest::installModule (QelTest::builtResources(), "Dadori_Rovur.qel", resources);
    QelTest::installModule (QelTest::builtResources(), "Rivizadoduv.qel", resources);
}

/** The rhythm instrument the application ships, and a default song of one repeating bar of drums
    and bass for it, in `folders` (whose user folders exist). */
void installRhythmMachine (const QelTest::TempFolders& folders)
{
    QelTest::installModule (QelTest::builtResources(), juce::String ("rhythmmachine") + Rhythmer::instrumentSuffix,
                            folders.contents().getChildFile ("resources"));
    QelTest::OneBarSong { .key = "C", .songFile = Rhythmer::defaultSongFile }.writeInto (folders.userRoot());
}

/** Waits (pumping the message loop) until `peak` has read above `level`. */
template <typename Peak>
bool soundsAbove (Peak peak, float level)
{
    return AppRig::waitFor ([&] { return peak() > level; });
}
} // namespace

// The whole application with the simulated pedal's real-time clock, for about a second, while
// the message thread adds and removes the rhythm machine (with its instrument) and recorders,
// reloads the Tool Set, changes the master level and the tuner's visibility, the pedal's knobs
// turn (MIDI input thread) and the pedal is unplugged and plugged in again (hot-plug watcher).
// Built and run under ThreadSanitizer by the test command, where any data race fails it. After
// the churn the rhythm machine still sounds, and a recorder records the input and plays it back.
TEST (AudioThread, LiveAudioSurvivesItemsToolSetsKnobsAndReplugsFromEveryThread)
{
    AppRig rig (Sim::SimPedal::AudioClock::realTime);
    rig.folders.createUserFolders();
    QelTest::installModule (QelTest::builtResources(), "Tuner.qel", rig.folders.contents().getChildFile ("resources"));
    installRecorderModules (rig.folders);
    installRhythmMachine (rig.folders);
    const QelTest::FreshDspLoader loader;
    auto& c = rig.start();

    const auto folder = rig.folders.userFolder ("toolsets").getChildFile ("Stress");
    ASSERT_TRUE (c.toolSets().saveInto (folder.getFullPathName()));

    std::atomic<bool> running { true };
    std::thread knobs ([&rig, &running]
    {
        std::mt19937 random (7);

        for (int i = 0; running.load(); ++i)
        {
            rig.pedal.getMidi().turnKnob (1 + (int) (random() % 7), (int) (random() % 4), (int) (random() % 50));

            if (i % 25 == 0)
                rig.pedal.getMidi().selectPatch ((int) (random() % 100));

            juce::Thread::sleep (2);
        }
    });

    const auto blocksAtStart = rig.pedal.getBlocksRendered();
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    std::mt19937 random (11);
    int replugs = 0;

    for (int step = 0; juce::Time::getMillisecondCounter() < end || replugs == 0; ++step)
    {
        switch (random() % 9)
        {
            case 0: rig.call (IC::AddJamItem, PlayableItem::RhythmMachine); break;
            case 1: rig.call (IC::AddJamItem, PlayableItem::RecorderItem); break;
            case 2: c.DirectCall (IC::RemoveJamItem, PlayableItem::RecorderItem, 0, 0, nullptr); break;
            case 3: rig.call (IC::RemoveJamItem, PlayableItem::RhythmMachine); break;
            case 4: rig.call (IC::SetMasterLevel, (int) (random() % 101)); break;
            case 5: c.setTunerVisible (random() % 2 == 0); break;
            case 6: rig.call (IC::SetEditedSnapshot); break;
            case 7:
                if (step % 7 == 0)
                {
                    // The transport, from the message thread, while the audio thread plays.
                    JamArray::Ptr jam;
                    rig.call (IC::GetJamArray, 0, &jam);

                    if (auto* rhythm = jam->getRhythmItem())
                    {
                        if (step % 3 == 0)
                            rhythm->Start();
                        else
                            rhythm->Skip (2048);
                    }
                }
                break;
            default:
                if (step % 5 == 0)
                    c.toolSets().load (folder.getFullPathName());
                break;
        }

        if (step % 60 == 10)
        {
            ++replugs;
            rig.pedal.unplug();
            AppRig::waitFor ([&c] { return ! DspMain::s_isConnected.load(); }, 2000);
            rig.pedal.plug();
            AppRig::waitFor ([&c] { return DspMain::s_isConnected.load(); }, 2000);
        }

        rig.call (IC::ReadOutputPeak, step % 2);
        AppRig::pump (1);
    }

    running = false;
    knobs.join();

    EXPECT_GT (replugs, 0);
    EXPECT_TRUE (AppRig::waitFor ([&rig, blocksAtStart] { return rig.pedal.getBlocksRendered() > blocksAtStart + 20; }))
        << "the audio kept running";
    ASSERT_TRUE (AppRig::waitFor ([] { return DspMain::s_isConnected.load(); }));

    // The rhythm machine plays its instrument: drums and bass are heard.
    auto& transport = Synchronizer::getInstance()->getState();
    transport.StopImmediately();
    transport.Zero();
    rig.call (IC::AddJamItem, PlayableItem::RhythmMachine);
    JamArray::Ptr jam;
    rig.call (IC::GetJamArray, 0, &jam);
    auto* rhythm = dynamic_cast<Rhythmer*> (jam->getRhythmItem());
    ASSERT_NE (rhythm, nullptr);
    ASSERT_TRUE (rhythm->hasDrumInstance() && rhythm->hasBassInstance());
    rhythm->setOnOff (true);
    rhythm->setDrumMute (false);
    rhythm->setBassMute (false);
    transport.Start();
    EXPECT_TRUE (soundsAbove ([rhythm] { return rhythm->getDrumPeak(); }, 0.01f)) << "the drums sound";
    EXPECT_TRUE (soundsAbove ([rhythm] { return rhythm->getBassPeak(); }, 0.01f)) << "the bass sounds";
    transport.Stop();
    jam = nullptr;
    c.DirectCall (IC::RemoveJamItem, PlayableItem::RhythmMachine, 0, 0, nullptr);

    // A recorder records the pedal's input (a plucked guitar) and plays it back: the take is
    // heard at the output, where nothing else plays.
    while (rig.call (IC::RemoveJamItem, PlayableItem::RecorderItem) != 0)
    {
    }

    rig.call (IC::AddJamItem, PlayableItem::RecorderItem);
    rig.call (IC::GetJamArray, 0, &jam);
    ASSERT_EQ (jam->getNumRecorders(), 1);
    auto* recorder = recorderOf (jam, 0);
    ASSERT_NE (recorder, nullptr);
    ASSERT_TRUE (c.toolSets().saveInto (folder.getFullPathName()));
    transport.Zero();
    recorder->RecPressed (true);
    transport.Start();
    juce::Thread::sleep (400);
    recorder->RecPressed (false);
    transport.Stop();
    transport.Zero();
    ASSERT_EQ (recorder->getStatus().currentTake.size(), 1);

    rig.call (IC::SetMasterLevel, 100); // the churn left it anywhere
    c.getDspMain()->resetOutputPeak (0);
    transport.Start();
    // Nothing else plays, so anything above the silence the output is without it is the take
    // (at the recorder's level, a plucked string anywhere in it reaches well above this).
    EXPECT_TRUE (soundsAbove ([&c] { return c.getDspMain()->readOutputPeak (0); }, 0.005f))
        << "the take plays back what the input carried";
    transport.Stop();
    jam = nullptr;
    rig.stop();
}

//==============================================================================

TEST (AudioThread, RecordingAndPlayingTakesNeverAllocateInTheCallback)
{
    QelTest::TempFolders folders;
    QelTest::FreshDspLoader loader;
    installRecorderModules (folders);

    Sim::SimPedal pedal (Sim::SimPedal::AudioClock::stepped);
    Sim::SimAudioIODevice device (pedal, "USB Audio CODEC ");
    device.open (3, 3, 44100.0, 256);

    QelTest::FakeOwner owner;
    DspMain dsp (&owner);
    dsp.setItemFactory (
        [&owner] (PlayableItem::PlayableItemType type) -> PlayableItem::Ptr
        {
            if (type == PlayableItem::RecorderItem)
                return new Recorder (&owner);

            return new FakeItem (type, 0.1f);
        });
    dsp.addItem (PlayableItem::RhythmMachine);
    dsp.addItem (PlayableItem::RecorderItem);
    dsp.addItem (PlayableItem::RecorderItem);
    dsp.audioDeviceAboutToStart (&device);
    DspMain::s_isConnected = true;

    auto jam = dsp.copyJamArray();
    auto* playing = recorderOf (jam, 0);
    auto* recording = recorderOf (jam, 1);
    ASSERT_TRUE (playing != nullptr && recording != nullptr);
    const auto toolSet = folders.documents().getChildFile ("Jam");
    ASSERT_TRUE (playing->writeSetting (toolSet.getFullPathName()));
    ASSERT_TRUE (recording->writeSetting (toolSet.getFullPathName()));

    juce::AudioBuffer<float> in (2, 8192), out (2, 8192);

    for (int i = 0; i < 8192; ++i)
        in.setSample (0, i, 0.3f * std::sin ((float) i * 0.05f)), in.setSample (1, i, in.getSample (0, i));

    auto blocks = [&] (int count, int n)
    {
        for (int b = 0; b < count; ++b)
            dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, n,
                                                  {});
    };

    // A take to play: one recording of a second, in two regions.
    auto& transport = Synchronizer::getInstance()->getState();
    playing->RecPressed (true);
    transport.Start();
    std::thread ([&] { blocks (172, 256); }).join();
    playing->setPunchRange ({ 10000, 20000, true });
    playing->RecPressed (false);
    transport.StopImmediately();
    transport.Zero();
    playing->RecPressed (true);
    transport.Start();
    std::thread ([&] { blocks (172, 256); }).join();
    playing->RecPressed (false);
    transport.StopImmediately();
    transport.Zero();
    ASSERT_EQ (playing->getStatus().currentTake.size(), 2);

    // One track plays its take (through its punch points) while the other records; then the first
    // plays slowed, through the time stretch module, on its own transport.
    int allocations = -1;
    recording->RecPressed (true);
    transport.Start();
    allocations = allocationsOnOwnThread (
        [&]
        {
            blocks (100, 256);
            blocks (10, 64);
            blocks (3, 4096);
        });
    EXPECT_EQ (allocations, 0) << "playing and recording";
    EXPECT_EQ (recording->getRecordingState(), Recorder::Recording);

    transport.StopImmediately();
    recording->RecPressed (false);
    EXPECT_EQ (recording->getStatus().currentTake.size(), 1);
    playing->setSpeed (60);
    playing->Start();
    allocations = allocationsOnOwnThread (
        [&]
        {
            blocks (100, 256);
            blocks (2, 8192);
        });
    EXPECT_EQ (allocations, 0) << "slowed";
    EXPECT_GT (playing->getLocalState().getPosition(), 0u);

    // Slowed and transposed, then transposed at normal speed (on the shared transport).
    playing->setPitch (-500);
    allocations = allocationsOnOwnThread (
        [&]
        {
            blocks (50, 256);
        });
    EXPECT_EQ (allocations, 0) << "slowed and transposed";

    playing->setSpeed (100);
    playing->setPitch (700);
    transport.Start();
    allocations = allocationsOnOwnThread (
        [&]
        {
            blocks (50, 256);
        });
    EXPECT_EQ (allocations, 0) << "transposed";

    // On the speed trainer: its loop wraps again and again, the speed climbing at each pass.
    SpeedTrainerSettings climb;
    climb.on = true;
    climb.start = 50;
    climb.step = 10;
    climb.passes = 1;
    playing->setLoopRange ({ 2000, 6000, true });
    playing->setLoopOwner (true);
    playing->SetLoopPointToStreamer();
    playing->setTrainer (climb);
    playing->getLocalState().StopImmediately();
    playing->Jump (2000);
    playing->Start();
    allocations = allocationsOnOwnThread (
        [&]
        {
            blocks (200, 256);
        });
    EXPECT_EQ (allocations, 0) << "on the trainer";
    EXPECT_GT (playing->getTrainer().getSpeed(), 50) << "the loop wrapped and the speed climbed";

    // A bar of count-in clicks before every pass of the trainer's loop.
    playing->setPassCountIn (true);
    playing->setTrainer (climb); // the climb from its start again
    const int speedBefore = playing->getTrainer().getSpeed();
    bool countedIn = false;
    allocations = allocationsOnOwnThread (
        [&]
        {

            for (int b = 0; b < 800; ++b)
            {
                blocks (1, 256);
                countedIn = countedIn || playing->getLocalState().isCountingInPass();
            }

        });
    EXPECT_EQ (allocations, 0) << "counting in before each pass";
    EXPECT_TRUE (countedIn);
    EXPECT_GT (playing->getTrainer().getSpeed(), speedBefore) << "passes went on after their count-ins";
    playing->setPassCountIn (false);

    DspMain::s_isConnected = false;
    dsp.audioDeviceStopped();
    dsp.collectRetiredSnapshots();
}

//==============================================================================
// The rhythm machine, with the instrument the application ships, is added, changes key, is
// removed and is auditioned (song preview) while two recorders play their takes. The message
// thread loads, prepares and tears down instrument instances meanwhile; the audio thread keeps
// running its blocks without allocating, and under ThreadSanitizer without a race.
TEST (AudioThread, TheRhythmMachineComesGoesAndIsPreviewedWhileRecordersPlayWithoutAllocating)
{
    QelTest::TempFolders folders;
    folders.createUserFolders();
    QelTest::FreshDspLoader loader;
    installRecorderModules (folders);
    installRhythmMachine (folders);

    Sim::SimPedal pedal (Sim::SimPedal::AudioClock::stepped);
    Sim::SimAudioIODevice device (pedal, "USB Audio CODEC ");
    device.open (3, 3, 44100.0, 256);

    QelTest::FakeOwner owner;
    DspMain dsp (&owner);
    dsp.setItemFactory (
        [&owner] (PlayableItem::PlayableItemType type) -> PlayableItem::Ptr
        {
            if (type == PlayableItem::RecorderItem)
                return new Recorder (&owner);

            return new Rhythmer (&owner);
        });
    dsp.addItem (PlayableItem::RecorderItem);
    dsp.addItem (PlayableItem::RecorderItem);
    dsp.audioDeviceAboutToStart (&device);
    DspMain::s_isConnected = true;

    juce::AudioBuffer<float> guitar (2, 44100);
    Sim::PluckedStringSource strings;
    strings.setPitches ({ 110.0, 164.81 });
    strings.setPluckInterval (0.25);
    strings.render (guitar.getWritePointer (0), guitar.getNumSamples());
    guitar.copyFrom (1, 0, guitar, 0, 0, guitar.getNumSamples());
    int position = 0;

    auto block = [&] (juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, int n)
    {
        if (position + n > guitar.getNumSamples())
            position = 0;

        for (int ch = 0; ch < 2; ++ch)
            in.copyFrom (ch, 0, guitar, ch, position, n);

        position += n;
        dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, n, {});
    };

    // A take of the guitar on each recorder.
    auto jam = dsp.copyJamArray();
    auto& transport = Synchronizer::getInstance()->getState();
    const auto toolSet = folders.documents().getChildFile ("Jam");

    for (int r = 0; r < 2; ++r)
    {
        auto* recorder = recorderOf (jam, r);
        ASSERT_TRUE (recorder != nullptr && recorder->writeSetting (toolSet.getFullPathName()));
        recorder->RecPressed (true);
        transport.Start();
        std::thread (
            [&]
            {
                juce::AudioBuffer<float> in (2, 256), out (2, 256);

                for (int b = 0; b < 100; ++b)
                    block (in, out, 256);
            })
            .join();
        recorder->RecPressed (false);
        transport.StopImmediately();
        transport.Zero();
        ASSERT_EQ (recorder->getStatus().currentTake.size(), 1);
    }

    jam = nullptr;
    transport.Start();

    // The audio thread: blocks back to back, with a breath between them so that the message
    // thread gets the transport lock when it needs it.
    std::atomic<bool> running{ true };
    std::atomic<int> allocations{ -1 };
    std::atomic<float> loudestRhythm{ 0.0f };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> in (2, 512), out (2, 512);
            const int sizes[] = { 256, 64, 512, 128 };
            QelTest::AllocationCounter::Scope scope;

            for (int b = 0; running.load(); ++b)
            {
                block (in, out, sizes[b % 4]);
                juce::Thread::sleep (1);
            }

            allocations = scope.allocations();
        });

    auto blocksPass = [&dsp] (int count)
    {
        const auto until = dsp.getBlocksProcessed() + count;

        while (dsp.getBlocksProcessed() < until)
            juce::Thread::sleep (1);
    };

    auto listenToRhythm = [&dsp, &loudestRhythm] (int count)
    {
        const auto until = dsp.getBlocksProcessed() + count;

        while (dsp.getBlocksProcessed() < until)
        {
            if (auto* rhythm = dynamic_cast<Rhythmer*> (dsp.copyJamArray()->getRhythmItem()))
                loudestRhythm = juce::jmax (loudestRhythm.load(), rhythm->getDrumPeak(), rhythm->getBassPeak());

            juce::Thread::sleep (1);
        }
    };

    for (int round = 0; round < 4; ++round)
    {
        ASSERT_TRUE (dsp.addItem (PlayableItem::RhythmMachine));
        listenToRhythm (20);

        if (auto* rhythm = dynamic_cast<Rhythmer*> (dsp.copyJamArray()->getRhythmItem()))
            rhythm->setRootChord (round % 2 == 0 ? 5 : -3);

        listenToRhythm (20);

        // Odd rounds audition a song with the machine parked; even ones with none.
        if (round % 2 == 0)
        {
            dsp.removeItem (PlayableItem::RhythmMachine, 0);
            blocksPass (2);
            dsp.collectRetiredSnapshots(); // the removed machine and its instances go here
        }

        dsp.songPreviewEnter();
        dsp.songPreviewPlay();
        listenToRhythm (20);
        dsp.songPreviewZero();
        dsp.songPreviewExit();
        blocksPass (2);
        dsp.collectRetiredSnapshots(); // and the auditioning one here

        if (round % 2 != 0)
            dsp.removeItem (PlayableItem::RhythmMachine, 0);

        transport.Start();
        blocksPass (10);
        dsp.collectRetiredSnapshots();
    }

    // The recorders alone, from the start of their takes: the guitar is heard.
    transport.Stop();
    transport.Zero();
    transport.Start();
    blocksPass (4);
    float takes = 0.0f;

    for (const auto until = dsp.getBlocksProcessed() + 20; dsp.getBlocksProcessed() < until;)
    {
        takes = juce::jmax (takes, dsp.readOutputPeak (0));
        juce::Thread::sleep (1);
    }

    running = false;
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (loudestRhythm.load(), 0.01f) << "the rhythm machine sounded";
    EXPECT_GT (takes, 0.005f) << "the takes played back the guitar (nothing else plays)";

    transport.StopImmediately();
    DspMain::s_isConnected = false;
    dsp.audioDeviceStopped();
    dsp.collectRetiredSnapshots();
}

//==============================================================================
// Undo and redo of takes swap what the audio thread plays; under ThreadSanitizer (in the test
// command) any unguarded access fails this.
TEST (AudioThread, UndoAndRedoOfTakesWhilePlaybackRuns)
{
    AppRig rig (Sim::SimPedal::AudioClock::realTime);
    rig.folders.createUserFolders();
    installRecorderModules (rig.folders);
    auto& c = rig.start();
    ASSERT_TRUE (c.toolSets().saveInto (rig.folders.userFolder ("toolsets").getChildFile ("Undo").getFullPathName()));

    JamArray::Ptr jam;
    rig.call (IC::GetJamArray, 0, &jam);
    auto* r = recorderOf (jam, 0);
    ASSERT_NE (r, nullptr);

    // Two recordings: a take of two regions, and one step of history.
    auto& transport = Synchronizer::getInstance()->getState();
    auto recordFor = [&] (int ms)
    {
        r->RecPressed (true);
        transport.Start();
        juce::Thread::sleep (ms);
        r->RecPressed (false);
        transport.Stop();
        transport.Zero();
    };

    recordFor (300);
    r->setPunchRange ({ 2000, 6000, true });
    recordFor (300);
    ASSERT_EQ (r->getStatus().currentTake.size(), 2);

    transport.Start();

    for (int round = 0; round < 20; ++round)
    {
        r->Undo();
        EXPECT_EQ (r->getStatus().currentTake.size(), 1);
        r->Undo(); // does nothing: one step
        EXPECT_EQ (r->getStatus().currentTake.size(), 1);
        juce::Thread::sleep (5);
        r->Redo();
        EXPECT_EQ (r->getStatus().currentTake.size(), 2);
        juce::Thread::sleep (5);
    }

    transport.Stop();
    rig.stop();
}

//==============================================================================
// Recorders under everything at once: recording, punch-outs, undo, speed changes, imports and
// Tool Set saves on the message thread while the audio runs, with the rhythm machine's item.
TEST (AudioThread, LiveAudioWithRecordersRecordingUndoingAndChangingSpeed)
{
    AppRig rig (Sim::SimPedal::AudioClock::realTime);
    rig.folders.createUserFolders();
    installRecorderModules (rig.folders);
    auto& c = rig.start();
    c.getDspMain()->setItemFactory (
        [&c] (PlayableItem::PlayableItemType type) -> PlayableItem::Ptr
        {
            if (type == PlayableItem::RecorderItem)
                return new Recorder (&c);

            return makeSettingItem (type);
        });

    const auto folder = rig.folders.userFolder ("toolsets").getChildFile ("Stress");
    ASSERT_TRUE (c.toolSets().saveInto (folder.getFullPathName()));
    rig.call (IC::AddJamItem, PlayableItem::RhythmMachine);
    rig.call (IC::AddJamItem, PlayableItem::RecorderItem);

    auto& transport = Synchronizer::getInstance()->getState();
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    std::mt19937 random (13);

    for (int step = 0; juce::Time::getMillisecondCounter() < end; ++step)
    {
        JamArray::Ptr jam;
        rig.call (IC::GetJamArray, 0, &jam);
        auto* r = jam->getNumRecorders() > 0 ? recorderOf (jam, (int) (random() % (unsigned) jam->getNumRecorders()))
                                             : nullptr;

        try
        {
            switch (random() % 12)
            {
                case 0:
                    transport.Start();
                    break;
                case 1:
                    transport.Stop();
                    break;
                case 2:
                    if (r != nullptr)
                        r->RecPressed (true);
                    break;
                case 3:
                    if (r != nullptr)
                        r->RecPressed (false);
                    break;
                case 4:
                    if (r != nullptr)
                        r->Undo();
                    break;
                case 5:
                    if (r != nullptr)
                        r->Redo();
                    break;
                case 6:
                    if (r != nullptr)
                    {
                        transport.StopImmediately();
                        r->setSpeed (random() % 2 == 0 ? 100 : 70);
                        r->setPitch (random() % 2 == 0 ? 0 : 300);
                    }
                    break;
                case 7:
                    if (r != nullptr)
                        r->setPunchRange ({ 1000, 30000, random() % 2 == 0 });
                    break;
                case 8:
                    rig.call (IC::AddJamItem, PlayableItem::RecorderItem);
                    break;
                case 9:
                    if (jam->getNumRecorders() > 1)
                        c.DirectCall (IC::RemoveJamItem, PlayableItem::RecorderItem, 0, 0, nullptr);
                    break;
                case 10:
                    if (step % 10 == 0)
                        c.toolSets().saveInto (folder.getFullPathName());
                    break;
                default:
                    if (r != nullptr)
                        r->setLevel ((int) (random() % 101));
                    break;
            }
        }
        catch (const YException&)
        {
            // Arming refused (no folder yet, or the file cannot be made): the user sees it; the
            // audio goes on.
        }

        AppRig::pump (3);
    }

    transport.Stop();
    EXPECT_TRUE (AppRig::waitFor ([&rig] { return rig.pedal.getBlocksRendered() > 20; }));
    rig.stop();
}
