// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/Project.h"
#include "lib/YXMLDocument.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using K390::EditBuf;
using K390::Project;

namespace
{
// Collects the tag names of the direct children in document order, so comparing with a StringArray
// checks both which elements were written and their order.
juce::StringArray childTags (const juce::XmlElement& e)
{
    juce::StringArray tags;

    for (auto* child : e.getChildIterator())
        tags.add (child->getTagName());

    return tags;
}

// Wraps the text in a YXMLDocument and returns whatever Project::ReadXML reports for its root, so
// each case can be written as one string.
bool read (Project& p, const juce::String& xml)
{
    YXMLDocument doc { xml };
    return p.ReadXML (doc.getRoot());
}
} // namespace

// A default Project must write exactly these sixteen children in this order; Module0 to Module8
// each hold Prm0 to Prm7.
TEST (Project, NewToolSetWritesItsElementsInOrder)
{
    Project p;
    juce::XmlElement root ("Project");
    ASSERT_TRUE (p.WriteXML (&root));

    EXPECT_EQ (childTags (root), juce::StringArray ({ "Name", "CurrentPatchSet", "CurrentPatchIdx", "PreCount",
                                                      "RecorderFile", "VersionInfo", "AssignTarget", "Module0",
                                                      "Module1", "Module2", "Module3", "Module4", "Module5",
                                                      "Module6", "Module7", "Module8" }));
    EXPECT_EQ (root.getChildByName ("Name")->getAllSubText(), "New Tool Set");
    EXPECT_EQ (root.getChildByName ("CurrentPatchSet")->getAllSubText(), "");
    // A new Tool Set already lists one recorder file, under idx 0; the refusal case below relies
    // on that count of one.
    EXPECT_EQ (root.getChildByName ("RecorderFile")->getIntAttribute ("idx", -1), 0);
    EXPECT_EQ (root.getChildByName ("VersionInfo")->getAllSubText(), "P4v");

    auto* module0 = root.getChildByName ("Module0");
    EXPECT_EQ (childTags (*module0), juce::StringArray ({ "Prm0", "Prm1", "Prm2", "Prm3", "Prm4", "Prm5", "Prm6", "Prm7" }));
    // 39 is the same value the default EditBuf reports for getPrm (0, 2) in the last test, so the
    // writer takes the module elements from the edit buffer.
    EXPECT_EQ (module0->getChildByName ("Prm2")->getAllSubText(), "39");
    EXPECT_EQ (root.getChildByName ("Module7")->getChildByName ("Prm3")->getAllSubText(), "9");
}

TEST (Project, ReadingDocuments)
{
    // Every case starts from a Tool Set that differs from what the documents hold.
    auto fresh = []
    {
        // Every field is set away from what the documents hold, so each case can tell a field that
        // was overwritten from one that was left alone.
        Project p;
        p.Name = "Before";
        p.editBuf.setName ("Patch");
        p.editBuf.setPrm (1, 1, 77);
        return p;
    };

    {
        SCOPED_TRACE ("no VersionInfo is accepted");
        auto p = fresh();
        // Name comes from the document, VersionInfo stays empty, and only the parameter present in
        // Module1 is set.
        ASSERT_TRUE (read (p, "<Project><Name>Jam</Name><Module1><Prm1>5</Prm1></Module1></Project>"));
        EXPECT_EQ (p.Name, "Jam");
        EXPECT_EQ (p.VersionInfo, "");
        EXPECT_EQ (p.editBuf.getPrm (1, 1), 5);
        EXPECT_EQ (p.editBuf.getPrm (0, 2), 0) << "a missing element reads 0, not the default patch";
        EXPECT_EQ (p.editBuf.getName(), "Patch") << "the name is not stored in documents";
    }
    {
        SCOPED_TRACE ("another device model, even in another letter case, changes nothing");
        auto p = fresh();
        // The writer's own VersionInfo is "P4v", and the lowercase "p4v" is refused. ReadXML
        // returns false and changes no field: the name, the parameter and the single default
        // recorder file are all as before.
        EXPECT_FALSE (read (p, "<Project><VersionInfo>p4v</VersionInfo><Name>Jam</Name></Project>"));
        EXPECT_EQ (p.Name, "Before");
        EXPECT_EQ (p.editBuf.getPrm (1, 1), 77);
        EXPECT_EQ (p.RecorderFile.size(), 1);
    }
    {
        SCOPED_TRACE ("recorder files stop at the first missing idx; the song file is single");
        auto p = fresh();
        // Indexes 0 and 1 are read, 2 is missing, so the entry with idx 3 is never reached and the
        // list stops at two.
        ASSERT_TRUE (read (p, "<Project><VersionInfo>P4v</VersionInfo><SongFile>RhythmerSetting.xml</SongFile>"
                              "<RecorderFile idx=\"0\">RecorderSetting0.xml</RecorderFile>"
                              "<RecorderFile idx=\"1\">RecorderSetting1.xml</RecorderFile>"
                              "<RecorderFile idx=\"3\">RecorderSetting3.xml</RecorderFile></Project>"));
        EXPECT_EQ (p.RecorderFile, juce::StringArray ({ "RecorderSetting0.xml", "RecorderSetting1.xml" }));
        EXPECT_EQ (p.SongFile, juce::StringArray ({ "RhythmerSetting.xml" }));
        // With no Demo element the flag reads false.
        EXPECT_FALSE (p.demo);
    }
    {
        SCOPED_TRACE ("a recorder file without idx answers every lookup, but counts once");
        auto p = fresh();
        // The query for idx 0 finds this element, and so would the query for any other index. The
        // list is still bounded by the number of elements, so it holds one entry.
        ASSERT_TRUE (read (p, "<Project><RecorderFile>only.xml</RecorderFile></Project>"));
        EXPECT_EQ (p.RecorderFile, juce::StringArray ({ "only.xml" }));
    }
    {
        SCOPED_TRACE ("the Module8 value wins over AssignTarget");
        auto p = fresh();
        // Module8 Prm2 supplies the value 6 even though AssignTarget says 3, and a Demo element of
        // 1 sets the demo flag.
        ASSERT_TRUE (read (p, "<Project><AssignTarget>3</AssignTarget><Module8><Prm2>6</Prm2></Module8><Demo>1</Demo></Project>"));
        EXPECT_EQ (p.editBuf.getPrm (8, 2), 6);
        EXPECT_TRUE (p.demo);
        // Reading again into the same Project with only AssignTarget gives 0 for (8, 2), not 3,
        // just as any other missing parameter reads 0.
        ASSERT_TRUE (read (p, "<Project><AssignTarget>3</AssignTarget></Project>"));
        EXPECT_EQ (p.editBuf.getPrm (8, 2), 0);
    }
    {
        SCOPED_TRACE ("recorder files that are not plain file names are skipped and logged in one line");
        // LogCapture collects the log lines written while this block runs.
        QelTest::LogCapture log;
        auto p = fresh();
        ASSERT_TRUE (read (p, "<Project><RecorderFile idx=\"0\">../../outside.xml</RecorderFile>"
                              "<RecorderFile idx=\"1\">/etc/passwd</RecorderFile>"
                              "<RecorderFile idx=\"2\">..</RecorderFile>"
                              "<RecorderFile idx=\"3\">RecorderSetting3.xml</RecorderFile>"
                              "<RecorderFile idx=\"4\">~</RecorderFile></Project>"));
        // A rejected name does not stop the index walk the way a missing idx does, so idx 3 is
        // still reached and kept. That leaves one entry out of five.
        EXPECT_EQ (p.RecorderFile, juce::StringArray ({ "RecorderSetting3.xml" }));
        // The four rejected entries are reported together in a single line that gives the count
        // and names the first one.
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].contains ("Skipped 4 recorder files")) << log.lines[0];
        EXPECT_TRUE (log.lines[0].contains ("../../outside.xml")) << "the first one is named";
    }
}

// Builds the expected list independently with YXMLLib::searchQueryGetString, one index at a time.
// The documents mix entries out of order, without idx, with duplicate idx, with a lowercase tag,
// with "01", with an empty text, with an uppercase IDX attribute, and an empty root.
TEST (Project, RecorderFilesAreWhatTheQueryForEachIndexFinds)
{
    // The reader takes all entries in one pass; each must be what "RecorderFile,idx=<i>" finds.
    const char* documents[] = {
        "<Project><RecorderFile idx='1'>b</RecorderFile><RecorderFile idx='0'>a</RecorderFile>"
        "<RecorderFile>c</RecorderFile><RecorderFile idx='0'>dup</RecorderFile></Project>",
        "<Project><RecorderFile idx='0'>a</RecorderFile><RecorderFile idx='2'>c</RecorderFile>"
        "<recorderfile idx='1'>b</recorderfile><RecorderFile idx='01'>no</RecorderFile></Project>",
        "<Project><RecorderFile idx='0'></RecorderFile><RecorderFile idx='1'>b</RecorderFile></Project>",
        "<Project><RecorderFile idx='0'>a</RecorderFile><Other/><RecorderFile IDX='5'>any</RecorderFile></Project>",
        "<Project/>",
    };

    for (const auto* text : documents)
    {
        SCOPED_TRACE (text);
        YXMLDocument doc{juce::String (text)};
        // The number of RecorderFile elements, matched without regard to letter case, bounds how
        // many indexes are asked for.
        int elements = 0;

        for (auto* child : doc.getRoot()->getChildIterator())
            elements += child->getTagName().equalsIgnoreCase ("RecorderFile") ? 1 : 0;

        // An element without idx meets every condition: no more entries than elements.
        juce::StringArray expected;

        // The bound matters because an element without idx answers every index; without it, the
        // first document would loop forever.
        for (int i = 0; i < elements; ++i)
        {
            const auto file = YXMLLib::searchQueryGetString (doc.getRoot(), "RecorderFile,idx=" + juce::String (i));

            // The first empty answer ends the list. In the third document the idx 0 entry is
            // empty, so nothing is expected at all, even though idx 1 holds "b".
            if (file.isEmpty())
                break;

            expected.add (file);
        }

        Project p;
        ASSERT_TRUE (p.ReadXML (doc.getRoot()));
        EXPECT_EQ (p.RecorderFile, expected);
    }
}

// Each name is read as the only SongFile. A kept name replaces the previous one; a rejected name
// leaves the list empty and writes one log line.
TEST (Project, SongFileMustBeAPlainFileNameInTheToolSetFolder)
{
    struct Case
    {
        const char* text;
        bool kept;
    };

    // "~" and "~name" would be taken for home folders when the name is made a path.
    const Case cases[] = {
        {"RhythmerSetting.xml", true},
        {"My Song (2).xml", true},
        {"../RhythmerSetting.xml", false},
        {"/etc/passwd", false},
        {"sub/song.xml", false},
        {"a\\b.xml", false},
        {"..", false},
        {".", false},
        {"~", false},
        {"~root/song.xml", false},
        {"~song.xml", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        QelTest::LogCapture log;
        Project p;
        // The old entry is there so a rejection can be seen: the list must come back empty,
        // proving ReadXML does not keep the previous value.
        p.SongFile.add ("Before.xml");
        juce::XmlElement root ("Project");
        root.createNewChildElement ("SongFile")->addTextElement (c.text);

        ASSERT_TRUE (p.ReadXML (&root));
        EXPECT_EQ (p.SongFile, c.kept ? juce::StringArray ({c.text}) : juce::StringArray());
        EXPECT_EQ (log.lines.size(), c.kept ? 0 : 1);
    }
}

TEST (Project, WritesPathsAsFileNamesAndRoundTrips)
{
    Project p;
    p.Name = "Blues in A";
    p.CurrentPatchSet = "/home/player/Documents/Yosk/Qel Tools/patchgroupP4/Crunch.xml";
    p.CurrentPatchIdx = 42;
    p.PreCount = -1;
    p.SongFile = juce::StringArray ({ "/somewhere/else/RhythmerSetting.xml" });
    p.RecorderFile = juce::StringArray ({ "RecorderSetting0.xml", "sub/Relative.xml" });
    p.editBuf.setPrm (4, 6, -12);
    p.editBuf.setPrm (8, 2, 17);

    juce::XmlElement root ("Project");
    ASSERT_TRUE (p.WriteXML (&root));
    // Full paths are written as their file names: the song file, the current patch set, and
    // AssignTarget, which is taken from editBuf (8, 2) = 17.
    EXPECT_EQ (root.getChildByName ("SongFile")->getAllSubText(), "RhythmerSetting.xml");
    EXPECT_EQ (root.getChildByName ("CurrentPatchSet")->getAllSubText(), "Crunch.xml");
    EXPECT_EQ (root.getChildByName ("AssignTarget")->getAllSubText(), "17");

    Project back;
    // Reading the written root back gives the scalars, the file names and the parameters
    // unchanged, apart from the rejected recorder entry.
    ASSERT_TRUE (back.ReadXML (&root));
    EXPECT_EQ (back.Name, p.Name);
    EXPECT_EQ (back.CurrentPatchSet, "Crunch.xml");
    EXPECT_EQ (back.CurrentPatchIdx, 42);
    EXPECT_EQ (back.PreCount, -1);
    // "sub/Relative.xml" contains a folder part, so reading it back drops it and only the first
    // entry survives.
    EXPECT_EQ (back.RecorderFile, juce::StringArray ({ "RecorderSetting0.xml" })) << "a relative path is not a plain name";
    EXPECT_EQ (back.editBuf.getPrm (4, 6), -12);
    EXPECT_EQ (back.editBuf.getPrm (8, 2), 17);
}

TEST (Project, NamesFromFilesKeepOnlyTheAllowedCharacters)
{
    EXPECT_EQ (Project::filterName ("My*Tool?Set"), "MyToolSet");
    // Spaces, parentheses, '#' and '~' pass through filterName unchanged.
    EXPECT_EQ (Project::filterName ("Jam (live) #2 ~ ok"), "Jam (live) #2 ~ ok");
    EXPECT_EQ (Project::filterName (juce::String::fromUTF8 ("Caf\xc3\xa9/\"x\"")), "Cafx");
}

TEST (EditBuf, DefaultPatchAndCopiesLeaveTheLockAlone)
{
    EditBuf a;
    EXPECT_EQ (a.getName(), "No Name");
    // The default patch has non-zero values only at some positions, such as (0, 2) = 39, (3, 4) =
    // 18 and (6, 3) = 49. Other positions, such as (1, 0), are 0.
    EXPECT_EQ (a.getPrm (0, 2), 39);
    EXPECT_EQ (a.getPrm (3, 4), 18);
    EXPECT_EQ (a.getPrm (6, 3), 49);
    EXPECT_EQ (a.getPrm (1, 0), 0);

    a.setPrm (2, 7, 99);
    a.setName ("Lead");
    // The copy compares equal to the original but owns its own lock object.
    EditBuf b (a);
    EXPECT_EQ (b, a);
    EXPECT_NE (&b.getLock(), &a.getLock());

    // b's lock is held while c = b runs. Afterwards c's lock can still be entered; exit() then
    // undoes that tryEnter so the lock is left balanced.
    const juce::ScopedLock sl (b.getLock());
    EditBuf c;
    c = b;
    EXPECT_EQ (c.getPrm (2, 7), 99);
    EXPECT_TRUE (c.getLock().tryEnter()) << "assignment does not take or copy the lock";
    c.getLock().exit();
}
