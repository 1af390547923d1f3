// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/DspMain.h"
#include "sim/SimAudioDevice.h"
#include "support/FakeItem.h"
#include "support/FakeOwner.h"
#include "support/ModuleFiles.h"
#include "support/TempFolders.h"
#include "support/TransportRig.h"

#include <gtest/gtest.h>

#include <thread>

using namespace K390;
using QelTest::FakeItem;

namespace
{
/** A DspMain started on the simulated audio interface, with blocks run by hand. Its resources
    folder is empty unless a test installs modules before creating it, so the master volume
    stage passes its input through. */
struct Engine
{
    // The stepped pedal clock gives the simulated device no callbacks of its own, so blocks happen
    // only when run() calls the engine. Opening at 44100 Hz with blocks of 256 and then calling
    // audioDeviceAboutToStart gives the engine the rate and block size that items are later
    // prepared with.
    Engine()
        : pedal (Sim::SimPedal::AudioClock::stepped),
          device (pedal, "USB Audio CODEC ")
    {
        device.open (3, 3, 44100.0, 256);
        dsp.audioDeviceAboutToStart (&device);
    }

    /** Runs one callback of `n` samples with the given input level; answers the output. */
    juce::AudioBuffer<float> run (int n, float inputLevel = 0.0f)
    {
        // Two channels each way, the count the engine needs before it mixes; with fewer it only
        // silences the outputs it is given.
        juce::AudioBuffer<float> in (2, n), out (2, n);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (in.getWritePointer (ch), inputLevel, n);

        out.clear();
        // Calls the engine on the calling thread with an empty context; tests that need a separate
        // audio thread call run() from a std::thread and join it.
        dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, n, {});
        return out;
    }

    /** Makes every item added with addItem() from `levels` in turn. */
    void useItems (std::vector<float> levels, FakeItem::Log* log = nullptr)
    {
        // The lambda owns a copy of the levels and a mutable counter, so the first item made gets
        // levels[0], the second levels[1], and any item past the end of the list gets 0. For
        // example, {0.25, 0.125, 0.0625} and three additions give three items at those levels in
        // that order.
        dsp.setItemFactory ([levels, log, next = size_t (0)] (PlayableItem::PlayableItemType type) mutable
        {
            const float level = next < levels.size() ? levels[next] : 0.0f;
            ++next;
            return PlayableItem::Ptr (new FakeItem (type, level, log));
        });
    }

    // Members are built in declaration order, so the folders and loader exist before the device
    // and the engine; dsp is built last, with the owner, and destroyed first.
    QelTest::TempFolders folders;
    QelTest::FreshDspLoader loader;
    Sim::SimPedal pedal;
    Sim::SimAudioIODevice device;
    QelTest::FakeOwner owner;
    DspMain dsp { &owner };
};

// Compares exactly, with no tolerance; with n of 0 it answers true.
bool allEqual (const float* samples, int n, float value)
{
    for (int i = 0; i < n; ++i)
        if (samples[i] != value)
            return false;

    return true;
}
} // namespace

TEST (DspMain, WithoutItemsTheOutputIsExactSilenceWhateverTheInput)
{
    Engine e;
    const auto out = e.run (256, 0.7f);
    EXPECT_TRUE (allEqual (out.getReadPointer (0), 256, 0.0f));
    EXPECT_TRUE (allEqual (out.getReadPointer (1), 256, 0.0f));
    // An input peak is measured even though no item plays; an empty mix still counts as mixed, so
    // the output peak reads 0 rather than the -1 of a block that was never mixed.
    EXPECT_FLOAT_EQ (e.dsp.readInputPeak (0), 0.7f);
    EXPECT_EQ (e.dsp.readOutputPeak (1), 0.0f);
}

TEST (DspMain, MixesTheRhythmMachineAndEveryRecorder)
{
    Engine e;
    e.useItems ({ 0.25f, 0.125f, 0.0625f });
    ASSERT_TRUE (e.dsp.addItem (PlayableItem::RhythmMachine));
    ASSERT_TRUE (e.dsp.addItem (PlayableItem::RecorderItem));
    ASSERT_TRUE (e.dsp.addItem (PlayableItem::RecorderItem));

    const auto out = e.run (256);
    // The left channel sums the three levels: 0.25 + 0.125 + 0.0625 = 0.4375; the right channel
    // carries the negated sum.
    EXPECT_TRUE (allEqual (out.getReadPointer (0), 256, 0.4375f));
    EXPECT_TRUE (allEqual (out.getReadPointer (1), 256, -0.4375f));

    // Peaks are the largest signed value, never below zero.
    EXPECT_FLOAT_EQ (e.dsp.readOutputPeak (0), 0.4375f);
    EXPECT_EQ (e.dsp.readOutputPeak (1), 0.0f);
}

// A constant input of -0.5 has no positive maximum, so its signed peak reads 0 and not the 0.5 an
// absolute peak would give.
TEST (DspMain, NegativeInputGivesAZeroPeak)
{
    Engine e;
    e.run (128, -0.5f);
    EXPECT_EQ (e.dsp.readInputPeak (0), 0.0f);
    EXPECT_EQ (e.dsp.readInputPeak (1), 0.0f);
}

TEST (DspMain, BlockLargerThanTheBuffersIsMixedFullyWithoutGrowingThem)
{
    Engine e;
    const int capacity = e.dsp.getCapacity();
    ASSERT_EQ (capacity, 2048) << "room for the largest block the device offers";

    e.useItems ({ 0.5f });
    e.dsp.addItem (PlayableItem::RhythmMachine);

    // n = 2048 * 2 + 100 = 4196 samples, more than twice the capacity; every sample must still be
    // 0.5, and the capacity must read 2048 afterwards.
    const int n = capacity * 2 + 100;
    const auto out = e.run (n);
    EXPECT_TRUE (allEqual (out.getReadPointer (0), n, 0.5f));
    EXPECT_EQ (e.dsp.getCapacity(), capacity);
}

TEST (DspMain, DenormalsAreFlushedToZero)
{
    Engine e;
    // 1e-40 lies below the smallest normal float, about 1.18e-38, so the item's level is denormal
    // and the mixed output must read exactly zero.
    e.useItems ({ 1e-40f });
    e.dsp.addItem (PlayableItem::RhythmMachine);

    const auto out = e.run (64);
    EXPECT_TRUE (allEqual (out.getReadPointer (0), 64, 0.0f));

    float x = 1e-40f;
    // The static helper zeroes a denormal value in place and leaves a normal value such as 0.25
    // unchanged.
    DspMain::kill_denormal_by_quantization (x);
    EXPECT_EQ (x, 0.0f);
    float y = 0.25f;
    DspMain::kill_denormal_by_quantization (y);
    EXPECT_EQ (y, 0.25f);
}

TEST (DspMain, WithoutTwoInputsAndTwoOutputsEveryOutputGivenIsSilenced)
{
    // A patchbay can disconnect the pedal's inputs or outputs while the device runs; the output
    // buffers then still hold an earlier block, which must not play on.
    struct Case
    {
        const char* what;
        int numInputs, numOutputs;
        bool secondInputMissing;
    };

    // The three cases: one input, one output, and two inputs counted but the second pointer null.
    for (const auto& c : { Case { "one input", 1, 2, false }, Case { "one output", 2, 1, false },
                           Case { "second input not connected", 2, 2, true } })
    {
        SCOPED_TRACE (c.what);
        Engine e;
        e.useItems ({ 0.5f });
        e.dsp.addItem (PlayableItem::RhythmMachine);

        juce::AudioBuffer<float> in (2, 64), out (2, 64);
        in.clear();

        // The outputs are first filled with 3.0, so any sample the engine leaves untouched fails
        // the check.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (out.getWritePointer (ch), 3.0f, 64);

        // The array always has two slots; numInputs limits how many the engine may read, and in
        // the third case the count is 2 while the second slot is null.
        const float* inputs[2] = { in.getReadPointer (0), c.secondInputMissing ? nullptr : in.getReadPointer (1) };
        e.dsp.audioDeviceIOCallbackWithContext (inputs, c.numInputs, out.getArrayOfWritePointers(), c.numOutputs, 64,
                                                {});

        // Only the channels the engine was given are checked; in the one-output case channel 1
        // lies outside what it received.
        for (int ch = 0; ch < c.numOutputs; ++ch)
            EXPECT_TRUE (allEqual (out.getReadPointer (ch), 64, 0.0f)) << "output " << ch;

        // -1 is the peak of a block that was never mixed, unlike the 0 of an empty mix.
        EXPECT_EQ (e.dsp.readOutputPeak (0), -1.0f) << "nothing was mixed";
    }
}

TEST (DspMain, ItemsAreAddedNamedRemovedAndRenumbered)
{
    Engine e;
    // With no factory set, addItem makes nothing and answers false.
    EXPECT_FALSE (e.dsp.addItem (PlayableItem::RecorderItem)) << "no item types are known without a factory";

    e.useItems ({ 0.1f, 0.2f, 0.3f, 0.4f });
    ASSERT_TRUE (e.dsp.addItem (PlayableItem::RecorderItem));
    ASSERT_TRUE (e.dsp.addItem (PlayableItem::RecorderItem));
    ASSERT_TRUE (e.dsp.addItem (PlayableItem::RecorderItem));

    // Each call takes a fresh snapshot with copyJamArray, so it shows the items as they are after
    // every add or remove.
    auto names = [&e]
    {
        juce::StringArray result;
        auto snapshot = e.dsp.copyJamArray();

        for (int i = 0; i < snapshot->getNumRecorders(); ++i)
            result.add (snapshot->getRecorder (i)->getName() + "@" + juce::String (snapshot->getRecorder (i)->getIndex()));

        return result;
    };

    EXPECT_EQ (names(), juce::StringArray ({ "Recorder 1@0", "Recorder 2@1", "Recorder 3@2" }));

    // Indices run from 0 to 2 for three recorders, so index 3 is refused and nothing changes.
    EXPECT_FALSE (e.dsp.removeItem (PlayableItem::RecorderItem, 3));
    ASSERT_TRUE (e.dsp.removeItem (PlayableItem::RecorderItem, 0));
    // Removing index 0 renumbers the others from 0, while their names keep their numbers:
    // "Recorder 2" is now at index 0.
    EXPECT_EQ (names(), juce::StringArray ({ "Recorder 2@0", "Recorder 3@1" }));

    EXPECT_FALSE (e.dsp.removeItem (PlayableItem::RhythmMachine, 0)) << "there is no rhythm machine";
    ASSERT_TRUE (e.dsp.addItem (PlayableItem::RhythmMachine));
    EXPECT_FALSE (e.dsp.addItem (PlayableItem::RhythmMachine)) << "only one rhythm machine";
    EXPECT_TRUE (e.dsp.doRhythmMachineExists());

    auto snapshot = e.dsp.copyJamArray();
    // The cast holds because the factory from useItems makes only FakeItems.
    auto* item = static_cast<FakeItem*> (snapshot->getRecorder (0));
    // The recorder was prepared with the rate and block size the device was opened with in the
    // Engine constructor.
    EXPECT_EQ (item->preparedRate, 44100.0);
    EXPECT_EQ (item->preparedBlock, 256);
}

TEST (DspMain, RhythmMachineWhoseSettingCannotBeReadIsDroppedAgain)
{
    Engine e;
    e.dsp.setItemFactory ([] (PlayableItem::PlayableItemType type)
    {
        auto* item = new FakeItem (type, 0.5f);
        item->readSucceeds = false;
        return PlayableItem::Ptr (item);
    });

    // addItem still answers true, yet the rhythm machine is gone afterwards because its setting
    // could not be read.
    EXPECT_TRUE (e.dsp.addItem (PlayableItem::RhythmMachine));
    EXPECT_FALSE (e.dsp.doRhythmMachineExists());

    // The recorder comes from the same factory with the same failing read, and it stays.
    EXPECT_TRUE (e.dsp.addItem (PlayableItem::RecorderItem));
    EXPECT_EQ (e.dsp.copyJamArray()->getNumRecorders(), 1) << "a recorder stays";
}

TEST (DspMain, LongestSongCoversRecordersAndTheRhythmMachine)
{
    Engine e;
    std::vector<juce::uint32> lengths { 500, 9000, 7000 };
    size_t next = 0;
    e.dsp.setItemFactory ([&] (PlayableItem::PlayableItemType type)
    {
        auto* item = new FakeItem (type, 0.0f);
        // Lengths are handed out in creation order: the first recorder gets 500, the rhythm
        // machine 9000 and the second recorder 7000.
        item->songLength = lengths[next++];
        return PlayableItem::Ptr (item);
    });

    EXPECT_EQ (e.dsp.getLongestSong(), 0u);
    e.dsp.addItem (PlayableItem::RecorderItem);
    e.dsp.addItem (PlayableItem::RhythmMachine);
    e.dsp.addItem (PlayableItem::RecorderItem);

    // Among the recorders 7000 is the longest; taking the rhythm machine into account raises it to
    // 9000. With no items both read 0.
    EXPECT_EQ (e.dsp.getLongestSongOfRecorders(), 7000u);
    EXPECT_EQ (e.dsp.getLongestSong(), 9000u);
}

TEST (DspMain, StopAllStopsEveryItem)
{
    Engine e;
    FakeItem::Log log;
    e.useItems ({ 0.1f, 0.2f, 0.3f }, &log);
    e.dsp.addItem (PlayableItem::RhythmMachine);
    e.dsp.addItem (PlayableItem::RecorderItem);
    e.dsp.addItem (PlayableItem::RecorderItem);

    e.dsp.stopAll();
    // One stop reaches each of the three items.
    EXPECT_EQ (log.stops.load(), 3);
}

// Saving, opening and closing stop everything first: that must cost nothing when nothing plays,
// and still let every fade-out end before the caller goes on.
TEST (DspMain, StopAllWaitsOnlyWhileAFadeOutIsPending)
{
    Engine e;
    QelTest::TransportRig transport;
    e.dsp.setItemFactory ([&transport] (PlayableItem::PlayableItemType)
                          { return PlayableItem::Ptr (new QelTest::ToneItem (&transport.owner)); });
    e.dsp.addItem (PlayableItem::RhythmMachine);
    e.dsp.addItem (PlayableItem::RecorderItem);
    const auto jam = e.dsp.copyJamArray();
    auto& shared = *jam->getRhythmItem()->getCurrentState();
    // SetSync(false) is called before the recorder's state is taken, so `own` is the state the
    // recorder uses when unsynced.
    jam->getRecorder (0)->SetSync (false);
    auto& own = *jam->getRecorder (0)->getCurrentState();
    // True while either state still holds a command that no block has completed yet.
    auto pending = [&]
    { return shared.getPendingCommand() != PlayState::NoCommand || own.getPendingCommand() != PlayState::NoCommand; };

    // What one wait costs on this machine: a stop that no block completes waits out its limit.
    own.Start();
    const auto waitBegan = juce::Time::getMillisecondCounterHiRes();
    own.Stop();
    const auto oneWait = juce::Time::getMillisecondCounterHiRes() - waitBegan;
    ASSERT_TRUE (pending()) << "no block ran: the stop is still to be completed";

    // At most 100 blocks, so a stop that never completes fails the assertion below instead of
    // looping forever.
    for (int i = 0; i < 100 && pending(); ++i)
        e.run (256);

    ASSERT_TRUE (shared.isStopped() && own.isStopped());

    // Nothing plays: no waiting. Twenty calls that each waited would take twenty such waits;
    // together they must not take half of one.
    const auto before = juce::Time::getMillisecondCounterHiRes();

    for (int i = 0; i < 20; ++i)
        e.dsp.stopAll();

    // Twenty waiting calls would take twenty waits, so a bound of half a wait proves that none of
    // them waited.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 0.5 * oneWait)
        << "one wait took " << oneWait << " ms";

    // Both transports play. Each stop fades out over the blocks after it; stopAll returns once
    // both fades have ended, and not before. The blocks run here, only while a stop is pending.
    jam->getRhythmItem()->Start();
    jam->getRecorder (0)->Start();
    e.run (256);
    ASSERT_FALSE (shared.isStopped() || own.isStopped());

    std::atomic<bool> returned{ false };
    // stopAll runs on its own thread because it blocks until the fades end, and the fades advance
    // only when this thread calls run().
    std::thread stopper (
        [&]
        {
            e.dsp.stopAll();
            returned = true;
        });
    int blocks = 0;
    bool returnedBeforeTheFirstBlock = false;

    // Capped at 100 blocks, so a stopAll that never returns still ends the loop; while no stop is
    // pending, the loop sleeps and runs no block.
    while (! returned.load() && blocks < 100)
    {
        if (! pending())
        {
            juce::Thread::sleep (1);
            continue;
        }

        // Read just before the first block: stopAll must not have returned while a fade was still
        // pending.
        if (blocks == 0)
            returnedBeforeTheFirstBlock = returned.load();

        e.run (256);
        ++blocks;
    }

    // Joined before the checks, so stopAll has returned and every block has run.
    stopper.join();
    EXPECT_FALSE (returnedBeforeTheFirstBlock);
    // 441 samples is 10 ms at 44100 Hz, longer than one block of 256, so each of the two fades
    // needs at least two blocks.
    EXPECT_GE (blocks, 4) << "a fade of 441 samples takes two blocks of 256 or more, for each transport";
    EXPECT_TRUE (shared.isStopped() && own.isStopped());
    EXPECT_FALSE (pending());
}

TEST (DspMain, RemovedItemLivesOnUntilTheAudioThreadLetsGoAndDiesOnTheMessageThread)
{
    FakeItem::Log log;

    {
        Engine e;
        e.useItems ({ 0.5f }, &log);
        e.dsp.addItem (PlayableItem::RecorderItem);

        // The audio thread picks the item up with its snapshot.
        std::thread ([&e] { e.run (256); }).join();

        // The removal publishes a snapshot without the item, but the audio thread's copy still
        // refers to it, so collecting now frees nothing.
        e.dsp.removeItem (PlayableItem::RecorderItem, 0);
        e.dsp.collectRetiredSnapshots();
        EXPECT_EQ (log.destroyed.load(), 0) << "the audio thread still holds the item";

        // The next block takes the new snapshot and hands the old one back; nothing dies there.
        juce::AudioBuffer<float> out;
        // The block runs on a separate thread and writes its output through the reference; join
        // waits for it before the checks.
        std::thread ([&e, &out] { out = e.run (256); }).join();
        EXPECT_TRUE (allEqual (out.getReadPointer (0), 256, 0.0f)) << "the removed item no longer plays";
        EXPECT_EQ (log.destroyed.load(), 0);

        e.dsp.collectRetiredSnapshots();
        // Only after the audio thread has handed the old snapshot back does collecting on this
        // thread destroy the item.
        EXPECT_EQ (log.destroyed.load(), 1);
    }

    // Checked after the Engine's scope ends, so destroying the engine itself is included.
    EXPECT_EQ (log.destroyedOffMessageThread.load(), 0);
}

TEST (DspMain, RecorderQueriesAndTransportNotificationsReachEveryItem)
{
    Engine e;
    FakeItem::Log log;
    e.dsp.setItemFactory ([&log] (PlayableItem::PlayableItemType type)
    {
        auto* item = new FakeItem (type, 0.0f, &log);
        item->recording = true;
        return PlayableItem::Ptr (item);
    });

    e.dsp.addItem (PlayableItem::RecorderItem);
    e.dsp.addItem (PlayableItem::RhythmMachine);

    // The factory marks every item as recording, so the query finds one.
    EXPECT_TRUE (e.dsp.doRecOrRecWaitExists());
    e.dsp.stoppedOrLooped();
    // The notification reaches both the recorder and the rhythm machine, one call each.
    EXPECT_EQ (log.stoppedOrLooped.load(), 2);
}

TEST (DspMain, ItemsRemovedWhileTheDeviceIsStoppedGoAtOnceAndARestartPlaysTheCurrentItems)
{
    FakeItem::Log log;
    Engine e;
    e.useItems ({ 0.5f, 0.25f }, &log);
    e.dsp.addItem (PlayableItem::RecorderItem);
    std::thread ([&e] { e.run (256); }).join();

    e.dsp.audioDeviceStopped();
    e.dsp.removeItem (PlayableItem::RecorderItem, 0);
    // While the device is stopped, removal frees the item at once instead of waiting for
    // collectRetiredSnapshots.
    EXPECT_EQ (log.destroyed.load(), 1) << "no audio thread holds the item any more";

    e.dsp.addItem (PlayableItem::RecorderItem);
    e.dsp.audioDeviceAboutToStart (&e.device);
    juce::AudioBuffer<float> out;
    std::thread ([&e, &out] { out = e.run (256); }).join();
    // Levels are handed out in order, so the second item made, at 0.25, is the one that plays
    // after the restart.
    EXPECT_TRUE (allEqual (out.getReadPointer (0), 256, 0.25f)) << "the item added while stopped plays";

    // Stopping right after the audio thread took the newest snapshot keeps the items for the
    // next start.
    e.dsp.audioDeviceStopped();
    std::thread ([&e, &out] { out = e.run (256); }).join();
    EXPECT_TRUE (allEqual (out.getReadPointer (0), 256, 0.25f));
    // Three blocks ran in this test, including the one after audioDeviceStopped, and each one
    // asked once.
    EXPECT_EQ (e.owner.callsOf (EngineOwner::IsTunerVisible), 3) << "asked once per block";
}
