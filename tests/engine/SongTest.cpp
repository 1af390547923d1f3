// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/RhythmPattern.h"
#include "lib/SongManager.h"
#include "lib/YXMLDocument.h"
#include "support/HostileFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

using namespace K390;

namespace
{
// Uses EXPECT rather than ASSERT, so a failed read still returns the partly filled Song and the
// calling test goes on.
Song readSong (const juce::String& xml)
{
    YXMLDocument document (xml);
    Song song;
    EXPECT_TRUE (song.ReadXML (document.getRoot()));
    return song;
}
} // namespace

TEST (Song, MissingElementsTakeTheirDefaultsAndEveryEventsChildIsAnEvent)
{
    // "Whatever" sits inside Events and is still read as an event. "Other" does not count as a
    // keyword, and the empty "Word" adds none.
    const auto song =
        readSong ("<Song><SongName>Blue</SongName><Events><SongEv><Prm>A</Prm></SongEv>"
                  "<Whatever><Type>3</Type><Position>2</Position><Prm>B</Prm></Whatever></Events>"
                  "<Keywords><Other>x</Other><keyword>rock</keyword><Word></Word><W>slow</W></Keywords></Song>");

    EXPECT_EQ (song.GetName(), "Blue");
    // With no Bpm or OnOff element, bpm stays 0 and onOff stays 1.
    EXPECT_EQ (song.bpm, 0);
    EXPECT_EQ (song.onOff, 1);
    ASSERT_EQ (song.events.size(), 2);
    EXPECT_EQ (song.events[1]->type, 3);
    EXPECT_EQ (song.events[1]->position, 2);
    EXPECT_EQ (song.events[1]->prm, "B");
    EXPECT_EQ (song.GetKeywords(), juce::StringArray ({"rock", "slow"}));
    // A null root is refused rather than dereferenced.
    EXPECT_FALSE (Song().ReadXML (nullptr));
}

TEST (Song, WritingAndReadingKeepsEveryFieldButKeywordsAndPath)
{
    Song song;
    song.songName = "Funk 1";
    song.comment = "c";
    song.bpm = 104;
    song.rhythmLv = 80;
    song.rhythmMute = 1;
    song.rhythmVoice = 2;
    song.bassLv = 70;
    song.bassMute = 1;
    song.bassVoice = 5;
    song.dispChord = "E7 |A7";
    song.repeat = 1;
    song.onOff = 0;
    song.rootChord = -3;
    song.setTooltip ("tip");
    song.SetKeywords ({"funk"});
    song.filePath = "/x/y.xml";
    song.events.add (new SongEv());
    song.events.getLast()->prm = "F1";

    juce::XmlElement root (Song::rootTag);
    ASSERT_TRUE (song.WriteXML (&root));
    // The children come in a fixed order: SongName first, Events at index 13 and Tooltip at index
    // 14.
    EXPECT_EQ (root.getChildElement (0)->getTagName(), "SongName");
    EXPECT_EQ (root.getChildElement (13)->getTagName(), "Events");
    EXPECT_EQ (root.getChildElement (14)->getTagName(), "Tooltip");

    const auto back = readSong (root.toString());
    // Keywords and filePath do not survive the round trip, so they are cleared in the expected
    // copy before comparing.
    auto expected = song;
    expected.SetKeywords ({});
    expected.filePath.clear();

    // Both songs are written back to XML and compared, so each written field is compared. The
    // false argument makes attribute order count.
    juce::XmlElement a ("Song"), b ("Song");
    expected.WriteXML (&a);
    Song (back).WriteXML (&b);
    EXPECT_TRUE (a.isEquivalentTo (&b, false));
    EXPECT_TRUE (back.GetKeywords().isEmpty());
}

TEST (RhythmPattern, ReadsEitherSpellingOfTheTimeSignatureAndRefusesPathsAsFileNames)
{
    YXMLDocument document (
        "<P><ID>X</ID><FileName>x.mid</FileName><Timesig>3/4</Timesig><BarLen>2</BarLen><Root>A#</Root></P>");
    RhythmPattern p;
    ASSERT_TRUE (p.ReadXML (document.getRoot()));
    // "Timesig" is read as the time signature. 3/4 gives 3 beats a bar.
    EXPECT_EQ (p.getBeatsPerBar(), 3);
    // The root counts semitones from C: A is 9, so A# is 10.
    EXPECT_EQ (p.getRootIndex(), 10);
    EXPECT_EQ (p.barLen, 2);

    p.root = "H";
    // An unknown root name such as "H" falls back to index 0.
    EXPECT_EQ (p.getRootIndex(), 0);

    // Empty names, either kind of path separator, and "." or ".." are refused.
    for (auto bad : {"", "../x.mid", "a/x.mid", "/tmp/x.mid", "a\\x.mid", "..", "."})
        EXPECT_FALSE (RhythmPattern::isPlainFileName (bad)) << bad;

    EXPECT_TRUE (RhythmPattern::isPlainFileName ("Rock 8.mid"));
}

TEST (SongManager, LoadsTheSongFolderSkippingUnreadableFilesAndImportsOnce)
{
    QelTest::TempFolders folders;
    const auto songs = folders.contents().getChildFile ("song");
    songs.getChildFile ("a.xml").replaceWithText ("<Song><SongName>A</SongName></Song>");
    songs.getChildFile ("broken.xml").replaceWithText ("<Song><SongName>");
    songs.getChildFile ("notes.txt").replaceWithText ("<Song/>");

    SongManager manager;
    manager.init();
    // Only a.xml is listed: broken.xml fails to parse and notes.txt is not an .xml file.
    ASSERT_EQ (manager.getList().size(), 1);
    // The recorded path is in the user's song folder, not the contents folder where the file was
    // written.
    EXPECT_EQ (manager.getList()[0]->filePath, folders.userFolder ("song").getChildFile ("a.xml").getFullPathName());

    const auto lower = folders.documents().getChildFile ("lower.xml");
    lower.replaceWithText ("<song><SongName>Lower</SongName></song>");
    const auto patch = folders.documents().getChildFile ("patch.xml");
    patch.replaceWithText ("<Patch><SongName>P</SongName></Patch>");

    EXPECT_TRUE (manager.songListImport (lower));
    // A second import of the same file still reports success, yet the list below holds only a.xml
    // and Lower, so the import is not added twice.
    EXPECT_TRUE (manager.songListImport (lower));
    // A root element other than Song (in either case) is refused.
    EXPECT_FALSE (manager.songListImport (patch));
    EXPECT_FALSE (manager.songListImport (folders.documents().getChildFile ("none.xml")));
    EXPECT_EQ (manager.getList().size(), 2);
    EXPECT_NE (manager.findByName ("lower"), nullptr);
}

TEST (Song, ASongBeyondWhatAnySongNeedsIsRefusedWholeAndLeavesTheRecordAsItWas)
{
    auto events = [] (int n)
    {
        std::string xml ("<Events>"); // (a juce::String grows by copying: 60,000 events would be slow)

        for (int i = 0; i < n; ++i)
            xml += "<SongEv><Prm>P" + std::to_string (i) + "</Prm></SongEv>";

        return juce::String (xml + "</Events>");
    };

    struct Case
    {
        const char* what;
        juce::String body;
        bool ok;
        const char* reason;
    };

    const Case cases[] = {
        { "as many events as allowed", events (Song::maxEvents), true, "" },
        { "one event more", events (Song::maxEvents + 1), false, "more than 1024 events" },
        { "60,000 events", events (60000), false, "more than 1024 events" },
        { "the longest chord text",
          "<DispChord>" + juce::String::repeatedString (".", Song::maxChordText) + "</DispChord>", true, "" },
        { "a longer chord text",
          "<DispChord>" + juce::String::repeatedString ("C", Song::maxChordText + 1) + "</DispChord>", false,
          "a chord text longer than 32768 characters" },
    };

    for (const auto& c : cases)
    {
        // SongName comes before the oversized part, so a reader that assigned fields as it went
        // would already have changed the name. Finding "Old" after a refusal shows nothing was
        // assigned.
        YXMLDocument document ("<Song><SongName>New</SongName>" + c.body + "</Song>");
        Song song;
        song.songName = "Old";
        EXPECT_EQ (song.ReadXML (document.getRoot()), c.ok) << c.what;
        EXPECT_EQ (song.getReadError(), juce::String (c.reason)) << c.what;
        EXPECT_EQ (song.songName, c.ok ? "New" : "Old") << c.what;
    }
}

TEST (RhythmPattern, DescriptionsTheRhythmMachineCannotPlaySayWhy)
{
    struct Case
    {
        const char* fileName;
        const char* timeSig;
        int bars;
        const char* problem;
    };

    // An empty string means playable. The beat limit counts the top number (16/8 passes, 17/4 does
    // not). The largest int as a top number is still reported as too many beats.
    const Case cases[] = {
        { "A.mid", "4/4", RhythmPattern::maxBars, "" },
        { "A.mid", "16/8", 2, "" },
        { "A.mid", "4/4", 0, "" }, // lasts until its end marker
        { "A.mid", "4/4", RhythmPattern::maxBars + 1, "more than 256 bars" },
        { "A.mid", "17/4", 1, "more than 16 beats a bar" },
        { "A.mid", "2147483647/4", 1, "more than 16 beats a bar" },
        { "../A.mid", "4/4", 1, "the file name \"../A.mid\" leads out of the rhythm folder" },
        { "/etc/passwd", "4/4", 1, "the file name \"/etc/passwd\" leads out of the rhythm folder" },
        { "", "4/4", 1, "no MIDI file named" },
    };

    for (const auto& c : cases)
    {
        RhythmPattern pattern;
        pattern.fileName = c.fileName;
        pattern.timeSig = c.timeSig;
        pattern.barLen = c.bars;
        EXPECT_EQ (pattern.checkLimits(), juce::String (c.problem)) << c.fileName << " " << c.timeSig << " " << c.bars;
    }
}

TEST (SongManager, EachFileItCannotReadIsOneLogLineNamingTheFileAndWhy)
{
    using QelTest::HostileFiles;
    QelTest::TempFolders folders;
    const auto songs = folders.userFolder ("song");
    songs.createDirectory();
    songs.getChildFile ("good.xml").replaceWithText ("<Song><SongName>Good</SongName></Song>");

    juce::String many ("<Song><Events>");

    // Using <= writes maxEvents + 1 events, one more than a song may hold.
    for (int i = 0; i <= Song::maxEvents; ++i)
        many << "<SongEv/>";

    songs.getChildFile ("many.xml").replaceWithText (many + "</Events></Song>");
    songs.getChildFile ("broken.xml").replaceWithText ("<Song><SongName>");
    HostileFiles::fifo (songs.getChildFile ("pipe.xml"));
    HostileFiles::linkToZero (songs.getChildFile ("zero.xml"));
    // One byte over Song::maxFileSize.
    HostileFiles::sized (songs.getChildFile ("huge.xml"), Song::maxFileSize + 1);

    QelTest::LogCapture log;
    SongManager manager;
    manager.initFrom (songs);

    ASSERT_EQ (manager.getList().size(), 1);
    EXPECT_EQ (manager.getList()[0]->GetName(), "Good");
    // The five unreadable files give five log lines, one each, and only good.xml is listed.
    ASSERT_EQ (log.lines.size(), 5) << log.lines.joinIntoString ("\n");

    const std::pair<const char*, const char*> expected[] = {
        { "many.xml", "more than 1024 events" }, { "huge.xml", "larger than 1048576 bytes" }, { "broken.xml", "" },
        { "pipe.xml", "not a regular file" },    { "zero.xml", "not a regular file" },
    };

    for (const auto& [name, reason] : expected)
    {
        const auto prefix =
            juce::String (SongManager::logReadFailed) + " " + songs.getChildFile (name).getFullPathName() + ": ";
        juce::StringArray lines;

        // Lines are matched by their prefix, so this check does not depend on the order of the
        // log.
        for (const auto& line : log.lines)
            if (line.startsWith (prefix))
                lines.add (line);

        ASSERT_EQ (lines.size(), 1) << name;
        EXPECT_TRUE (lines[0].endsWith (juce::String (reason) + ".")) << lines[0];
        // broken.xml has an empty expected ending, but its line must still carry text between the
        // prefix and the final ".".
        EXPECT_GT (lines[0].length(), prefix.length() + 1) << "a reason is given: " << lines[0];
    }
}

TEST (SongManager, TheFolderIsReadInTheOrderOfItsFileNames)
{
    QelTest::TempFolders folders;
    const auto songs = folders.userFolder ("song");
    songs.createDirectory();

    // Written out of order, so that a listing in the order of creation would show it.
    for (const auto* name : { "Waltz", "bossa", "Song 10", "Blues", "Song 9" })
        songs.getChildFile (juce::String (name) + ".xml")
            .replaceWithText ("<Song><SongName>" + juce::String (name) + "</SongName></Song>");

    SongManager manager;
    manager.initFrom (songs);
    juce::StringArray names;

    for (auto* song : manager.getList())
        names.add (song->GetName());

    // Case does not affect the order ("bossa" sits between "Blues" and "Song"), and numbers sort
    // by value, so 9 comes before 10.
    EXPECT_EQ (names.joinIntoString (", "), "Blues, bossa, Song 9, Song 10, Waltz");
}
