// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/SMFParser.h"
#include "support/HostileFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/SmfBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

using QelTest::SmfBytes;

namespace
{
// Holds one parse's outcome: whether it succeeded, the error and the reason the parser reported,
// and every note it added, so a failing case can check all of them together.
struct Parsed
{
    bool ok;
    juce::String error, reason;
    juce::OwnedArray<Note> notes;
};

// Runs loadData and then executeParse on a fresh parser, and only afterwards reads the last error
// and reason, so both describe this parse. Notes added before a failure stay in p->notes, which is
// what the notesKept checks rely on.
std::unique_ptr<Parsed> parse (const SmfBytes::Bytes& bytes)
{
    auto p = std::make_unique<Parsed>();
    SMFParser parser;
    parser.loadData (bytes.data(), bytes.size());
    p->ok = parser.executeParse (p->notes);
    p->error = parser.getLastError();
    p->reason = parser.getLastReason();
    return p;
}

struct Expected
{
    float point;
    int channel, key;
    NoteEventType type;
    int velocity;
};

// The count is checked with ASSERT first, so the loop below cannot index past the end of notes.
// Each EXPECT is tagged with i, which after the post-increment is the 1-based row of the failing
// note.
void expectNotes (const juce::OwnedArray<Note>& notes, std::initializer_list<Expected> expected)
{
    ASSERT_EQ (notes.size(), (int) expected.size());
    int i = 0;

    for (const auto& e : expected)
    {
        const auto& n = *notes[i++];
        EXPECT_FLOAT_EQ (n.getPointPlay(), e.point) << i;
        EXPECT_EQ (n.getTimbreType(), e.channel) << i;
        EXPECT_EQ (n.getNoteNumber(), e.key) << i;
        EXPECT_EQ (n.getNoteType(), e.type) << i;
        EXPECT_EQ (n.getVelocity(), e.velocity) << i;
    }
}
} // namespace

TEST (SmfParser, NotesComeInFileOrderWithTempoFreeTimesAndTheEndMarker)
{
    // Running status, a velocity-0 note on, a tempo change and other events between the notes.
    const auto p = parse (
        SmfBytes::file ({SmfBytes::event (0, {0x99, 36, 100}), SmfBytes::event (0, {0xff, 0x51, 3, 0x07, 0xa1, 0x20}),
                         SmfBytes::event (480, {0x89, 36, 0}), SmfBytes::event (0, {0xb0, 7, 100}),
                         SmfBytes::event (0, {0xf0, 2, 0x7e, 0xf7}), SmfBytes::event (0, {0x90, 40, 80}),
                         SmfBytes::event (240, {40, 0}), SmfBytes::event (240, {43, 90}), SmfBytes::endOfTrack (480)}));

    EXPECT_TRUE (p->ok);
    // Times ignore the tempo event: the note off 480 ticks in lands at 60.0, so 8 ticks make one
    // unit. The controller and the sysex add no notes. The running-status pair {40, 0} follows
    // 0x90 at 60 + 240/8 = 90 and stays a NoteOn with velocity 0. The end of track at 120 + 480/8
    // = 180 becomes a note on Note::endMarkerChannel.
    expectNotes (p->notes, {{0.0f, 9, 36, NoteOn, 100},
                            {60.0f, 9, 36, NoteOff, 0},
                            {60.0f, 0, 40, NoteOn, 80},
                            {90.0f, 0, 40, NoteOn, 0},
                            {120.0f, 0, 43, NoteOn, 90},
                            {180.0f, Note::endMarkerChannel, 0, NoteOff, 0}});
}

TEST (SmfParser, BadFilesFailWithTheirMessageAndKeepWhatWasRead)
{
    struct Case
    {
        const char* what;
        SmfBytes::Bytes bytes;
        const char* error;
        int notesKept;
    };

    // Every case starts with this note at delta 0, so a case that fails after it keeps that note.
    const auto note = SmfBytes::event (0, {0x99, 36, 100});
    auto truncated = SmfBytes::file ({note, SmfBytes::event (10, {0x89, 36, 0})});
    // Dropping the last byte cuts the 0x89 note off short, so only the first note is kept.
    truncated.pop_back();
    auto badTrack = SmfBytes::file ({note, SmfBytes::endOfTrack()});
    // The standard header chunk takes bytes 0 to 13, so byte 14 is the first letter of the track
    // chunk's "MTrk" ID.
    badTrack[14] = 'X';
    auto longNumber = SmfBytes::file ({note});
    // Five bytes that each have the continuation bit set start a variable-length number after the
    // note. The parser fails with errorData and keeps the one note read before it.
    for (int i = 0; i < 5; ++i)
        longNumber.push_back (0x81);
    longNumber.push_back (0);

    // Header problems (format 1, a short header, a bad track ID, a zero or SMPTE-style division)
    // fail before any note is read. Track problems fail after it. With no end of track, both the
    // note on and the note off are kept (2). The meta case declares 0x7f bytes of text but only
    // 'a' follows.
    const Case cases[] = {
        {"format 1", SmfBytes::file ({note, SmfBytes::endOfTrack()}, 1), SMFParser::errorFormat, 0},
        {"no end of track", SmfBytes::file ({note, SmfBytes::event (10, {0x89, 36, 0})}), SMFParser::errorEndOfTrack,
         2},
        {"event cut off", truncated, SMFParser::errorEndOfTrack, 1},
        {"meta length past the end", SmfBytes::file ({note, SmfBytes::event (0, {0xff, 0x01, 0x7f, 'a'})}),
         SMFParser::errorEndOfTrack, 1},
        {"too short", SmfBytes::Bytes{'M', 'T', 'h', 'd', 0, 0}, SMFParser::errorChunkHeader, 0},
        {"no track chunk", badTrack, SMFParser::errorChunkHeader, 0},
        {"division 0", SmfBytes::file ({note, SmfBytes::endOfTrack()}, 0, 0), SMFParser::errorDivision, 0},
        {"SMPTE division", SmfBytes::file ({note, SmfBytes::endOfTrack()}, 0, 0xe728), SMFParser::errorDivision, 0},
        {"number of five bytes", longNumber, SMFParser::errorData, 1},
    };

    for (const auto& c : cases)
    {
        const auto p = parse (c.bytes);
        EXPECT_FALSE (p->ok) << c.what;
        EXPECT_EQ (p->error, juce::String (c.error)) << c.what;
        EXPECT_EQ (p->notes.size(), c.notesKept) << c.what;
    }
}

TEST (SmfParser, NothingAfterTheEndOfTrackIsReadAndNotesAreAppended)
{
    auto bytes = SmfBytes::file ({SmfBytes::event (0, {0x99, 36, 100}), SmfBytes::endOfTrack (480)});
    const auto more = SmfBytes::event (0, {0x99, 38, 100});
    bytes.insert (bytes.end(), more.begin(), more.end());
    // A second, cut-off track header: reading it would fail, so a true result shows that parsing
    // stopped at the first end of track.
    bytes.insert (bytes.end(), {'M', 'T', 'r', 'k', 0xff, 0xff});

    QelTest::TempFolders folders;
    const auto file = folders.documents().getChildFile ("p.mid");
    file.replaceWithData (bytes.data(), bytes.size());

    SMFParser parser;
    juce::OwnedArray<Note> notes;
    // A note already in the array. The 3 below is this note, the file's one note and the end
    // marker, so executeParse appends and does not clear.
    notes.add (new Note());
    parser.loadSMF (file.getFullPathName());
    EXPECT_TRUE (parser.executeParse (notes));
    EXPECT_EQ (notes.size(), 3);
    EXPECT_EQ (parser.getFilePath(), file.getFullPathName());

    // A missing file is remembered and fails like a short one.
    parser.loadSMF (folders.documents().getChildFile ("none.mid").getFullPathName());
    EXPECT_FALSE (parser.executeParse (notes));
    // A missing file reports errorChunkHeader, the same error as the six-byte "too short" case.
    EXPECT_EQ (parser.getLastError(), juce::String (SMFParser::errorChunkHeader));
}

TEST (SmfParser, WhatOnePatternMayHoldIsBoundedAndAFileBeyondItIsRefusedWhole)
{
    struct Case
    {
        const char* what;
        SmfBytes::Bytes bytes;
        bool ok;
        const char* reason;
    };

    // The latest tick still allowed: maxBeats quarter notes at the 480 ticks per quarter these
    // files use. The reason text below names the limit as 4096 quarter notes.
    const juce::uint32 lastTick = (juce::uint32) SMFParser::maxBeats * 480;
    auto overflowing = SmfBytes::notes (1, 0);
    overflowing.resize (overflowing.size() - 4); // drop the end of the track

    for (int i = 0; i < 20; ++i)
    {
        // 0x0fffffff is the largest four-byte delta. Twenty of them add up to about 5.37e9 ticks,
        // past 2^32 (about 4.29e9), so a 32-bit tick sum would wrap back to an early time. The
        // parser must report the limit instead.
        const auto e = SmfBytes::event (0x0fffffff, { 0x99, 36, 100 });
        overflowing.insert (overflowing.end(), e.begin(), e.end());
    }

    // Each bound is tested exactly at its limit (accepted) and one past it (refused). A far larger
    // file must give the same reason, so the parser stops at the first bound it crosses.
    const Case cases[] = {
        { "as many notes as allowed", SmfBytes::notes (SMFParser::maxNotes, 1), true, "" },
        { "one note more", SmfBytes::notes (SMFParser::maxNotes + 1, 1), false, "more than 16384 notes" },
        { "a million notes", SmfBytes::notes (1000000, 1), false, "more than 16384 notes" },
        { "the largest chord", SmfBytes::notes (SMFParser::maxNotesAtOnce, 0, 5), true, "" },
        { "a chord of one note more", SmfBytes::notes (SMFParser::maxNotesAtOnce + 1, 0, 5), false,
          "more than 128 notes at one time" },
        { "40,000 notes on one tick", SmfBytes::notes (40000, 0), false, "more than 128 notes at one time" },
        { "a note at the latest time", SmfBytes::notes (1, 0, lastTick), true, "" },
        { "a note a tick later", SmfBytes::notes (1, 0, lastTick + 1), false,
          "an event later than 4096 quarter notes" },
        { "delta times that would wrap", overflowing, false, "an event later than 4096 quarter notes" },
    };

    for (const auto& c : cases)
    {
        const auto p = parse (c.bytes);
        EXPECT_EQ (p->ok, c.ok) << c.what;

        if (c.ok)
            continue;

        EXPECT_EQ (p->error, juce::String (SMFParser::errorLimit)) << c.what;
        EXPECT_EQ (p->reason, juce::String (c.reason)) << c.what;
        // Even on refusal, no more than maxNotes notes are left in the array, including for the
        // million-note file.
        EXPECT_LE (p->notes.size(), SMFParser::maxNotes) << c.what;
    }

    // The reason is said once, in the log line with the file.
    QelTest::TempFolders folders;
    // LogCapture collects log lines while it exists. Exactly one line is expected: errorLimit, the
    // path, then the reason in parentheses.
    QelTest::LogCapture log;
    const auto file = folders.documents().getChildFile ("chord.mid");
    const auto chord = SmfBytes::notes (SMFParser::maxNotesAtOnce + 1, 0);
    file.replaceWithData (chord.data(), chord.size());

    SMFParser parser;
    juce::OwnedArray<Note> notes;
    parser.loadSMF (file.getFullPathName());
    EXPECT_FALSE (parser.executeParse (notes));
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_EQ (log.lines[0], juce::String (SMFParser::errorLimit) + ": " + file.getFullPathName()
                                 + " (more than 128 notes at one time)");
}

TEST (SmfParser, OnlyRegularFilesWithinTheSizeLimitAreRead)
{
    using QelTest::HostileFiles;
    QelTest::TempFolders folders;
    const auto folder = folders.documents();

    struct Case
    {
        const char* what;
        juce::File file;
        const char* reason;
    };

    // Each of these fails at loading, before parsing. A FIFO with no writer or a link to /dev/zero
    // would block or read without end if opened as data. A folder has no data to read. The last
    // file is one byte over maxFileSize.
    const Case cases[] = {
        { "a link to /dev/zero", HostileFiles::linkToZero (folder.getChildFile ("zero.mid")), "not a regular file" },
        { "a pipe nobody writes", HostileFiles::fifo (folder.getChildFile ("pipe.mid")), "not a regular file" },
        { "a folder", HostileFiles::make (HostileFiles::Kind::folder, folder.getChildFile ("folder.mid")),
          "not a regular file" },
        { "a file beyond the limit",
          HostileFiles::sized (folder.getChildFile ("big.mid"), (juce::int64) SMFLoader::maxFileSize + 1),
          "larger than 4194304 bytes" },
    };

    for (const auto& c : cases)
    {
        QelTest::LogCapture log;
        SMFParser parser;
        juce::OwnedArray<Note> notes;
        parser.loadSMF (c.file.getFullPathName());
        EXPECT_FALSE (parser.executeParse (notes)) << c.what;
        EXPECT_EQ (parser.getLastError(), juce::String (SMFParser::errorLoading)) << c.what;
        EXPECT_EQ (parser.getLastReason(), juce::String (c.reason)) << c.what;
        ASSERT_EQ (log.lines.size(), 1) << c.what;
        EXPECT_TRUE (log.lines[0].contains (c.file.getFullPathName())) << log.lines[0];
    }

    // A file of exactly the largest size is read (and then parsed as what it holds).
    const auto largest = HostileFiles::sized (folder.getChildFile ("largest.mid"), SMFLoader::maxFileSize);
    SMFLoader loader;
    // The size bound includes its limit: a file of exactly maxFileSize bytes is read in full, and
    // no refusal is recorded.
    EXPECT_EQ (loader.ReadFile (largest.getFullPathName()), SMFLoader::maxFileSize);
    EXPECT_TRUE (loader.getRefusal().isEmpty());
}
