// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Recorders in the whole application with the simulated pedal: recording the synthesised guitar
// while the rhythm machine plays, playing the take back in time, looping A-B, half speed without
// the pitch dropping, a Tool Set saved and opened again with its takes, the punch-out message of
// a recorder removed meanwhile, and the tidying of WAV files into the trash on save.

#include "audio/Recorder.h"
#include "audio/Synchronizer.h"
#include "main/InstController.h"
#include "support/AppRig.h"
#include "support/ModuleFiles.h"
#include "support/PitchMeter.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using IC = InstController;

namespace
{
/** The rhythm machine's place in the jam: an item on the shared transport that plays silence, so
    that what comes out is the recorder's alone. */
class SilentRhythm : public PlayableItem
{
public:
    explicit SilentRhythm (EngineOwner* owner) : PlayableItem (RhythmMachine, owner) {}

    void prepare (double, int) override {}
    void processPlay (juce::uint32, const float**, float**, int, int) override {}
    void processPreCnt (juce::uint32, const float**, float**, int, int) override {}
    juce::uint32 getSongLength() override { return 0xffffffffu; }
    bool readSetting (const juce::String&, const juce::String&) override { return true; }
    bool writeSetting (const juce::String&) override { return true; }
};

PlayState& shared() { return Synchronizer::getInstance()->getState(); }

/** The application with the simulated pedal (stepped clock), both modules, a
    guitar playing A4, a saved Tool Set "Jam" with its one recorder, and a silent rhythm machine. */
struct JamRig
{
    JamRig()
    {
        rig.folders.createUserFolders();
        const auto resources = rig.folders.contents().getChildFile ("resources");
        QelTest::installModule (QelTest::builtResources(), "Dadori_Rovur.qel", resources);
        QelTest::installModule (QelTest::builtResources(), "Rivizadoduv.qel", resources);
        rig.pedal.setLatencies (64, 64);
        rig.pedal.setGuitarPitches ({ 440.0 });
        rig.pedal.setGuitarPluckInterval (1.0);
        rig.pedal.setGuitarLevel (0.5f);
        start();
        EXPECT_TRUE (c().toolSets().saveInto (folder().getFullPathName()));
    }

    void start()
    {
        auto& controller = rig.start();
        controller.getDspMain()->setItemFactory (
            [&controller] (PlayableItem::PlayableItemType type) -> PlayableItem::Ptr
            {
                if (type == PlayableItem::RhythmMachine)
                    return new SilentRhythm (&controller);

                return new Recorder (&controller);
            });
        controller.getDspMain()->addItem (PlayableItem::RhythmMachine);
    }

    InstController& c() { return *rig.controller; }

    /** Blocks of the running device in `seconds`. */
    static int blocksIn (double seconds) { return (int) (seconds * 44100.0 / DspMain::s_blockSize.load()); }
    juce::File folder() const { return rig.folders.userFolder ("toolsets").getChildFile ("Jam"); }

    Recorder& recorder (int index = 0)
    {
        JamArray::Ptr jam;
        rig.call (IC::GetJamArray, 0, &jam);
        auto* r = dynamic_cast<Recorder*> (jam->getRecorder (index));
        EXPECT_NE (r, nullptr);
        return *r;
    }

    /** Runs blocks on the shared transport from position 0 for `seconds`; answers the left output
        by song position (from 0), NaN where nothing played. */
    std::vector<float> playShared (double seconds)
    {
        shared().StopImmediately();
        shared().Jump (0);
        shared().Start();
        std::vector<float> out ((size_t) (seconds * 44100.0) + 44100, std::nanf (""));

        for (int b = 0; b < blocksIn (seconds); ++b)
        {
            const auto position = (size_t) shared().getPosition();
            rig.step();
            const auto block = rig.pedal.getLastOutput();

            for (int i = 0; i < block.getNumSamples() && position + (size_t) i < out.size(); ++i)
                out[position + (size_t) i] = block.getSample (0, i);
        }

        shared().StopImmediately();
        return out;
    }

    /** Records `seconds` of the guitar with the transport running from 0. */
    void record (double seconds)
    {
        recorder().RecPressed (true);
        shared().StopImmediately();
        shared().Jump (0);
        shared().Start();
        rig.step (blocksIn (seconds));
        recorder().RecPressed (false);
        shared().StopImmediately();
    }

    /** The take's region `index`, decoded. */
    std::vector<float> regionSamples (int index = 0)
    {
        auto& r = recorder();
        const WaveFile reader (juce::File (r.getDataFolder()).getChildFile (r.getStatus().currentTake[index]->fileName));
        std::vector<float> left ((size_t) reader.getLength()), right ((size_t) reader.getLength());
        float* out[2] = { left.data(), right.data() };
        reader.processPlay (0, out, 0, (int) left.size());
        return left;
    }

    QelTest::FreshDspLoader loader;
    AppRig rig;
};

/** The level stage's steady gain at the default level 56: 0.56 squared. */
const double levelGain = (double) (float) std::pow ((double) 0.56f, 2.0);
} // namespace

TEST (RecorderJam, RecordsTheGuitarWhileTheRhythmPlaysAndPlaysItBackInTime)
{
    JamRig jam;
    jam.record (2.0);

    auto& r = jam.recorder();
    ASSERT_EQ (r.getStatus().currentTake.size(), 1);
    EXPECT_EQ (r.getStatus().currentTake[0]->start, 0u);
    const auto take = jam.regionSamples();
    EXPECT_EQ ((juce::int64) take.size(), (juce::int64) JamRig::blocksIn (2.0) * DspMain::s_blockSize.load() - 128)
        << "every block from the round trip on, none lost";
    EXPECT_GT (*std::max_element (take.begin(), take.end()), 0.1f) << "the guitar was recorded";

    const auto recorded =
        QelTest::PitchMeter::measure (std::vector<double> (take.begin(), take.end()), 440.0, 44100.0, 4410);
    std::vector<double> cents = recorded.frameCents;
    std::sort (cents.begin(), cents.end());
    EXPECT_LT (std::abs (cents[cents.size() / 2]), 10.0) << "it is the A the guitar played";

    // Every played sample is the take's sample at the same song position, at the track's level.
    const auto played = jam.playShared (1.5);
    int compared = 0, wrong = 0;

    for (size_t p = 1024; p < played.size() && p < take.size(); ++p)
    {
        if (std::isnan (played[p]))
            continue;

        ++compared;
        wrong += std::abs ((double) played[p] - (double) take[p] * levelGain) > 1e-6 ? 1 : 0;
    }

    EXPECT_GT (compared, 60000);
    EXPECT_EQ (wrong, 0);
}

TEST (RecorderJam, TheLoopOwnerLoopsTheSharedTransportBetweenItsPoints)
{
    JamRig jam;
    jam.record (2.0);
    auto& r = jam.recorder();
    const auto take = jam.regionSamples();

    r.setLoopRange ({ 20000, 40000, true });
    r.setLoopOwner (true);
    r.SetLoopPointToStreamer();
    EXPECT_EQ (shared().getLocateRange(), LocateRange (20000, 40000, true));

    shared().StopImmediately();
    shared().Jump (20000);
    shared().Start();
    int wraps = 0, wrong = 0;
    juce::uint32 last = 20000;

    for (int b = 0; b < JamRig::blocksIn (3.5); ++b)
    {
        const auto position = shared().getPosition();
        EXPECT_LT (position, 40000u);
        wraps += position < last ? 1 : 0;
        last = position;
        jam.rig.step();
        const auto block = jam.rig.pedal.getLastOutput();

        // Away from the 10 ms fades around the loop's ends, the take plays at its positions.
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto p = position + (juce::uint32) i;

            if (p >= 20000 + 441 && p < 40000 - 441)
                wrong += std::abs ((double) block.getSample (0, i) - (double) take[p] * levelGain) > 1e-6 ? 1 : 0;
        }
    }

    EXPECT_GE (wraps, 5);
    EXPECT_EQ (wrong, 0);
    shared().StopImmediately();

    // A track switched off pushes an empty loop.
    r.setOn (false);
    EXPECT_FALSE (shared().getLocateRange().on);
}

TEST (RecorderJam, HalfSpeedPlaysSlowerWithoutLoweringThePitch)
{
    JamRig jam;
    jam.record (3.0);
    auto& r = jam.recorder();
    const auto take = jam.regionSamples();

    r.setSpeed (50);
    ASSERT_EQ (r.getCurrentState(), &r.getLocalState());
    r.Start();
    std::vector<double> out;

    for (int b = 0; b < JamRig::blocksIn (5.0); ++b)
    {
        jam.rig.step();
        const auto block = jam.rig.pedal.getLastOutput();

        for (int i = 0; i < block.getNumSamples(); ++i)
            out.push_back (block.getSample (0, i));
    }

    EXPECT_NEAR (r.getLocalState().getPosition(), out.size() / 2, 1024) << "half as fast";

    // The guitar's pitch, frame by frame (the median steps over the plucks), is the recording's.
    auto median = [] (std::vector<double> c)
    {
        std::sort (c.begin(), c.end());
        return c[c.size() / 2];
    };
    const auto original =
        QelTest::PitchMeter::measure (std::vector<double> (take.begin(), take.end()), 440.0, 44100.0, 4410);
    const auto slowed = QelTest::PitchMeter::measure (out, 440.0, 44100.0, 22050);
    EXPECT_NEAR (median (slowed.frameCents), median (original.frameCents), 1.0);
}

TEST (RecorderJam, ASlowedOrTransposedTakeSoundsOnTheBeat)
{
    // The take: a click (a 4 ms burst of 1 kHz) on every beat of 120 bpm, as a count-in the
    // rhythm machine recorded. Played slowed on the recorder's own transport, or transposed on
    // the shared one, each click sounds when the transport's position reaches it: the beat the
    // rhythm machine plays at that position. Its energy centre sits there, on average within
    // 5 ms; a single click may lean towards one of the shifter's two taps (half a window apart)
    // but never lags as a whole.
    constexpr int rate = 44100, spacing = rate / 2, burst = 176;
    auto click = [] (int f)
    {
        const int at = f % spacing;
        return at < burst ? 16000.0 * std::sin (M_PI * at / burst) * std::sin (2.0 * M_PI * 1000.0 * f / rate) : 0.0;
    };
    double weighted = 0.0, energy = 0.0;

    for (int i = 0; i < burst; ++i)
        weighted += click (i) * click (i) * i, energy += click (i) * click (i);

    const double centre = weighted / energy;

    JamRig jam;
    const auto clicks = jam.folder().getChildFile ("clicks.wav");
    ASSERT_TRUE (QelTest::WavBytes()
                     .fmt ({ 1, 2, rate, 16 })
                     .data16 (12 * rate, 2, [&] (int f, int) { return (int) std::lround (click (f)); })
                     .writeTo (clicks));
    auto& r = jam.recorder();
    ASSERT_TRUE (r.wavImport (clicks));

    for (const auto& [speed, cents] :
         std::initializer_list<std::pair<int, int>>{ { 50, 0 }, { 80, 0 }, { 70, -500 }, { 100, 700 } })
    {
        r.setSpeed (speed);
        r.setPitch (cents);
        const bool slowed = speed != 100;
        PlayState& transport = slowed ? r.getLocalState() : shared();
        transport.StopImmediately();
        transport.Jump (0);
        transport.Start();

        // The output, and the transport's position at the start of each block.
        std::vector<double> out;
        std::vector<std::pair<size_t, double>> positions;

        for (int b = 0; b < JamRig::blocksIn (slowed ? 10.0 : 5.0); ++b)
        {
            positions.emplace_back (out.size(), (double) transport.getPosition());
            jam.rig.step();
            const auto block = jam.rig.pedal.getLastOutput();

            for (int i = 0; i < block.getNumSamples(); ++i)
                out.push_back (block.getSample (0, i));
        }

        transport.StopImmediately();
        const auto what = "speed " + std::to_string (speed) + ", " + std::to_string (cents) + " cents";

        // Where the position reaches `p` (the transport moves evenly within a block).
        auto whenAt = [&] (double p) -> double
        {
            for (size_t b = 1; b < positions.size(); ++b)
                if (positions[b].second > p)
                {
                    const auto& [o0, p0] = positions[b - 1];
                    const auto& [o1, p1] = positions[b];
                    return (double) o0 + (p - p0) * (double) (o1 - o0) / (p1 - p0);
                }

            return -1.0;
        };

        double sum = 0.0;
        int heard = 0;

        // From the second click on: the module starts empty.
        for (int k = 1;; ++k)
        {
            const double expected = whenAt (k * spacing + centre);

            if (expected < 0.0 || expected + 0.15 * rate >= (double) out.size())
                break;

            double w = 0.0, e = 0.0;

            for (auto i = (size_t) (expected - 0.15 * rate); i < (size_t) (expected + 0.15 * rate); ++i)
                w += out[i] * out[i] * (double) i, e += out[i] * out[i];

            ASSERT_GT (e, 0.0) << what << ", click " << k;
            const double error = (w / e - expected) / rate;
            EXPECT_LT (std::abs (error), 0.04) << what << ", click " << k;
            sum += error;
            ++heard;
        }

        ASSERT_GT (heard, 6) << what;
        EXPECT_LT (std::abs (sum / heard), 0.005) << what;
    }

    // A transposed track stores its pitch with its setting.
    EXPECT_EQ (r.getStatus().pitch, 700);
}

TEST (RecorderJam, ATakeSurvivesSavingAndOpeningTheToolSetAgain)
{
    JamRig jam;
    jam.record (1.0);
    jam.recorder().setPunchRange ({ 10000, 20000, true });
    jam.record (0.8);
    ASSERT_EQ (jam.recorder().getStatus().currentTake.size(), 2);
    const auto newest = jam.regionSamples (0);
    const auto oldest = jam.regionSamples (1);
    ASSERT_TRUE (jam.c().toolSets().saveInto (jam.folder().getFullPathName()));

    // The application quits and starts again: the Tool Set opens with its recorder and take.
    jam.rig.stop();
    jam.start();
    EXPECT_EQ (jam.c().getSettings().CurrentProject, jam.folder().getFullPathName());
    auto& r = jam.recorder();
    const auto& take = r.getStatus().currentTake;
    ASSERT_EQ (take.size(), 2);
    EXPECT_TRUE (take[0]->canPlay());
    EXPECT_TRUE (take[1]->canPlay());
    EXPECT_EQ (take[0]->start, 10000u);
    EXPECT_EQ (take[0]->end, 20000u);
    EXPECT_EQ (jam.regionSamples (0), newest);
    EXPECT_EQ (jam.regionSamples (1), oldest);
    EXPECT_EQ (r.getStatus().punch, LocateRange (10000, 20000, true));

    // And it undoes to the first take.
    r.Undo();
    EXPECT_EQ (r.getStatus().currentTake.size(), 1);
}

TEST (RecorderJam, APunchOutForARecorderRemovedMeanwhileIsDropped)
{
    JamRig jam;
    auto& r = jam.recorder();
    r.RecPressed (true);
    shared().StopImmediately();
    shared().Jump (0);
    shared().Start();
    jam.rig.step (JamRig::blocksIn (0.5));

    // The transport stops (the recording ends on the audio thread); the recorder leaves the jam
    // before the message thread gets to the punch-out.
    shared().Stop();
    jam.rig.step (JamRig::blocksIn (0.05)); // past the 10 ms fade-out
    EXPECT_EQ (r.getRecordingState(), Recorder::Idle);
    const auto dataFolder = juce::File (r.getDataFolder());
    ASSERT_EQ (jam.rig.call (IC::RemoveJamItem, PlayableItem::RecorderItem), -1);
    EXPECT_EQ (jam.rig.call (IC::GetRecorderCount), 0);

    auto tooltips = [&jam]
    {
        return std::count_if (jam.rig.ui.view->calls.begin(), jam.rig.ui.view->calls.end(),
                              [] (const auto& call) { return call.what == "tooltip"; });
    };
    const auto before = tooltips();

    // The message arrives (the controller refreshes the tool tip after every punch-out), and the
    // recorder it holds makes no region.
    EXPECT_TRUE (AppRig::waitFor ([&] { return tooltips() > before; }, 2000));
    EXPECT_FALSE (dataFolder.getChildFile ("Audio.wav").exists()) << "the removed recorder made no region";
}

TEST (RecorderJam, AStoppedRecordingBecomesARegionThroughTheController)
{
    JamRig jam;
    auto& r = jam.recorder();
    r.RecPressed (true);
    shared().StopImmediately();
    shared().Jump (0);
    shared().Start();
    jam.rig.step (JamRig::blocksIn (0.5));
    shared().Stop();
    jam.rig.step (JamRig::blocksIn (0.05)); // past the 10 ms fade-out

    EXPECT_TRUE (AppRig::waitFor ([&r] { return r.getStatus().currentTake.size() == 1; }, 2000));
    EXPECT_TRUE (juce::File (r.getDataFolder()).getChildFile ("Audio.wav").existsAsFile());
}

TEST (RecorderJam, SavingMovesOnlyTheWavFilesNoTakeRefersToToTheTrash)
{
    // Four recordings: Audio.wav, Audio2.wav, then Audio3.wav with the first two merged into
    // Audio4.wav, then Audio5.wav with those merged into Audio6.wav. The take and the one step of
    // history left refer to Audio3 to Audio6 only.
    JamRig jam;

    for (int i = 0; i < 4; ++i)
        jam.record (0.3);

    auto& r = jam.recorder();
    const juce::File folder (r.getDataFolder());

    folder.getChildFile ("stray.wav").replaceWithText ("x");
    folder.getChildFile (Recorder::recordFileName).replaceWithText ("recording");
    folder.getChildFile ("notes.txt").replaceWithText ("kept: not a wav");
    const auto referenced = r.getReferencedFiles();

    jam.c().toolSets().save();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.wav"))
        EXPECT_TRUE (referenced.contains (entry.getFile().getFileName())) << entry.getFile().getFileName();

    for (const auto& name : referenced)
    {
        if (name != Recorder::recordFileName)
        {
            EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
        }
    }

    const auto trash = jam.rig.folders.trash().getChildFile ("files");

    for (auto name : { "stray.wav", "Audio.wav", "Audio2.wav" })
    {
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
        EXPECT_TRUE (trash.getChildFile (name).existsAsFile()) << name;
    }

    EXPECT_TRUE (folder.getChildFile ("Audio3.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Audio6.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile (Recorder::recordFileName).exists()) << "a recording in progress is kept";
    EXPECT_TRUE (folder.getChildFile ("notes.txt").exists());
}
