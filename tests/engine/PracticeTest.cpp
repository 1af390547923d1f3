// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Practice on a recorder: the speed trainer's schedule and its climb on the stepped clock, the
// climb starting again when the loop points change, and named loops kept in the setting.

#include "audio/Recorder.h"
#include "audio/RecorderStatus.h"
#include "audio/SpeedTrainer.h"
#include "support/RecorderRig.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::RecorderRig;

namespace
{
SpeedTrainerSettings trainerOf (int start, int step, int passes, int target)
{
    SpeedTrainerSettings s;
    s.on = true;
    s.start = start;
    s.step = step;
    s.passes = passes;
    s.target = target;
    return s;
}

/** The speeds of passes 0, 1, 2 ... as the trainer moves through them wrap by wrap. */
std::vector<int> climb (const SpeedTrainerSettings& settings, int passes)
{
    SpeedTrainer t;
    t.setSettings (settings);
    std::vector<int> speeds{ t.getSpeed() };

    while ((int) speeds.size() < passes)
        speeds.push_back (t.loopWrapped());

    return speeds;
}
} // namespace

TEST (SpeedTrainer, TheSpeedClimbsByTheStepEveryFewPassesUpToTheTarget)
{
    const struct
    {
        SpeedTrainerSettings settings;
        std::vector<int> speeds;
    } cases[] = {
        { trainerOf (60, 10, 1, 100), { 60, 70, 80, 90, 100, 100, 100 } },
        { trainerOf (60, 5, 2, 75), { 60, 60, 65, 65, 70, 70, 75, 75, 75 } },
        { trainerOf (50, 7, 3, 100), { 50, 50, 50, 57, 57, 57, 64, 64, 64, 71 } },
        { trainerOf (90, 4, 1, 100), { 90, 94, 98, 100, 100 } }, // the last step stops at the target
        { trainerOf (80, 3, 1, 80), { 80, 80, 80 } },            // already at the target
        // Out of range: start 50 ... 100, step 1 ... 10, at least one pass, the target not below the start.
        { trainerOf (20, 25, 0, 200), { 50, 60, 70, 80, 90, 100, 100 } },
        { trainerOf (70, 0, 1, 200), { 70, 71, 72 } },
        { trainerOf (95, 2, 1, 60), { 95, 95, 95 } },
    };

    for (const auto& c : cases)
    {
        const auto& s = c.settings;
        const auto what = ::testing::Message() << s.start << "/" << s.step << "/" << s.passes << "/" << s.target;
        EXPECT_EQ (climb (s, (int) c.speeds.size()), c.speeds) << what;

        for (size_t pass = 0; pass < c.speeds.size(); ++pass)
            EXPECT_EQ (s.speedAtPass ((int) pass), c.speeds[pass]) << what << " pass " << pass;
    }
}

TEST (SpeedTrainer, RestartingGoesBackToTheStartSpeedAndAVeryLongLoopStaysAtTheTarget)
{
    SpeedTrainer t;
    t.setSettings (trainerOf (60, 10, 1, 90));

    for (int i = 0; i < 100000; ++i)
        t.loopWrapped();

    EXPECT_EQ (t.getSpeed(), 90);
    EXPECT_LE (t.getPass(), 3) << "the count stops once the target is reached";

    t.restart();
    EXPECT_EQ (t.getSpeed(), 60);
    EXPECT_EQ (t.getPass(), 0);
    EXPECT_EQ (t.loopWrapped(), 70);
}

//==============================================================================
TEST (RecorderPractice, TheTrainerRaisesTheSpeedWhereEachLoopPassBeginsAndNewPointsStartItAgain)
{
    RecorderRig rig;
    auto& r = *rig.recorder;

    // A take to loop, its loop owned by this track.
    r.RecPressed (true);
    rig.startFromZero();
    rig.runTo (30000);
    r.RecPressed (false);
    rig.stop();

    r.setLoopRange ({ 10000, 14000, true });
    r.setLoopOwner (true);
    r.SetLoopPointToStreamer();
    r.setTrainer (trainerOf (60, 10, 2, 80));
    ASSERT_TRUE (r.isPractising());
    EXPECT_EQ (r.getCurrentState(), &r.getLocalState()) << "the trainer plays on the track's own transport";
    EXPECT_EQ (r.getLocalState().getSpeed(), 60);

    r.Jump (10000);
    r.Start();

    // The rates of the transport at each speed (2^((speed - 50) / 50 - 1)).
    const std::map<int, double> rate = { { 60, 0.574349 }, { 70, 0.659754 }, { 80, 0.757858 } };
    std::vector<int> passSpeeds{ r.getLocalState().getSpeed() };
    std::vector<int> wrongRates;
    auto last = r.getLocalState().getPosition();

    for (int b = 0; b < 400 && passSpeeds.size() < 7; ++b)
    {
        const auto before = r.getLocalState().getPosition();
        rig.block (256);
        const auto after = r.getLocalState().getPosition();

        if (after < last)
        {
            // The block that wrapped ran at the old speed; the next one shows the new pass's.
            rig.block (256);
            passSpeeds.push_back (r.getLocalState().getSpeed());
            EXPECT_EQ (r.getTrainer().getSpeed(), passSpeeds.back());
            last = r.getLocalState().getPosition();
            continue;
        }

        // Inside a pass the transport moves at that pass's speed.
        const double moved = (double) (after - before) / 256.0;

        if (std::abs (moved - rate.at (passSpeeds.back())) > 0.01)
            wrongRates.push_back (b);

        last = after;
    }

    EXPECT_EQ (passSpeeds, (std::vector<int>{ 60, 60, 70, 70, 80, 80, 80 }));
    EXPECT_TRUE (wrongRates.empty()) << wrongRates.size() << " blocks moved at another pass's speed";

    // New loop points: the climb starts again from the start speed at the next block.
    r.setLoopRange ({ 5000, 9000, true });
    EXPECT_EQ (r.getTrainer().getSpeed(), 60);
    rig.block (256);
    EXPECT_EQ (r.getLocalState().getSpeed(), 60);

    // Played from the new loop's start, it climbs again; the same points switched off and on
    // keep the climb where it is.
    rig.stop();
    r.Jump (5000);
    r.Start();

    for (int b = 0; b < 200 && r.getTrainer().getSpeed() == 60; ++b)
        rig.block (256);

    EXPECT_EQ (r.getTrainer().getSpeed(), 70);
    r.setLoopRange ({ 5000, 9000, false });
    r.setLoopRange ({ 5000, 9000, true });
    EXPECT_EQ (r.getTrainer().getSpeed(), 70);

    // Off: back to the track's own (normal) speed on the shared transport; it records again.
    rig.stop();
    auto off = r.getTrainer().getSettings();
    off.on = false;
    r.setTrainer (off);
    EXPECT_FALSE (r.isPractising());
    EXPECT_EQ (r.getCurrentState(), &RecorderRig::shared());
    EXPECT_EQ (r.getStatus().speed, 0);
}

TEST (RecorderPractice, TheTrainerKeepsTheTracksOwnSlowedSpeedForWhenItIsTurnedOff)
{
    RecorderRig rig;
    auto& r = *rig.recorder;
    r.setSpeed (75);
    r.setTrainer (trainerOf (55, 5, 1, 100));
    EXPECT_EQ (r.getLocalState().getSpeed(), 55);
    EXPECT_EQ (r.getStatus().speed, 75) << "the setting keeps the track's speed";

    auto off = r.getTrainer().getSettings();
    off.on = false;
    r.setTrainer (off);
    EXPECT_EQ (r.getLocalState().getSpeed(), 75);
    EXPECT_EQ (r.getCurrentState(), &r.getLocalState());
}

//==============================================================================
TEST (RecorderPractice, NamedLoopsAndTheTrainerAreWrittenAndReadBack)
{
    RecorderRig rig;
    auto& r = *rig.recorder;
    const auto solo = "solo bar 9" + juce::String::charToString ((juce::juce_wchar) 0x2013) + "12"; // an en dash

    r.setLoopRange ({ 1000, 5000, true });
    EXPECT_EQ (r.addNamedLoop ("  intro "), 0);
    r.setLoopRange ({ 88200, 176400, true });
    EXPECT_EQ (r.addNamedLoop (solo), 1);
    r.setLoopRange ({ 300, 400, true });
    EXPECT_EQ (r.addNamedLoop ("gone"), 2);
    EXPECT_EQ (r.addNamedLoop ("   "), -1);
    r.setLoopRange ({ 7000, 7000, true });
    EXPECT_EQ (r.addNamedLoop ("empty range"), -1);

    EXPECT_TRUE (r.renameNamedLoop (0, "Intro\nriff"));
    EXPECT_FALSE (r.renameNamedLoop (3, "nothing there"));
    EXPECT_FALSE (r.renameNamedLoop (0, ""));
    EXPECT_TRUE (r.deleteNamedLoop (2));
    EXPECT_FALSE (r.deleteNamedLoop (-1));
    r.setTrainer (trainerOf (65, 3, 4, 95));

    EXPECT_TRUE (r.chooseNamedLoop (1));
    EXPECT_EQ (r.getStatus().loop, LocateRange (88200, 176400, true));
    EXPECT_FALSE (r.chooseNamedLoop (2));

    // The file on disk, read by a new track.
    const auto settingFile = juce::File (r.getDataFolder()).getSiblingFile (r.getSettingFileName());
    Recorder::Ptr again (new Recorder (nullptr));
    again->readSetting (settingFile.getFullPathName(), {});

    const std::vector<NamedLoop> expected = { { "Intro riff", 1000, 5000 }, { solo, 88200, 176400 } };
    EXPECT_EQ (again->getNamedLoops(), expected);
    EXPECT_EQ (again->getTrainer().getSettings(), trainerOf (65, 3, 4, 95));
    EXPECT_EQ (again->getTrainer().getSpeed(), 65);
    EXPECT_EQ (again->getStatus().loop, LocateRange (88200, 176400, true));
}

TEST (RecorderPractice, AStoredPracticeIsReadWithinItsBoundsAndAnOlderSettingHasNone)
{
    const struct
    {
        const char* practice;
        std::vector<NamedLoop> loops;
        SpeedTrainerSettings trainer;
    } cases[] = {
        { "", {}, {} },
        { "<Practice><Loops><Loop><Title>a</Title><StartPoint>10</StartPoint><EndPoint>20</EndPoint></Loop>"
          "<Loop><Title>backwards</Title><StartPoint>20</StartPoint><EndPoint>10</EndPoint></Loop>"
          "<Loop><Title></Title><StartPoint>1</StartPoint><EndPoint>2</EndPoint></Loop>"
          "<Loop><Title>negative</Title><StartPoint>-5</StartPoint><EndPoint>2</EndPoint></Loop>"
          "<Loop><Title>too far</Title><StartPoint>0</StartPoint><EndPoint>4294967296</EndPoint></Loop>"
          "<Loop><Title>text</Title><StartPoint>x</StartPoint><EndPoint>9</EndPoint></Loop>"
          "<Loop><Title>last</Title><StartPoint>0</StartPoint><EndPoint>4294967295</EndPoint></Loop>"
          "</Loops></Practice>",
          { { "a", 10, 20 }, { "last", 0, 4294967295u } },
          {} },
        { "<Practice><Trainer><On>1</On><Start>10</Start><Step>50</Step><Passes>-3</Passes><Target>7</Target>"
          "</Trainer></Practice>",
          {},
          trainerOf (50, 10, 1, 50) },
    };

    for (const auto& c : cases)
    {
        auto xml =
            juce::parseXML (juce::String ("<Recorder><OnOff>1</OnOff><Name>R</Name>") + c.practice + "</Recorder>");
        ASSERT_NE (xml, nullptr);
        RecorderStatus status;
        status.New();
        ASSERT_TRUE (status.ReadXML (xml.get()));
        EXPECT_EQ (status.practice.loops, c.loops) << c.practice;
        EXPECT_EQ (status.practice.trainer, c.trainer) << c.practice;
    }

    // A long list stops at its bound, and long names are cut.
    juce::String many = "<Recorder><Practice><Loops>";

    for (int i = 0; i < RecorderPractice::maxLoops + 10; ++i)
        many << "<Loop><Title>" << juce::String::repeatedString ("n", 200) << "</Title><StartPoint>0</StartPoint>"
             << "<EndPoint>" << (i + 1) << "</EndPoint></Loop>";

    many << "</Loops></Practice></Recorder>";
    auto xml = juce::parseXML (many);
    RecorderStatus status;
    status.New();
    ASSERT_TRUE (status.ReadXML (xml.get()));
    ASSERT_EQ ((int) status.practice.loops.size(), RecorderPractice::maxLoops);
    EXPECT_EQ (status.practice.loops[0].name.length(), RecorderPractice::maxNameLength);
}

//==============================================================================
namespace
{
/** A recorder holding a take of its ramp input from 0 to 30000, owning the loop 10000-14000 on
    the shared transport at 240 bpm (a beat of 11025 samples, a bar of 44100). */
struct CountInRig : RecorderRig
{
    static constexpr juce::uint32 loopStart = 10000, loopEnd = 14000;
    static constexpr int beat = 11025, bar = 4 * beat;

    CountInRig()
    {
        shared().setTempo (240);
        auto& r = *recorder;
        r.RecPressed (true);
        startFromZero();
        runTo (30000);
        r.RecPressed (false);
        stop();
        r.setLoopRange ({ loopStart, loopEnd, true });
        r.setLoopOwner (true);
        r.SetLoopPointToStreamer();
    }

    /** Plays from the loop's start in blocks of `n` until `passes` count-ins have begun (or, with
        `passes` 0, for `samples`), and answers the clocks where they began. played[i] is the
        output at clock first + i. */
    std::vector<juce::uint32> play (int passes, int n, int samples = 0)
    {
        recorder->Jump (loopStart);
        recorder->Start();
        played.clear();
        positions.clear();
        first = clock();
        std::vector<juce::uint32> countIns;

        for (int guard = 0; guard < 10000; ++guard)
        {
            const bool before = shared().isCountingInPass();
            block (n);

            if (! before && shared().isCountingInPass())
                countIns.push_back (clock());

            if (passes > 0 ? (int) countIns.size() > passes : (int) played.size() >= samples)
                break;
        }

        stop();
        return countIns;
    }

    /** The output from clock `from` on, `count` samples. */
    std::vector<float> out (juce::uint32 from, int count) const
    {
        const auto i = (size_t) (juce::uint32) (from - first);
        return { played.begin() + (std::ptrdiff_t) i, played.begin() + (std::ptrdiff_t) i + count };
    }

    juce::uint32 first = 0;
};

bool silent (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; });
}
} // namespace

TEST (RecorderPractice, EveryLoopPassWaitsABarOfClicksAndThenPlaysTheLoopFromItsStart)
{
    for (const int n : { 256, 100, 1024 })
    {
        CountInRig rig;
        rig.recorder->setPassCountIn (true);
        const auto countIns = rig.play (2, n);
        ASSERT_EQ (countIns.size(), 3u) << n;

        // The first pass plays from the start, with no count-in before it.
        const auto firstPass = rig.out (rig.first, 3000);
        EXPECT_FALSE (silent (firstPass)) << n;

        for (size_t pass = 0; pass + 1 < countIns.size(); ++pass)
        {
            const auto w = countIns[pass];
            const auto what = ::testing::Message() << "block " << n << ", count-in " << pass;

            // A click at the start of each beat, the first one different (the bar's first beat),
            // and silence between them.
            std::vector<std::vector<float>> clicks;

            for (int b = 0; b < 4; ++b)
            {
                const auto at = w + (juce::uint32) (b * CountInRig::beat);
                clicks.push_back (rig.out (at, 400));
                EXPECT_FALSE (silent (clicks.back())) << what << " beat " << b;
                EXPECT_TRUE (silent (rig.out (at + 5000, CountInRig::beat - 5000))) << what << " after beat " << b;
            }

            EXPECT_NE (clicks[0], clicks[1]) << what;
            EXPECT_EQ (clicks[1], clicks[2]) << what;

            // Right after the bar the loop plays from its start, as the first pass did.
            const auto again = rig.out (w + (juce::uint32) CountInRig::bar, 3000);

            for (size_t i = 0; i < again.size(); ++i)
                ASSERT_NEAR (again[i], firstPass[i], 1e-6f) << what << " sample " << i;

            // The next count-in follows the pass's 4000 samples (wrapped at a block's end).
            const auto passEnd = (juce::int64) (juce::uint32) (countIns[pass + 1] - w) - CountInRig::bar;
            EXPECT_GE (passEnd, 4000) << what;
            EXPECT_LT (passEnd, 4000 + n) << what;
        }
    }
}

TEST (RecorderPractice, WithoutTheCountInTheLoopWrapsStraightToItsStartAndTheSettingKeepsIt)
{
    CountInRig rig;
    EXPECT_FALSE (rig.recorder->isPassCountIn()) << "off by default";
    EXPECT_TRUE (rig.play (0, 256, 20000).empty());

    // Every pass (4096 samples: 16 blocks, the last one wrapping) sounds the same, with no gap.
    const auto firstPass = rig.out (rig.first, 3000);
    const auto secondPass = rig.out (rig.first + 4096, 3000);
    EXPECT_EQ (firstPass, secondPass);
    EXPECT_FALSE (silent (secondPass));

    // Switched on, it is written with the setting and read back by a new track.
    rig.recorder->setPassCountIn (true);
    const auto settingFile =
        juce::File (rig.recorder->getDataFolder()).getSiblingFile (rig.recorder->getSettingFileName());
    Recorder::Ptr again (new Recorder (nullptr));
    again->readSetting (settingFile.getFullPathName(), {});
    EXPECT_TRUE (again->isPassCountIn());

    rig.recorder->setPassCountIn (false);
    Recorder::Ptr off (new Recorder (nullptr));
    off->readSetting (settingFile.getFullPathName(), {});
    EXPECT_FALSE (off->isPassCountIn());
}

TEST (RecorderPractice, TheLoopOwnerLeavesTheCountInToARhythmMachineThatSoundsOne)
{
    CountInRig rig;
    rig.recorder->setPassCountIn (true);

    rig.recorder->Jump (CountInRig::loopStart);
    rig.recorder->Start();
    rig.played.clear();
    rig.first = RecorderRig::clock();
    juce::uint32 w = 0;

    for (int guard = 0; guard < 1000 && w == 0; ++guard)
    {
        rig.block (256);

        if (RecorderRig::shared().isCountingInPass())
            w = RecorderRig::clock();
    }

    ASSERT_NE (w, 0u);

    // An item processed earlier in each block (as the rhythm machine is) says it sounds the
    // count-in: the recorder adds no click of its own.
    while (RecorderRig::shared().isCountingInPass())
    {
        RecorderRig::shared().markCountInVoiced (RecorderRig::clock());
        rig.block (256);
    }

    const auto countIn = rig.out (w, CountInRig::bar);
    EXPECT_TRUE (silent (countIn));
    EXPECT_FALSE (silent (rig.out (w + (juce::uint32) CountInRig::bar, 2000))) << "the loop plays after it";
}

TEST (RecorderPractice, TheLoopListKeepsOnlyNamedRangesWithinItsBounds)
{
    RecorderPractice practice;

    // What is refused: an empty (or blank) name, a range that is none or runs backwards.
    EXPECT_EQ (practice.addLoop ("", 0, 100), -1);
    EXPECT_EQ (practice.addLoop (" \n ", 0, 100), -1);
    EXPECT_EQ (practice.addLoop ("none", 100, 100), -1);
    EXPECT_EQ (practice.addLoop ("backwards", 200, 100), -1);
    EXPECT_TRUE (practice.loops.empty());

    EXPECT_EQ (practice.addLoop ("  intro\nbar 1 ", 0, 100), 0);
    EXPECT_EQ (practice.addLoop ("solo", 100, 400), 1);
    EXPECT_EQ (practice.getLoop (0)->name, "intro bar 1");
    EXPECT_EQ (*practice.getLoop (1), (NamedLoop{ "solo", 100, 400 }));

    for (int index : { -1, 2 })
    {
        EXPECT_EQ (practice.getLoop (index), nullptr) << index;
        EXPECT_FALSE (practice.renameLoop (index, "x")) << index;
        EXPECT_FALSE (practice.deleteLoop (index)) << index;
    }

    EXPECT_FALSE (practice.renameLoop (0, "   "));
    EXPECT_TRUE (practice.renameLoop (0, "verse"));
    EXPECT_TRUE (practice.deleteLoop (0));
    ASSERT_EQ (practice.loops.size(), 1u);
    EXPECT_EQ (practice.getLoop (0)->name, "solo");

    // The list is full at maxLoops.
    while ((int) practice.loops.size() < RecorderPractice::maxLoops)
        ASSERT_GE (practice.addLoop ("more", 0, 10), 0);

    EXPECT_EQ (practice.addLoop ("one too many", 0, 10), -1);
}
