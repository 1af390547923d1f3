// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/DspMain.h"
#include "audio/MixDown.h"
#include "audio/Recorder.h"
#include "audio/Synchronizer.h"
#include "audio/ToolSetMixdown.h"
#include "audio/WaveFile.h"
#include "sim/SimAudioDevice.h"
#include "support/AppRig.h"
#include "support/FakeItem.h"
#include "support/FakeOwner.h"
#include "support/ModuleFiles.h"
#include "support/RhythmFixture.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace K390;
using QelTest::FakeItem;
using QelTest::ScratchFolder;

namespace
{
// The frames per callback the device is opened with; every render length is a whole multiple of
// it.
constexpr int blockSize = 256;

/** An engine on the stepped simulated interface whose items are fake ones of the given song
    lengths, each playing a constant level. */
struct FakeJam
{
    // The device is opened and handed to the engine in the constructor, so every FakeJam starts
    // with the engine ready to run.
    FakeJam() : pedal (Sim::SimPedal::AudioClock::stepped), device (pedal, "USB Audio CODEC ")
    {
        // s_isConnected is static, so the destructor must reset it, or later tests would start
        // with it set.
        DspMain::s_isConnected = true;
        device.open (3, 3, 44100.0, blockSize);
        dsp.audioDeviceAboutToStart (&device);
    }

    ~FakeJam() { DspMain::s_isConnected = false; }

    /** Adds a recorder playing `level` whose song is `length` samples long. */
    FakeItem& addRecorder (juce::uint32 length, float level = 0.25f)
    {
        // The factory is replaced on each call, so the item that the following addItem builds gets
        // this length and level, while earlier items keep theirs.
        dsp.setItemFactory (
            [length, level] (PlayableItem::PlayableItemType type)
            {
                auto* item = new FakeItem (type, level);
                item->songLength = length;
                return PlayableItem::Ptr (item);
            });

        dsp.addItem (PlayableItem::RecorderItem);
        auto jam = dsp.copyJamArray();
        // The newest recorder is the last one in the jam array.
        return *static_cast<FakeItem*> (jam->getRecorder (jam->getNumRecorders() - 1));
    }

    QelTest::TempFolders folders;
    QelTest::FreshDspLoader loader;
    Sim::SimPedal pedal;
    Sim::SimAudioIODevice device;
    QelTest::FakeOwner owner;
    // Declared last, so it is built after owner and device and destroyed before them.
    DspMain dsp{ &owner };
};

juce::Array<juce::File> filesIn (const juce::File& folder)
{
    // Files only, not recursive; used to check that no temporary or partial file is left behind.
    return folder.findChildFiles (juce::File::findFiles, false, "*");
}
} // namespace

TEST (MixDown, WritesWholeBlocksCoveringTheLongestItem)
{
    // Song length in samples -> blocks written.
    const struct
    {
        juce::uint32 length;
        juce::int64 blocks;
    } cases[] = { { 0, 0 }, { blockSize * 3 / 2, 2 }, { blockSize, 1 }, { blockSize * 4 + 1, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        FakeJam jam;
        jam.addRecorder (c.length / 2);
        jam.addRecorder (c.length, 0.5f);
        ScratchFolder out;
        const auto file = out / "mix.wav";
        const std::atomic<bool> cancel{ false };
        // Starts at -1, so the first report must be 0.
        juce::int64 lastReported = -1;

        // The callback expects written to rise by one from 0 and end at total, so it runs blocks +
        // 1 times.
        const auto outcome = MixDown::render (jam.dsp, file, cancel,
                                              [&] (juce::int64 written, juce::int64 total)
                                              {
                                                  EXPECT_EQ (total, c.blocks);
                                                  EXPECT_EQ (written, lastReported + 1);
                                                  lastReported = written;
                                              });

        EXPECT_EQ (outcome.totalBlocks, c.blocks);
        EXPECT_EQ (outcome.blocksWritten, c.blocks);

        // An empty jam has nothing to mix down: no file at all, rather than a header alone.
        if (c.blocks == 0)
        {
            EXPECT_EQ (outcome.status, MixDown::Outcome::failed);
            EXPECT_TRUE (outcome.error.contains (MixDown::nothingToMixDown)) << outcome.error;
            EXPECT_TRUE (outcome.error.contains (file.getFullPathName())) << outcome.error;
            EXPECT_EQ (lastReported, -1) << "nothing was rendered";
            EXPECT_TRUE (filesIn (out.get()).isEmpty());
            continue;
        }

        EXPECT_TRUE (outcome.wasWritten()) << outcome.error;
        EXPECT_EQ (lastReported, c.blocks);

        const WaveFile written (file);
        ASSERT_TRUE (written.isPlayable());
        // The file holds whole blocks, so its length can exceed the longest item.
        EXPECT_EQ (written.getLength(), c.blocks * blockSize);
        EXPECT_EQ (filesIn (out.get()).size(), 1) << "no temporary file stays behind";

        // The two items sum to 0.75 on the left and -0.75 on the right in every frame.
        {
            std::vector<float> left ((size_t) written.getLength()), right ((size_t) written.getLength());
            float* channels[2] = { left.data(), right.data() };
            written.read (0, channels, 0, (int) written.getLength());
            // The tolerance is 1/32768.
            EXPECT_NEAR (left.front(), 0.75f, 1.0f / 32768);
            EXPECT_NEAR (right.back(), -0.75f, 1.0f / 32768);
        }
    }
}

TEST (MixDown, ACancelledRenderLeavesNoFileKeepsTheOldOneAndReturnsTheItemsToTheTransport)
{
    FakeJam jam;
    auto& item = jam.addRecorder (blockSize * 20);
    ScratchFolder out;
    const auto file = out / "mix.wav";
    ASSERT_TRUE (file.replaceWithText ("an earlier mixdown"));
    std::atomic<bool> cancel{ false };

    const auto outcome = MixDown::render (jam.dsp, file, cancel,
                                          [&] (juce::int64 written, juce::int64)
                                          {
                                              EXPECT_FALSE (item.followsSharedState()) << "parked while rendering";

                                              // Cancelling after the third block is reported stops
                                              // the render with exactly 3 blocks written.
                                              if (written == 3)
                                                  cancel = true;
                                          });

    EXPECT_EQ (outcome.status, MixDown::Outcome::cancelled);
    EXPECT_EQ (outcome.blocksWritten, 3);
    // The earlier file is left as it was, and no temporary remains beside it.
    EXPECT_EQ (file.loadFileAsString(), "an earlier mixdown");
    EXPECT_EQ (filesIn (out.get()).size(), 1);
    // After the cancel, the item follows the shared state again and the transport is stopped at
    // position 0.
    EXPECT_TRUE (item.followsSharedState());
    EXPECT_TRUE (Synchronizer::getInstance()->getState().isStopped());
    EXPECT_EQ (Synchronizer::getInstance()->getState().getPosition(), 0u);
}

TEST (MixDown, ATargetThatCannotBeWrittenFailsWithItsNameAndWritesNothing)
{
    FakeJam jam;
    jam.addRecorder (blockSize * 2);
    ScratchFolder out;
    // A file stands where the target's folder should be.
    ASSERT_TRUE ((out / "not-a-folder").replaceWithText ("x"));
    const auto file = out / "not-a-folder/mix.wav";
    const std::atomic<bool> cancel{ false };

    // No progress callback is passed.
    const auto outcome = MixDown::render (jam.dsp, file, cancel);

    EXPECT_EQ (outcome.status, MixDown::Outcome::failed);
    EXPECT_TRUE (outcome.error.contains (file.getFullPathName())) << outcome.error;
    EXPECT_EQ (outcome.blocksWritten, 0);
    EXPECT_EQ (filesIn (out.get()).size(), 1);
    // The file standing in the folder's place is not overwritten.
    EXPECT_EQ ((out / "not-a-folder").loadFileAsString(), "x");
}

TEST (MixDown, OnlyARegularFileInAnExistingFolderIsWritten)
{
    // What stands at the output -> whether the render writes it, and a part of the reason.
    const struct
    {
        const char* what;
        std::function<juce::File (const juce::File& folder)> make;
        const char* reason;
    } cases[] = {
        { "nothing", [] (const juce::File& f) { return f.getChildFile ("mix.wav"); }, nullptr },
        { "a regular file",
          [] (const juce::File& f)
          {
              f.getChildFile ("mix.wav").replaceWithText ("old");
              return f.getChildFile ("mix.wav");
          },
          nullptr },
        { "a FIFO",
          [] (const juce::File& f)
          {
              ::mkfifo (f.getChildFile ("mix.wav").getFullPathName().toRawUTF8(), 0600);
              return f.getChildFile ("mix.wav");
          },
          "is a FIFO" },
        { "a link to a FIFO",
          [] (const juce::File& f)
          {
              ::mkfifo (f.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600);
              f.getChildFile ("pipe").createSymbolicLink (f.getChildFile ("mix.wav"), true);
              return f.getChildFile ("mix.wav");
          },
          "is a FIFO" },
        { "a folder",
          [] (const juce::File& f)
          {
              f.getChildFile ("mix.wav").createDirectory();
              return f.getChildFile ("mix.wav");
          },
          "is a directory" },
        { "a folder that does not exist", [] (const juce::File& f) { return f.getChildFile ("typo/deeper/mix.wav"); },
          "typo/deeper does not exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeJam jam;
        jam.addRecorder (blockSize * 2);
        ScratchFolder out;
        const auto file = c.make (out.get());
        juce::StringArray before;
        // Snapshots every path, with folders marked by a trailing slash, so a new temporary file
        // or a file replaced by a folder shows up as a difference.
        for (const auto& e : juce::RangedDirectoryIterator (out.get(), true, "*", juce::File::findFilesAndDirectories))
            before.add (e.getFile().getFullPathName() + (e.isDirectory() ? "/" : ""));
        const std::atomic<bool> cancel{ false };

        const auto outcome = MixDown::render (jam.dsp, file, cancel);
        juce::StringArray after;
        for (const auto& e : juce::RangedDirectoryIterator (out.get(), true, "*", juce::File::findFilesAndDirectories))
            after.add (e.getFile().getFullPathName() + (e.isDirectory() ? "/" : ""));

        // Only the empty path and the regular file are written; the old contents of the regular
        // file are replaced.
        if (c.reason == nullptr)
        {
            EXPECT_TRUE (outcome.wasWritten()) << outcome.error;
            EXPECT_TRUE (WaveFile (file).isPlayable());
            EXPECT_EQ (filesIn (out.get()).size(), 1) << "no temporary is left";
            continue;
        }

        EXPECT_EQ (outcome.status, MixDown::Outcome::failed);
        EXPECT_TRUE (outcome.error.contains (file.getFullPathName())) << outcome.error;
        EXPECT_TRUE (outcome.error.contains (c.reason)) << outcome.error;
        EXPECT_EQ (outcome.blocksWritten, 0);
        EXPECT_EQ (after, before) << "what stood there is left as it was, and nothing is made";
    }
}

TEST (MixDown, TheThreadReportsProgressAndACancelEndsItBetweenBlocksWithoutAFile)
{
    FakeJam jam;
    jam.addRecorder (blockSize * 40);
    ScratchFolder out;
    auto& thread = jam.dsp.getMixDown();

    // A whole render: the progress reaches one.
    ASSERT_TRUE (jam.dsp.startMixDown (out / "whole.wav"));
    // Blocks until the render thread has finished, so its outcome and progress are final.
    thread.waitUntilEnded();
    EXPECT_TRUE (thread.isProgressEnd());
    EXPECT_FLOAT_EQ (thread.getCurrentPercentage(), 1.0f);
    EXPECT_TRUE (thread.getOutcome().wasWritten());
    EXPECT_EQ (WaveFile (out / "whole.wav").getLength(), 40 * blockSize);

    // A song of some hours, cancelled once it has begun.
    jam.addRecorder (0xF0000000u);
    // 0xF0000000 is 4,026,531,840 samples, about 25 hours at 44.1 kHz, and this item now sets the
    // length; the render is still running when it is cancelled.
    ASSERT_TRUE (jam.dsp.startMixDown (out / "long.wav"));
    // Waits until more than two blocks are written, so the cancel lands in the middle of the
    // render.
    ASSERT_TRUE (QelTest::AppRig::waitFor ([&thread] { return thread.getBlocksWritten() > 2; }));
    EXPECT_GT (thread.getCurrentPercentage(), 0.0f);
    EXPECT_LT (thread.getCurrentPercentage(), 1.0f);

    // Cancels through the same path as the progress window, then waits for the thread to stop
    // between blocks.
    thread.cancelProgressWindow();
    thread.waitUntilEnded();
    EXPECT_TRUE (thread.isProgressEnd());
    EXPECT_EQ (thread.getOutcome().status, MixDown::Outcome::cancelled);
    EXPECT_FALSE ((out / "long.wav").exists());
    EXPECT_EQ (filesIn (out.get()).size(), 1) << "only the whole render stays";
}

//==============================================================================
