#include "support/RhythmFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace K390;
using QelTest::InstrumentLog;
using QelTest::RhythmFixture;
using QelTest::SmfBytes;
using QelTest::TransportRig;

namespace
{
constexpr juce::uint32 bar = 88200; // one 4/4 bar at 120 BPM

/** Plays `total` samples from the start in blocks whose sizes `nextSize` picks. */
template <typename NextSize>
void play (TransportRig& rig, Rhythmer& r, int total, NextSize nextSize)
{
    r.Start();

    for (int done = 0; done < total;)
    {
        const int n = juce::jmin (nextSize(), total - done);
        rig.block (r, n);
        done += n;
    }
}

std::vector<InstrumentLog::Event> withStatus (const std::vector<InstrumentLog::Event>& all, int status)
{
    std::vector<InstrumentLog::Event> some;

    for (const auto& e : all)
        if (e.status == status)
            some.push_back (e);

    return some;
}
} // namespace

TEST (Rhythmer, TheEventStreamDoesNotDependOnHowTheBlocksAreCut)
{
    RhythmFixture fx;
    fx.pattern ("A", RhythmFixture::oneBar());
    fx.pattern ("B", RhythmFixture::oneBar(), 1, "D");
    const auto song = fx.song ("Two", {"A", "B"}, 120, 1);
    const int total = (int) bar * 5 + 1234; // two and a half times round the song

    std::vector<std::vector<InstrumentLog::Event>> streams;
    std::mt19937 random (11);

    for (int round = 0; round < 4; ++round)
    {
        InstrumentLog log;
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner, 4096);
        ASSERT_TRUE (r->hasDrumInstance() && r->hasBassInstance());
        ASSERT_TRUE (r->readSetting (song.getFullPathName(), {}));
        ASSERT_EQ (r->getSongLength(), 2 * bar);

        std::uniform_int_distribution<int> sizes (1, 4096);

        if (round == 0)
            play (rig, *r, total, [] { return 512; });
        else if (round == 1)
            play (rig, *r, total, [] { return 4096; });
        else
            play (rig, *r, total, [&] { return sizes (random); });

        streams.push_back (log.events());
    }

    for (size_t i = 1; i < streams.size(); ++i)
        EXPECT_EQ (streams[i], streams[0]) << "round " << i;

    // Kicks on every beat of each round; the bass note that ends exactly at the song's end is
    // released one sample before it, and the song starts again right after.
    const auto& events = streams[0];
    const auto kicks = withStatus (events, 0x99);
    ASSERT_GE (kicks.size(), 20u);
    EXPECT_EQ (kicks[0].sample, 0);
    EXPECT_EQ (kicks[1].sample, 22050);
    const auto bassOffs = withStatus (events, 0x80);
    ASSERT_GE (bassOffs.size(), 4u);
    EXPECT_EQ (bassOffs[3].sample, 2 * (long long) bar - 1);
    EXPECT_EQ (bassOffs[3].key, 43);
}

TEST (Rhythmer, MutesAndOnOffHoldBackOnlyNoteOnsThatSound)
{
    struct Case
    {
        bool drumMute, bassMute, on;
        bool drumOns, drumOffs, bassOns;
    };

    const Case cases[] = {
        {false, false, true, true, true, true},
        {true, false, true, false, true, true},
        {false, true, true, true, true, false},
        {false, false, false, false, true, false},
    };

    RhythmFixture fx;
    fx.pattern ("A", SmfBytes::file ({SmfBytes::event (0, {0x99, 36, 100}), SmfBytes::event (0, {0x90, 40, 90}),
                                      SmfBytes::event (100, {0x99, 42, 0}), SmfBytes::event (100, {0x89, 36, 0}),
                                      SmfBytes::event (100, {0x80, 40, 0}), SmfBytes::endOfTrack (1620)}));
    const auto song = fx.song ("M", {"A"});

    for (const auto& c : cases)
    {
        InstrumentLog log;
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner);
        ASSERT_TRUE (r->readSetting (song.getFullPathName(), {}));
        r->setDrumMute (c.drumMute);
        r->setBassMute (c.bassMute);
        r->setOnOff (c.on);
        play (rig, *r, 20000, [] { return 512; });

        const auto events = log.events();
        bool drumOn = false, drumZero = false, drumOff = false, bassOn = false, bassOff = false;

        for (const auto& e : events)
        {
            drumOn |= e.status == 0x99 && e.velocity > 0;
            drumZero |= e.status == 0x99 && e.velocity == 0;
            drumOff |= e.status == 0x89;
            bassOn |= e.status == 0x90 && e.velocity > 0;
            bassOff |= e.status == 0x80;
        }

        EXPECT_EQ (drumOn, c.drumOns) << c.drumMute << c.bassMute << c.on;
        EXPECT_EQ (drumOff && drumZero, c.drumOffs);
        EXPECT_EQ (bassOn, c.bassOns);
        EXPECT_TRUE (bassOff);
    }
}

TEST (Rhythmer, ReadSettingRefusesSongsItCannotPlayAndKeepsTheKeyWhileATakeExists)
{
    RhythmFixture fx;
    fx.pattern ("Good", RhythmFixture::oneBar(), 1, "D");
    fx.pattern ("InA", RhythmFixture::oneBar(), 1, "A");
    fx.pattern ("Bad", SmfBytes::file ({SmfBytes::event (0, {0x99, 36, 100})})); // no end of track
    fx.pattern ("Escape", RhythmFixture::oneBar(), 1, "C", "../outside.mid");
    fx.rhythm()
        .getParentDirectory()
        .getChildFile ("outside.mid")
        .replaceWithData (RhythmFixture::oneBar().data(), RhythmFixture::oneBar().size());

    struct Case
    {
        const char* what;
        juce::StringArray patterns;
        bool expected;
    };

    const Case cases[] = {
        {"good", {"Good"}, true},
        {"one missing among found", {"Nowhere", "Good"}, true},
        {"none found", {"Nowhere"}, false},
        {"bad MIDI file", {"Good", "Bad"}, false},
        {"file name leaving the folder", {"Escape"}, false},
    };

    for (const auto& c : cases)
    {
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner);
        EXPECT_EQ (r->readSetting (fx.song (c.what, c.patterns).getFullPathName(), {}), c.expected) << c.what;
    }

    // A file that does not parse.
    {
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner);
        const auto broken = fx.songs().getChildFile ("broken.xml");
        broken.replaceWithText ("<Song><BPM>");
        EXPECT_FALSE (r->readSetting (broken.getFullPathName(), {}));
    }

    // Keep-key rule: with a recorded take, a song from the song folder keeps the sounding key
    // (old root D = 2, transposition 0; new root A = 9: -7 + 12 = 5) and the transport's tempo.
    struct RecordingOwner : QelTest::TransportOwner
    {
        int DirectCall (int code, int a, int b, int c, void* p) override
        {
            if (code == GetLongestRecording)
                return recorded ? -1 : 0;

            return TransportOwner::DirectCall (code, a, b, c, p);
        }

        bool recorded = false;
    } owner;

    TransportRig rig;
    auto r = fx.makeRhythmer (&owner);
    ASSERT_TRUE (r->readSetting (fx.song ("InD", {"Good"}, 100).getFullPathName(), {}));
    EXPECT_EQ (r->getBassTransposition(), 0);
    owner.recorded = true;
    ASSERT_TRUE (r->readSetting (fx.song ("InA", {"InA"}, 150).getFullPathName(), {}));
    EXPECT_EQ (r->getBassTransposition(), 5);
    EXPECT_EQ (r->getSong().rootChord, 5);
    EXPECT_EQ (r->getSong().bpm, 100);
}

TEST (Rhythmer, TheToolSetGetsTheSongAsItsSettingAndAnEmptyPathLoadsTheDefaultSong)
{
    RhythmFixture fx;
    fx.pattern ("Good", RhythmFixture::oneBar());
    fx.song ("Song_8beat", {"Good"}, 96);
    const auto toolSet = fx.folders.documents().getChildFile ("ts");
    toolSet.createDirectory();

    TransportRig rig;
    auto r = fx.makeRhythmer (&rig.owner);
    ASSERT_TRUE (r->readSetting ({}, toolSet.getFullPathName()));
    EXPECT_EQ (r->getSong().GetName(), "Song_8beat");
    EXPECT_EQ (TransportRig::shared().getTempo(), 96);

    const auto setting = toolSet.getChildFile ("RhythmerSetting.xml");
    ASSERT_TRUE (setting.existsAsFile());
    EXPECT_TRUE (setting.loadFileAsString().contains ("<BPM>96</BPM>"));
}

TEST (Rhythmer, BarAndBeatReadOut)
{
    RhythmFixture fx;
    fx.pattern ("Two", RhythmFixture::oneBar(), 2);
    TransportRig rig;
    auto r = fx.makeRhythmer (&rig.owner);
    ASSERT_TRUE (r->readSetting (fx.song ("S", {"Two"}).getFullPathName(), {}));

    const std::pair<juce::uint32, const char*> cases[] = {
        {0, "0/0"}, {22049, "0/0"}, {22050, "0/1"}, {30000, "0/1"}, {100000, "1/0"}, {176399, "1/3"}, {200000, "0/0"},
    };

    for (const auto& [position, expected] : cases)
        EXPECT_EQ (r->transMeasureAndBeat (position), expected) << position;

    r->setRepeat (true);
    EXPECT_EQ (r->transMeasureAndBeat (176400 + 30000), "0/1");
}

TEST (Rhythmer, CountInFileFollowsTheSetting)
{
    RhythmFixture fx;
    const auto resources = fx.folders.contents().getChildFile ("resources");

    for (int beats : {1, 2, 3, 4, 5, 6, 7, 8})
    {
        auto file = SmfBytes::file ({SmfBytes::event (0, {0x99, 30 + beats, 100}), SmfBytes::endOfTrack (480)});
        resources.getChildFile ("preCount" + juce::String (beats) + ".mid").replaceWithData (file.data(), file.size());
    }

    const auto sp = SmfBytes::file ({SmfBytes::event (0, {0x99, 99, 100}), SmfBytes::endOfTrack (480)});
    resources.getChildFile ("preCountSP.mid").replaceWithData (sp.data(), sp.size());

    TransportRig rig;
    auto r = fx.makeRhythmer (&rig.owner);

    const std::pair<int, int> cases[] = {{3, 33}, {8, 38}, {-1, 99}, {0, -1}, {9, -1}};

    for (const auto& [setting, key] : cases)
    {
        r->SetPreCnt (setting);
        EXPECT_EQ (r->GetPreCnt(), setting);

        if (key < 0)
        {
            EXPECT_TRUE (r->getCountInNotes().isEmpty()) << setting;
        }
        else
        {
            ASSERT_FALSE (r->getCountInNotes().isEmpty()) << setting;
            EXPECT_EQ (r->getCountInNotes()[0]->getNoteNumber(), key);
        }
    }
}

TEST (Rhythmer, StopFlushesBothInstancesAndCountInClicksGoToTheDrums)
{
    RhythmFixture fx;
    fx.pattern ("A", RhythmFixture::oneBar());
    const auto resources = fx.folders.contents().getChildFile ("resources");
    const auto click = SmfBytes::file (
        {SmfBytes::event (0, {0x99, 37, 100}), SmfBytes::event (480, {0x99, 37, 100}), SmfBytes::endOfTrack (480)});
    resources.getChildFile ("preCount2.mid").replaceWithData (click.data(), click.size());

    InstrumentLog log;
    TransportRig rig;
    rig.owner.armed = true;
    auto r = fx.makeRhythmer (&rig.owner);
    ASSERT_TRUE (r->readSetting (fx.song ("S", {"A"}).getFullPathName(), {}));
    r->SetPreCnt (2);
    play (rig, *r, 44100 + 30000, [] { return 500; });

    // Two clicks half a second apart, then the song's first kick right after the count-in.
    const auto kicks = withStatus (log.events(), 0x99);
    ASSERT_GE (kicks.size(), 4u);
    EXPECT_EQ (kicks[0].key, 37);
    EXPECT_EQ (kicks[1].sample, 22050);
    EXPECT_EQ (kicks[2].key, 36);
    EXPECT_EQ (kicks[2].sample, 44100);

    // A bass note is held now: the fixture sounds. Stopping silences both instances, rendered by
    // the thread that plays the blocks, before its next block and nowhere else.
    log.clear();
    r->StreamerStoppedOrLooped();
    EXPECT_TRUE (log.events().empty()) << "the caller's thread drives no instance";

    rig.block (*r, 64);
    const auto events = log.events();
    ASSERT_GE (events.size(), 2u);
    EXPECT_EQ (withStatus (events, 0xb0).size(), 1u);
    EXPECT_EQ (withStatus (events, 0xb9).size(), 1u);
    EXPECT_EQ (withStatus (events, 0xb0)[0].key, 120);
    EXPECT_EQ (events[0].status & 0xf0, 0xb0) << "the all-sound-off comes before the block's own notes";
    EXPECT_EQ (events[1].status & 0xf0, 0xb0);

    log.clear();
    rig.block (*r, 64);
    EXPECT_TRUE (withStatus (log.events(), 0xb0).empty() && withStatus (log.events(), 0xb9).empty())
        << "one flush per request";
}

TEST (Rhythmer, VoicesAreSelectedByParameterAndClampedToTheInstrument)
{
    RhythmFixture fx;
    InstrumentLog log;
    TransportRig rig;
    auto r = fx.makeRhythmer (&rig.owner);
    const int made = ((int (*)()) dlsym (log.handle, "fixtureInstrumentInstances"))();
    const int drums = made - 2, bass = made - 1; // the drum instance is made first

    EXPECT_EQ (r->getNumBassPrograms(), 128);
    EXPECT_EQ (r->getNumDrumKits(), 3);
    EXPECT_EQ (r->getDrumKitName (1), "Kit 1");
    EXPECT_EQ (r->getBassProgsName (4), "Bass 4");
    EXPECT_EQ (r->getDrumKitName (7), "");

    r->setBassVoice (5);
    EXPECT_EQ (log.program (bass), 5);
    r->setRhythmVoice (99);
    EXPECT_EQ (log.program (drums), 128 + 2);
    EXPECT_EQ (r->getSong().rhythmVoice, 2);

    // Without an instrument every name is empty and voices only change the song.
    Rhythmer none (&rig.owner, fx.folders.documents().getChildFile ("missing.so"));
    EXPECT_FALSE (none.hasDrumInstance());
    EXPECT_EQ (none.getBassProgsName (0), "");
    none.setBassVoice (3);
    EXPECT_EQ (none.getSong().bassVoice, 3);
}

TEST (Rhythmer, SongsWithoutTempoOrLengthNeverHangTheAudioThread)
{
    RhythmFixture fx;
    fx.pattern ("Empty", SmfBytes::file ({SmfBytes::endOfTrack()}), 0);
    fx.pattern ("A", RhythmFixture::oneBar());

    TransportRig rig;
    auto r = fx.makeRhythmer (&rig.owner);
    ASSERT_TRUE (r->readSetting (fx.song ("Zero", {"Empty"}, 0, 1).getFullPathName(), {}));
    EXPECT_EQ (r->getSongLength(), 0u);
    play (rig, *r, 4096, [] { return 512; });

    ASSERT_TRUE (r->readSetting (fx.song ("NoTempo", {"A"}, 0, 1).getFullPathName(), {}));
    EXPECT_EQ (r->getSongLength(), 264600u) << "one bar of four beats at the slowest tempo, 40 BPM: 6 s";
    play (rig, *r, 4096, [] { return 512; });
}
