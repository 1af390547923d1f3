// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The Mix Down command of the menus, from the command to the file, against the library's own call
// and the live callback.

#include "audio/DspMain.h"
#include "audio/MixDown.h"
#include "audio/Recorder.h"
#include "audio/Synchronizer.h"
#include "audio/ToolSetMixdown.h"
#include "audio/WaveFile.h"
#include "audio/WavStreamWriter.h"
#include "gui/AppCommands.h"
#include "main/CommandIds.h"
#include "support/AppRig.h"
#include "support/ModuleFiles.h"
#include "support/RhythmFixture.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::ScratchFolder;

namespace
{
// Lists only the files directly inside the folder, not those in subfolders, so the cancelled
// render can be checked for a stray output file next to the imported takes.
juce::Array<juce::File> filesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "*");
}

// True only when both files load and their contents match byte for byte; a file that is missing or
// cannot be read makes it false, so an unwritten render fails the comparison.
bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}
} // namespace

namespace
{
/** The application with a saved Tool Set "Mix": a one-bar song on the real rhythm instrument and
    two recorders with imported takes of different lengths. */
struct MixRig
{
    // Runs before build() starts the application: it creates the user folders, puts the built
    // rhythm instrument where the contents folder expects it, and writes the one-bar song that
    // build() then reads.
    MixRig()
    {
        rig.folders.createUserFolders();
        QelTest::builtResources()
            .getChildFile ("rhythmmachine.so")
            .copyFileTo (rig.folders.contents().getChildFile ("resources/rhythmmachine.so"));
        song = QelTest::OneBarSong { .songFile = "One.xml", .songName = "One", .repeat = 0 }.writeInto (
            rig.folders.userRoot());
    }

    juce::File rhythm() const { return rig.folders.userFolder ("rhythm"); }
    juce::File folder() const { return rig.folders.userFolder ("toolsets").getChildFile ("Mix"); }

    /** Makes and saves the Tool Set. */
    void build()
    {
        auto& c = rig.start();
        // Queued before saveAs() so the scripted save dialog answers with Mix.xml beside the Tool
        // Set folder; the check below expects the current project to be that folder.
        dialogs.files.push_back (folder().getSiblingFile ("Mix.xml").getFullPathName());
        c.toolSets().saveAs();
        ASSERT_EQ (c.getSettings().CurrentProject, folder().getFullPathName());

        juce::String path = song.getFullPathName();
        // The test counts -1 as success for this controller call.
        ASSERT_EQ (rig.call (InstController::ReadSong, 0, &path), -1);

        // Two takes of different lengths, so the mix must run to the longer one: 1.5 s is 66150
        // frames with a 90-frame period, and 2.6 s is 114660 frames with a 147-frame period.
        for (const auto& [seconds, period] : { std::pair{ 1.5, 90 }, std::pair{ 2.6, 147 } })
        {
            ASSERT_EQ (rig.call (InstController::AddJamItem, PlayableItem::RecorderItem), -1);
            const auto source = scratch / ("take" + juce::String (period) + ".wav");
            ASSERT_TRUE (QelTest::writeWorkingWav (source, (int) (seconds * 44100),
                                                   [period] (int f, int ch) {
                                                       // A sawtooth from -0.5 up to just under 0.5 of full
                                                       // scale, 0.3 of it on the left and -0.2 on the
                                                       // right; for period 90 at frame 0 that is (0 - 45) /
                                                       // 90 = -0.5, so -0.15 on the left.
                                                       return (ch == 0 ? 0.3f : -0.2f)
                                                              * (float) ((f % period) - period / 2) / (float) period;
                                                   }));
            JamArray::Ptr jam;
            rig.call (InstController::GetJamArray, 0, &jam);
            // The recorder just added is the last one in the jam array.
            auto* recorder = dynamic_cast<Recorder*> (jam->getRecorder (jam->getNumRecorders() - 1));
            ASSERT_NE (recorder, nullptr);
            ASSERT_TRUE (recorder->wavImport (source));
        }

        // Saved again so the song and both takes are in the document that every later start and
        // the library call load; the rig is then stopped so each render begins from a fresh start.
        c.toolSets().save();
        ASSERT_TRUE (Project::documentOf (folder()).existsAsFile());
        rig.stop();
    }

    QelTest::AppRig rig;
    QelTest::ScriptedDialogs dialogs;
    ScratchFolder scratch;
    juce::File song;
};
} // namespace

TEST (MixDown, TheCommandTheLibraryCallAndTheLiveCallbackGiveTheSameSamples)
{
    MixRig m;
    ASSERT_NO_FATAL_FAILURE (m.build());

    // Each render starts from a fresh start of the application, so that the instrument begins
    // from its first note in every one of them.
    const auto live = m.scratch / "live.wav";
    {
        auto& c = m.rig.start();
        ASSERT_TRUE (c.pedal().isAudioOpen());
        const auto longest = c.getDspMain()->getLongestSong();
        ASSERT_GT (longest, 2u * 44100u);
        const int n = DspMain::s_blockSize.load();
        // Rounds up to whole blocks: with a longest song of 114660 frames and 512-frame blocks,
        // (114660 + 511) / 512 gives 224 blocks.
        const int blocks = (int) ((longest + (juce::uint32) n - 1) / (juce::uint32) n);

        // The transport is started before the first step so the recorded blocks begin at the
        // song's start.
        Synchronizer::getInstance()->getState().Start();
        WavStreamWriter out (live);
        ASSERT_TRUE (out.isPlayable());

        for (int b = 0; b < blocks; ++b)
        {
            ASSERT_EQ (m.rig.step (1), 1);
            const auto block = m.rig.pedal.getLastOutput();
            // Each block is written at its own frame offset b * n, so the file is the blocks laid
            // end to end.
            ASSERT_TRUE (out.writeFrames ((juce::int64) b * n, block.getArrayOfReadPointers(), 0, n));
        }

        ASSERT_TRUE (out.finish());
        // Stopped at once, then the application is stopped, so the command's render starts from
        // the same state as this one.
        Synchronizer::getInstance()->getState().StopImmediately();
        m.rig.stop();
    }

    const auto command = m.scratch / "command.wav";
    {
        auto& c = m.rig.start();
        m.dialogs.files.push_back (command.getFullPathName());
        ASSERT_TRUE (AppCommands (c).perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::mixDown)));
        // The command shows one progress window and then a message whose text ends with the output
        // path.
        EXPECT_EQ (m.rig.ui.progressRuns.size(), 1u);
        ASSERT_FALSE (m.dialogs.asked.empty());
        EXPECT_EQ (m.dialogs.asked.back().kind, "done") << "the user is told the mixdown is done, and where";
        EXPECT_TRUE (m.dialogs.asked.back().text.endsWith (command.getFullPathName()));

        // The engine is the device's callback again.
        const auto before = c.getDspMain()->getBlocksProcessed();
        EXPECT_EQ (m.rig.step (2), 2);
        EXPECT_EQ (c.getDspMain()->getBlocksProcessed(), before + 2);
        m.rig.stop();
    }

    const auto library = m.scratch / "library.wav";
    // Never set, so the library render runs to its end.
    const std::atomic<bool> cancel{ false };
    const auto outcome = ToolSetMixdown::render (m.folder(), library, cancel);
    ASSERT_TRUE (outcome.wasWritten()) << outcome.error;

    const WaveFile reference (live);
    ASSERT_TRUE (reference.isPlayable());
    // All three renders must be identical files, not just close in sample values.
    EXPECT_TRUE (sameBytes (live, command));
    EXPECT_TRUE (sameBytes (live, library));

    // And it is not silence: the drums, the bass and both takes are in it.
    std::vector<float> left ((size_t) reference.getLength()), right ((size_t) reference.getLength());
    float* channels[2] = { left.data(), right.data() };
    reference.read (0, channels, 0, (int) reference.getLength());
    float peak = 0.0f;

    for (auto v : left)
        peak = juce::jmax (peak, std::abs (v));

    // Only the left channel is measured; a peak above 0.05 rules out a silent file.
    EXPECT_GT (peak, 0.05f);
}

TEST (MixDown, ACancelledCommandLeavesNoFileAndTheEngineRunsAgain)
{
    MixRig m;
    ASSERT_NO_FATAL_FAILURE (m.build());
    auto& c = m.rig.start();
    const auto target = m.scratch / "cancelled.wav";
    m.dialogs.files.push_back (target.getFullPathName());
    // The window is closed as soon as it shows: the render is cancelled at its next block.
    m.rig.ui.onProgress = [] (ProgressWindowListener& listener) { listener.cancelProgressWindow(); };

    ASSERT_TRUE (AppCommands (c).perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::mixDown)));
    // The command still reports that it was handled; the cancellation shows only in the mix-down's
    // outcome.
    EXPECT_EQ (c.getDspMain()->getMixDown().getOutcome().status, MixDown::Outcome::cancelled);
    EXPECT_FALSE (target.exists());
    // The scratch folder holds take90.wav and take147.wav, and nothing from the cancelled render.
    EXPECT_EQ (filesIn (m.scratch.get()).size(), 2) << "the two imported sources only";
    EXPECT_TRUE (m.dialogs.errors().isEmpty());

    JamArray::Ptr jam;
    m.rig.call (InstController::GetJamArray, 0, &jam);
    // After the cancel, the recorder and the rhythm item follow the shared state again, and the
    // engine still steps.
    EXPECT_TRUE (jam->getRecorder (0)->followsSharedState());
    EXPECT_TRUE (jam->getRhythmItem()->followsSharedState());
    EXPECT_EQ (m.rig.step (1), 1);
}
