// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The recorder engine: recording with and without punch points (to the sample, with blocks cut
// anywhere), the take's fades, the merging of older regions, undo and redo of takes, speeds,
// import, and the setting file.

#include "audio/Recorder.h"
#include "lib/YException.h"
#include "support/RecorderRig.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace K390;
using QelTest::RecorderRig;
using QelTest::ScratchFolder;

namespace
{
constexpr int fade = 441;

/** The 16-bit samples (left) of a WAV file. */
std::vector<int> leftSamples (const juce::File& file)
{
    const WaveFile reader (file);
    std::vector<float> left ((size_t) reader.getLength()), right ((size_t) reader.getLength());
    float* out[2] = { left.data(), right.data() };
    reader.processPlay (0, out, 0, (int) reader.getLength());
    std::vector<int> values;

    for (auto v : left)
        values.push_back ((int) std::lround (v * 32768.0f));

    return values;
}

juce::File regionFile (const Recorder& r, int index)
{
    return juce::File (r.getDataFolder()).getChildFile (r.getStatus().currentTake[index]->fileName);
}

float falling (float value, juce::int64 k) { return value * (1.0f - (float) k / (float) fade); }
float rising (float value, juce::int64 k) { return value * ((float) k / (float) fade); }

/** Records with the transport running from 0 up to `until`, the punch points as they are set. */
juce::uint32 recordPass (RecorderRig& rig, juce::int64 until)
{
    rig.recorder->RecPressed (true);
    const auto startClock = rig.startFromZero();
    rig.runTo (until);
    rig.recorder->RecPressed (false);
    rig.stop();
    return startClock;
}
} // namespace

//==============================================================================
TEST (Recorder, WithoutPunchPointsRecordingStartsAtTheRoundTripAndLandsAtSongPositionZero)
{
    RecorderRig rig (100, 28);
    auto& r = *rig.recorder;
    const int L = rig.latency();

    r.RecPressed (true);
    EXPECT_EQ (r.getRecordingState(), Recorder::Armed) << "the transport is stopped";
    const auto startClock = rig.startFromZero();
    rig.block (100); // the round trip has not passed yet: nothing is recorded
    EXPECT_EQ (r.getRecordingState(), Recorder::Recording);
    rig.runTo (10000, 300);
    r.RecPressed (false);

    ASSERT_EQ (r.getStatus().currentTake.size(), 1);
    const auto* region = r.getStatus().currentTake[0];
    const auto samples = leftSamples (regionFile (r, 0));
    EXPECT_EQ (region->start, 0u);
    EXPECT_EQ ((juce::int64) region->end, (juce::int64) samples.size());
    EXPECT_EQ (r.getSongLength(), region->end);
    ASSERT_GE (samples.size(), 9000u);

    // Frame k is the input that arrived at song position L + k, played along with position k.
    int wrong = 0;

    for (size_t k = 0; k < samples.size(); ++k)
        wrong += samples[k] != RecorderRig::inputAt (startClock + (juce::int64) L + (juce::int64) k) ? 1 : 0;

    EXPECT_EQ (wrong, 0);
    EXPECT_FALSE (juce::File (r.getDataFolder()).getChildFile (Recorder::recordFileName).exists());
    EXPECT_TRUE (
        juce::File (r.getDataFolder()).getParentDirectory().getChildFile (r.getSettingFileName()).existsAsFile());
}

TEST (Recorder, ARecordingStartedLateBecomesARegionShiftedByTheRoundTrip)
{
    RecorderRig rig (200, 312);
    auto& r = *rig.recorder;

    rig.startFromZero();
    rig.runTo (100000, 512);
    const auto position = (juce::int64) r.getCurrentState()->getPosition();
    r.RecPressed (true);
    EXPECT_EQ (r.getRecordingState(), Recorder::Recording) << "running, without punch points";
    rig.runTo (position + 20000, 512);
    r.RecPressed (false);

    ASSERT_EQ (r.getStatus().currentTake.size(), 1);
    EXPECT_EQ ((juce::int64) r.getStatus().currentTake[0]->start, position - 512);
}

TEST (Recorder, PunchInAndOutRecordExactlyTheRangeWithOnePunchOutAndFadesAroundIt)
{
    RecorderRig rig (100, 28);
    auto& r = *rig.recorder;
    const int L = rig.latency();

    // A first take to punch into.
    recordPass (rig, 9000);
    ASSERT_EQ (r.getStatus().currentTake.size(), 1);
    const auto first = leftSamples (regionFile (r, 0));
    auto a = [&] (juce::int64 p) { return (float) first[(size_t) p] / 32768.0f; };

    // Points inside blocks of 256: 3000 = 11 x 256 + 184, and 5000 + L = 19 x 256 + 264.
    r.setPunchRange ({ 3000, 5000, true });
    r.RecPressed (true);
    const auto startClock = rig.startFromZero();
    rig.owner.runPunchOuts = false;
    rig.runTo (8000);
    RecorderRig::pump();
    EXPECT_EQ (rig.owner.punchOuts.load(), 1);
    EXPECT_EQ (r.getRecordingState(), Recorder::Idle);

    // While the punch range passes, the take is silent between the points, with 10 ms fades.
    for (juce::int64 p = fade; p < 8000; ++p)
    {
        float expected = a (p);

        if (p >= 3000 - fade && p < 3000)
            expected = falling (a (p), p - (3000 - fade));
        else if (p >= 3000 && p < 5000)
            expected = 0.0f;
        else if (p >= 5000 && p < 5000 + fade)
            expected = rising (a (p), p - 5000);

        ASSERT_FLOAT_EQ (rig.playedAt (p), expected) << "at " << p;
    }

    r.PunchOut();
    rig.stop();
    ASSERT_EQ (r.getStatus().currentTake.size(), 2);
    EXPECT_EQ (r.getStatus().currentTake[0]->start, 3000u);
    EXPECT_EQ (r.getStatus().currentTake[0]->end, 5000u);

    const auto punched = leftSamples (regionFile (r, 0));
    ASSERT_EQ (punched.size(), 2000u);
    int wrong = 0;

    for (size_t k = 0; k < punched.size(); ++k)
        wrong += punched[k] != RecorderRig::inputAt (startClock + 3000 + L + (juce::int64) k) ? 1 : 0;

    EXPECT_EQ (wrong, 0);

    // Played back, the newer region replaces the older one, the older dipping out and back in.
    r.setPunchRange ({ 3000, 5000, false });
    rig.startFromZero();
    rig.runTo (8000, 300);
    auto b = [&] (juce::int64 p) { return (float) punched[(size_t) (p - 3000)] / 32768.0f; };

    for (juce::int64 p = fade; p < 8000; ++p)
    {
        float expected = a (p);

        if (p >= 3000 - fade && p < 3000)
            expected = falling (a (p), p - (3000 - fade));
        else if (p >= 3000 && p < 3000 + fade)
            expected = rising (b (p), p - 3000);
        else if (p >= 3000 + fade && p < 5000 - fade)
            expected = b (p);
        else if (p >= 5000 - fade && p < 5000)
            expected = falling (b (p), p - (5000 - fade));
        else if (p >= 5000 && p < 5000 + fade)
            expected = rising (a (p), p - 5000);

        ASSERT_FLOAT_EQ (rig.playedAt (p), expected) << "at " << p;
    }
}

TEST (Recorder, AThirdRecordingMergesTheOlderTwoIntoOneRegion)
{
    RecorderRig rig;
    auto& r = *rig.recorder;

    recordPass (rig, 9000);
    r.setPunchRange ({ 3000, 5000, true });
    recordPass (rig, 6000);
    const auto older = leftSamples (regionFile (r, 1));
    const auto middle = leftSamples (regionFile (r, 0));
    const auto olderEnd = r.getStatus().currentTake[1]->end;

    r.setPunchRange ({ 6000, 7000, true });
    recordPass (rig, 8000);

    const auto& take = r.getStatus().currentTake;
    ASSERT_EQ (take.size(), 2);
    EXPECT_EQ (take[0]->start, 6000u);
    EXPECT_EQ (take[0]->end, 7000u);
    EXPECT_EQ (take[1]->start, 0u);
    EXPECT_EQ (take[1]->end, olderEnd);

    const juce::StringArray names{ take[0]->fileName, take[1]->fileName };
    EXPECT_EQ (names, juce::StringArray ({ "Audio3.wav", "Audio4.wav" }));

    // The merged region: the second recording over the first, with fades at its joins.
    const auto merged = leftSamples (regionFile (r, 1));
    ASSERT_EQ ((juce::int64) merged.size(), (juce::int64) olderEnd);
    EXPECT_EQ (merged[1000], older[1000]);
    EXPECT_EQ (merged[4000], middle[1000]);
    EXPECT_EQ (merged[6500], older[6500]);
    const int k = 3000 - fade / 2;
    EXPECT_NEAR (merged[(size_t) k],
                 (int) ((float) older[(size_t) k] * (1.0f - (float) (k - (3000 - fade)) / (float) fade)), 1);
}

TEST (Recorder, UndoRestoresThePreviousTakeOnceAndRedoBringsItBack)
{
    RecorderRig rig;
    auto& r = *rig.recorder;
    EXPECT_EQ (r.getNumUndo(), 1);
    EXPECT_EQ (r.getNumRedo(), 0);

    recordPass (rig, 9000);
    r.setPunchRange ({ 3000, 5000, true });
    recordPass (rig, 6000);
    ASSERT_EQ (r.getStatus().currentTake.size(), 2);

    r.Undo();
    ASSERT_EQ (r.getStatus().currentTake.size(), 1);
    EXPECT_EQ (r.getStatus().currentTake[0]->fileName, "Audio.wav");
    EXPECT_TRUE (r.getStatus().currentTake[0]->canPlay());
    EXPECT_EQ (r.getNumRedo(), 1);

    r.Undo(); // one step only
    EXPECT_EQ (r.getStatus().currentTake.size(), 1);

    r.Redo();
    ASSERT_EQ (r.getStatus().currentTake.size(), 2);
    EXPECT_EQ (r.getStatus().currentTake[0]->fileName, "Audio2.wav");
    EXPECT_TRUE (r.getStatus().currentTake[0]->canPlay());
    r.Redo();
    EXPECT_EQ (r.getStatus().currentTake.size(), 2);

    // Region files are never deleted by the history, so both takes stay playable.
    EXPECT_TRUE (regionFile (r, 0).existsAsFile());
    EXPECT_TRUE (regionFile (r, 1).existsAsFile());
}

TEST (Recorder, StoppingTheTransportEndsTheRecordingAtTheLastWrittenBlock)
{
    RecorderRig rig;
    auto& r = *rig.recorder;
    r.RecPressed (true);
    rig.startFromZero();
    rig.runTo (5000);
    const auto end = (juce::int64) r.getCurrentState()->getPosition();

    // The stop fades out over the next 10 ms and stops from the first block after them; the
    // recording ends when it does, with one punch-out.
    RecorderRig::shared().Stop();
    rig.block (256);
    rig.block (256);
    rig.block (256);
    RecorderRig::pump();
    EXPECT_EQ (rig.owner.punchOuts.load(), 1);
    ASSERT_EQ (r.getStatus().currentTake.size(), 1);
    EXPECT_EQ ((juce::int64) r.getStatus().currentTake[0]->end, end + 2 * 256 - rig.latency());
}

TEST (Recorder, ThePunchOutWatchRunsOnlyFromArmingUntilNothingIsLeftToPickUp)
{
    RecorderRig rig (100, 28);
    auto& r = *rig.recorder;
    EXPECT_FALSE (r.isPunchOutPumpRunning()) << "a track that was never armed waits for nothing";

    // Armed and disarmed while stopped: nothing was recorded, the watch ends at its next look.
    r.RecPressed (true);
    EXPECT_TRUE (r.isPunchOutPumpRunning()) << "armed";
    r.RecPressed (false);
    RecorderRig::pump();
    EXPECT_FALSE (r.isPunchOutPumpRunning());

    // A punch-out the audio thread reaches while the message thread is away is still picked up,
    // and the watch ends once it has been handed over.
    r.setPunchRange ({ 3000, 5000, true });
    r.RecPressed (true);
    rig.owner.runPunchOuts = false;
    rig.startFromZero();
    rig.runTo (8000);
    EXPECT_TRUE (r.isPunchOutPumpRunning()) << "the punch-out is pending";
    RecorderRig::pump();
    EXPECT_EQ (rig.owner.punchOuts.load(), 1);
    EXPECT_FALSE (r.isPunchOutPumpRunning()) << "handed over";

    r.PunchOut();
    rig.stop();
    EXPECT_EQ (r.getStatus().currentTake.size(), 1) << "the punched range became the take";

    // Armed again, recording until the transport stops: the watch sees that through too.
    r.setPunchRange ({});
    rig.owner.runPunchOuts = true;
    r.RecPressed (true);
    rig.startFromZero();
    rig.runTo (4000);
    EXPECT_EQ (r.getRecordingState(), Recorder::Recording);
    RecorderRig::pump();
    EXPECT_TRUE (r.isPunchOutPumpRunning()) << "recording";
    RecorderRig::shared().Stop();

    for (int i = 0; i < 3; ++i)
        rig.block (256);

    RecorderRig::pump();
    EXPECT_EQ (rig.owner.punchOuts.load(), 2);
    EXPECT_FALSE (r.isPunchOutPumpRunning());
    EXPECT_EQ (r.getStatus().currentTake.size(), 2);
}

TEST (Recorder, ArmingWithoutAToolSetFolderIsRefused)
{
    QelTest::FreshDspLoader loader;
    Recorder::Ptr r (new Recorder (nullptr));
    EXPECT_THROW (r->RecPressed (true), YExceptionProjectFolderNeeded);
    EXPECT_THROW (r->wavImport (juce::File ("/nonexistent.wav")), YExceptionProjectFolderNeeded);
    EXPECT_EQ (r->getRecordingState(), Recorder::Idle);
}

TEST (Recorder, APipeWhereARecordingShouldBeIsRefusedNotWaitedOn)
{
    RecorderRig rig;
    auto& r = *rig.recorder;
    recordPass (rig, 9000);
    ASSERT_EQ (r.getStatus().currentTake.size(), 1);

    // The take's region and the record file are pipes nobody writes to.
    const juce::File folder (r.getDataFolder());
    const auto region = regionFile (r, 0);
    const auto temp = folder.getChildFile (Recorder::recordFileName);
    ASSERT_TRUE (region.deleteFile());

    for (const auto& pipe : { region, temp })
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // A track reading the setting (as at start-up) opens neither. Should it ever wait, the pipes
    // are opened from here to let it go, and the test fails.
    QelTest::LogCapture log;
    Recorder::Ptr next (new Recorder (&rig.owner));
    const auto setting = folder.getSiblingFile (r.getSettingFileName()).getFullPathName();
    auto reading = std::async (std::launch::async, [&] { next->readSetting (setting, {}); });

    if (reading.wait_for (std::chrono::seconds (3)) != std::future_status::ready)
    {
        ADD_FAILURE() << "reading the setting waited on a pipe";

        for (const auto& pipe : { region, temp })
            if (const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close (fd);
    }

    reading.get();
    ASSERT_EQ (next->getStatus().currentTake.size(), 1);
    EXPECT_FALSE (next->getStatus().currentTake[0]->canPlay());
    const auto text = log.lines.joinIntoString ("\n");
    EXPECT_TRUE (text.contains (region.getFullPathName() + " as a WAV file: it is not a regular file")) << text;
    EXPECT_TRUE (text.contains (temp.getFullPathName() + " alone: it is not a regular file")) << text;

    // Arming says which file is in the way and why; the pipe stays.
    try
    {
        next->RecPressed (true);
        ADD_FAILURE() << "armed over a pipe";
    }
    catch (const YExceptionWavWrite& e)
    {
        EXPECT_TRUE (e.getMessage().contains (temp.getFullPathName() + ": it is not a regular file")) << e.getMessage();
    }

    EXPECT_EQ (next->getRecordingState(), Recorder::Idle);
    EXPECT_FALSE (WaveFile::isRegularFile (temp));
    EXPECT_TRUE (temp.exists());
}

//==============================================================================
TEST (Recorder, SpeedsPlaySlowerOnTheTracksOwnTransport)
{
    const struct
    {
        int speed;
        double rate;
    } cases[] = { { 50, 0.5 }, { 60, 0.574349 }, { 75, 0.707107 }, { 90, 0.870551 } };

    for (const auto& c : cases)
    {
        RecorderRig rig;
        auto& r = *rig.recorder;
        recordPass (rig, 30000);

        // Normal to slowed: back to zero, on the track's own transport at that speed.
        rig.startFromZero();
        rig.runTo (5000);
        rig.stop();
        r.setSpeed (c.speed);
        EXPECT_EQ (r.getCurrentState(), &r.getLocalState()) << c.speed;
        EXPECT_EQ (r.getLocalState().getSpeed(), c.speed);
        EXPECT_EQ (r.getStatus().speed, c.speed);
        EXPECT_EQ (RecorderRig::shared().getPosition(), 0u) << "switching zeroes";
        EXPECT_TRUE (RecorderRig::shared().isStopped());

        r.Start();
        const auto before = rig.clock();

        for (int i = 0; i < 100; ++i)
            rig.block (256);

        const double advanced = (double) r.getLocalState().getPosition() / (double) (rig.clock() - before);
        EXPECT_NEAR (advanced, c.rate, 0.005) << c.speed;
        EXPECT_GT (*std::max_element (rig.played.begin(), rig.played.end()), 0.01f) << "the take sounds";

        // Slowed tracks do not record.
        r.RecPressed (true);
        EXPECT_EQ (r.getRecordingState(), Recorder::Idle);

        // Back to normal: the shared transport again, normal stored as 0.
        rig.stop();
        r.setSpeed (100);
        EXPECT_EQ (r.getCurrentState(), &RecorderRig::shared());
        EXPECT_EQ (r.getStatus().speed, 0);
        EXPECT_EQ (r.getLocalState().getPosition(), 0u);
    }
}

// A Tool Set holds up to 64 tracks: one that is never slowed, transposed or armed must not pay
// for the time stretch module's buffers nor for a streaming FIFO and its writer thread.
TEST (Recorder, AnIdleTrackHoldsNoStretchStageNorRecordFileUntilItNeedsThem)
{
    const struct
    {
        const char* what;
        std::function<void (Recorder&)> change;
        bool needsStage;
    } cases[] = {
        { "speed 100", [] (Recorder& r) { r.setSpeed (100); }, false },
        { "speed 0 (normal)", [] (Recorder& r) { r.setSpeed (0); }, false },
        { "no transposition", [] (Recorder& r) { r.setPitch (0); }, false },
        { "a trainer that is off", [] (Recorder& r) { r.setTrainer ({}); }, false },
        { "level, pan and mute",
          [] (Recorder& r)
          {
              r.setLevel (50);
              r.setBalance (20);
              r.setMute (true);
          },
          false },
        { "speed 75", [] (Recorder& r) { r.setSpeed (75); }, true },
        { "transposed a semitone up", [] (Recorder& r) { r.setPitch (100); }, true },
        { "transposed down", [] (Recorder& r) { r.setPitch (-300); }, true },
        { "the trainer on",
          [] (Recorder& r)
          {
              SpeedTrainerSettings t;
              t.on = true;
              r.setTrainer (t);
          },
          true },
    };

    for (const auto& c : cases)
    {
        RecorderRig rig;
        auto& r = *rig.recorder;
        EXPECT_FALSE (r.hasSpeedStage()) << "a new track";
        EXPECT_FALSE (r.holdsRecordFile()) << "a new track";

        c.change (r);
        EXPECT_EQ (r.hasSpeedStage(), c.needsStage) << c.what;
        EXPECT_FALSE (r.holdsRecordFile()) << c.what;

        // Set back to normal, a stage made stays for the next time (the audio thread may hold it).
        r.setSpeed (100);
        r.setPitch (0);
        r.setTrainer ({});
        EXPECT_EQ (r.hasSpeedStage(), c.needsStage) << c.what;
    }

    // Arming makes the record file; a track idle again without having recorded lets go of it,
    // whether it was disarmed or the transport stopped before its punch-in.
    RecorderRig rig;
    auto& r = *rig.recorder;
    r.RecPressed (true);
    EXPECT_TRUE (r.holdsRecordFile()) << "armed";
    r.RecPressed (false);
    EXPECT_FALSE (r.holdsRecordFile()) << "disarmed while stopped";

    r.setPunchRange ({ 40000, 50000, true });
    r.RecPressed (true);
    rig.startFromZero();
    rig.runTo (5000);
    EXPECT_TRUE (r.holdsRecordFile()) << "armed, waiting for the punch-in";
    RecorderRig::shared().Stop();

    for (int i = 0; i < 3; ++i)
        rig.block (256);

    ASSERT_EQ (r.getRecordingState(), Recorder::Idle);
    RecorderRig::pump();
    EXPECT_FALSE (r.holdsRecordFile()) << "the transport stopped before the punch-in";
    EXPECT_EQ (r.getStatus().currentTake.size(), 0);

    // A recording keeps its file until it is finished, then lets go of it too.
    r.setPunchRange ({});
    r.RecPressed (true);
    rig.startFromZero();
    rig.runTo (30000);
    EXPECT_TRUE (r.holdsRecordFile()) << "recording";
    r.RecPressed (false);
    rig.stop();
    ASSERT_EQ (r.getStatus().currentTake.size(), 1);
    EXPECT_FALSE (r.holdsRecordFile()) << "finished";
    EXPECT_FALSE (r.hasSpeedStage()) << "recording needs no stage";

    // The stage made when it is first slowed plays the take slowed at once, on the track's own
    // transport, as a track made slowed does.
    r.setSpeed (75);
    ASSERT_TRUE (r.hasSpeedStage());
    r.Start();
    rig.played.clear();
    const auto before = rig.clock();

    for (int i = 0; i < 40; ++i)
        rig.block (256);

    EXPECT_NEAR ((double) r.getLocalState().getPosition() / (double) (rig.clock() - before), 0.707107, 0.005);
    EXPECT_GT (*std::max_element (rig.played.begin(), rig.played.end()), 0.01f) << "the take sounds";
}

TEST (Recorder, ImportMakesATakeOfOneRegionAndKeepsTheRest)
{
    RecorderRig rig;
    auto& r = *rig.recorder;
    r.setPunchRange ({ 100, 200, true });
    r.setLoopRange ({ 300, 400, false });

    ScratchFolder outside;
    const auto source = outside / "take48k.wav";
    ASSERT_TRUE (QelTest::WavBytes()
                     .fmt ({ 1, 2, 48000, 16 })
                     .data16 (72000, 2, [] (int f, int) { return (f % 200) * 100; })
                     .writeTo (source));

    ASSERT_TRUE (r.wavImport (source));
    ASSERT_EQ (r.getStatus().currentTake.size(), 1);
    EXPECT_EQ (r.getStatus().currentTake[0]->start, 0u);
    EXPECT_EQ (r.getStatus().currentTake[0]->end, 66150u) << "1.5 s at 48 kHz: 1.5 s at 44.1 kHz";
    EXPECT_TRUE (r.getStatus().currentTake[0]->canPlay());
    EXPECT_EQ (r.getStatus().punch, LocateRange (100, 200, true));
    EXPECT_EQ (r.getStatus().loop, LocateRange (300, 400, false));
    EXPECT_EQ (r.getNumUndo(), 2);

    // A file it cannot read changes nothing.
    const auto notAudio = outside / "take.wav";
    ASSERT_TRUE (notAudio.replaceWithText ("not a take"));
    EXPECT_FALSE (r.wavImport (notAudio));
    EXPECT_EQ (r.getStatus().currentTake.size(), 1);
    EXPECT_EQ (r.getStatus().currentTake[0]->end, 66150u);
}

TEST (Recorder, TheSettingComesBackAsItWasWrittenAndNamesNothingOutsideItsFolder)
{
    ScratchFolder toolSet;
    {
        RecorderRig rig;
        auto& r = *rig.recorder;
        recordPass (rig, 9000);
        r.setPunchRange ({ 3000, 5000, true });
        recordPass (rig, 6000);
        r.setName ("Lead guitar");
        r.setBalance (30);
        r.setLevel (80);
        r.setMute (true);
        r.setSnap (true);
        r.setLoopRange ({ 1000, 2000, false });
        r.setPitch (-325);
        ASSERT_TRUE (r.writeSetting (rig.folder.get().getFullPathName()));
        rig.folder.get().copyDirectoryTo (toolSet.get());
    }

    const auto setting = toolSet / "RecorderSetting.xml";
    ASSERT_TRUE (setting.existsAsFile());
    RecorderRig rig;
    auto& r = *rig.recorder;
    r.readSetting (setting.getFullPathName(), toolSet.get().getFullPathName());

    auto& st = r.getStatus();
    EXPECT_EQ (st.name, "Lead guitar");
    EXPECT_EQ (r.getName(), "Lead guitar");
    EXPECT_EQ (st.pitch, -325) << "kept whether or not the module is there to play it";
    EXPECT_EQ (st.pan, 30);
    EXPECT_EQ (st.level, 80);
    EXPECT_TRUE (st.mute);
    EXPECT_TRUE (st.snap);
    EXPECT_EQ (st.punch, LocateRange (3000, 5000, true));
    EXPECT_EQ (st.loop, LocateRange (1000, 2000, false));
    ASSERT_EQ (st.currentTake.size(), 2);
    EXPECT_TRUE (st.currentTake[0]->canPlay());
    EXPECT_TRUE (st.currentTake[1]->canPlay());
    EXPECT_EQ (r.getDataFolder(), (toolSet / "RecorderSetting").getFullPathName());
    EXPECT_EQ (r.getNumUndo(), 2);

    // Undo works across the file: the previous take comes back.
    r.Undo();
    EXPECT_EQ (st.currentTake.size(), 1);
    EXPECT_TRUE (st.currentTake[0]->canPlay());

    // Hostile region names are dropped when read; nothing else of the file is lost.
    const auto hostile = toolSet / "Hostile.xml";
    hostile.replaceWithText (
        R"(<Recorder><OnOff>1</OnOff><Name>x</Name><Pan>250</Pan><Stretch>7</Stretch><Pitch>-99999</Pitch>
        <CurrentTake>
          <OneRecord idx="0"><StartPoint>0</StartPoint><EndPoint>10</EndPoint><Filename>../../etc/passwd</Filename></OneRecord>
          <OneRecord idx="1"><StartPoint>0</StartPoint><EndPoint>99999999999</EndPoint><Filename>/tmp/evil.wav</Filename></OneRecord>
          <OneRecord idx="2"><StartPoint>5</StartPoint><EndPoint>10</EndPoint><Filename>Audio.wav</Filename></OneRecord>
          <OneRecord idx="3"><StartPoint>5</StartPoint><EndPoint>10</EndPoint><Filename>sub/dir.wav</Filename></OneRecord>
        </CurrentTake></Recorder>)");
    QelTest::LogCapture log;
    r.readSetting (hostile.getFullPathName(), toolSet.get().getFullPathName());
    const auto& read = r.getStatus(); // a new status object
    ASSERT_EQ (read.currentTake.size(), 1);
    EXPECT_EQ (read.currentTake[0]->fileName, "Audio.wav");
    EXPECT_FALSE (read.currentTake[0]->canPlay()) << "no Hostile/Audio.wav";
    EXPECT_EQ (read.pan, 100) << "held to its range";
    EXPECT_EQ (r.getStatus().speed, 0) << "an impossible speed plays normal";
    EXPECT_EQ (r.getStatus().pitch, -1250) << "a transposition held to its range";

    // Written back, it names only what it read, inside its own folder.
    ASSERT_TRUE (r.writeSetting (toolSet.get().getFullPathName()));
    const auto text = hostile.loadFileAsString();
    EXPECT_FALSE (text.contains ("passwd"));
    EXPECT_FALSE (text.contains ("evil"));
    EXPECT_TRUE ((toolSet / "Hostile").isDirectory());
}

TEST (Recorder, ANewTrackWritesTheFirstFreeSettingNameAndAnUnreadableOneStartsNew)
{
    QelTest::FreshDspLoader loader;
    ScratchFolder toolSet;
    (toolSet / "RecorderSetting.xml").replaceWithText ("taken");
    (toolSet / "RecorderSetting2.xml").replaceWithText ("taken");

    Recorder::Ptr r (new Recorder (nullptr));
    r->readSetting ({}, toolSet.get().getFullPathName());
    EXPECT_EQ (r->getStatus().name, "Recorder 1");
    ASSERT_TRUE (r->writeSetting (toolSet.get().getFullPathName()));
    EXPECT_EQ (r->getSettingFileName(), "RecorderSetting3.xml");
    EXPECT_TRUE ((toolSet / "RecorderSetting3").isDirectory());

    QelTest::LogCapture log;
    Recorder::Ptr broken (new Recorder (nullptr));
    broken->readSetting ((toolSet / "RecorderSetting.xml").getFullPathName(), toolSet.get().getFullPathName());
    EXPECT_TRUE (log.lines.contains (Recorder::logReadFailed));
    EXPECT_EQ (broken->getStatus().name, "Recorder 1");
    EXPECT_EQ (broken->getStatus().currentTake.size(), 0);
    EXPECT_TRUE (broken->getDataFolder().isEmpty()) << "the damaged file is not taken over";
}
