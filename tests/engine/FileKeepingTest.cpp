// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Keeping files aside, copying folders that may hold pipes and devices, and the desktop trash.

#include "lib/FileKeeping.h"
#include "platform/DesktopTrash.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using K390::DesktopTrash;
using QelTest::ScratchFolder;

namespace
{
// lstat does not follow links, so a link to a pipe is not counted; the answer is false when the
// path cannot be examined.
bool isPipe (const juce::File& f)
{
    struct stat info;
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}
} // namespace

TEST (FileKeeping, KeepsAsideOnlyRegularFilesOfBoundedSize)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* refusal; // empty: kept aside
    };

    const Case cases[] = {
        { "a regular file", [] (const juce::File& f) { f.replaceWithText ("<Setting><Master"); }, "" },
        { "a link to a regular file",
          [] (const juce::File& f)
          {
              f.getSiblingFile ("target").replaceWithText ("<Setting><Master");
              f.getSiblingFile ("target").createSymbolicLink (f, true);
          },
          "" },
        { "a pipe", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); }, "it is a pipe" },
        { "a link to /dev/zero", [] (const juce::File& f) { juce::File ("/dev/zero").createSymbolicLink (f, true); },
          "it is a device" },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); }, "it is a folder" },
        { "a file past the bound",
          [] (const juce::File& f) { f.replaceWithText (juce::String::repeatedString ("x", 2000)); },
          "it is larger than 1000 bytes" },
        { "nothing", [] (const juce::File&) {}, "cannot examine it (No such file or directory)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        const auto file = scratch / "QelToolsP4v.xml";
        c.make (file);

        // On a refusal, kept must remain the empty File it starts as.
        juce::File kept;
        // Files are kept under the suffix ".bad", with a bound of 1000 bytes; the 2000-byte case
        // goes past it.
        const auto result = FileKeeping::keepAside (file, kept, ".bad", 1000);

        if (juce::String (c.refusal).isEmpty())
        {
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (kept, scratch / "QelToolsP4v.xml.bad");
            EXPECT_EQ (kept.loadFileAsString(), "<Setting><Master");
            // exists() follows links while isSymbolicLink() looks at the link itself, so both
            // false means neither the file nor a dangling link is left at the old path.
            EXPECT_FALSE (file.exists() || file.isSymbolicLink());
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), c.refusal);
            EXPECT_EQ (kept, juce::File());
            EXPECT_FALSE ((scratch / "QelToolsP4v.xml.bad").exists());
        }
    }
}

TEST (FileKeeping, AFileKeptAsideNeverReplacesOneKeptBefore)
{
    ScratchFolder scratch;
    const auto file = scratch / "memory.xml";
    juce::Array<juce::File> kept;

    for (auto text : { "first", "second", "third" })
    {
        // Written again on each round, because keepAside moves the file away.
        file.replaceWithText (text);
        juce::File k;
        ASSERT_TRUE (FileKeeping::keepAside (file, k).wasOk());
        kept.add (k);
    }

    // The first file kept gets ".bad"; later ones get ".bad2" and ".bad3" instead of replacing it.
    EXPECT_EQ (kept[0].getFileName(), "memory.xml.bad");
    EXPECT_EQ (kept[1].getFileName(), "memory.xml.bad2");
    EXPECT_EQ (kept[2].getFileName(), "memory.xml.bad3");
    EXPECT_EQ (kept[0].loadFileAsString(), "first");
    EXPECT_EQ (kept[2].loadFileAsString(), "third");
}

TEST (FileKeeping, CopiesFoldersWithTheirFilesAndLeavesOutWhatIsNoFile)
{
    ScratchFolder scratch;
    const auto source = scratch / "Jam";
    source.getChildFile ("RecorderSetting").createDirectory();
    source.getChildFile ("RecorderSetting/Audio.wav").replaceWithText ("samples");
    source.getChildFile ("RecorderSetting.xml").replaceWithText ("<Recorder/>");
    source.getChildFile (".trash").createDirectory();
    source.getChildFile (".trash/old.wav").replaceWithText ("old");
    (scratch / "elsewhere.wav").replaceWithText ("linked");
    (scratch / "elsewhere.wav").createSymbolicLink (source.getChildFile ("link.wav"), true);
    // The link named "loop" points to the scratch folder, which holds the source itself, so
    // following it would copy the source into itself.
    scratch.get().createSymbolicLink (source.getChildFile ("loop"), true);
    juce::File ("/dev/zero").createSymbolicLink (source.getChildFile ("zero.wav"), true);
    ASSERT_EQ (::mkfifo (source.getChildFile ("RecorderSetting/pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    QelTest::LogCapture log;
    juce::StringArray skipped;
    const auto target = scratch / "Jam Copy";
    // The predicate drops ".trash" without reporting it; every other item that is not a file is
    // listed in skipped instead.
    const auto result = FileKeeping::copyFolderWhole (
        source, target, [] (const juce::File& f) { return f.getFileName() == ".trash"; }, &skipped);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (target.getChildFile ("RecorderSetting/Audio.wav").loadFileAsString(), "samples");
    EXPECT_EQ (target.getChildFile ("RecorderSetting.xml").loadFileAsString(), "<Recorder/>");
    EXPECT_EQ (target.getChildFile ("link.wav").loadFileAsString(), "linked");
    EXPECT_FALSE (target.getChildFile ("link.wav").isSymbolicLink()) << "a link is copied as its file";
    EXPECT_FALSE (target.getChildFile (".trash").exists());
    EXPECT_FALSE (target.getChildFile ("loop").exists());
    EXPECT_FALSE (target.getChildFile ("zero.wav").exists());
    EXPECT_FALSE (target.getChildFile ("RecorderSetting/pipe.wav").exists());
    EXPECT_TRUE (isPipe (source.getChildFile ("RecorderSetting/pipe.wav"))) << "the source is never touched";

    // sort(false) is case-sensitive, so the uppercase "RecorderSetting/..." path comes before
    // "loop" and "zero.wav", matching the expected order.
    skipped.sort (false);
    juce::StringArray expected;
    expected.add (source.getChildFile ("RecorderSetting/pipe.wav").getFullPathName() + ": it is a pipe");
    expected.add (source.getChildFile ("loop").getFullPathName() + ": a link to a folder");
    expected.add (source.getChildFile ("zero.wav").getFullPathName() + ": a link to a device");
    EXPECT_EQ (skipped, expected);
    // One log line for each of the three skipped items.
    EXPECT_EQ (log.lines.size(), 3);
}

TEST (FileKeeping, AFailedCopyLeavesNothingBehind)
{
    ScratchFolder scratch;
    const auto source = scratch / "Jam";
    source.getChildFile ("RecorderSetting").createDirectory();
    source.getChildFile ("RecorderSetting/Audio.wav").replaceWithText ("samples");
    (scratch / "blocked").replaceWithText ("a file");

    // Into a place that cannot hold a folder, and onto a target that exists.
    auto result = FileKeeping::copyFolderWhole (source, (scratch / "blocked").getChildFile ("Copy"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Not a directory")) << result.getErrorMessage();

    (scratch / "Existing").createDirectory();
    result = FileKeeping::copyFolderWhole (source, scratch / "Existing");
    EXPECT_EQ (result.getErrorMessage(), (scratch / "Existing").getFullPathName() + " exists already");

    // Scratch holds only Jam, blocked and Existing; the count that includes hidden entries is also
    // 3, so no hidden partial copy is left.
    EXPECT_EQ (
        scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 3);
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3) << "no partial copy";
    EXPECT_EQ (source.getChildFile ("RecorderSetting/Audio.wav").loadFileAsString(), "samples");
}

TEST (FileKeeping, SaysWhyAFileCannotBeWritten)
{
    ScratchFolder scratch;
    (scratch / "file").replaceWithText ("x");
    (scratch / "folder").createDirectory();

    // A parent that is a file gives "is not a folder"; a missing parent gives the system's reason;
    // a path that is itself a folder gives "is a folder".
    EXPECT_EQ (FileKeeping::whyNotWritable ((scratch / "file").getChildFile ("a.xml")),
               (scratch / "file").getFullPathName() + " is not a folder");
    EXPECT_TRUE (FileKeeping::whyNotWritable ((scratch / "missing").getChildFile ("a.xml"))
                     .contains ("No such file or directory"));
    EXPECT_EQ (FileKeeping::whyNotWritable (scratch / "folder"),
               (scratch / "folder").getFullPathName() + " is a folder");
    // A new file in a writable folder leaves nothing to explain, so the generic message is
    // returned.
    EXPECT_EQ (FileKeeping::whyNotWritable (scratch / "new.xml"), FileKeeping::unknownWriteFailure);
}

TEST (DesktopTrash, KeepsEachItemUnderAFreeNameWithItsOriginalPlace)
{
    ScratchFolder scratch;
    DesktopTrash trash (scratch / "Trash");
    // The path holds a space and a percent sign, so both must be escaped in the info file.
    const auto tool = (scratch / "Qel Tools").getChildFile ("Jam 100%");

    // Two files and two folders of the same names, as two Tool Sets give them.
    for (int i = 0; i < 2; ++i)
    {
        const auto folder = tool.getChildFile ("RecorderSetting");
        folder.createDirectory();
        folder.getChildFile ("Audio.wav").replaceWithText ("take " + juce::String (i));
        tool.getChildFile ("Audio.wav").replaceWithText ("loose " + juce::String (i));

        ASSERT_TRUE (trash.moveToTrash (tool.getChildFile ("Audio.wav")).wasOk());
        ASSERT_TRUE (trash.moveToTrash (folder).wasOk());
        EXPECT_FALSE (folder.exists());
    }

    const auto files = (scratch / "Trash").getChildFile ("files");
    EXPECT_EQ (files.getChildFile ("Audio.wav").loadFileAsString(), "loose 0");
    // A second item with a taken name gets ".2" before its extension; a folder gets ".2" at the
    // end of its name.
    EXPECT_EQ (files.getChildFile ("Audio.2.wav").loadFileAsString(), "loose 1");
    EXPECT_EQ (files.getChildFile ("RecorderSetting/Audio.wav").loadFileAsString(), "take 0");
    EXPECT_EQ (files.getChildFile ("RecorderSetting.2/Audio.wav").loadFileAsString(), "take 1");

    const auto info = (scratch / "Trash").getChildFile ("info/Audio.2.wav.trashinfo").loadFileAsString();
    juce::StringArray lines;
    lines.addLines (info);
    // Three lines of text and then an empty line, because the text ends with a newline.
    ASSERT_EQ (lines.size(), 4) << info; // the last line ends with a newline
    EXPECT_EQ (lines[0], "[Trash Info]");
    EXPECT_EQ (lines[1], "Path=" + DesktopTrash::escapePath (tool.getChildFile ("Audio.wav").getFullPathName()));
    EXPECT_TRUE (lines[1].contains ("/Qel%20Tools/Jam%20100%25/Audio.wav")) << lines[1];
    // DeletionDate=YYYY-MM-DDThh:mm:ss
    const auto date = lines[2].fromFirstOccurrenceOf ("DeletionDate=", false, false);
    const juce::String shape ("0000-00-00T00:00:00");
    ASSERT_EQ (date.length(), shape.length()) << lines[2];

    // Each '0' in the shape stands for any digit, and every other character must match exactly.
    for (int i = 0; i < shape.length(); ++i)
        EXPECT_TRUE (shape[i] == '0' ? juce::CharacterFunctions::isDigit (date[i]) : date[i] == shape[i]) << lines[2];

    // Something that is not there cannot be trashed, and leaves no info behind.
    EXPECT_TRUE (trash.moveToTrash (tool.getChildFile ("missing.wav")).failed());
    // Two files and two folders were trashed, so the info folder holds four entries, and the
    // failed move added none.
    EXPECT_EQ ((scratch / "Trash").getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST (DesktopTrash, EscapesPathsAsTheTrashInfoHasThem)
{
    // Letters, digits, '/', '_', '-', '.' and '~' are kept as they are; a space becomes %20.
    EXPECT_EQ (DesktopTrash::escapePath ("/home/me/My Set/a_b-c.~d"), "/home/me/My%20Set/a_b-c.~d");
    // Characters outside that set are encoded byte by byte from UTF-8 in uppercase hex: é as
    // %C3%A9, '#' as %23 and '?' as %3F.
    EXPECT_EQ (DesktopTrash::escapePath (juce::String::fromUTF8 ("/x/Caf\xc3\xa9#?")), "/x/Caf%C3%A9%23%3F");
}
