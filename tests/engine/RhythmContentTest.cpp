// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/SMFParser.h"
#include "lib/SongManager.h"
#include "support/RhythmFixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace K390;

namespace
{
// Resolves a folder that sits beside the test resources directory, where the installed "song" and
// "rhythm" folders are looked up.
juce::File installed (const juce::String& folder)
{
    return juce::File (QEL_TEST_RESOURCES_DIR).getSiblingFile (folder);
}

/** Eighth notes a chord text spans: "." and every token with a known root take one each. */
int chordEighths (const juce::String& text)
{
    int n = 0;

    // Each '.' counts one and advances one; any other token runs up to the next '.' and counts one
    // only if its first character is A to G, so "C..G." counts C, '.', '.', G, '.' for 5.
    for (int i = 0; i < text.length();)
    {
        if (text[i] == '.')
        {
            ++n;
            ++i;
            continue;
        }

        const int end = text.indexOfChar (i, '.');
        n += juce::String ("ABCDEFG").containsChar (text[i]) ? 1 : 0;
        // With no further '.', the index jumps to the end and the loop stops.
        i = end < 0 ? text.length() : end;
    }

    return n;
}
} // namespace

TEST (RhythmContent, EveryInstalledSongLoadsAndItsChordsSpanItsBars)
{
    // Each song's length in samples at 44100 Hz: its eighth notes at its tempo (an eighth lasts
    // 30 / BPM seconds), counted by hand and cut to whole samples.
    const std::map<juce::String, juce::uint32> lengths = {
        { "8 Beat Rock", 705600 },         // 64 eighths at 120 BPM
        { "Ballad in C", 1209600 },        // 64 at 70
        { "Blues Shuffle in E", 1270080 }, // 96 at 100
        { "Bossa in D", 641454 },          // 64 at 132: 641454.5
        { "Funk Groove", 864000 },         // 64 at 98
        { "Metal Gallop", 564480 },        // 64 at 150
        { "One Drop", 1114105 },           // 64 at 76: 1114105.3
        { "Rock Drive", 588000 },          // 64 at 144
        { "Shuffle Road", 756000 },        // 64 at 112
        { "Slow Blues in A", 1924363 },    // 96 at 66: 1924363.6
    };

    SongManager library;
    library.initFrom (installed ("song"));
    // At least ten songs must be listed, and the first one in the length table must be found by
    // name and by its file.
    ASSERT_GE (library.getList().size(), 10);
    ASSERT_NE (library.findByName ("8 Beat Rock"), nullptr);
    EXPECT_TRUE (installed ("song").getChildFile ("Song_8beat.xml").existsAsFile());

    QelTest::RhythmFixture fx;
    QelTest::TransportRig rig;

    for (auto* song : library.getList())
    {
        SCOPED_TRACE (song->GetName());
        EXPECT_GE (song->bpm, PlayState::minTempo);
        EXPECT_LE (song->bpm, PlayState::maxTempo);
        EXPECT_FALSE (song->GetKeywords().isEmpty());
        EXPECT_TRUE (song->getTooltip().isNotEmpty());
        EXPECT_EQ (song->repeat, 1);

        // Each song gets its own rhythmer, so patterns and notes from an earlier song cannot carry
        // over.
        auto r = fx.makeRhythmer (&rig.owner);
        r->setRhythmFolder (installed ("rhythm"));
        ASSERT_TRUE (r->readSetting (song->filePath, {}));
        // One pattern must be found in the rhythm folder for each event of the song.
        ASSERT_EQ (r->getPatternList().size(), song->events.size()) << "every pattern found";

        int eighths = 0;

        // Two eighths per beat: a pattern with barLen 4 and 4 beats a bar adds 32.
        for (auto* p : r->getPatternList())
            eighths += p->barLen * p->getBeatsPerBar() * 2;

        EXPECT_EQ (chordEighths (song->dispChord), eighths);
        ASSERT_EQ (lengths.count (song->GetName()), 1u) << "a song without its length in the table";
        // The table must name every installed song, so a new song fails here until its
        // hand-counted length is added.
        EXPECT_EQ (r->getSongLength(), lengths.at (song->GetName()));

        for (auto* n : r->getSongNotes())
        {
            // Drum notes must fall on 31 or 35 to 59 and bass notes on 22 to 52, and every other
            // note must be the end marker.
            if (n->getTimbreType() == Rhythmer::drumChannel)
                EXPECT_TRUE (n->getNoteNumber() == 31 || (n->getNoteNumber() >= 35 && n->getNoteNumber() <= 59))
                    << n->getNoteNumber();
            else if (n->getTimbreType() == Rhythmer::bassChannel)
                EXPECT_TRUE (n->getNoteNumber() >= 22 && n->getNoteNumber() <= 52) << n->getNoteNumber();
            else
                EXPECT_EQ (n->getTimbreType(), Note::endMarkerChannel);
        }
    }
}

TEST (RhythmContent, CountInFilesClickTheirBeats)
{
    // Each count-in file is paired with the number of clicks it must sound.
    const std::pair<const char*, int> files[] = {
        {"preCount1.mid", 1}, {"preCount4.mid", 4}, {"preCount8.mid", 8}, {"preCountSP.mid", 6}};

    for (const auto& [name, clicks] : files)
    {
        SMFParser parser;
        juce::OwnedArray<Note> notes;
        parser.loadSMF (juce::File (QEL_TEST_RESOURCES_DIR).getChildFile (name).getFullPathName());
        ASSERT_TRUE (parser.executeParse (notes)) << name;

        int ons = 0;

        for (auto* n : notes)
            ons += n->getNoteType() == NoteOn && n->getVelocity() > 0 ? 1 : 0;

        EXPECT_EQ (ons, clicks) << name;
    }
}
