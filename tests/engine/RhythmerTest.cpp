// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/Rhythmer.h"
#include "lib/Interruption.h"
#include "lib/SMFParser.h"
#include "lib/SongManager.h"
#include "support/HostileFiles.h"
#include "support/RhythmFixture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using namespace K390;
using QelTest::InstrumentLog;
using QelTest::RhythmFixture;
using QelTest::SmfBytes;
using QelTest::TransportRig;

namespace
{
// At 120 BPM a beat lasts half a second, 22050 samples at the rate these numbers imply, so a
// four-beat bar is 4 × 22050 = 88200.
constexpr juce::uint32 bar = 88200; // one 4/4 bar at 120 BPM

/** Plays `total` samples from the start in blocks whose sizes `nextSize` picks. */
template <typename NextSize>
void play (TransportRig& rig, Rhythmer& r, int total, NextSize nextSize)
{
    // Starts the machine first; the blocks that follow play from sample 0.
    r.Start();

    for (int done = 0; done < total;)
    {
        // Clips the last block so that exactly `total` samples play: with total 1000 and
        // 512-sample blocks, the blocks are 512 and then 488.
        const int n = juce::jmin (nextSize(), total - done);
        rig.block (r, n);
        done += n;
    }
}

// Keeps, in log order, only the events whose whole status byte matches; because the channel is
// part of that byte, 0x99 and 0x89 select different events.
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
    // Pattern B is a one-bar pattern rooted at D.
    fx.pattern ("B", RhythmFixture::oneBar(), 1, "D");
    const auto song = fx.song ("Two", {"A", "B"}, 120, 1);
    // 5 × 88200 + 1234 = 442234 samples: two and a half rounds of the two-bar song, plus a part
    // block past them.
    const int total = (int) bar * 5 + 1234; // two and a half times round the song

    std::vector<std::vector<InstrumentLog::Event>> streams;
    // The fixed seed makes the random block sizes the same on every run, so a failure can be
    // repeated.
    std::mt19937 random (11);

    for (int round = 0; round < 4; ++round)
    {
        InstrumentLog log;
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner, 4096);
        ASSERT_TRUE (r->hasDrumInstance() && r->hasBassInstance());
        ASSERT_TRUE (r->readSetting (song.getFullPathName(), {}));
        // Two one-bar patterns give 176400 samples.
        ASSERT_EQ (r->getSongLength(), 2 * bar);

        std::uniform_int_distribution<int> sizes (1, 4096);

        // Round 0 uses 512-sample blocks, round 1 uses 4096, and rounds 2 and 3 use random sizes
        // from 1 to 4096.
        if (round == 0)
            play (rig, *r, total, [] { return 512; });
        else if (round == 1)
            play (rig, *r, total, [] { return 4096; });
        else
            play (rig, *r, total, [&] { return sizes (random); });

        streams.push_back (log.events());
    }

    // Every cut must give exactly the same events, down to the sample, as the 512-sample run.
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
    // The song ends at 176400, so the fourth bass release sits at 176399.
    EXPECT_EQ (bassOffs[3].sample, 2 * (long long) bar - 1);
    EXPECT_EQ (bassOffs[3].key, 43);
}

TEST (Rhythmer, MutesAndOnOffHoldBackOnlyNoteOnsThatSound)
{
    // The three mute and on/off inputs, and for each whether drum note ons, drum releases and bass
    // note ons are expected.
    struct Case
    {
        bool drumMute, bassMute, on;
        bool drumOns, drumOffs, bassOns;
    };

    // Muting the drums holds back only the drum note ons, muting the bass only the bass note ons,
    // and switching off holds back both; drum releases are expected in every row.
    const Case cases[] = {
        {false, false, true, true, true, true},
        {true, false, true, false, true, true},
        {false, true, true, true, true, false},
        {false, false, false, false, true, false},
    };

    RhythmFixture fx;
    // Drum key 36 and bass key 40 start together; after them come a drum note on with velocity 0,
    // a drum note off and a bass note off.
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
            // A note on with velocity 0 is the other MIDI form of a release, so it is counted
            // apart from the note ons that sound.
            drumZero |= e.status == 0x99 && e.velocity == 0;
            drumOff |= e.status == 0x89;
            bassOn |= e.status == 0x90 && e.velocity > 0;
            bassOff |= e.status == 0x80;
        }

        EXPECT_EQ (drumOn, c.drumOns) << c.drumMute << c.bassMute << c.on;
        // Both forms of drum release must arrive whatever the mutes and the on/off switch are.
        EXPECT_EQ (drumOff && drumZero, c.drumOffs);
        EXPECT_EQ (bassOn, c.bassOns);
        // The bass release must arrive in every case, even while the bass is muted.
        EXPECT_TRUE (bassOff);
    }
}

TEST (Rhythmer, ReadSettingRefusesSongsItCannotPlayAndKeepsTheKeyWhileATakeExists)
{
    RhythmFixture fx;
    fx.pattern ("Good", RhythmFixture::oneBar(), 1, "D");
    fx.pattern ("InA", RhythmFixture::oneBar(), 1, "A");
    // Without an end-of-track event this file is refused when it is parsed.
    fx.pattern ("Bad", SmfBytes::file ({SmfBytes::event (0, {0x99, 36, 100})})); // no end of track
    fx.pattern ("Escape", RhythmFixture::oneBar(), 1, "C", "../outside.mid");
    // A valid MIDI file is written at the place the Escape pattern names, so its refusal can come
    // only from the path leaving the folder.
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

    // A song with one pattern missing still loads when another is found; it is refused when none
    // is found or when any pattern fails to parse.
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
        // The text breaks off inside the document, so the XML does not parse.
        broken.replaceWithText ("<Song><BPM>");
        EXPECT_FALSE (r->readSetting (broken.getFullPathName(), {}));
    }

    // Keep-key rule: with a recorded take, a song from the song folder keeps the sounding key
    // (old root D = 2, transposition 0; new root A = 9: -7 + 12 = 5) and the transport's tempo.
    struct RecordingOwner : QelTest::TransportOwner
    {
        // Answers GetLongestRecording with -1 while `recorded` is set and with 0 otherwise; every
        // other call goes to the base owner.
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
    // No take exists yet, so the song's own key and its tempo of 100 are taken.
    ASSERT_TRUE (r->readSetting (fx.song ("InD", {"Good"}, 100).getFullPathName(), {}));
    EXPECT_EQ (r->getBassTransposition(), 0);
    owner.recorded = true;
    // Old root D = 2, new root A = 9: 2 - 9 = -7, and -7 + 12 = 5, so the bass is moved up 5
    // semitones and still sounds in D; the tempo stays 100 rather than the new song's 150.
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
    // An empty song path with a tool-set folder loads the default song, Song_8beat, and writes it
    // into that folder as the tool set's setting.
    ASSERT_TRUE (r->readSetting ({}, toolSet.getFullPathName()));
    EXPECT_EQ (r->getSong().GetName(), "Song_8beat");
    // The song's tempo of 96 reaches the shared transport.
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

    // In the two-bar song of 176400 samples, a beat is 22050 samples: 22049 is still beat 0,
    // 100000 is 11800 into bar 1 and so beat 0, and 176399 is the last beat of bar 1; 200000 lies
    // past the end and reads 0/0 while repeat is off.
    const std::pair<juce::uint32, const char*> cases[] = {
        {0, "0/0"}, {22049, "0/0"}, {22050, "0/1"}, {30000, "0/1"}, {100000, "1/0"}, {176399, "1/3"}, {200000, "0/0"},
    };

    for (const auto& [position, expected] : cases)
        EXPECT_EQ (r->transMeasureAndBeat (position), expected) << position;

    r->setRepeat (true);
    // With repeat on, 206400 wraps to 206400 - 176400 = 30000, which is bar 0, beat 1.
    EXPECT_EQ (r->transMeasureAndBeat (176400 + 30000), "0/1");
}

TEST (Rhythmer, CountInFileFollowsTheSetting)
{
    RhythmFixture fx;
    const auto resources = fx.folders.contents().getChildFile ("resources");

    // Each count-in file from one to eight beats gets its own key, 30 + beats, so the key shows
    // which file was loaded.
    for (int beats : {1, 2, 3, 4, 5, 6, 7, 8})
    {
        auto file = SmfBytes::file ({SmfBytes::event (0, {0x99, 30 + beats, 100}), SmfBytes::endOfTrack (480)});
        resources.getChildFile ("preCount" + juce::String (beats) + ".mid").replaceWithData (file.data(), file.size());
    }

    const auto sp = SmfBytes::file ({SmfBytes::event (0, {0x99, 99, 100}), SmfBytes::endOfTrack (480)});
    resources.getChildFile ("preCountSP.mid").replaceWithData (sp.data(), sp.size());

    TransportRig rig;
    auto r = fx.makeRhythmer (&rig.owner);

    // Pairs of setting and first key: 3 and 8 pick preCount3 and preCount8, -1 picks preCountSP
    // (key 99), and 0 and 9 leave no count-in notes; -1 stands for no expected key.
    const std::pair<int, int> cases[] = {{3, 33}, {8, 38}, {-1, 99}, {0, -1}, {9, -1}};

    for (const auto& [setting, key] : cases)
    {
        r->SetPreCnt (setting);
        // The getter returns the setting as it was given, even one such as 0 or 9 that loads
        // nothing.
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
    // Two clicks 480 ticks apart, with the end 480 ticks after the second; since the second click
    // lands at 22050, 480 ticks is one beat here and the count-in lasts 44100 samples.
    const auto click = SmfBytes::file (
        {SmfBytes::event (0, {0x99, 37, 100}), SmfBytes::event (480, {0x99, 37, 100}), SmfBytes::endOfTrack (480)});
    resources.getChildFile ("preCount2.mid").replaceWithData (click.data(), click.size());

    InstrumentLog log;
    TransportRig rig;
    rig.owner.armed = true;
    auto r = fx.makeRhythmer (&rig.owner);
    ASSERT_TRUE (r->readSetting (fx.song ("S", {"A"}).getFullPathName(), {}));
    r->SetPreCnt (2);
    // 74100 samples in 500-sample blocks: the two-beat count-in and then 30000 samples of the
    // song.
    play (rig, *r, 44100 + 30000, [] { return 500; });

    // Two clicks half a second apart, then the song's first kick right after the count-in.
    const auto kicks = withStatus (log.events(), 0x99);
    ASSERT_GE (kicks.size(), 4u);
    EXPECT_EQ (kicks[0].key, 37);
    EXPECT_EQ (kicks[1].sample, 22050);
    EXPECT_EQ (kicks[2].key, 36);
    // The song's first kick follows straight after the count-in, at 44100.
    EXPECT_EQ (kicks[2].sample, 44100);

    // A bass note is held now: the fixture sounds. Stopping silences both instances, rendered by
    // the thread that plays the blocks, before its next block and nowhere else.
    log.clear();
    // This only asks for the flush; nothing is sent until the audio thread plays its next block.
    r->StreamerStoppedOrLooped();
    EXPECT_TRUE (log.events().empty()) << "the caller's thread drives no instance";

    rig.block (*r, 64);
    const auto events = log.events();
    ASSERT_GE (events.size(), 2u);
    // One controller message on channel 1 (0xb0) and one on channel 10 (0xb9): one for each
    // instance.
    EXPECT_EQ (withStatus (events, 0xb0).size(), 1u);
    EXPECT_EQ (withStatus (events, 0xb9).size(), 1u);
    // Controller 120 is the MIDI all-sound-off.
    EXPECT_EQ (withStatus (events, 0xb0)[0].key, 120);
    EXPECT_EQ (events[0].status & 0xf0, 0xb0) << "the all-sound-off comes before the block's own notes";
    EXPECT_EQ (events[1].status & 0xf0, 0xb0);

    log.clear();
    // The next block carries no controller messages, because each request is served once.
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
    // The fixture library counts the instances it has made; the rhythmer's two are the last ones,
    // the drums made before the bass.
    const int made = ((int (*)()) dlsym (log.handle, "fixtureInstrumentInstances"))();
    const int drums = made - 2, bass = made - 1; // the drum instance is made first

    EXPECT_EQ (r->getNumBassPrograms(), 128);
    EXPECT_EQ (r->getNumDrumKits(), 3);
    EXPECT_EQ (r->getDrumKitName (1), "Kit 1");
    EXPECT_EQ (r->getBassProgsName (4), "Bass 4");
    // Kit 7 lies past the three kits the instrument has, so its name is empty.
    EXPECT_EQ (r->getDrumKitName (7), "");

    r->setBassVoice (5);
    EXPECT_EQ (log.program (bass), 5);
    // 99 is clamped to the last kit, 2; the instrument receives 128 + 2 and the song stores 2.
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
    // A pattern of zero bars whose only event is the end of track, so its length is 0.
    fx.pattern ("Empty", SmfBytes::file ({SmfBytes::endOfTrack()}), 0);
    fx.pattern ("A", RhythmFixture::oneBar());

    TransportRig rig;
    auto r = fx.makeRhythmer (&rig.owner);
    ASSERT_TRUE (r->readSetting (fx.song ("Zero", {"Empty"}, 0, 1).getFullPathName(), {}));
    EXPECT_EQ (r->getSongLength(), 0u);
    // Playing a song of length 0 must return rather than loop forever on the audio thread.
    play (rig, *r, 4096, [] { return 512; });

    ASSERT_TRUE (r->readSetting (fx.song ("NoTempo", {"A"}, 0, 1).getFullPathName(), {}));
    // A tempo of 0 plays at 40 BPM: 4 beats × 1.5 s × 44100 = 264600 samples.
    EXPECT_EQ (r->getSongLength(), 264600u) << "one bar of four beats at the slowest tempo, 40 BPM: 6 s";
    play (rig, *r, 4096, [] { return 512; });
}

//==============================================================================
// Songs and patterns from outside: whatever they hold, a song is refused whole (or its tempo
// clamped) with one log line naming the file, and never fills the memory or the audio thread.

TEST (Rhythmer, HostileSongsAndPatternsAreRefusedWithOneLineNamingTheFile)
{
    using QelTest::HostileFiles;
    // Every case song holds this valid pattern or repeats of one, so the refusal comes from the
    // file the case names.
    RhythmFixture fx;
    fx.pattern ("Good", RhythmFixture::oneBar());

    // A pattern whose MIDI file is replaced after its description was written.
    auto patternFile =
        [&fx] (const juce::String& id, const SmfBytes::Bytes& midi = RhythmFixture::oneBar(), int bars = 1)
    {
        // Writes the pattern and returns the path of its MIDI file, so that a case can put
        // something else in its place.
        fx.pattern (id, midi, bars);
        return fx.rhythm().getChildFile (id + ".mid");
    };

    struct Case
    {
        const char* what;
        juce::StringArray patterns;
        // The reason is a part of the text that both the error and the log line must contain.
        juce::File named; // the file the log line and the error must name
        const char* reason;
    };

    // A pattern with exactly the parser's note limit passes on its own; only enough copies of it
    // break the song's total.
    const auto busy = SmfBytes::notes (SMFParser::maxNotes, 1); // 34 quarter notes of them
    patternFile ("Busy", busy, 9);
    // Long has exactly the bar limit and is accepted; Wide has one bar more.
    fx.pattern ("Long", RhythmFixture::oneBar(), RhythmPattern::maxBars);
    fx.pattern ("Wide", RhythmFixture::oneBar(), RhythmPattern::maxBars + 1);
    // This pattern's file name leads from the rhythm folder into the song folder.
    fx.pattern ("Outside", RhythmFixture::oneBar(), 1, "C", "../song/Song_8beat.xml");
    juce::StringArray tooManyNotes, tooLong, tooManyEvents;

    // maxSongNotes / maxNotes + 1 copies: with 262144 / 16384 = 16, the loop adds 17 copies, one
    // more than fits.
    for (int i = 0; i <= Rhythmer::maxSongNotes / SMFParser::maxNotes; ++i)
        tooManyNotes.add ("Busy");

    // 32768 / (256 × 4) = 32, so 33 patterns of 256 four-beat bars make 33792 beats, past the
    // limit.
    for (int i = 0; i <= Rhythmer::maxSongBeats / (RhythmPattern::maxBars * 4); ++i)
        tooLong.add ("Long");

    // maxEvents + 1 = 1025 song events, one more than allowed.
    for (int i = 0; i <= Song::maxEvents; ++i)
        tooManyEvents.add ("Good");

    const Case cases[] = {
        { "pattern MIDI linked to /dev/zero",
          { "Good", "Zero" },
          HostileFiles::linkToZero (patternFile ("Zero")),
          "not a regular file" },
        { "pattern MIDI a FIFO", { "Fifo" }, HostileFiles::fifo (patternFile ("Fifo")), "not a regular file" },
        { "a 50 MB pattern MIDI file",
          { "Big" },
          HostileFiles::sized (patternFile ("Big"), 50 << 20),
          "larger than 4194304 bytes" },
        { "a million notes",
          { "Million" },
          patternFile ("Million", SmfBytes::notes (1000000, 1)),
          "more than 16384 notes" },
        { "a 40,000-note chord",
          { "Chord" },
          patternFile ("Chord", SmfBytes::notes (40000, 0)),
          "more than 128 notes at one time" },
        { "huge delta times", { "Late" }, patternFile ("Late", SmfBytes::notes (2, 0x0fffffff)), "later than" },
        { "a pattern name leaving the folder",
          { "Good", "../rhythm/Good" },
          fx.songs().getChildFile ("c6.xml"),
          "leads out of the rhythm folder" },
        { "a pattern file leaving the folder",
          { "Outside" },
          fx.rhythm().getChildFile ("Outside.xml"),
          "leads out of the rhythm folder" },
        { "a pattern of too many bars",
          { "Good", "Wide" },
          fx.rhythm().getChildFile ("Wide.xml"),
          "more than 256 bars" },
        { "too many notes in all", tooManyNotes, fx.songs().getChildFile ("c9.xml"), "more than 262144 notes" },
        { "too long in all", tooLong, fx.songs().getChildFile ("c10.xml"), "longer than 32768 beats" },
        { "too many events", tooManyEvents, fx.songs().getChildFile ("c11.xml"), "more than 1024 events" },
    };

    // Song names are c0, c1 and so on, in the order of the cases, which is why some cases name
    // c6.xml, c9.xml, c10.xml and c11.xml.
    int index = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner);
        const auto song = fx.song ("c" + juce::String (index++), c.patterns);
        // The capture begins after the rhythmer and the song exist, so it holds only what
        // readSetting logs.
        QelTest::LogCapture log;

        EXPECT_FALSE (r->readSetting (song.getFullPathName(), {}));
        // The error begins with the song's path, names the file at fault and gives the reason.
        EXPECT_TRUE (r->getLastError().startsWith (song.getFullPathName())) << r->getLastError();
        EXPECT_TRUE (r->getLastError().contains (c.named.getFullPathName())) << r->getLastError();
        EXPECT_TRUE (r->getLastError().contains (c.reason)) << r->getLastError();
        ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
        EXPECT_TRUE (log.lines[0].contains (c.named.getFullPathName())) << log.lines[0];
        EXPECT_TRUE (log.lines[0].contains (c.reason)) << log.lines[0];
        // After a refusal the song length is 0.
        EXPECT_EQ (r->getSongLength(), 0u) << "nothing of the refused song plays";
    }

    // A song that is not a regular file at all, and one that is no XML.
    for (const auto& file : { HostileFiles::fifo (fx.songs().getChildFile ("pipe.xml")),
                              HostileFiles::linkToZero (fx.songs().getChildFile ("zero.xml")) })
    {
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner);
        QelTest::LogCapture log;
        EXPECT_FALSE (r->readSetting (file.getFullPathName(), {}));
        ASSERT_EQ (log.lines.size(), 1);
        // A song that is a FIFO, or a link to /dev/zero, is refused before it is read, with this
        // exact line.
        EXPECT_EQ (log.lines[0], "Refused the rhythm song " + file.getFullPathName() + ": not a regular file.");
    }
}

TEST (Rhythmer, ATempoNoTransportPlaysIsClampedWithALogLine)
{
    RhythmFixture fx;
    fx.pattern ("A", RhythmFixture::oneBar());

    struct Case
    {
        const char* text;
        int plays;
    };

    // 0, -120, NaN and the text 1e9 play at the lowest tempo, 1000000000 plays at the highest, and
    // 250 is kept as it is.
    const Case cases[] = {
        { "0", PlayState::minTempo },          { "-120", PlayState::minTempo }, { "NaN", PlayState::minTempo },
        { "1000000000", PlayState::maxTempo }, { "1e9", PlayState::minTempo },  { "250", 250 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto song = fx.songs().getChildFile ("tempo.xml");
        song.replaceWithText ("<Song><SongName>T</SongName><BPM>" + juce::String (c.text)
                              + "</BPM><Events><SongEv><Prm>A</Prm></SongEv></Events></Song>");
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner);
        QelTest::LogCapture log;

        ASSERT_TRUE (r->readSetting (song.getFullPathName(), {}));
        EXPECT_EQ (r->getSong().bpm, c.plays);
        EXPECT_EQ (TransportRig::shared().getTempo(), c.plays);
        // 240 ticks is one 4/4 bar, as the layout tests show, so the length is one bar at the
        // tempo that plays.
        EXPECT_EQ (r->getSongLength(), Rhythmer::samplePosition (240.0f, c.plays));

        // The log stays empty only when the text is already the tempo that plays; otherwise
        // exactly one line gives both.
        if (juce::String (c.text) == juce::String (c.plays))
            EXPECT_TRUE (log.lines.isEmpty());
        else
            EXPECT_EQ (log.lines.joinIntoString ("\n"), "The rhythm song " + song.getFullPathName()
                                                            + " has the tempo \"" + c.text + "\"; it plays at "
                                                            + juce::String (c.plays) + " BPM.");
    }
}

TEST (Rhythmer, ACrowdedBlockSendsNoMoreThanItsRoomInTimeOrderAndKeepsTheReleases)
{
    // 64 note ons on one tick and their note offs on the next; the pattern lasts two ticks, so
    // ten of them in a row put 1,280 events into 920 samples.
    std::vector<SmfBytes::Bytes> events;

    for (int k = 0; k < 64; ++k)
        events.push_back (SmfBytes::event (0, { 0x99, 30 + k, 100 }));

    for (int k = 0; k < 64; ++k)
        events.push_back (SmfBytes::event (k == 0 ? 1 : 0, { 0x89, 30 + k, 0 }));

    events.push_back (SmfBytes::endOfTrack (1));

    RhythmFixture fx;
    // Zero bars, so the pattern lasts until its last event, two ticks.
    fx.pattern ("Crowd", SmfBytes::file (events), 0);
    juce::StringArray ten;

    for (int i = 0; i < 10; ++i)
        ten.add ("Crowd");

    const auto song = fx.song ("Crowded", ten);

    // Played in small blocks every note arrives; in one block of 4,096 samples no more than the
    // block's room does, the note ons stopping first so that each one sent is released.
    for (const int block : { 64, 4096 })
    {
        SCOPED_TRACE (block);
        InstrumentLog log;
        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner, block);
        ASSERT_TRUE (r->readSetting (song.getFullPathName(), {}));
        // 4096 samples cover all ten patterns either way; only the block size differs.
        play (rig, *r, 4096, [block] { return block; });

        std::vector<InstrumentLog::Event> all;

        for (const auto& e : log.events())
            if (e.status == 0x99 || e.status == 0x89)
                all.push_back (e);

        const auto ons = withStatus (all, 0x99), offs = withStatus (all, 0x89);

        if (block == 64)
        {
            // In 64-sample blocks all 10 × 64 note ons and 10 × 64 releases arrive.
            EXPECT_EQ (ons.size(), 640u);
            EXPECT_EQ (offs.size(), 640u);
        }
        else
        {
            // In one block the count stops at the block's room, the note ons are held to their own
            // cap, and every note on sent has its release.
            EXPECT_EQ (ons.size() + offs.size(), (size_t) Rhythmer::maxEventsPerBlock);
            EXPECT_LE (ons.size(), (size_t) Rhythmer::maxNoteOnsPerBlock);
            EXPECT_EQ (ons.size(), offs.size());
        }

        // Sample positions never go backwards.
        for (size_t i = 1; i < all.size(); ++i)
            EXPECT_LE (all[i - 1].sample, all[i].sample) << "in time order";

        // Every note on is followed by a release of its key.
        for (size_t i = 0; i < all.size(); ++i)
        {
            // For each drum note on, a later release of the same key must follow.
            if (all[i].status != 0x99)
                continue;

            bool released = false;

            for (size_t j = i + 1; j < all.size() && ! released; ++j)
                released = all[j].status == 0x89 && all[j].key == all[i].key;

            EXPECT_TRUE (released) << "key " << all[i].key << " at " << all[i].sample;
        }
    }
}

TEST (Rhythmer, AQuitAskedForEndsLoadsAndScansAtOnce)
{
    RhythmFixture fx;
    // A pattern of 4096 notes over three bars, so the scan and the parse have work that a quit can
    // cut short.
    fx.pattern ("A", SmfBytes::notes (4096, 1), 3);
    const auto song = fx.song ("S", { "A" });
    const auto midi = fx.rhythm().getChildFile ("A.mid");

    // Cleared again however the test ends: the request is the whole program's.
    struct Request
    {
        // Requested in the constructor and cleared in the destructor, so the request ends even
        // when an ASSERT leaves the block early.
        Request() { Interruption::request(); }
        ~Request() { Interruption::clear(); }
    };

    {
        const Request quit;

        SongManager songs;
        songs.initFrom (fx.songs());
        // With a quit asked for, the scan of the song folder ends with an empty list.
        EXPECT_TRUE (songs.getList().isEmpty());

        SMFParser parser;
        juce::OwnedArray<Note> notes;
        parser.loadSMF (midi.getFullPathName());
        // The parse fails, and its reason is "interrupted".
        EXPECT_FALSE (parser.executeParse (notes));
        EXPECT_EQ (parser.getLastReason(), "interrupted");

        TransportRig rig;
        auto r = fx.makeRhythmer (&rig.owner);
        EXPECT_FALSE (r->readSetting (song.getFullPathName(), {}));
        EXPECT_TRUE (r->getLastError().endsWith ("interrupted")) << r->getLastError();
    }

    // Without the request the same files load.
    TransportRig rig;
    auto r = fx.makeRhythmer (&rig.owner);
    // After the request is cleared, the same song loads.
    EXPECT_TRUE (r->readSetting (song.getFullPathName(), {})) << r->getLastError();
}

//==============================================================================
namespace
{
/** A pattern of `bars` bars in `timeSig`, rooted at `root`, with notes given as
    (point play, channel, note, on). */
std::unique_ptr<PatternInfo> pattern (int bars, const char* timeSig, const char* root,
                                      std::initializer_list<std::tuple<float, int, int, bool>> notes)
{
    // Bars, time signature and root go onto the pattern as given; each note on gets velocity 100
    // and each note off 0.
    auto p = std::make_unique<PatternInfo>();
    p->barLen = bars;
    p->timeSig = timeSig;
    p->root = root;
    // The notes go into a shared array, which the pattern keeps as its note list.
    auto parsed = std::make_shared<juce::OwnedArray<Note>>();

    for (const auto& [at, channel, number, on] : notes)
        parsed->add (new Note (at, channel, number, on ? NoteOn : NoteOff, on ? 100 : 0, 0));

    p->notes = parsed;
    return p;
}

/** The laid time line as "at:channel:note:on/off:root" texts. */
juce::StringArray describe (const juce::OwnedArray<Note>& laid)
{
    juce::StringArray lines;

    // The position is written with no decimals, and the timbre type stands for the channel.
    for (auto* n : laid)
        lines.add (juce::String (n->getPointPlay(), 0) + ":" + juce::String (n->getTimbreType()) + ":"
                   + juce::String (n->getNoteNumber()) + ":" + (n->getNoteType() == NoteOn ? "on" : "off") + ":"
                   + juce::String (n->getRoot()));

    return lines;
}
} // namespace

TEST (RhythmerLayout, PatternsFollowEachOtherAndNotesPastAPatternsEndAreCutToIt)
{
    // Two patterns: one bar of 4/4 in D (240 ticks), then one bar of 3/4 in E (180 ticks). A
    // note on at the first pattern's end is left out, its note off moves to the end; the end
    // marker of a pattern is not copied; the line closes with one end marker at 420.
    juce::OwnedArray<PatternInfo> patterns;
    // A 4/4 bar in D: kick at 0, bass on at 200, a drum note on at 240 (the pattern's end), the
    // bass off at 300, and the end marker at 240.
    patterns.add (pattern (1, "4/4", "D", { { 0.0f, 9, 36, true }, { 200.0f, 0, 40, true }, { 240.0f, 9, 38, true },
                                             { 300.0f, 0, 40, false }, { 240.0f, Note::endMarkerChannel, 0, false } }));
    patterns.add (pattern (1, "3/4", "E", { { 0.0f, 9, 42, true }, { 60.0f, 9, 42, false } }));

    juce::OwnedArray<Note> laid;
    // An empty string from layOut means the layout worked.
    ASSERT_EQ (Rhythmer::layOut (patterns, laid), "");
    // The note on at 240 is dropped, the bass off is cut to 240, the 3/4 pattern is shifted by 240
    // with root E = 4, and the closing marker lies at 240 + 180 = 420 with the root of D.
    EXPECT_EQ (describe (laid), juce::StringArray ({ "0:9:36:on:2", "200:0:40:on:2", "240:0:40:off:2", "240:9:42:on:4",
                                                     "300:9:42:off:4", "420:5:0:off:2" }));
}

TEST (RhythmerLayout, APatternWithoutBarsLastsUntilItsLastNoteAndSongsHaveBounds)
{
    juce::OwnedArray<PatternInfo> patterns;
    // Zero bars: this pattern ends at its last note, 90, so the next one starts there and its
    // 240-tick bar ends at 330.
    patterns.add (pattern (0, "4/4", "C", { { 0.0f, 9, 36, true }, { 90.0f, 9, 36, false } }));
    patterns.add (pattern (1, "4/4", "C", { { 0.0f, 9, 38, true } }));

    juce::OwnedArray<Note> laid;
    ASSERT_EQ (Rhythmer::layOut (patterns, laid), "");
    EXPECT_EQ (describe (laid), juce::StringArray ({ "0:9:36:on:0", "90:9:36:off:0", "90:9:38:on:0", "330:5:0:off:0" }));

    // No pattern, or more beats than a song may have: no time line, and why.
    juce::OwnedArray<PatternInfo> none;
    // With no pattern, layOut gives the reason and leaves the time line empty.
    EXPECT_EQ (Rhythmer::layOut (none, laid), "no pattern");
    EXPECT_TRUE (laid.isEmpty());

    juce::OwnedArray<PatternInfo> tooLong;
    // 32768 / 4 / 256 + 1 = 33 patterns of 256 bars, one more than the beat limit allows.
    const int bars = Rhythmer::maxSongBeats / 4 / RhythmPattern::maxBars + 1;

    for (int i = 0; i < bars; ++i)
        tooLong.add (pattern (RhythmPattern::maxBars, "4/4", "C", { { 0.0f, 9, 36, true } }));

    EXPECT_EQ (Rhythmer::layOut (tooLong, laid), "longer than " + juce::String (Rhythmer::maxSongBeats) + " beats");
    EXPECT_TRUE (laid.isEmpty());
}
