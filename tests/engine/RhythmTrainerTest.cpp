// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The rhythm machine's speed trainer: a repeating song's passes at climbing tempos, the notes
// keeping their beats, however the blocks are cut.

#include "support/RhythmFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace K390;
using QelTest::InstrumentLog;
using QelTest::RhythmFixture;
using QelTest::TransportRig;

TEST (RhythmTrainer, EachPassOfARepeatingSongPlaysAtTheNextSpeedWithItsBeatsSpreadToMatch)
{
    RhythmFixture fx;
    fx.pattern ("A", RhythmFixture::oneBar());
    const auto song = fx.song ("Loop", { "A" }, 120, 1); // one bar of 88200 samples, repeating

    SpeedTrainerSettings settings;
    settings.on = true;
    settings.start = 50;
    settings.step = 10; // passes at 50, 60, 70 ... with two passes per step
    settings.passes = 2;
    settings.target = 60;

    // Kicks on each beat: at 50 % a beat lasts 44100 samples, at 60 % 36750.
    const std::vector<long long> expected = {
        0,      44100,  88200,  132300, // pass 0 (50 %)
        176400, 220500, 264600, 308700, // pass 1 (50 %)
        352800, 389550, 426300, 463050, // pass 2 (60 %)
        499800, 536550, 573300, 610050, // pass 3 (60 %, the target)
        646800,
    };

    std::vector<std::vector<long long>> runs;
    std::mt19937 random (5);

    for (int round = 0; round < 3; ++round)
    {
        InstrumentLog log;
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner, 4096);
        ASSERT_TRUE (r->readSetting (song.getFullPathName(), {}));
        r->setTrainer (settings);
        EXPECT_EQ (r->getTrainer().getSpeed(), 50);
        r->Start();

        std::uniform_int_distribution<int> sizes (1, 4096);

        for (int done = 0; done < 650000;)
        {
            const int n = round == 0 ? 512 : round == 1 ? 4096 : sizes (random);
            rig.block (*r, n);
            done += n;
        }

        std::vector<long long> kicks;

        for (const auto& e : log.events())
            if (e.status == 0x99 && e.key == 36)
                kicks.push_back (e.sample);

        runs.push_back (kicks);
        EXPECT_EQ (r->getTrainer().getSpeed(), 60) << "the panel shows the speed reached";
    }

    // The one-bar pattern kicks on beats 1, 2 and 4 and hits the snare on 3.
    auto kicksOf = [] (const std::vector<long long>& beats)
    {
        std::vector<long long> k;

        for (size_t i = 0; i < beats.size(); ++i)
            if (i % 4 != 2)
                k.push_back (beats[i]);

        return k;
    };

    EXPECT_EQ (runs[0], kicksOf (expected));

    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ (runs[i], runs[0]) << "round " << i;
}

TEST (RhythmTrainer, ASongThatDoesNotRepeatOrATrainerSwitchedOffPlaysAtTheSongsTempo)
{
    RhythmFixture fx;
    fx.pattern ("A", RhythmFixture::oneBar());

    for (const int repeat : { 0, 1 })
    {
        const auto song = fx.song ("Song" + juce::String (repeat), { "A" }, 120, repeat);
        InstrumentLog log;
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner, 512);
        ASSERT_TRUE (r->readSetting (song.getFullPathName(), {}));

        SpeedTrainerSettings settings;
        settings.on = repeat == 0; // on but no repeat; or repeating with the trainer off
        settings.start = 50;
        r->setTrainer (settings);
        r->Start();

        // Up to just before the bar's end, where a repeating song would start again.
        for (int done = 0; done + 512 < 88200; done += 512)
            rig.block (*r, 512);

        std::vector<long long> kicks;

        for (const auto& e : log.events())
            if (e.status == 0x99 && e.key == 36)
                kicks.push_back (e.sample);

        EXPECT_EQ (kicks, (std::vector<long long>{ 0, 22050, 66150 })) << "repeat " << repeat;
    }
}
