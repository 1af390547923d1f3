// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/Locate.h"
#include "support/TransportRig.h"

#include <gtest/gtest.h>

#include <thread>

using namespace K390;
using QelTest::ToneItem;
using QelTest::TransportRig;

namespace
{
constexpr int fade = 441;

/** Gives a command on another thread (it waits for the audio thread) while this thread runs
    blocks; answers the samples played from the block in which the command was given. */
template <typename Command>
std::vector<float> commandWhilePlaying (TransportRig& rig, ToneItem& item, Command command, int blocks, int n = 256)
{
    std::atomic<bool> given{false};
    const auto before = TransportRig::shared().getPendingCommand();
    std::thread commander (
        [&]
        {
            command();
            given = true;
        });

    while (TransportRig::shared().getPendingCommand() == before && !given)
        std::this_thread::yield();

    auto played = rig.run (item, blocks * n, n);
    commander.join();
    return played;
}
} // namespace

TEST (Transport, StopFadesOutOverTenMillisecondsAndStopsFromTheFirstBlockAfterTheFade)
{
    TransportRig rig;
    ToneItem item (&rig.owner);
    item.Start();
    rig.run (item, 2048, 256);
    ASSERT_EQ (TransportRig::shared().getState(), PlayState::Playing);

    const auto commandClock = TransportRig::clock();
    const auto played = commandWhilePlaying (
        rig, item, [&] { item.Stop(); }, 4);

    // The command was given at the block boundary: the fade covers the next 441 samples.
    for (int k = 0; k < fade; ++k)
        ASSERT_NEAR (played[(size_t) k], 1.0f - (float) k / fade, 1.0e-6f) << k;

    for (size_t k = fade; k < played.size(); ++k)
        ASSERT_EQ (played[k], 0.0f) << k;

    EXPECT_TRUE (TransportRig::shared().isStopped());
    EXPECT_EQ (rig.owner.stopped.load(), 1);

    // Stopped in the first block that began at least 441 samples after the command.
    const auto lastPlay = item.plays.back();
    EXPECT_LT ((juce::uint32) (lastPlay.clock - commandClock), (juce::uint32) fade);
}

TEST (Transport, CountInLengthFollowsBeatsTempoAndTheArmedRecorder)
{
    struct Case
    {
        int beats;
        int tempo;
        bool armed;
        bool enabled;
        juce::uint32 expected;
    };

    const Case cases[] = {
        {4, 120, true, true, 88200},   // 4 beats of half a second
        {-1, 120, true, true, 176400}, // -1 counts in eight beats
        {4, 120, false, true, 0},      // nothing armed: playing begins at once
        {4, 120, true, false, 0},      // count-in switched off
        {2, 0, true, true, 132300},    // no tempo: the lowest usable tempo (40), no division by zero
    };

    for (const auto& c : cases)
    {
        TransportRig rig;
        ToneItem item (&rig.owner);
        rig.owner.armed = c.armed;
        TransportRig::shared().setPreCnt (c.beats);
        TransportRig::shared().setTempo (c.tempo);
        TransportRig::shared().setCountInEnabled (c.enabled);

        item.Start();
        const auto begun = TransportRig::clock();
        rig.run (item, (int) c.expected + 4096, 1000);

        ASSERT_FALSE (item.plays.empty());
        EXPECT_EQ (item.plays.front().clock + (juce::uint32) item.plays.front().offset - begun, c.expected)
            << c.beats << " beats at " << c.tempo;

        // Playing carries on from where it began inside the count-in's last block: no position
        // is played twice or skipped.
        for (size_t i = 1; i < item.plays.size(); ++i)
            ASSERT_EQ (item.plays[i].position, item.plays[i - 1].position + (juce::uint32) item.plays[i - 1].count);
    }
}

TEST (Transport, LoopWrapsAtTheEndPointWithFadesAndReportsTheLoop)
{
    TransportRig rig;
    ToneItem item (&rig.owner);
    TransportRig::shared().setLocateRange (LocateRange (1000, 5000, true));
    item.Start();

    const auto played = rig.run (item, 5120, 512); // ten blocks: positions 0 .. 5119

    // The last 441 positions before the end point fade out; from the end point on it is silent.
    for (int p = 5000 - fade; p < 5000; ++p)
        ASSERT_NEAR (played[(size_t) p], 1.0f - (float) (p - (5000 - fade)) / fade, 1.0e-6f) << p;

    for (int p = 5000; p < 5120; ++p)
        ASSERT_EQ (played[(size_t) p], 0.0f) << p;

    EXPECT_EQ (rig.owner.looped.load(), 1);

    // The next block starts at the start point with a fade-in.
    const auto next = rig.block (item, 512);
    EXPECT_EQ (item.plays.back().position, 1000u);
    EXPECT_EQ (next[0], 0.0f);
    EXPECT_NEAR (next[220], 220.0f / fade, 1.0e-6f);
    EXPECT_EQ (next[500], 1.0f);
}

TEST (Transport, CommandsActAtOnceWhileStoppedAndAJumpWhilePlayingIsIgnored)
{
    TransportRig rig;
    ToneItem item (&rig.owner);
    auto& shared = TransportRig::shared();

    item.Jump (44100 * 5);
    EXPECT_EQ (shared.getPosition(), 44100u * 5);
    item.Skip (-44100 * 10); // 5 s back by 10 s lands at 0
    EXPECT_EQ (shared.getPosition(), 0u);
    item.Skip (1000);
    EXPECT_EQ (shared.getPosition(), 1000u);
    item.Zero();
    EXPECT_EQ (shared.getPosition(), 0u);
    EXPECT_EQ (rig.owner.jumped.load(), 4);

    item.Start();
    rig.run (item, 1024, 256);
    item.Jump (123456);
    EXPECT_EQ (shared.getPosition(), 1024u);

    // Without a running device the commands act at once, and Start does nothing.
    DspMain::s_isConnected = false;
    item.Stop();
    EXPECT_TRUE (shared.isStopped());
    item.Start();
    EXPECT_TRUE (shared.isStopped());
    item.Jump (777);
    EXPECT_EQ (shared.getPosition(), 777u);
}

TEST (Transport, SkipWhilePlayingFadesOutThenRestartsWithAFadeIn)
{
    TransportRig rig;
    ToneItem item (&rig.owner);
    item.Start();
    rig.run (item, 1024, 256);

    const auto played = commandWhilePlaying (
        rig, item, [&] { item.Skip (44100); }, 4);

    EXPECT_EQ (played[(size_t) fade + 10], 0.0f);
    EXPECT_EQ (TransportRig::shared().getState(), PlayState::Playing);

    // The block that restarts plays from the skipped-to position, fading in.
    auto restart = std::find_if (item.plays.begin(), item.plays.end(), [] (auto& c) { return c.position >= 44100; });
    ASSERT_NE (restart, item.plays.end());
    EXPECT_EQ (restart->position, 1024u + 512u + 44100u);
}

TEST (Transport, SpeedFiftyAdvancesThePositionAtHalfTheClock)
{
    TransportRig rig;
    ToneItem item (&rig.owner);
    TransportRig::shared().SetSpeed (50);
    item.Start();
    rig.run (item, 44100, 441);

    EXPECT_NEAR ((double) TransportRig::shared().getPosition(), 22050.0, 1.0);
}

TEST (Transport, ItemOnItsOwnStateStopsPastItsSongAndDummyStateParksIt)
{
    TransportRig rig;
    ToneItem item (&rig.owner);
    item.songLength = 1000;
    item.SetSync (false);
    EXPECT_FALSE (item.followsSharedState());

    item.Start();
    rig.run (item, 2048, 512);
    EXPECT_TRUE (item.getLocalState().isStopped());
    EXPECT_TRUE (item.isPastEnd());
    EXPECT_TRUE (TransportRig::shared().isStopped()); // the shared transport never moved

    item.SetSync (true);
    TransportRig::shared().setTempo (97);
    item.enterDummyState();
    EXPECT_EQ (item.getCurrentState(), &item.getDummyState());
    EXPECT_EQ (item.getDummyState().getTempo(), 97);
    item.exitDummyState();
    EXPECT_TRUE (item.followsSharedState());
}

TEST (Transport, ClockComparisonsSurviveTheWrapOfTheSampleClock)
{
    TransportRig rig;
    ToneItem item (&rig.owner);

    // Bring the clock to just before it wraps.
    {
        const juce::ScopedLock sl (g_cLocateLock);

        for (auto remaining = 0xffffffffu - TransportRig::clock() - 300u; remaining > 0;)
        {
            const auto step = juce::jmin (remaining, 1u << 30);
            Synchronizer::getInstance()->Forward ((int) step);
            remaining -= step;
        }
    }

    item.Start();
    rig.run (item, 2048, 256);
    EXPECT_EQ (TransportRig::shared().getPosition(), 2048u);

    const auto played = commandWhilePlaying (
        rig, item, [&] { item.Stop(); }, 4);
    EXPECT_EQ (played[(size_t) fade + 1], 0.0f);
    EXPECT_TRUE (TransportRig::shared().isStopped());
}

TEST (Transport, HostPositionAndBeatSnappingFollowTheSharedTransport)
{
    TransportRig rig;
    ToneItem item (&rig.owner);
    TransportRig::shared().setTempo (120);
    item.Start();
    rig.run (item, 44100, 441);

    EXPECT_DOUBLE_EQ (DspMain::s_posInf.bpm.load(), 120.0);
    EXPECT_DOUBLE_EQ (DspMain::s_posInf.ppqPosition.load(), 2.0);
    EXPECT_TRUE (DspMain::s_posInf.isPlaying.load());
    EXPECT_EQ (Synchronizer::getInstance()->snapToBeat (30000), 22050);
}

TEST (Transport, LocateRangeKeepsItsFieldsThroughXml)
{
    LocateRange range (12345, 4000000000u, true), back;
    juce::XmlElement e ("LoopPoint");
    ASSERT_TRUE (range.WriteXML (&e));
    ASSERT_TRUE (back.ReadXML (&e));
    EXPECT_EQ (back, range);
    EXPECT_FALSE (back.ReadXML (nullptr));
}
