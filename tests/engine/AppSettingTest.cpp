// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/AppSetting.h"
#include "lib/YXMLDocument.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using K390::AppSetting;

namespace
{
// Returns null when the text is not well-formed XML, which ReadXML answers with false, as the
// first test shows.
std::unique_ptr<juce::XmlElement> parse (const char* text) { return juce::parseXML (juce::String (text)); }

// Reports a fixed main-window position of 120 by 80. WriteXML stores the position the window
// reports rather than the WindowX and WindowY fields, which is why the round trip reads back 120
// and 80 though neither field was set.
struct FixedWindow : MainWindowPosition
{
    int getWindowX() const override { return 120; }
    int getWindowY() const override { return 80; }
};
} // namespace

TEST (AppSetting, EmptyRecordReadsTheDocumentedDefaults)
{
    AppSetting s;
    // Set to a non-default value first, so the check below proves that a record without WindowX
    // resets it to 0 instead of leaving it as it was.
    s.WindowX = 5;
    auto root = parse ("<Setting/>");
    ASSERT_TRUE (s.ReadXML (root.get()));

    EXPECT_EQ (s.MasterLv, 100);
    EXPECT_EQ (s.WindowX, 0);
    EXPECT_EQ (s.WindowY, 0);
    EXPECT_FALSE (s.EasyBoot);
    EXPECT_FALSE (s.Character);
    EXPECT_EQ (s.BufferSize, 0);
    EXPECT_EQ (s.CurrentProject, "");
    EXPECT_EQ (s.AudioDeviceType, "");
    // A record that exists but lacks FirstHintShown counts as one written before that element, so
    // it reads as true, while a freshly constructed object starts at false.
    EXPECT_TRUE (s.FirstHintShown) << "settings from before the first start's hint do not show it";
    EXPECT_FALSE (AppSetting().FirstHintShown) << "a first start (no settings) shows it";
    EXPECT_FALSE (s.ReadXML (nullptr));
    EXPECT_FALSE (s.WriteXML (nullptr));
}

TEST (AppSetting, WritesItsElementsInFileOrderAndReadsThemBack)
{
    FixedWindow window;
    // WriteXML takes the window position from the global g_pcMainWin, so it must point at the
    // fixed window during the write. It is cleared right after, so no later test sees a pointer to
    // this stack object.
    g_pcMainWin = &window;

    AppSetting s;
    s.EasyBoot = false;
    s.CurrentProject = "/home/someone/Documents/Yosk/Qel Tools/toolsets/Jam";
    s.MasterLv = 73;
    s.Character = false;
    // juce::Time counts months from 0, so this is 31 January 2009 at 23:59:59 local time, written
    // below as 20090131_235959.
    s.TimeLastDownloadInfo = juce::Time (2009, 0, 31, 23, 59, 59, 0, true);
    s.BufferSize = 256;
    s.DrummerX = 1;
    s.DrummerY = 2;
    s.BassistX = -3;
    s.BassistY = 4;
    s.AudioDeviceType = "JACK";
    s.Scale = 1.5;
    s.DownloadServer = "https://content.example/qel/";

    juce::XmlElement root ("Setting");
    ASSERT_TRUE (s.WriteXML (&root));
    g_pcMainWin = nullptr;

    juce::StringArray tags;

    for (auto* child : root.getChildIterator())
        tags.add (child->getTagName());

    // The order is fixed, from HostVersion first to FirstHintShown last. No MidiControl element
    // appears, because the map is empty.
    EXPECT_EQ (tags, juce::StringArray ({ "HostVersion", "EasyBoot", "WindowX", "WindowY", "CurrentProject", "MasterLv",
                                          "Character", "TimeLastDownloadInfo", "BufferSize", "DrummerX", "DrummerY",
                                          "BassistX", "BassistY", "AudioDeviceType", "Scale", "DownloadServer",
                                          "FirstHintShown" }));
    EXPECT_EQ (root.getChildByName ("EasyBoot")->getAllSubText(), "0");
    EXPECT_EQ (root.getChildByName ("TimeLastDownloadInfo")->getAllSubText(), "20090131_235959");
    // HostVersion is filled in by WriteXML itself, not taken from any field set above.
    EXPECT_EQ (root.getChildByName ("HostVersion")->getAllSubText(), "1.0.0");

    AppSetting back;
    ASSERT_TRUE (back.ReadXML (&root));
    // These come from FixedWindow, not from fields of s.
    EXPECT_EQ (back.WindowX, 120);
    EXPECT_EQ (back.WindowY, 80);
    EXPECT_EQ (back.CurrentProject, s.CurrentProject);
    EXPECT_EQ (back.MasterLv, 73);
    EXPECT_FALSE (back.EasyBoot);
    EXPECT_FALSE (back.Character);
    EXPECT_EQ (back.TimeLastDownloadInfo, s.TimeLastDownloadInfo);
    EXPECT_EQ (back.BufferSize, 256);
    EXPECT_EQ (back.BassistX, -3);
    EXPECT_EQ (back.AudioDeviceType, "JACK");
    EXPECT_EQ (back.Scale, 1.5);
    EXPECT_EQ (back.DownloadServer, s.DownloadServer);
    // s never set FirstHintShown, so its default of false passes through the write and the read
    // unchanged.
    EXPECT_FALSE (back.FirstHintShown) << "not dismissed yet";
}

TEST (AppSetting, DownloadServerKeepsOnlyHttpAddresses)
{
    // Each row gives the XML placed inside <Setting> and the DownloadServer expected after reading
    // it; an empty element string means the element is absent.
    const struct
    {
        const char* element;
        const char* read;
    } rows[] = {
        { "", "" },
        { "<DownloadServer> http://127.0.0.1:8000 </DownloadServer>", "http://127.0.0.1:8000" },
        { "<DownloadServer>HTTPS://a.example/x</DownloadServer>", "HTTPS://a.example/x" },
        { "<DownloadServer>file:///etc</DownloadServer>", "" },
        { "<DownloadServer>ftp://a.example/</DownloadServer>", "" },
        { "<DownloadServer>http://</DownloadServer>", "" },
    };

    for (const auto& row : rows)
    {
        const auto root = juce::parseXML (juce::String ("<Setting>") + row.element + "</Setting>");
        ASSERT_NE (root, nullptr);
        AppSetting s;
        // The stale value proves that an absent or refused address clears the field. Surrounding
        // spaces are trimmed and the scheme is matched without regard to case. Other schemes, and
        // a scheme with nothing after it, read as empty.
        s.DownloadServer = "https://stale.example";
        ASSERT_TRUE (s.ReadXML (root.get()));
        EXPECT_EQ (s.DownloadServer, row.read) << row.element;
    }
}

TEST (AppSetting, ScaleIsZeroWhenAbsentOrNotANumberAndIsWrittenAsGiven)
{
    struct Row
    {
        const char* element;
        double read;
        const char* written;
    };

    // Absent, non-numeric, nan and inf texts all read as 0. The write puts out whatever value is
    // held, so 9 stays 9 and a refused text is written as 0.
    const Row rows[] = {
        { "", 0.0, "0" },
        { "<Scale>2</Scale>", 2.0, "2" },
        { "<Scale> 1.25 </Scale>", 1.25, "1.25" },
        { "<Scale>9</Scale>", 9.0, "9" }, // kept as the user wrote it; clamped when it is applied
        { "<Scale>big</Scale>", 0.0, "0" },
        { "<Scale>nan</Scale>", 0.0, "0" },
        { "<Scale>inf</Scale>", 0.0, "0" },
    };

    for (const auto& row : rows)
    {
        AppSetting s;
        // Set before each read, so a row expecting 0 shows that the read overwrote it.
        s.Scale = 3.0;
        auto root = parse ((juce::String ("<Setting>") + row.element + "</Setting>").toRawUTF8());
        ASSERT_TRUE (s.ReadXML (root.get())) << row.element;
        EXPECT_EQ (s.Scale, row.read) << row.element;

        juce::XmlElement out ("Setting");
        ASSERT_TRUE (s.WriteXML (&out));
        EXPECT_EQ (out.getChildByName ("Scale")->getAllSubText(), row.written) << row.element;
    }
}

TEST (AppSetting, DownloadTimeIsReadAsLocalTimeAndAnEmptyTextKeepsThePreviousOne)
{
    AppSetting s;
    auto withTime = parse ("<Setting><TimeLastDownloadInfo>20090131_235959</TimeLastDownloadInfo></Setting>");
    ASSERT_TRUE (s.ReadXML (withTime.get()));
    // The true flag makes the constructor take the fields as local time, matching how the stored
    // text is read; month 0 is January.
    EXPECT_EQ (s.TimeLastDownloadInfo, juce::Time (2009, 0, 31, 23, 59, 59, 0, true));

    auto empty = parse ("<Setting><TimeLastDownloadInfo></TimeLastDownloadInfo></Setting>");
    // An empty element does not reset the time: the value from the previous read stays.
    ASSERT_TRUE (s.ReadXML (empty.get()));
    EXPECT_EQ (s.TimeLastDownloadInfo, juce::Time (2009, 0, 31, 23, 59, 59, 0, true));
}

TEST (AppSetting, DownloadTimeThatIsNotATimeKeepsThePreviousOneAndIsWrittenBackUnchanged)
{
    const juce::Time previous (2009, 0, 31, 23, 59, 59, 0, true);

    struct Case
    {
        const char* text;
        bool accepted;
    };

    // Only the last text, a well-formed time padded with white space, replaces the previous value;
    // every other one is refused.
    const Case cases[] = {
        {"x", false},
        {"2009013_235959", false},  // one digit short: every piece would shift
        {"20091331_000000", false}, // month 13
        {"20090431_120000", false}, // 31 April would become 1 May
        {"20090131_246000", false}, // hour 24
        {"2009O131_235959", false}, // a letter among the digits
        {"20090131-235959", false}, // wrong separator
        {"20090131_235959 and more", false},
        {"  20100704_080910\n", true}, // white space around a time is no harm
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Collects the log lines of this case, so a refused text is shown to log exactly one line
        // and an accepted one none.
        QelTest::LogCapture log;
        AppSetting s;
        s.TimeLastDownloadInfo = previous;

        juce::XmlElement root ("Setting");
        root.createNewChildElement ("TimeLastDownloadInfo")->addTextElement (c.text);
        ASSERT_TRUE (s.ReadXML (&root));

        // Month 6 is July, so the accepted value is 4 July 2010 at 08:09:10, which WriteXML
        // formats back as 20100704_080910.
        const auto expected = c.accepted ? juce::Time (2010, 6, 4, 8, 9, 10, 0, true) : previous;
        EXPECT_EQ (s.TimeLastDownloadInfo, expected);
        EXPECT_EQ (log.lines.size(), c.accepted ? 0 : 1);

        juce::XmlElement written ("Setting");
        ASSERT_TRUE (s.WriteXML (&written));
        // A refused text is not echoed back: the previous time, still held, is what gets written.
        EXPECT_EQ (written.getChildByName ("TimeLastDownloadInfo")->getAllSubText(),
                   c.accepted ? "20100704_080910" : "20090131_235959");
    }
}

TEST (AppSetting, MasterLevelFromTheFileIsClampedToPercent)
{
    struct Case
    {
        const char* text;
        int expected;
    };

    // Numbers are clamped to 0 through 100, so 150 becomes 100 and -20 becomes 0. Text that is not
    // a number reads as 0, not the 100 an absent element gives.
    for (const auto& c : { Case { "150", 100 }, Case { "-20", 0 }, Case { "55", 55 }, Case { "abc", 0 } })
    {
        AppSetting s;
        auto root = parse ((juce::String ("<Setting><MasterLv>") + c.text + "</MasterLv></Setting>").toRawUTF8());
        // The result is not checked, since each root here is well-formed and only the clamped
        // level matters.
        s.ReadXML (root.get());
        EXPECT_EQ (s.MasterLv, c.expected) << c.text;
    }
}

TEST (AppSetting, MidiMappingsAreReadAndWrittenAndAnOlderFileWithoutThemReadsAsNone)
{
    // An older file: no <MidiControl> at all; it reads, with no mappings, and is written back
    // without the element.
    auto older = parse ("<Setting><HostVersion>0.9.0</HostVersion><EasyBoot>1</EasyBoot><WindowX>10</WindowX>"
                        "<WindowY>20</WindowY><MasterLv>90</MasterLv></Setting>");
    AppSetting s;
    ASSERT_TRUE (s.ReadXML (older.get()));
    EXPECT_TRUE (s.MidiControl.isEmpty());
    EXPECT_EQ (s.MasterLv, 90);

    juce::XmlElement out ("Setting");
    ASSERT_TRUE (s.WriteXML (&out));
    // An empty map writes no MidiControl element, so an older file keeps its shape after a save.
    EXPECT_EQ (out.getChildByName (K390::MidiControlMap::tag), nullptr);

    // A file with mappings, among them entries no version wrote (kept out, the others kept).
    auto withMappings = parse (
        "<Setting><MasterLv>80</MasterLv><MidiControl>"
        "<Map port=\"FS-2 MIDI 1\" kind=\"cc\" channel=\"1\" number=\"64\" toggle=\"0\" threshold=\"64\" tap=\"8272\" hold=\"8273\"/>"
        "<Map port=\"\" kind=\"program\" channel=\"16\" number=\"5\" tap=\"8274\"/>"
        "<Map port=\"Keys\" kind=\"note\" channel=\"2\" number=\"60\" toggle=\"1\" tap=\"8275\" hold=\"8276\"/>"
        "<Map kind=\"aftertouch\" channel=\"1\" number=\"1\" tap=\"8272\"/>"
        "<Map kind=\"note\" channel=\"17\" number=\"1\" tap=\"8272\"/>"
        "<Map kind=\"note\" channel=\"1\" number=\"128\" tap=\"8272\"/>"
        "<Map kind=\"note\" channel=\"1\" number=\"1\"/>"
        "<Map kind=\"program\" channel=\"1\" number=\"2\" hold=\"8272\"/>"
        "</MidiControl><DownloadServer></DownloadServer></Setting>");
    // Only the first three of the eight Map elements are kept. The rest have the kind aftertouch,
    // channel 17, number 128, no tap command, or only a hold command.
    AppSetting read;
    ASSERT_TRUE (read.ReadXML (withMappings.get()));
    EXPECT_EQ (read.MasterLv, 80);

    using Kind = K390::MidiTrigger::Kind;
    const auto& m = read.MidiControl.getMappings();
    ASSERT_EQ (m.size(), 3u);
    EXPECT_EQ (m[0].trigger.port, "FS-2 MIDI 1");
    EXPECT_EQ (m[0].trigger.kind, Kind::controller);
    EXPECT_EQ (m[0].tapCommand, 8272);
    EXPECT_EQ (m[0].holdCommand, 8273);
    EXPECT_EQ (m[1].trigger.port, "");
    EXPECT_EQ (m[1].trigger.kind, Kind::programChange);
    EXPECT_EQ (m[1].trigger.channel, 16);
    // The second map has no hold attribute, which reads as command 0.
    EXPECT_EQ (m[1].holdCommand, 0);
    EXPECT_EQ (m[2].trigger.kind, Kind::note);
    // The third map says toggle="1" but is a note, so the flag is dropped on reading.
    EXPECT_FALSE (m[2].toggle) << "only a controller can be a toggle";
    EXPECT_EQ (m[2].holdCommand, 8276);

    // Written after the other elements, and read back the same.
    juce::XmlElement again ("Setting");
    ASSERT_TRUE (read.WriteXML (&again));
    // MidiControl comes after every other child, DownloadServer and FirstHintShown included.
    EXPECT_EQ (again.getChildElement (again.getNumChildElements() - 1)->getTagName(), K390::MidiControlMap::tag);

    AppSetting back;
    ASSERT_TRUE (back.ReadXML (&again));
    ASSERT_EQ (back.MidiControl.getMappings().size(), 3u);

    // Compares the re-read mappings field by field with the first read, so a write followed by a
    // read keeps the trigger, toggle, threshold and both commands.
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& a = m[i];
        const auto& b = back.MidiControl.getMappings()[i];
        EXPECT_TRUE (a.trigger.sameAs (b.trigger)) << i;
        EXPECT_EQ (a.toggle, b.toggle) << i;
        EXPECT_EQ (a.threshold, b.threshold) << i;
        EXPECT_EQ (a.tapCommand, b.tapCommand) << i;
        EXPECT_EQ (a.holdCommand, b.holdCommand) << i;
    }
}
