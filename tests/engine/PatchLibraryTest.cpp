// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/PatchLibrary.h"
#include "lib/PatchManager.h"
#include "lib/YXMLDocument.h"
#include "platform/DesktopTrash.h"
#include "support/FolderBytes.h"
#include "support/HostileFiles.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace K390;

namespace
{
/** A PatchData element named `name`, with these keyword texts (none: no Keywords element) and
    module 1 parameter 2 set to `sense`. */
juce::String patchXml (const juce::String& name, const juce::StringArray& keywords = {}, int sense = 7)
{
    // Tooltip is always "tip " plus the name; ReadsWhatTheFileHolds checks this for the last patch
    // read. The name and keyword texts go into the XML as they are given.
    juce::String xml = "<PatchData><Name>" + name + "</Name><Tooltip>tip " + name + "</Tooltip>";

    // An empty list writes no Keywords element at all. The "Bare" and "no keywords at all" cases
    // depend on this, unlike keywords that are present but blank.
    if (! keywords.isEmpty())
    {
        xml << "<Keywords>";

        for (const auto& k : keywords)
            xml << "<Keyword>" << k << "</Keyword>";

        xml << "</Keywords>";
    }

    // Module1/Prm2 is the value that getPrm (1, 2) reads back after a group is read.
    return xml + "<Module1><Prm2>" + juce::String (sense) + "</Prm2></Module1></PatchData>";
}

/** A group document holding `patches` (PatchData elements). */
juce::String groupXml (const juce::String& name, const juce::String& patches, const juce::String& product = "P4v")
{
    // The product defaults to "P4v", the one product text the refusal cases accept; pass another,
    // as the import test does with "Z9", to build a foreign group.
    return "<PatchSet><Product>" + product + "</Product><Version>1</Version><Name>" + name + "</Name><Patches>"
           + patches + "</Patches></PatchSet>";
}

juce::String patchesXml (int n, const juce::StringArray& keywords = {})
{
    juce::String xml;

    // Patches are named P0, P1, …; patch i gets sense i % 16, so for example P59 holds 59 % 16 =
    // 11.
    for (int i = 0; i < n; ++i)
        xml << patchXml ("P" + juce::String (i), keywords, i % 16);

    return xml;
}

// The document lives until ReadXML returns, so the root pointer stays valid for the whole read.
bool readGroup (PatchSet& group, const juce::String& xml)
{
    YXMLDocument document (xml);
    return group.ReadXML (document.getRoot());
}

void writeGroupFile (const juce::File& file, const juce::String& name)
{
    // Writes a two-patch group (P0, P1) whose group name is independent of the file name; the
    // library tests check the group name, not the file name.
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + groupXml (name, patchesXml (2)));
}

juce::StringArray namesOf (PatchManager& library)
{
    juce::StringArray names;

    // Group names in the library's list order, used to compare orderings and results after each
    // operation.
    for (auto* g : library.getList())
        names.add (g->name);

    return names;
}

} // namespace

//==============================================================================
TEST (PatchSet, ReadsWhatTheFileHoldsAndAlwaysWritesAHundredPatches)
{
    PatchSet group;
    // Slot 70 lies past the 60 patches in the file; its name shows whether reading clears slots
    // that the file does not reach.
    group.getPatch (70).SetName ("Before");
    ASSERT_TRUE (readGroup (group, groupXml ("Sixty", patchesXml (60))));

    EXPECT_EQ (group.name, "Sixty");
    EXPECT_EQ (group.count, 60);
    EXPECT_EQ (group.getPatch (59).GetName(), "P59");
    EXPECT_EQ (group.getPatch (59).getTooltip(), "tip P59");
    // 59 % 16 = 11, the sense patchesXml gave P59.
    EXPECT_EQ (group.getPatch (59).patch.getPrm (1, 2), 59 % 16);
    EXPECT_TRUE (group.getPatch (59).read);
    // Slot 60 is the first slot the file does not fill, so it stays unread.
    EXPECT_FALSE (group.getPatch (60).read);
    EXPECT_EQ (group.getPatch (70).GetName(), "Before") << "slots past the file keep what they held";

    // owner and index are set for every slot, including 99, which no file patch reached.
    for (int i : { 0, 59, 99 })
    {
        EXPECT_EQ (group.getPatch (i).owner, &group);
        EXPECT_EQ (group.getPatch (i).index, i);
    }

    juce::XmlElement root (PatchFormat::groupRoot);
    // Although only 60 patches were read, WriteXML writes all the slots, read or not.
    ASSERT_TRUE (group.WriteXML (&root));
    EXPECT_EQ (root.getChildElement (0)->getTagName(), "Product");
    // Version is the second child and holds "1".
    EXPECT_EQ (root.getChildElement (1)->getAllSubText(), "1");
    EXPECT_EQ (root.getChildByName ("Patches")->getNumChildElements(), 100);

    // Keywords are never written back, and the parameters come back as they were.
    auto* first = root.getChildByName ("Patches")->getChildElement (0);
    EXPECT_EQ (first->getChildElement (0)->getTagName(), "Name");
    // A Keywords element is still written but stays empty, and AssignTarget follows it as the
    // fourth child.
    EXPECT_EQ (first->getChildElement (2)->getTagName(), "Keywords");
    EXPECT_EQ (first->getChildElement (2)->getNumChildElements(), 0);
    EXPECT_EQ (first->getChildElement (3)->getTagName(), "AssignTarget");

    PatchSet back;
    // Reading the written document back gives count 100 and the same parameters in every slot,
    // including slots never read from the file.
    ASSERT_TRUE (back.ReadXML (&root));
    EXPECT_EQ (back.count, 100);

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (back.getPatch (i).patch, group.getPatch (i).patch) << i;
}

TEST (PatchSet, DocumentsThatAreNotGroupsOfThisPedalAreRefused)
{
    // The refusals show that a missing, different or space-padded product fails; so do an empty or
    // missing Patches and a root without group elements.
    const char* cases[] = {
        "<PatchSet><Version>1</Version><Patches><PatchData/></Patches></PatchSet>", // no product
        "<PatchSet><Product>P4x</Product><Patches><PatchData/></Patches></PatchSet>",
        "<PatchSet><Product> P4v</Product><Patches><PatchData/></Patches></PatchSet>",
        "<PatchSet><Product>P4v</Product><Patches/></PatchSet>",
        "<PatchSet><Product>P4v</Product></PatchSet>",
        "<Song><SongName>Blue</SongName></Song>",
    };

    for (auto* xml : cases)
    {
        PatchSet group;
        EXPECT_FALSE (readGroup (group, xml)) << xml;
    }

    PatchSet group;
    // A null root is refused rather than read.
    EXPECT_FALSE (group.ReadXML (nullptr));

    // Any root name, any case of the element names, and every element after the first patch counts.
    EXPECT_TRUE (
        readGroup (group, "<Whatever><product>P4v</product><patches><patchdata/><Other/></patches></Whatever>"));
    EXPECT_EQ (group.count, 2);
}

TEST (PatchSet, AGroupIsAtMostTheHundredPatchesOfThePedalAndOnlyARegularFile)
{
    using QelTest::HostileFiles;

    struct Case
    {
        const char* what;
        int patches;
        bool ok;
    };

    // PatchSet::numPatches is the limit: one more is refused, as are far more, with the same
    // error.
    const Case cases[] = {
        { "a full group", PatchSet::numPatches, true },
        { "one patch more", PatchSet::numPatches + 1, false },
        { "100,000 patches", 100000, false },
    };

    for (const auto& c : cases)
    {
        std::string patches; // (a juce::String grows by copying: building 100,000 would be slow)

        for (int i = 0; i < c.patches; ++i)
            patches += "<PatchData><Name>P" + std::to_string (i) + "</Name></PatchData>";

        PatchSet group;
        // A name set in advance shows that a refused read leaves the group as it was.
        group.name = "Before";
        EXPECT_EQ (readGroup (group, groupXml ("G", juce::String (patches))), c.ok) << c.what;
        // A successful read leaves getReadError empty; every refusal here reports "more than 100
        // patches".
        EXPECT_EQ (group.getReadError(), c.ok ? juce::String() : juce::String ("more than 100 patches")) << c.what;
        EXPECT_EQ (group.name, c.ok ? "G" : "Before") << "a refused group reads nothing: " << c.what;
    }

    // Files that are not regular files are refused at once, each with one line naming it.
    QelTest::TempFolders folders;
    // Gathers the log lines written while the library reads the folder, so each refusal can be
    // counted.
    QelTest::LogCapture log;
    const auto folder = folders.userFolder ("patchgroupP4");
    folder.createDirectory();
    writeGroupFile (folder.getChildFile ("A.xml"), "A");
    // A FIFO, a link to a zero device and a file one byte over maxGroupFileSize. Each is refused
    // before any group is parsed.
    HostileFiles::fifo (folder.getChildFile ("Pipe.xml"));
    HostileFiles::linkToZero (folder.getChildFile ("Zero.xml"));
    HostileFiles::sized (folder.getChildFile ("Huge.xml"), PatchFormat::maxGroupFileSize + 1);

    PatchManager library;
    library.initFrom (folder);
    EXPECT_EQ (namesOf (library), juce::StringArray ({ "A" }));
    // Three lines, one for each refused file and none for the readable A.xml.
    ASSERT_EQ (log.lines.size(), 3) << log.lines.joinIntoString ("\n");

    // Checked with contains, so the order in which the folder is scanned does not matter.
    const std::pair<const char*, juce::String> expected[] = {
        { "Huge.xml", "larger than " + juce::String (PatchFormat::maxGroupFileSize) + " bytes" },
        { "Pipe.xml", "not a regular file" },
        { "Zero.xml", "not a regular file" },
    };

    for (const auto& [name, reason] : expected)
        EXPECT_TRUE (log.lines.contains (PatchManager::describeReadFailure (folder.getChildFile (name), reason)))
            << name << "\n"
            << log.lines.joinIntoString ("\n");
}

TEST (PatchSet, KeywordsDecideWhetherAGroupIsAPreset)
{
    struct Case
    {
        const char* what;
        juce::String patches;
        bool preset;
        juce::StringArray firstKeywords;
    };

    // A group is a preset only if every patch keeps at least one non-blank keyword. Blank keywords
    // ("" or "  ") are dropped, and hasKeywords follows what remains for the first patch.
    const Case cases[] = {
        { "every patch has a keyword", patchesXml (3, { "Clean" }), true, { "Clean" } },
        { "one patch has none", patchesXml (2, { "Clean" }) + patchXml ("Bare"), false, { "Clean" } },
        { "only empty keywords", patchXml ("A", { "", "  " }), false, {} },
        { "empty ones are dropped", patchXml ("A", { "", "Rock", "Lead" }), true, { "Rock", "Lead" } },
        { "no keywords at all", patchesXml (4), false, {} },
    };

    for (const auto& c : cases)
    {
        PatchSet group;
        ASSERT_TRUE (readGroup (group, groupXml ("G", c.patches))) << c.what;
        EXPECT_EQ (group.preset, c.preset) << c.what;
        EXPECT_EQ (group.getPatch (0).GetKeywords(), c.firstKeywords) << c.what;
        EXPECT_EQ (group.getPatch (0).hasKeywords, ! c.firstKeywords.isEmpty()) << c.what;
    }

    // Only the elements from the first Keyword on count.
    PatchData patch;
    // <Note> comes before the first Keyword and is skipped. <Tag> comes after it and counts
    // despite its tag name, giving "Blues" and "Slide".
    YXMLDocument document (
        "<PatchData><Keywords><Note>no</Note><Keyword>Blues</Keyword><Tag>Slide</Tag></Keywords></PatchData>");
    patch.ReadXML (document.getRoot());
    EXPECT_EQ (patch.GetKeywords(), juce::StringArray ({ "Blues", "Slide" }));
}

TEST (PatchData, SinglePatchFilesMustNameThisPedalExactly)
{
    struct Case
    {
        const char* xml;
        bool accepted;
    };

    // Unlike group reads, a single patch needs the root spelt exactly "PatchData" and the product
    // exactly "P4v", in that case; a PatchSet root is refused too.
    const Case cases[] = {
        { "<PatchData><Product>P4v</Product><Name>Solo</Name></PatchData>", true },
        { "<patchdata><Product>P4v</Product><Name>Solo</Name></patchdata>", false },
        { "<PatchData><Name>Solo</Name></PatchData>", false },
        { "<PatchData><Product>p4v</Product><Name>Solo</Name></PatchData>", false },
        { "<PatchSet><Product>P4v</Product><Name>Solo</Name></PatchSet>", false },
    };

    for (const auto& c : cases)
    {
        PatchData patch;
        // Set in advance to show that a refused import leaves the name unchanged.
        patch.SetName ("Old");
        YXMLDocument document (c.xml);
        EXPECT_EQ (patch.ImportXML (document.getRoot()), c.accepted) << c.xml;
        // productAccepted follows ImportXML's result in every case.
        EXPECT_EQ (patch.productAccepted, c.accepted) << c.xml;
        EXPECT_EQ (patch.GetName(), c.accepted ? "Solo" : "Old") << "a refused file leaves the patch as it was";
    }

    // Export, then import again.
    QelTest::ScratchFolder scratch;
    PatchData patch;
    patch.SetName ("Lead");
    patch.patch.setPrm (2, 3, 17);
    ASSERT_TRUE (writePatchFile (patch, scratch / "Lead.xmp"));
    YXMLDocument document (scratch / "Lead.xmp");
    ASSERT_NE (document.getRoot(), nullptr);
    // Product is the first child, which is what ImportXML needs to accept the file again.
    EXPECT_EQ (document.getRoot()->getChildElement (0)->getTagName(), "Product");

    PatchData back;
    ASSERT_TRUE (back.ImportXML (document.getRoot()));
    // Export followed by import gives back the same parameters, here module 2 parameter 3 = 17.
    EXPECT_EQ (back.patch, patch.patch);
}

TEST (PatchData, CopiesCarryEveryField)
{
    PatchSet group;
    auto& patch = group.getPatch (7);
    patch.SetName ("Crunch");
    patch.SetKeywords ({ "Rock" });
    patch.setTooltip ("tip");
    patch.setScore (12);
    patch.setListIndex (3);
    // Chained assignment sets all three flags to true, so the copy shows whether each flag is
    // carried over.
    patch.read = patch.hasKeywords = patch.productAccepted = true;

    const PatchData copy (patch);
    EXPECT_EQ (copy.GetName(), "Crunch");
    EXPECT_EQ (copy.GetKeywords(), juce::StringArray ({ "Rock" }));
    EXPECT_EQ (copy.getTooltip(), "tip");
    EXPECT_EQ (copy.getScore(), 12);
    EXPECT_EQ (copy.getListIndex(), 3);
    EXPECT_TRUE (copy.read && copy.hasKeywords && copy.productAccepted);
    // The copy keeps the group and slot of its source.
    EXPECT_EQ (copy.owner, &group);
    EXPECT_EQ (copy.index, 7);
    // The copy has a lock object of its own; only the values are shared.
    EXPECT_NE (&copy.patch.getLock(), &patch.patch.getLock());
}

//==============================================================================
TEST (PatchManager, TheOrderFileComesFirstAndUnknownOrMissingNamesAreSkipped)
{
    QelTest::TempFolders folders;
    QelTest::LogCapture log;
    // init() without a folder reads this user folder, which TempFolders sets up for the test.
    const auto folder = folders.userFolder ("patchgroupP4");
    folder.createDirectory();

    for (auto name : { "A", "B", "C", "D" })
        writeGroupFile (folder.getChildFile (juce::String (name) + ".xml"), name);

    // A truncated group file: the only file logged as a read failure.
    folder.getChildFile ("Broken.xml").replaceWithText ("<PatchSet><Product>P4v");
    // Not *.xml, so it is neither read nor logged.
    folder.getChildFile ("notes.txt").replaceWithText ("not a group");
    // Gone.xml does not exist and b.xml differs in case from B.xml; both are skipped. B.xml,
    // listed after them, is still placed second.
    folder.getChildFile ("OrderInf.xml")
        .replaceWithText ("<PatchListOrder><PatchList><Path>D.xml</Path><Path>Gone.xml</Path><Path>b.xml</Path>"
                          "<Path>B.xml</Path></PatchList></PatchListOrder>");

    PatchManager library;
    library.init();

    // Groups named by the order file come first in its order; A and C, which it does not name,
    // follow in file-name order. OrderInf.xml itself is not listed.
    EXPECT_EQ (namesOf (library), juce::StringArray ({ "D", "B", "A", "C" }));
    // file holds the full path of the group's file.
    EXPECT_EQ (library.getList()[0]->file, folder.getChildFile ("D.xml").getFullPathName());

    // The broken group is logged, with its file and why; the order file is not taken for a
    // broken group.
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    // Format: logReadFailed, the quoted file name without extension, the full path in parentheses,
    // then the reason.
    EXPECT_TRUE (log.lines[0].startsWith (juce::String (PatchManager::logReadFailed) + " \"Broken\" ("
                                          + folder.getChildFile ("Broken.xml").getFullPathName()
                                          + "): not a patch group"))
        << log.lines[0];

    // Without an order file: the file names' order.
    folder.getChildFile ("OrderInf.xml").deleteFile();
    // Rereading after the order file is removed falls back to file-name order.
    library.init();
    EXPECT_EQ (namesOf (library), juce::StringArray ({ "A", "B", "C", "D" }));

    // A move rewrites the order file, which the next start follows.
    ASSERT_TRUE (library.patchListInsert (3, 0));
    // With four groups, a target of 4 is refused.
    EXPECT_FALSE (library.patchListInsert (0, 4));
    // A new manager follows the order file that the move rewrote.
    PatchManager again;
    again.init();
    EXPECT_EQ (namesOf (again), juce::StringArray ({ "D", "A", "B", "C" }));
}

TEST (PatchManager, NewGroupsTakeTheFirstFreeNumber)
{
    QelTest::TempFolders folders;
    QelTest::ScriptedDialogs dialogs;
    const auto folder = folders.userFolder ("patchgroupP4");
    folder.createDirectory();
    writeGroupFile (folder.getChildFile ("New Patch Group 001.xml"), "One");
    writeGroupFile (folder.getChildFile ("New Patch Group 002.xml"), "Two");
    // Taken by a file that is not a group, so it is not listed, but its name still counts as used.
    folder.getChildFile ("New Patch Group 004.xml").replaceWithText ("taken, though not a group");

    PatchManager library;
    library.init();
    ASSERT_TRUE (library.patchListNew());
    // The first new group gets 003, the first free number; the second skips 004, whose file
    // exists, and gets 005.
    ASSERT_TRUE (library.patchListNew());

    auto* third = library.getList()[2];
    EXPECT_EQ (third->name, "New Patch Group 003");
    EXPECT_EQ (library.getList()[3]->name, "New Patch Group 005");
    EXPECT_EQ (third->file, folder.getChildFile ("New Patch Group 003.xml").getFullPathName());
    // New groups are not presets.
    EXPECT_FALSE (third->preset);

    // The file holds the new group: 100 default patches.
    PatchSet back;
    ASSERT_TRUE (back.readFromFile (juce::File (third->file)));
    EXPECT_EQ (back.name, "New Patch Group 003");
    EXPECT_EQ (back.count, 100);
    // The new file holds 100 patches, each equal to a default EditBuf.
    EXPECT_EQ (back.getPatch (99).patch, EditBuf());
    EXPECT_TRUE (dialogs.errors().isEmpty());
}

TEST (PatchManager, ANewGroupThatCannotBeWrittenIsReportedAndNotListed)
{
    QelTest::TempFolders folders;
    QelTest::ScriptedDialogs dialogs;
    const auto folder = folders.userFolder ("patchgroupP4");
    folder.createDirectory();

    PatchManager library;
    library.init();

    // The folder has become a file: nothing can be written into it.
    folder.deleteRecursively();
    // A plain file now stands where the group folder was, so no new group file can be created.
    folder.replaceWithText ("in the way");

    EXPECT_FALSE (library.patchListNew());
    EXPECT_TRUE (library.getList().isEmpty());
    // The failure shows exactly one error dialog, and the group is left unlisted.
    EXPECT_EQ (dialogs.errors(), juce::StringArray ({ "File error." }));
}

TEST (PatchManager, ImportTakesOnlyGroupsOfThisPedal)
{
    QelTest::TempFolders folders;
    QelTest::ScriptedDialogs dialogs;
    QelTest::ScratchFolder scratch;
    folders.userFolder ("patchgroupP4").createDirectory();

    PatchManager library;
    library.init();

    const auto foreign = scratch / "song.xml";
    foreign.replaceWithText ("<Song><SongName>Blue</SongName></Song>");
    const auto other = scratch / "other.xml";
    other.replaceWithText (groupXml ("Other pedal", patchesXml (3), "Z9"));
    const auto good = scratch / "good.xml";
    writeGroupFile (good, "Good");

    // A foreign root, another product ("Z9") and a missing file are all refused without adding a
    // group.
    EXPECT_FALSE (library.patchListImport (foreign));
    EXPECT_FALSE (library.patchListImport (other));
    EXPECT_FALSE (library.patchListImport (scratch / "missing.xml"));
    EXPECT_TRUE (library.getList().isEmpty()) << "no group of default patches is made from a foreign file";

    ASSERT_TRUE (library.patchListImport (good));
    ASSERT_EQ (library.getList().size(), 1);
    EXPECT_EQ (library.getList()[0]->name, "Good");
    // An imported group keeps its file where it is; no copy is made in the user folder.
    EXPECT_EQ (library.getList()[0]->file, good.getFullPathName());
}

TEST (PatchManager, ADeletedGroupsFileGoesToTheTrashOrStays)
{
    QelTest::TempFolders folders;
    QelTest::ScriptedDialogs dialogs;
    const auto folder = folders.userFolder ("patchgroupP4");
    folder.createDirectory();
    const auto a = folder.getChildFile ("A.xml");
    writeGroupFile (a, "A");
    writeGroupFile (folder.getChildFile ("B.xml"), "B");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (a.loadFileAsData (bytes));

    PatchManager library;
    library.init();
    PatchSet stranger;
    // A group that the library does not list is refused with one error dialog.
    EXPECT_FALSE (library.patchListDelete (&stranger));
    EXPECT_EQ (dialogs.errors().size(), 1);

    // Without a trash, or with one that cannot take the file, the file and the group stay.
    EXPECT_FALSE (library.patchListDelete (library.getList()[0]));
    // A trash function that fails keeps the file and the group: the third error dialog.
    library.setTrash ([] (const juce::File&) { return juce::Result::fail ("on another disk"); });
    EXPECT_FALSE (library.patchListDelete (library.getList()[0]));
    EXPECT_EQ (namesOf (library), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (dialogs.errors().size(), 3);
    EXPECT_TRUE (a.existsAsFile());

    // Into the desktop trash, where the file manager can put it back as it was.
    K390::DesktopTrash trash (folders.trash());
    library.setTrash ([&trash] (const juce::File& f) { return trash.moveToTrash (f); });
    ASSERT_TRUE (library.patchListDelete (library.getList()[0]));
    EXPECT_EQ (namesOf (library), juce::StringArray ({ "B" }));
    EXPECT_FALSE (a.exists());
    juce::MemoryBlock trashed;
    // The trashed file has exactly the bytes of the original.
    ASSERT_TRUE (folders.trash().getChildFile ("files/A.xml").loadFileAsData (trashed));
    EXPECT_EQ (trashed, bytes);
    // The .trashinfo entry is what lets a file manager restore the file to its old place.
    EXPECT_TRUE (folders.trash().getChildFile ("info/A.xml.trashinfo").existsAsFile());
}

TEST (PatchSet, AFailedWriteKeepsTheOldFile)
{
    // A name so long that no temporary file can be made beside it.
    QelTest::ScratchFolder scratch;
    // 240 characters plus ".xml" makes a 244-character file name.
    const auto file = scratch / (juce::String::repeatedString ("g", 240) + ".xml");

    {
        // Written through a FileOutputStream, which opens the file directly, because
        // replaceWithText goes through a temporary file beside the target.
        juce::FileOutputStream out (file);
        // Plain UTF-8 without a byte-order mark, and line endings left as they are.
        out.writeText (groupXml ("Mine", patchesXml (2)), false, false, nullptr);
    }

    const auto before = file.loadFileAsString();
    ASSERT_TRUE (before.contains ("Mine"));

    PatchSet group;
    // Changed, so a successful write would alter the file's text.
    group.name = "Changed";
    EXPECT_FALSE (group.writeToFile (file));
    EXPECT_EQ (file.loadFileAsString(), before);
    // The only file left in the folder is the original.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";
}

//==============================================================================
namespace
{
/** A library of two user groups, "A" and "B" (two named patches each), with its order file, and
    the desktop trash for what a step takes away. */
struct LibraryRig
{
    // TempFolders is declared first because folder and trash are initialised from it, in
    // declaration order.
    QelTest::TempFolders folders;
    QelTest::ScriptedDialogs dialogs;
    QelTest::ScratchFolder scratch;
    juce::File folder = folders.userFolder ("patchgroupP4");
    K390::DesktopTrash trash { folders.trash() };
    // Declared last, so the folder and the trash exist before the library and the trash function
    // use them.
    PatchManager library;

    LibraryRig()
    {
        folder.createDirectory();
        writeGroupFile (folder.getChildFile ("A.xml"), "A");
        writeGroupFile (folder.getChildFile ("B.xml"), "B");
        // Reads A and B before the trash function is attached.
        library.init();
        library.setTrash ([this] (const juce::File& f) { return trash.moveToTrash (f); });
        // Writes the order file now, so the "before" snapshot of every operation already includes
        // it.
        library.saveOrder();
    }

    // Returns the group at list position i, without a range check.
    PatchSet& group (int i) { return *library.getList()[i]; }
};
} // namespace

TEST (PatchLibrary, EveryOperationIsOneStepThatUndoAndRedoPutBackByteForByte)
{
    struct Operation
    {
        // Also the name that the history must report for the step.
        const char* name; // the step's name, as the Edit menu shows it
        std::function<void (LibraryRig&, PatchLibrary&)> run;
    };

    const Operation operations[] = {
        { "Rename Group", [] (LibraryRig& r, PatchLibrary& l) { EXPECT_TRUE (l.renameGroup (r.group (0), "Gig")); } },
        { "Rename Patch", [] (LibraryRig& r, PatchLibrary& l) { EXPECT_TRUE (l.renamePatch (r.group (0), 1, "RIFF")); } },
        { "Move Group", [] (LibraryRig&, PatchLibrary& l) { l.moveGroup (0, 1); } },
        { "Move Patch", [] (LibraryRig& r, PatchLibrary& l) { EXPECT_TRUE (l.movePatch (r.group (0), 0, 5)); } },
        { "New Group", [] (LibraryRig&, PatchLibrary& l) { EXPECT_NE (l.newGroup(), nullptr); } },
        { "Delete Group", [] (LibraryRig& r, PatchLibrary& l) { l.deleteGroup (r.group (1)); } },
        { "Import Group",
          [] (LibraryRig& r, PatchLibrary& l)
          {
              const auto file = r.scratch / "outside.xml";
              writeGroupFile (file, "Borrowed");
              const auto imported = l.importGroup (file);
              EXPECT_NE (imported.group, nullptr);
              EXPECT_TRUE (imported.written);
          } },
        { "Erase", [] (LibraryRig& r, PatchLibrary& l) { EXPECT_TRUE (l.erasePatch (r.group (0), r.group (0).getPatch (1))); } },
        { "Import Patch",
          [] (LibraryRig& r, PatchLibrary& l)
          {
              PatchData imported;
              imported.SetName ("Borrow");
              imported.patch.setPrm (5, 2, 9);
              EXPECT_TRUE (l.importPatch (r.group (0), r.group (0).getPatch (1), imported));
          } },
        { "Store",
          [] (LibraryRig& r, PatchLibrary& l)
          {
              EditBuf edited;
              edited.setPrm (2, 1, 7);
              EXPECT_TRUE (l.storePatch (r.group (1), r.group (1).getPatch (6), edited));
          } },
        { "Store As",
          [] (LibraryRig& r, PatchLibrary& l)
          {
              EditBuf edited;
              edited.setPrm (2, 1, 7);
              const juce::String name ("Copy");
              EXPECT_TRUE (l.storePatch (r.group (1), r.group (1).getPatch (70), edited, &name));
          } },
    };

    for (const auto& operation : operations)
    {
        SCOPED_TRACE (operation.name);
        LibraryRig rig;
        // PatchLibrary works on the rig's manager, and its operations record their steps in that
        // manager's history.
        PatchLibrary library (rig.library);
        auto& history = rig.library.getHistory();
        // The folder's files before the operation; undo must bring back exactly these bytes.
        const auto before = QelTest::filesOf (rig.folder);
        const auto namesBefore = namesOf (rig.library);

        operation.run (rig, library);
        const auto after = QelTest::filesOf (rig.folder);
        const auto namesAfter = namesOf (rig.library);
        // An operation that changes no file could not be told apart from its undo, so the test
        // requires some change.
        ASSERT_NE (after, before) << "the operation changed no file";
        ASSERT_EQ (history.getNumUndo(), 1) << "one operation is one step";
        EXPECT_EQ (history.getUndoName(), operation.name);

        // Undo receives the library's trash function, the same one used for files that deletes
        // take away.
        ASSERT_TRUE (history.undo (rig.library.getTrash()).wasOk());
        // Undo and redo act on the files, so the list is read again before names are compared.
        rig.library.reread();
        EXPECT_EQ (QelTest::filesOf (rig.folder), before);
        EXPECT_EQ (namesOf (rig.library), namesBefore);

        ASSERT_TRUE (history.redo (rig.library.getTrash()).wasOk());
        rig.library.reread();
        // Redo must give back the bytes and names seen right after the operation.
        EXPECT_EQ (QelTest::filesOf (rig.folder), after);
        EXPECT_EQ (namesOf (rig.library), namesAfter);
        EXPECT_TRUE (rig.dialogs.errors().isEmpty()) << rig.dialogs.errors().joinIntoString ("|");
    }
}

TEST (PatchLibrary, WhatEachOperationLeavesInTheGroups)
{
    LibraryRig rig;
    PatchLibrary library (rig.library);
    auto& a = rig.group (0);

    // A moved patch takes its new place, the others between shift towards its old one, and each
    // knows its place; a place outside the group moves nothing.
    const auto first = a.getPatch (0).GetName(), second = a.getPatch (1).GetName();
    // The two-patch group from writeGroupFile: P0 moves to slot 3 and P1 moves down to slot 0.
    ASSERT_TRUE (library.movePatch (a, 0, 3));
    EXPECT_EQ (a.getPatch (3).GetName(), first);
    EXPECT_EQ (a.getPatch (0).GetName(), second);

    // Slots 0 through 3 are renumbered to match their new places.
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ (a.getPatch (i).index, i);

    // A target of numPatches and a source of -1 are both outside the group: each is refused
    // without recording a step.
    EXPECT_FALSE (library.movePatch (a, 0, PatchSet::numPatches));
    EXPECT_FALSE (library.movePatch (a, -1, 2));
    // Only the valid move was recorded.
    EXPECT_EQ (rig.library.getHistory().getNumUndo(), 1);

    // A store takes the parameters and keeps the name; Store As names it too; an imported patch
    // keeps its group and place.
    EditBuf edited;
    edited.setPrm (3, 4, 5);
    // A plain store takes the parameters and leaves the slot's name unchanged.
    ASSERT_TRUE (library.storePatch (a, a.getPatch (9), edited));
    EXPECT_EQ (a.getPatch (9).patch.getPrm (3, 4), 5);
    const juce::String name ("Lead");
    // Passing a name, as Store As does, renames the slot as well.
    ASSERT_TRUE (library.storePatch (a, a.getPatch (10), edited, &name));
    EXPECT_EQ (a.getPatch (10).GetName(), "Lead");

    PatchData imported;
    imported.SetName ("Borrow");
    // The imported patch's own index 42 is replaced by the index of the slot it lands in.
    imported.index = 42;
    ASSERT_TRUE (library.importPatch (a, a.getPatch (11), imported));
    EXPECT_EQ (a.getPatch (11).GetName(), "Borrow");
    EXPECT_EQ (a.getPatch (11).owner, &a);
    EXPECT_EQ (a.getPatch (11).index, 11);

    // Deleting the last group leaves a new empty one in its place.
    library.deleteGroup (rig.group (1));
    library.deleteGroup (rig.group (0));
    ASSERT_EQ (rig.library.getList().size(), 1);
    // Deleting the last group leaves a new empty group, numbered 1, in its place.
    EXPECT_EQ (rig.group (0).name, PatchManager::newGroupName (1));

    // A file that is no group of this pedal is no import, and leaves no group behind.
    const auto foreign = rig.scratch / "song.xml";
    foreign.replaceWithText ("<Song><SongName>Blue</SongName></Song>");
    // Counted before the import, to show that a refused import records no step.
    const int steps = rig.library.getHistory().getNumUndo();
    const auto refused = library.importGroup (foreign);
    // A refused result reports refused and a null group, and the list keeps its single group.
    EXPECT_TRUE (refused.refused);
    EXPECT_EQ (refused.group, nullptr);
    EXPECT_EQ (rig.library.getList().size(), 1);
    EXPECT_EQ (rig.library.getHistory().getNumUndo(), steps);
}

TEST (PatchLibrary, ARenameThatCannotBeWrittenIsTakenBackAndRecordsNoStep)
{
    LibraryRig rig;
    PatchLibrary library (rig.library);
    auto& a = rig.group (0);
    const auto patchName = a.getPatch (1).GetName();

    // The group's file has become a folder: nothing can be written over it.
    const juce::File file (a.file);
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());

    // The rename fails and the name in memory goes back to "A".
    EXPECT_FALSE (library.renameGroup (a, "Gig"));
    EXPECT_EQ (a.name, "A");
    EXPECT_FALSE (library.renamePatch (a, 1, "RIFF"));
    EXPECT_EQ (a.getPatch (1).GetName(), patchName);
    // Neither failed rename recorded a step.
    EXPECT_EQ (rig.library.getHistory().getNumUndo(), 0);

    // A store that cannot be written says so, and the step stays with what changed in memory.
    EditBuf edited;
    edited.setPrm (2, 1, 7);
    // The store reports the failed write, but the new parameter stays in memory.
    EXPECT_FALSE (library.storePatch (a, a.getPatch (2), edited));
    EXPECT_EQ (a.getPatch (2).patch.getPrm (2, 1), 7);
    // The directory that blocked the write is left where it is.
    EXPECT_TRUE (file.isDirectory()) << "what was in the way stays";
}
