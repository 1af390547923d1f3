// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "support/ScratchFolder.h"

#include "lib/ArchiveReader.h"
#include "lib/ArchiveWriter.h"
#include "lib/FileKeeping.h"
#include "lib/Temporaries.h"
#include "lib/ToolSetPackage.h"
#include "lib/YXMLDocument.h"
#include "platform/DesktopTrash.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

using namespace K390;
namespace Pkg = ToolSetPackage;

namespace
{
/** Answers the import's questions from a script and records them. */
struct ScriptedQuestions : Pkg::Questions
{
    // Scripted answers to askOverwrite, taken from the front, one per question.
    std::vector<Answer> answers;
    // What chooseName hands back; left as the default juce::File it acts as a cancelled rename
    // dialog.
    juce::File renameTo;
    // The text of every question in order; chooseName adds "rename from <proposed file name>".
    juce::StringArray asked;

    // Records the question, then pops the next answer; once the queue is empty it answers cancel,
    // so an unscripted question ends the import as cancelled instead of overwriting anything.
    Answer askOverwrite (const juce::File&, const juce::String& text) override
    {
        asked.add (text);
        if (answers.empty())
            return cancel;
        const auto a = answers.front();
        answers.erase (answers.begin());
        return a;
    }

    // Sets chosen to renameTo and returns false when renameTo is the default juce::File, which the
    // import is expected to treat as a cancelled rename.
    bool chooseName (const juce::File& proposal, juce::File& chosen) override
    {
        asked.add ("rename from " + proposal.getFileName());
        chosen = renameTo;
        return renameTo != juce::File();
    }
};

// Parent folders are made first so nested paths such as Jam/RecorderSetting/take1.wav can be
// written in one call; a failed write stops only this helper, since a gtest ASSERT in a void
// function returns from that function.
void write (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText (text));
}

// Builds a song whose events, of Type 0, each name one pattern ID in Prm at positions 0, 1, 2 and
// so on: songXml ("Groove", { "VerseA", "FillA" }) gives two events at positions 0 and 1. The
// export is expected to gather patterns through these IDs.
juce::String songXml (const juce::String& name, const juce::StringArray& patterns)
{
    juce::String events;
    int position = 0;
    for (const auto& p : patterns)
        events << "<SongEv><Type>0</Type><Position>" << position++ << "</Position><Prm>" << p << "</Prm></SongEv>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Song><SongName>" + name + "</SongName><BPM>120</BPM><Events>"
           + events + "</Events></Song>";
}

// A pattern description that names its MIDI file in FileName; a FileName that climbs out of the
// rhythm folder is expected to be refused on import.
juce::String patternXml (const juce::String& id, const juce::String& midi)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhythmPattern><ID>" + id + "</ID><FileName>" + midi
           + "</FileName><TimeSig>4/4</TimeSig><BarLen>1</BarLen><Root>C</Root></RhythmPattern>";
}

/** Every file and folder below `root` with its content ("<folder>" for folders), by relative path. */
std::map<juce::String, juce::String> treeOf (const juce::File& root)
{
    // A std::map keeps entries sorted by path, so two trees compare equal whatever order the
    // directory walk returns; a link to a folder is not walked into.
    std::map<juce::String, juce::String> tree;
    for (const auto& e : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories,
                                                        juce::File::FollowSymlinks::no))
    {
        const auto f = e.getFile();
        tree[f.getRelativePathFrom (root)] = f.isDirectory() ? juce::String ("<folder>") : f.loadFileAsString();
    }
    return tree;
}

/** A user's folders (with a trash of their own) and a Tool Set to export from them. */
struct Home
{
    QelTest::ScratchFolder scratch;
    // The three user folders in the order Folders takes them: Tool Sets, songs and rhythm
    // patterns.
    Pkg::Folders folders{ scratch / "toolsets", scratch / "song", scratch / "rhythm" };
    // A trash inside the scratch folder, so what an import discards lands where the tests can read
    // it, under its files folder.
    DesktopTrash trash{ scratch / "Trash" };

    Home()
    {
        folders.toolSets.createDirectory();
        folders.songs.createDirectory();
        folders.rhythm.createDirectory();
    }

    Pkg::Result import (const juce::File& package, Pkg::Kind kind, ScriptedQuestions& q)
    {
        // Every import of this home discards into its own trash.
        return Pkg::importPackage (package, kind, folders, q, &trash);
    }

    /** Everything in the user folders. */
    std::map<juce::String, juce::String> userTree() const
    {
        // Leaves out everything under Trash, so a before-and-after comparison sees only the user
        // folders, and a move to the trash shows up as a removal.
        std::map<juce::String, juce::String> t;
        for (const auto& [k, v] : treeOf (scratch.get()))
            if (! k.startsWith ("Trash"))
                t[k] = v;
        return t;
    }
};

/** A saved Tool Set "Jam" with a rhythm song, its setting and two recordings, the song in the song
    library, and two of the song's three patterns described in the rhythm folder. */
struct JamSource
{
    // The Tool Set's rhythm song Groove uses VerseA and FillA, the library's Groove uses VerseA
    // and Chorus, and Other uses Unrelated; only VerseA, Chorus and Unrelated have descriptions.
    // An export is thus expected to carry the library's Groove with VerseA and Chorus, skip FillA
    // for lack of a description, and leave Other and Unrelated out.
    explicit JamSource (Home& home) : home (home)
    {
        folder = home.folders.toolSets.getChildFile ("Jam");
        write (folder.getChildFile ("RhythmerSetting.xml"), songXml ("Groove", { "VerseA", "FillA" }));
        write (folder.getChildFile ("RecorderSetting.xml"), "<Recorder/>");
        write (folder.getChildFile ("RecorderSetting/take1.wav"), "RIFF one");
        write (folder.getChildFile ("RecorderSetting1.xml"), "<Recorder/>");
        write (folder.getChildFile ("RecorderSetting1/take2.wav"), "RIFF two");

        write (home.folders.songs.getChildFile ("Groove.xml"), songXml ("Groove", { "VerseA", "Chorus" }));
        write (home.folders.songs.getChildFile ("Other.xml"), songXml ("Other", { "Unrelated" }));
        write (home.folders.rhythm.getChildFile ("VerseA.xml"), patternXml ("VerseA", "VerseA.mid"));
        write (home.folders.rhythm.getChildFile ("VerseA.mid"), "MThd verse");
        write (home.folders.rhythm.getChildFile ("Chorus.xml"), patternXml ("Chorus", "Chorus.mid"));
        write (home.folders.rhythm.getChildFile ("Chorus.mid"), "MThd chorus");
        write (home.folders.rhythm.getChildFile ("Unrelated.xml"), patternXml ("Unrelated", "Unrelated.mid"));
        write (home.folders.rhythm.getChildFile ("Unrelated.mid"), "MThd other");

        // The library songs are read from the files just written and given their paths, so the
        // export can copy each song from its file.
        for (const auto& f : { "Groove.xml", "Other.xml" })
        {
            auto* s = library.add (new Song());
            YXMLDocument xml (home.folders.songs.getChildFile (f));
            s->ReadXML (xml.getRoot());
            s->filePath = home.folders.songs.getChildFile (f).getFullPathName();
        }

        // The rhythm song in memory comes from the Tool Set's own RhythmerSetting.xml.
        YXMLDocument xml (folder.getChildFile ("RhythmerSetting.xml"));
        rhythmSong.ReadXML (xml.getRoot());
        project.Name = "Jam";
        project.SongFile.add ("RhythmerSetting.xml");
        // Index 0 is set and a second entry added, the two entries the exported document is
        // expected to list.
        project.RecorderFile.set (0, "RecorderSetting.xml");
        project.RecorderFile.add ("RecorderSetting1.xml");
        // No Jam.xml is written here; this parameter shows that the exported document is made from
        // the Project in memory.
        project.editBuf.setPrm (2, 3, 27);
    }

    Pkg::Result exportTo (const juce::File& target, bool withRhythm = true)
    {
        // With withRhythm false the source has no rhythm song, and only entries under toolsets are
        // expected in the package.
        Pkg::ExportSource source;
        source.folder = folder;
        source.project = project;
        source.rhythmSong = withRhythm ? &rhythmSong : nullptr;
        source.songs = &library;
        return Pkg::exportPackage (source, home.folders.rhythm, target);
    }

    Home& home;
    juce::File folder;
    Project project;
    Song rhythmSong;
    juce::OwnedArray<Song> library;
};

juce::StringArray entriesOf (const juce::File& archive)
{
    juce::StringArray paths;
    // Paths are sorted case-sensitively, so a comparison with an expected list does not depend on
    // the archive's own order.
    ArchiveReader::forEachEntry (archive, [&] (const ArchiveReader::Entry& e) { paths.add (e.path); });
    paths.sort (false);
    return paths;
}

/** A zip file with `entries` (stored path, content); a content starting with "->" makes the
    entry a symbolic link to the rest. Stored as they are, or deflated at `level` (1 to 9). */
juce::File makeZip (const juce::File& target, const std::vector<std::pair<juce::String, juce::String>>& entries,
                    const juce::File& scratch, int level = 0)
{
    // Each entry's content goes into its own numbered file in a folder named after the target, so
    // zips built side by side in one scratch folder do not share source files.
    juce::ZipFile::Builder builder;
    int n = 0;
    for (const auto& [path, content] : entries)
    {
        const auto source = scratch.getChildFile ("zipsrc-" + target.getFileName()).getChildFile (juce::String (n++));
        source.getParentDirectory().createDirectory();
        // A content of "->" plus a path makes the source a symbolic link to that path, which the
        // zip then stores as an entry.
        if (content.startsWith ("->"))
            juce::File (content.substring (2)).createSymbolicLink (source, true);
        else
            source.replaceWithText (content);
        builder.addFile (source, level, path);
    }
    // juce::FileOutputStream opens an existing file at its end, so the position is reset and the
    // file truncated to replace an earlier zip of the same name.
    juce::FileOutputStream out (target);
    out.setPosition (0);
    out.truncate();
    double progress = 0;
    builder.writeToStream (out, &progress);
    return target;
}
/** A copy of `zip` with the uncompressed size its central directory gives `entry` set to `size`. */
juce::File withClaimedSize (const juce::File& zip, const juce::String& entry, juce::uint32 size, const juce::File& copy)
{
    // Finds each central directory header, the bytes 'P', 'K', 1, 2, whose file name at offset 46
    // matches entry, and writes size little-endian into the uncompressed size field at offset 24;
    // data and local header stay as they were. With size 10 the four bytes become 10, 0, 0, 0.
    juce::MemoryBlock bytes;
    zip.loadFileAsData (bytes);
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    const auto name = entry.toStdString();

    // The bound keeps the name comparison at offset 46 inside the buffer.
    for (size_t i = 0; i + 46 + name.size() <= bytes.getSize(); ++i)
        if (data[i] == 'P' && data[i + 1] == 'K' && data[i + 2] == 1 && data[i + 3] == 2
            && std::memcmp (data + i + 46, name.data(), name.size()) == 0)
            for (int b = 0; b < 4; ++b)
                data[i + 24 + (size_t) b] = (juce::uint8) ((size >> (8 * b)) & 0xff);

    copy.replaceWithData (bytes.getData(), bytes.getSize());
    return copy;
}

/** A copy of `file` with the first run of `from` in it changed to `to` (as long). */
juce::File withBytesChanged (const juce::File& file, const char* from, const char* to, const juce::File& copy)
{
    // Only the first match changes, and to the same length, so no offset in the file moves; one
    // changed x in the 300-byte take makes its check sum no longer match.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* data = static_cast<char*> (bytes.getData());
    const auto length = std::strlen (from);

    for (size_t i = 0; i + length <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, from, length) == 0)
        {
            std::memcpy (data + i, to, length);
            break;
        }

    copy.replaceWithData (bytes.getData(), bytes.getSize());
    return copy;
}

/** A copy of the first `length` bytes of `file`. */
juce::File cutShort (const juce::File& file, size_t length, const juce::File& copy)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // jmin makes a length past the end copy the whole file.
    copy.replaceWithData (bytes.getData(), juce::jmin (length, bytes.getSize()));
    return copy;
}

/** A file of `name` given as bytes (not decoded) in `folder`, holding `text`. */
void rawFile (const juce::File& folder, const char* name, const char* text)
{
    folder.createDirectory();
    // The name is joined and opened as raw bytes with POSIX open, so it reaches the file system
    // exactly as given, bytes that are not UTF-8 included, without passing through juce::String.
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0) << path;
    EXPECT_EQ (::write (fd, text, std::strlen (text)), (ssize_t) std::strlen (text));
    ::close (fd);
}

/** The private work folders this process has in the system's temporary folder. */
int ownWorkFolders()
{
    // Counts folders in the system temporary folder whose names begin with the work-folder prefix
    // and the first 8 characters of a new tag; tests compare the count before and after an export
    // to see that none is left.
    const auto prefix = juce::String (Temporaries::workFolderPrefix) + Temporaries::newTag().substring (0, 8);
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNumberOfChildFiles (juce::File::findDirectories, prefix + "*");
}

double secondsOf (const std::function<void()>& work)
{
    // steady_clock is used so a change of the wall clock during the work cannot skew the measured
    // seconds.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST (ToolSetPackage, ExportedToolSetComesBackWholeInAFreshHome)
{
    Home source;
    JamSource jam (source);
    const auto package = source.scratch / "Jam.yts";

    // What exportPackage writes is expected to be recognized by ArchiveReader as an archive.
    ASSERT_TRUE (jam.exportTo (package).ok());
    EXPECT_TRUE (ArchiveReader::isArchive (package));

    // The library's song of the same name and the patterns both songs use that have a description;
    // "FillA" has none and is left out without failing.
    juce::StringArray expected{ "rhythm",
                                "rhythm/Chorus.mid",
                                "rhythm/Chorus.xml",
                                "rhythm/VerseA.mid",
                                "rhythm/VerseA.xml",
                                "song",
                                "song/Groove.xml",
                                "toolsets",
                                "toolsets/Jam",
                                "toolsets/Jam.xml",
                                "toolsets/Jam/RecorderSetting",
                                "toolsets/Jam/RecorderSetting.xml",
                                "toolsets/Jam/RecorderSetting/take1.wav",
                                "toolsets/Jam/RecorderSetting1",
                                "toolsets/Jam/RecorderSetting1.xml",
                                "toolsets/Jam/RecorderSetting1/take2.wav",
                                "toolsets/Jam/RhythmerSetting.xml" };
    // Sorted as entriesOf sorts, and joined into one string so a mismatch prints both lists whole.
    expected.sort (false);
    EXPECT_EQ (entriesOf (package).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    Home fresh;
    ScriptedQuestions none;
    // An empty home has nothing to clash with, so no question is asked.
    const auto result = fresh.import (package, Pkg::Kind::toolSet, none);
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_TRUE (none.asked.isEmpty());
    EXPECT_EQ (result.imported, fresh.folders.toolSets.getChildFile ("Jam.xml"));

    // The folder comes back byte for byte, the document as the Tool Set stood in memory.
    EXPECT_EQ (treeOf (fresh.folders.toolSets.getChildFile ("Jam")), treeOf (jam.folder));
    YXMLDocument doc (result.imported);
    Project back;
    // The document is made from the Project in memory, so the name, both recorder entries and
    // parameter (2, 3) of 27 are read back from it.
    ASSERT_TRUE (back.ReadXML (doc.getRoot()));
    EXPECT_EQ (back.Name, "Jam");
    EXPECT_EQ (back.RecorderFile, juce::StringArray ({ "RecorderSetting.xml", "RecorderSetting1.xml" }));
    EXPECT_EQ (back.editBuf.getPrm (2, 3), 27);

    EXPECT_EQ (fresh.folders.songs.getChildFile ("Groove.xml").loadFileAsString(),
               source.folders.songs.getChildFile ("Groove.xml").loadFileAsString());
    // Other shares no name with the Tool Set's song and stays behind; exactly one song comes in.
    EXPECT_FALSE (fresh.folders.songs.getChildFile ("Other.xml").exists());
    EXPECT_EQ (result.songsImported.size(), 1);
    for (const auto& f : { "VerseA.xml", "VerseA.mid", "Chorus.xml", "Chorus.mid" })
        EXPECT_EQ (fresh.folders.rhythm.getChildFile (f).loadFileAsString(),
                   source.folders.rhythm.getChildFile (f).loadFileAsString())
            << f;
    // Unrelated belongs only to Other and is not carried.
    EXPECT_FALSE (fresh.folders.rhythm.getChildFile ("Unrelated.xml").exists());
}

TEST (ToolSetPackage, ExportWithoutRhythmMachinePacksTheToolSetAlone)
{
    Home home;
    JamSource jam (home);
    const auto package = home.scratch / "Jam.yts";
    ASSERT_TRUE (jam.exportTo (package, false).ok());

    // Every entry, folders included, lies under toolsets.
    for (const auto& path : entriesOf (package))
        EXPECT_TRUE (path.startsWith ("toolsets")) << path;
}

TEST (ToolSetPackage, ExportLeavesOutLinksAndReportsWhatItCannotDo)
{
    Home home;
    JamSource jam (home);
    // A file outside the Tool Set and a symbolic link to it inside the Tool Set's folder; the
    // export must not carry the link into the package.
    write (home.scratch / "secret.txt", "private");
    (home.scratch / "secret.txt").createSymbolicLink (jam.folder.getChildFile ("link.txt"), true);

    const auto package = home.scratch / "Jam.yts";
    ASSERT_TRUE (jam.exportTo (package).ok());
    EXPECT_FALSE (entriesOf (package).contains ("toolsets/Jam/link.txt"));

    // No folder yet: nothing written.
    jam.folder = juce::File();
    const auto unsaved = home.scratch / "Unsaved.yts";
    EXPECT_EQ (jam.exportTo (unsaved).outcome, Pkg::Outcome::noToolSetFolder);
    EXPECT_FALSE (unsaved.exists());

    // A target that is a folder is refused and left as it is.
    jam.folder = home.folders.toolSets.getChildFile ("Jam");
    const auto folderTarget = home.scratch / "AFolder.yts";
    folderTarget.createDirectory();
    const auto refused = jam.exportTo (folderTarget);
    EXPECT_EQ (refused.outcome, Pkg::Outcome::fileError);
    EXPECT_TRUE (refused.error.contains ("AFolder.yts")) << refused.error;
    EXPECT_TRUE (folderTarget.isDirectory());
}

TEST (ToolSetPackage, NameClashIsAnsweredOverwriteCancelOrRename)
{
    Home source;
    JamSource jam (source);
    const auto package = source.scratch / "Jam.yts";
    ASSERT_TRUE (jam.exportTo (package).ok());

    struct Case
    {
        // renameTo is a file name in the Tool Set folder, documentNow the document the import
        // should end with, and the two flags whether the user's recording stays in place or goes
        // to the trash.
        const char* what;
        ScriptedQuestions::Answer answer;
        const char* renameTo; // in the Tool Set folder; empty: the rename dialog is cancelled
        Pkg::Outcome outcome;
        const char* documentNow; // the document the import leaves, or empty for none new
        bool oldKept;            // the user's own Jam stays in place
        bool oldInTrash;
    };

    // Overwrite sends the user's Jam to the trash, Rename keeps it and puts the import beside it,
    // and either kind of Cancel leaves the home unchanged.
    const Case cases[] = {
        { "OK overwrites", ScriptedQuestions::overwrite, "", Pkg::Outcome::done, "Jam.xml", false, true },
        { "Cancel changes nothing", ScriptedQuestions::cancel, "", Pkg::Outcome::cancelled, "", true, false },
        { "Rename stores it under the new name", ScriptedQuestions::rename, "Jam Two.xml", Pkg::Outcome::done,
          "Jam Two.xml", true, false },
        { "Rename cancelled changes nothing", ScriptedQuestions::rename, "", Pkg::Outcome::cancelled, "", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Home home;
        // The user's own Jam, a document named Mine and a recording, clashes with the package's
        // Jam.
        write (home.folders.toolSets.getChildFile ("Jam.xml"), "<Project><Name>Mine</Name></Project>");
        write (home.folders.toolSets.getChildFile ("Jam/mine.wav"), "my take");
        const auto before = home.userTree();

        ScriptedQuestions q;
        q.answers = { c.answer };
        // Only cases with a name set a rename target; the rest leave renameTo default, which
        // cancels the rename dialog.
        if (juce::String (c.renameTo).isNotEmpty())
            q.renameTo = home.folders.toolSets.getChildFile (c.renameTo);

        const auto result = home.import (package, Pkg::Kind::toolSet, q);
        EXPECT_EQ (result.outcome, c.outcome) << result.error;
        ASSERT_GE (q.asked.size(), 1);
        // Whatever is answered, the first question is the overwrite question with the Tool Set's
        // name in quotes.
        EXPECT_EQ (q.asked[0], "Overwrite?\n\"Jam\"");

        if (c.outcome != Pkg::Outcome::done)
        {
            // Any outcome other than done must leave the user folders exactly as they were.
            EXPECT_EQ (home.userTree(), before);
            continue;
        }

        const auto document = home.folders.toolSets.getChildFile (c.documentNow);
        EXPECT_EQ (result.imported, document);
        YXMLDocument doc (document);
        Project p;
        ASSERT_TRUE (p.ReadXML (doc.getRoot()));
        // A rename changes file names, not the Name inside the document, which stays Jam.
        EXPECT_EQ (p.Name, "Jam");
        // The Tool Set folder is named after its document: "Jam Two.xml" goes with "Jam Two".
        const auto folder = document.getSiblingFile (document.getFileNameWithoutExtension());
        EXPECT_EQ (treeOf (folder), treeOf (jam.folder));

        const auto mine = home.folders.toolSets.getChildFile ("Jam/mine.wav");
        EXPECT_EQ (mine.existsAsFile(), c.oldKept);
        // Only with Overwrite is the user's recording expected in the trash, at Jam/mine.wav.
        EXPECT_EQ (treeOf (home.trash.getFolder().getChildFile ("files")).count ("Jam/mine.wav") == 1, c.oldInTrash);
    }
}

TEST (ToolSetPackage, SongClashesDependOnThePackage)
{
    Home source;
    JamSource jam (source);
    const auto package = source.scratch / "Jam.yts";
    ASSERT_TRUE (jam.exportTo (package).ok());

    // A Tool Set package keeps the user's song of the same file name, without a question.
    {
        Home home;
        // A Tool Set package leaves this Groove.xml as it is and asks nothing, though the
        // package's Groove.xml differs.
        write (home.folders.songs.getChildFile ("Groove.xml"), "mine");
        ScriptedQuestions q;
        ASSERT_TRUE (home.import (package, Pkg::Kind::toolSet, q).ok());
        EXPECT_TRUE (q.asked.isEmpty());
        EXPECT_EQ (home.folders.songs.getChildFile ("Groove.xml").loadFileAsString(), "mine");
        // Patterns are replaced without a question.
        EXPECT_EQ (home.folders.rhythm.getChildFile ("VerseA.mid").loadFileAsString(), "MThd verse");
    }

    // A rhythm package asks, and Rename puts the song beside the user's.
    const auto rhythm = source.scratch / "Groove.yrp";
    // A rhythm package built as a zip: one song, one pattern description and its MIDI file, each
    // differing from what the user has.
    makeZip (rhythm,
             { { "song/Groove.xml", songXml ("Groove", { "VerseA" }) },
               { "rhythm/VerseA.xml", patternXml ("VerseA", "VerseA.mid") },
               { "rhythm/VerseA.mid", "MThd new" } },
             source.scratch.get());
    Home home;
    write (home.folders.songs.getChildFile ("Groove.xml"), "mine");
    write (home.folders.rhythm.getChildFile ("VerseA.mid"), "MThd old");
    ScriptedQuestions q;
    // The user's Groove.xml clashes; Rename is answered and the chooser gives "Groove (2).xml".
    q.answers = { ScriptedQuestions::rename };
    q.renameTo = home.folders.songs.getChildFile ("Groove (2).xml");
    const auto result = home.import (rhythm, Pkg::Kind::rhythm, q);
    ASSERT_TRUE (result.ok()) << result.error;
    // For a rhythm package the imported file is the song, here under its new name.
    EXPECT_EQ (result.imported, q.renameTo);
    EXPECT_EQ (home.folders.songs.getChildFile ("Groove.xml").loadFileAsString(), "mine");
    EXPECT_TRUE (q.renameTo.loadFileAsString().contains ("VerseA"));
    // The pattern's MIDI file is replaced and the user's old one is expected at the top of
    // trash/files.
    EXPECT_EQ (home.folders.rhythm.getChildFile ("VerseA.mid").loadFileAsString(), "MThd new");
    EXPECT_EQ (treeOf (home.trash.getFolder().getChildFile ("files")).count ("VerseA.mid"), 1u);
}

TEST (ToolSetPackage, PackagesWithoutWhatTheyShouldHoldAreRefused)
{
    Home home;
    const auto notAPackage = home.scratch / "junk.yts";
    // Text that is neither a container nor a zip.
    write (notAPackage, "neither a container nor a zip file");
    // A valid zip whose only entry is a readme, so it holds no song.
    const auto emptyZip = makeZip (home.scratch / "empty.yrp", { { "readme.txt", "hello" } }, home.scratch.get());

    ScriptedQuestions q;
    const auto before = home.userTree();
    // A file that is no package at all is not taken for an empty one: it is damaged.
    for (const auto kind : { Pkg::Kind::toolSet, Pkg::Kind::rhythm })
    {
        // For both kinds such a file is reported as unreadable and damaged, not as a package that
        // lacks a Tool Set or song.
        const auto junk = home.import (notAPackage, kind, q);
        EXPECT_EQ (junk.outcome, Pkg::Outcome::invalidPackage);
        EXPECT_TRUE (junk.error.contains ("not a readable package")) << junk.error;
        EXPECT_TRUE (junk.error.contains ("damaged")) << junk.error;
    }

    // A readable rhythm package without a song ends as noSong.
    EXPECT_EQ (home.import (emptyZip, Pkg::Kind::rhythm, q).outcome, Pkg::Outcome::noSong);
    // A path that does not exist and a folder both count as missingPackage.
    EXPECT_EQ (home.import (home.scratch / "missing.yts", Pkg::Kind::toolSet, q).outcome, Pkg::Outcome::missingPackage);
    EXPECT_EQ (home.import (home.scratch.get(), Pkg::Kind::toolSet, q).outcome, Pkg::Outcome::missingPackage);
    // None of these refusals changes the user folders.
    EXPECT_EQ (home.userTree(), before);
}

TEST (ToolSetPackage, HostilePackagesWriteNothingAndSayWhy)
{
    Home home;
    const auto scratch = home.scratch.get();
    // Files outside the user folders; every refused package must leave them unchanged.
    const auto outside = scratch.getChildFile ("outside");
    write (outside.getChildFile ("target.txt"), "keep");
    const auto goodDoc = juce::String ("<Project><Name>X</Name></Project>");

    // A container whose entry name is ".." once the bytes are patched (the writer refuses it).
    auto dotDot = scratch.getChildFile ("dotdot.yts");
    {
        const auto tree = scratch.getChildFile ("tree");
        write (tree.getChildFile ("toolsets/XX"), "escape");
        write (tree.getChildFile ("toolsets/X.xml"), goodDoc);
        ASSERT_TRUE (ArchiveWriter().archive (tree, dotDot));
        juce::MemoryBlock bytes;
        dotDot.loadFileAsData (bytes);
        auto* data = static_cast<char*> (bytes.getData());
        // Each run of X, X and a zero byte in the written container has its two X's turned into
        // dots, so the file's length and every offset stay as ArchiveWriter wrote them.
        for (size_t i = 0; i + 3 < bytes.getSize(); ++i)
            if (std::memcmp (data + i, "XX\0", 3) == 0)
                std::memcpy (data + i, "..", 2);
        dotDot.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Damaged packages: a zip whose content or sizes do not match its directory, cut short,
    // garbage or empty, and a container cut short.
    const auto take = juce::String::repeatedString ("x", 300);
    // The take is 300 bytes of x, long enough that a claim of 10 is short and that "xxxxxxxx" is
    // found in it; the same two entries are zipped stored and deflated at level 9, so size checks
    // run on both kinds of entry.
    const auto storedZip = makeZip (scratch.getChildFile ("stored.yts"),
                                    { { "toolsets/X.xml", goodDoc }, { "toolsets/X/take.wav", take } }, scratch);
    const auto deflatedZip = makeZip (scratch.getChildFile ("deflated.yts"),
                                      { { "toolsets/X.xml", goodDoc }, { "toolsets/X/take.wav", take } }, scratch, 9);
    // A whole container with a recording, to be cut short in a case below.
    const auto container = scratch.getChildFile ("whole.yts");
    {
        const auto tree = scratch.getChildFile ("tree2");
        write (tree.getChildFile ("toolsets/X.xml"), goodDoc);
        write (tree.getChildFile ("toolsets/X/RecorderSetting/take.wav"), take);
        ASSERT_TRUE (ArchiveWriter().archive (tree, container));
    }
    // 800 bytes of text with no zip directory.
    const auto garbage = scratch.getChildFile ("garbage.yts");
    write (garbage, juce::String::repeatedString ("garbage ", 100));
    const auto empty = scratch.getChildFile ("empty.yts");
    ASSERT_TRUE (empty.create());

    struct Case
    {
        const char* what;
        juce::File package;
        Pkg::Kind kind;
        const char* reason; // a part of the error
    };

    // Each package fails a different check and reason is the part of the message naming it: check
    // sum, size against the directory's claim either way, a cut zip, no zip directory, an empty
    // file, an entry climbing out with .., an absolute path, a symbolic link, a name starting with
    // ~, a MIDI file outside the rhythm folder, and a container entry named ...
    const Case cases[] = {
        { "a zip with one byte of an entry changed",
          withBytesChanged (storedZip, "xxxxxxxx", "xxxxyxxx", scratch.getChildFile ("flipped.yts")),
          Pkg::Kind::toolSet, "does not match its check sum" },
        { "a stored zip entry claiming 10 of its 300 bytes",
          withClaimedSize (storedZip, "toolsets/X/take.wav", 10, scratch.getChildFile ("short-stored.yts")),
          Pkg::Kind::toolSet, "\"toolsets/X/take.wav\" holds more than the 10 bytes its directory claims" },
        { "a deflated zip entry claiming 10 of its 300 bytes",
          withClaimedSize (deflatedZip, "toolsets/X/take.wav", 10, scratch.getChildFile ("short-deflated.yts")),
          Pkg::Kind::toolSet, "\"toolsets/X/take.wav\" holds more than the 10 bytes its directory claims" },
        { "a deflated zip entry claiming more than it holds",
          withClaimedSize (deflatedZip, "toolsets/X/take.wav", 400, scratch.getChildFile ("long-deflated.yts")),
          Pkg::Kind::toolSet, "holds 300 of the 400 bytes" },
        { "a zip cut short", cutShort (storedZip, (size_t) storedZip.getSize() - 30, scratch.getChildFile ("cut.yts")),
          Pkg::Kind::toolSet, "damaged" },
        { "garbage", garbage, Pkg::Kind::toolSet, "no zip directory" },
        { "an empty file", empty, Pkg::Kind::rhythm, "it is empty" },
        { "a container cut short",
          cutShort (container, (size_t) container.getSize() - 200, scratch.getChildFile ("cut-container.yts")),
          Pkg::Kind::toolSet, "is damaged" },
        { "a zip entry climbing out with ..",
          makeZip (scratch.getChildFile ("climb.yts"),
                   { { "toolsets/X.xml", goodDoc }, { "toolsets/../../outside/target.txt", "owned" } }, scratch),
          Pkg::Kind::toolSet, "outside" },
        { "an absolute zip entry",
          makeZip (
              scratch.getChildFile ("abs.yts"),
              { { "toolsets/X.xml", goodDoc }, { outside.getChildFile ("target.txt").getFullPathName(), "owned" } },
              scratch),
          Pkg::Kind::toolSet, "not a relative path" },
        { "a zip entry that is a symbolic link",
          makeZip (scratch.getChildFile ("link.yts"),
                   { { "toolsets/X.xml", goodDoc }, { "toolsets/X", "->" + outside.getFullPathName() } }, scratch),
          Pkg::Kind::toolSet, "symbolic link" },
        { "a zip entry named after a home folder",
          makeZip (scratch.getChildFile ("tilde.yrp"), { { "song/~root.xml", songXml ("S", {}) } }, scratch),
          Pkg::Kind::rhythm, "~root" },
        { "a pattern whose MIDI file lies outside its folder",
          makeZip (scratch.getChildFile ("pattern.yrp"),
                   { { "song/S.xml", songXml ("S", { "P" }) },
                     { "rhythm/P.xml", patternXml ("P", "../../outside/target.txt") } },
                   scratch),
          Pkg::Kind::rhythm, "outside its folder" },
        { "a container entry named ..", dotDot, Pkg::Kind::toolSet, "not a readable" },
    };

    const auto before = home.userTree();
    const auto beforeOutside = treeOf (outside);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedQuestions q;
        // Two Overwrite answers let any clash question through, so each refusal must come from the
        // package checks and not from a Cancel.
        q.answers = { ScriptedQuestions::overwrite, ScriptedQuestions::overwrite };
        const auto result = home.import (c.package, c.kind, q);
        EXPECT_EQ (result.outcome, Pkg::Outcome::invalidPackage);
        EXPECT_TRUE (result.error.contains (c.reason)) << result.error;
        // The message names the package's file as well as the reason, and must fit on one line.
        EXPECT_TRUE (result.error.contains (c.package.getFileName())) << result.error;
        EXPECT_FALSE (result.error.containsAnyOf ("\r\n")) << "one line";
        // Nothing in the user folders or in outside may change, and target.txt keeps its text.
        EXPECT_EQ (home.userTree(), before);
        EXPECT_EQ (treeOf (outside), beforeOutside);
        EXPECT_EQ (outside.getChildFile ("target.txt").loadFileAsString(), "keep");
    }
}

TEST (ToolSetPackage, AZipClaimingMoreThanTheDiskHoldsIsRefusedBeforeAnythingIsWritten)
{
    Home home;
    const auto scratch = home.scratch.get();
    const juce::String goodDoc = "<ToolSet/>";

    // Entries of a few bytes, each claiming almost 4 GB in the zip's directory; as many as it
    // takes to claim more than the disk has free.
    const auto free = scratch.getBytesFreeOnVolume();
    // The volume is asked for its free bytes once; the claims below are sized against that figure.
    ASSERT_GT (free, 0);
    // 0xfffffff0 is just under the largest value the 32-bit size field holds, close to 4 GB per
    // entry.
    const juce::int64 claimed = 0xfffffff0LL;
    // Two more entries than fit into the free space: with 100 GB free, 100e9 / 4294967280 gives
    // 23, and 25 entries claim about 107 GB.
    const int count = (int) (free / claimed) + 2;
    std::vector<std::pair<juce::String, juce::String>> entries;

    // Each entry truly holds only "RIFF", so the zip itself stays small.
    for (int i = 0; i < count; ++i)
        entries.push_back ({ "toolsets/Take" + juce::String (i) + ".wav", "RIFF" });

    const auto package = makeZip (scratch.getChildFile ("bomb.yts"), entries, scratch);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (package.loadFileAsData (bytes));
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    int patched = 0;

    // The uncompressed size of each entry in the central directory (signature PK 1 2, size at 24).
    for (size_t i = 0; i + 28 <= bytes.getSize(); ++i)
    {
        // Every central directory header gets the claimed size in its four bytes at offsets 24 to
        // 27.
        if (data[i] == 'P' && data[i + 1] == 'K' && data[i + 2] == 1 && data[i + 3] == 2)
        {
            for (int b = 0; b < 4; ++b)
                data[i + 24 + (size_t) b] = (juce::uint8) ((claimed >> (8 * b)) & 0xff);

            ++patched;
        }
    }

    // One patch per entry shows no other byte run was taken for a header.
    ASSERT_EQ (patched, count);
    ASSERT_TRUE (package.replaceWithData (bytes.getData(), bytes.getSize()));

    // Run directly, with no destination set, so only the unpacker's own checks apply.
    PackageUnpacker unpacker (package);
    ASSERT_TRUE (unpacker.getStatus().wasOk());
    const auto result = unpacker.run();

    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("more than the disk has free")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains (package.getFullPathName())) << result.getErrorMessage();
    // The unpacker's folder is empty: the claim was refused before any entry was written.
    EXPECT_TRUE (treeOf (unpacker.getFolder()).empty()) << "nothing was written";
}

TEST (ToolSetPackage, AFailedCopyLeavesTheUserFoldersAsTheyWere)
{
    Home source;
    JamSource jam (source);
    const auto package = source.scratch / "Jam.yts";
    ASSERT_TRUE (jam.exportTo (package).ok());

    // The Tool Set and the song would go in; the patterns cannot (a file stands where the rhythm
    // folder should be).
    Home home;
    // A user document Jam.xml clashes and Overwrite is answered, so the import would replace it.
    write (home.folders.toolSets.getChildFile ("Jam.xml"), "<Project><Name>Mine</Name></Project>");
    // A file takes the rhythm folder's place, so copying the patterns fails although the Tool Set
    // and song could have gone in.
    home.folders.rhythm.deleteRecursively();
    write (home.folders.rhythm, "not a folder");
    const auto before = home.userTree();

    ScriptedQuestions q;
    q.answers = { ScriptedQuestions::overwrite };
    const auto result = home.import (package, Pkg::Kind::toolSet, q);
    // The error names the rhythm path that could not be written.
    EXPECT_EQ (result.outcome, Pkg::Outcome::fileError);
    EXPECT_TRUE (result.error.contains (home.folders.rhythm.getFullPathName())) << result.error;
    // Nothing changed, and the trash is empty or absent, so the user's Jam.xml was not discarded
    // before the copy failed.
    EXPECT_EQ (home.userTree(), before);
    EXPECT_FALSE (
        home.trash.getFolder().getChildFile ("files").exists()
        && home.trash.getFolder().getChildFile ("files").getNumberOfChildFiles (juce::File::findFilesAndDirectories)
               > 0);
}

TEST (ToolSetPackage, ZipPackagesImportLikeContainers)
{
    Home home;
    // A zip whose folder entry ends in a slash and whose recording sits two levels below it.
    const auto zip = makeZip (home.scratch / "Zipped.yts",
                              { { "toolsets/Zipped.xml", "<Project><Name>Zipped</Name></Project>" },
                                { "toolsets/Zipped/", "" },
                                { "toolsets/Zipped/RecorderSetting/t.wav", "RIFF" } },
                              home.scratch.get());
    ScriptedQuestions q;
    const auto result = home.import (zip, Pkg::Kind::toolSet, q);
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_EQ (home.folders.toolSets.getChildFile ("Zipped/RecorderSetting/t.wav").loadFileAsString(), "RIFF");
}

TEST (ToolSetPackage, CancelledUnpackingStopsAndChangesNothing)
{
    Home home;
    std::vector<std::pair<juce::String, juce::String>> entries{ { "toolsets/Big.xml", "<Project/>" } };
    // Fifty entries of 1000 bytes each beside the document.
    for (int i = 0; i < 50; ++i)
        entries.push_back ({ "toolsets/Big/f" + juce::String (i), juce::String::repeatedString ("x", 1000) });
    const auto zip = makeZip (home.scratch / "Big.yts", entries, home.scratch.get());

    juce::File unpackedInto;
    ScriptedQuestions q;
    const auto before = home.userTree();
    // The last argument replaces the step that runs the unpacker: it notes the unpacker's folder,
    // asks it to stop before its thread starts, and returns the thread's result, which the import
    // is expected to report as cancelled.
    const auto result = Pkg::importPackage (zip, Pkg::Kind::toolSet, home.folders, q, &home.trash,
                                            [&] (PackageUnpacker& u)
                                            {
                                                unpackedInto = u.getFolder();
                                                PackageUnpackThread thread (u);
                                                u.requestStop();
                                                thread.startThread();
                                                thread.cancelProgressWindow(); // waits for the end
                                                EXPECT_TRUE (thread.isProgressEnd());
                                                return thread.getResult();
                                            });
    EXPECT_EQ (result.outcome, Pkg::Outcome::cancelled);
    EXPECT_EQ (home.userTree(), before);
    // The unpacking went into a private temporary folder, named with the prefix the test expects,
    // and the import removes it when it ends.
    EXPECT_TRUE (unpackedInto.getFileName().startsWith ("Qel Tools Temporary-"));
    EXPECT_FALSE (unpackedInto.exists()); // the private folder goes with the import
}

TEST (ToolSetPackage, EntryNamesAreCheckedBeforeUnpacking)
{
    // Each name with whether checkEntryName accepts it, which it shows by returning an empty
    // string. Plain relative paths pass, a trailing slash for a folder included; refused are an
    // empty name, an absolute path or a lone slash, any .. or . component, an empty component, a
    // backslash, a leading ~ and a drive letter.
    const std::pair<const char*, bool> names[] = {
        { "toolsets/Jam.xml", true },
        { "toolsets/Jam/", true },
        { "a/b/c.mid", true },
        { "", false },
        { "/etc/passwd", false },
        { "../x", false },
        { "a/../../x", false },
        { "a/./b", false },
        { "a//b", false },
        { "a\\..\\b", false },
        { "~user/x", false },
        { "C:/x", false },
        { "/", false },
    };

    for (const auto& [name, ok] : names)
        EXPECT_EQ (PackageUnpacker::checkEntryName (name).isEmpty(), ok) << name;
}

TEST (ToolSetPackage, AnOverwritingImportKilledAfterAnyRenameIsFinishedAtTheNextStart)
{
    Home source;
    JamSource jam (source);
    const auto package = source.scratch / "Jam.yts";
    ASSERT_TRUE (jam.exportTo (package).ok());

    // The run without interruption counts the commit's renames; each is then the one a kill
    // follows, in turn.
    int renames = 0;
    {
        Home home;
        write (home.folders.toolSets.getChildFile ("Jam.xml"), "<Project><Name>Mine</Name></Project>");
        write (home.folders.toolSets.getChildFile ("Jam/mine.wav"), "my take");
        ScriptedQuestions q;
        q.answers = { ScriptedQuestions::overwrite };
        // The hook is called with a number at each rename of the commit and lets it go on while it
        // returns true; counting the calls gives how many renames one import makes.
        Pkg::setCommitInterruption ([&renames] (int) { ++renames; return true; });
        ASSERT_TRUE (home.import (package, Pkg::Kind::toolSet, q).ok());
        // The hook is global, so it is cleared once the import is done and later imports run
        // without it.
        Pkg::setCommitInterruption (nullptr);
        EXPECT_EQ (Pkg::recoverInterruptedImports (home.folders, &home.trash), 0) << "a finished import leaves no journal";
    }
    ASSERT_GE (renames, 6) << "the document and the folder each step aside, move in, and go to the trash";

    for (int kill = 0; kill < renames; ++kill)
    {
        SCOPED_TRACE ("killed after rename " + juce::String (kill));
        Home home;
        write (home.folders.toolSets.getChildFile ("Jam.xml"), "<Project><Name>Mine</Name></Project>");
        write (home.folders.toolSets.getChildFile ("Jam/mine.wav"), "my take");
        ScriptedQuestions q;
        q.answers = { ScriptedQuestions::overwrite };
        // Returning false once the number reaches kill stops the commit there, so over the loop
        // every rename is in turn the last one done.
        Pkg::setCommitInterruption ([kill] (int n) { return n < kill; });
        EXPECT_FALSE (home.import (package, Pkg::Kind::toolSet, q).ok());
        Pkg::setCommitInterruption (nullptr);

        // The next start finishes it: the imported Tool Set whole in its place, the user's own in
        // the trash, nothing hidden left behind, and the log says what was done.
        EXPECT_EQ (Pkg::recoverInterruptedImports (home.folders, &home.trash), 1);
        YXMLDocument doc (home.folders.toolSets.getChildFile ("Jam.xml"));
        Project p;
        ASSERT_TRUE (p.ReadXML (doc.getRoot()));
        EXPECT_EQ (p.Name, "Jam");
        EXPECT_EQ (treeOf (home.folders.toolSets.getChildFile ("Jam")), treeOf (jam.folder));

        const auto trashed = treeOf (home.trash.getFolder().getChildFile ("files"));
        // The trash is searched by content, so the user's document and recording are found
        // whatever paths the trash gives them.
        bool mineKept = false, documentKept = false;
        for (const auto& [path, content] : trashed)
        {
            mineKept = mineKept || (path.endsWith ("/mine.wav") && content == "my take");
            documentKept = documentKept || content.contains ("<Name>Mine</Name>");
        }
        EXPECT_TRUE (mineKept) << "the user's recording is in the trash";
        EXPECT_TRUE (documentKept) << "the user's document is in the trash";

        // No file or folder whose name starts with a dot may be left in the toolsets folder, at
        // the top or deeper.
        for (const auto& [path, content] : treeOf (home.folders.toolSets))
            EXPECT_FALSE (path.startsWith (".") || path.contains ("/.")) << "left behind: " << path;

        EXPECT_EQ (Pkg::recoverInterruptedImports (home.folders, &home.trash), 0) << "the journal is gone";
    }
}

TEST (ToolSetPackage, ExportEndsWithThePackageOrTheReasonWhateverTheToolSetHolds)
{
    // 300 * 1000 * 1000 bytes; truncate extends an empty file to this size, and it reads back as
    // zeros.
    constexpr juce::int64 takeBytes = 300 * 1000 * 1000;

    struct Case
    {
        const char* what;
        std::function<void (const juce::File& folder)> add;
        const char* refusal; // a part of the reason; none when it exports
    };

    // The 300 MB take must export; 65 nested folders, a backslash in a name and a name that is not
    // UTF-8 must each be refused with the reason given.
    const Case cases[] = {
        { "a 300 MB take",
          [] (const juce::File& folder)
          {
              const auto take = folder.getChildFile ("RecorderSetting/Take-300MB.wav");
              ASSERT_TRUE (take.create());
              ASSERT_EQ (::truncate (take.getFullPathName().toRawUTF8(), takeBytes), 0);
          },
          nullptr },
        { "65 nested folders",
          [] (const juce::File& folder)
          {
              auto deep = folder;
              for (int i = 0; i < 65; ++i)
                  deep = deep.getChildFile ("d");
              write (deep.getChildFile ("take.wav"), "RIFF deep");
          },
          "folders are nested more than 64 deep" },
        { "a name with a backslash",
          [] (const juce::File& folder) { rawFile (folder.getChildFile ("RecorderSetting"), "take\\1.wav", "RIFF"); },
          "it holds a backslash" },
        { "a name that is not UTF-8",
          [] (const juce::File& folder) { rawFile (folder.getChildFile ("RecorderSetting"), "take\xe9.wav", "RIFF"); },
          "its name is not valid UTF-8" },
    };

    // The baseline, measured here: exporting the Tool Set as it is, and copying what the largest
    // case adds once (an export reads every file and writes it twice).
    double plainSeconds = 0, copySeconds = 0;
    {
        // The baseline, timed on this machine: one export of the plain Tool Set and one copy of a
        // 300 MB file.
        Home home;
        JamSource jam (home);
        plainSeconds = secondsOf ([&] { ASSERT_TRUE (jam.exportTo (home.scratch / "Plain.yts").ok()); });
        const auto big = home.scratch / "big.wav";
        ASSERT_TRUE (big.create());
        ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), takeBytes), 0);
        copySeconds = secondsOf ([&] { ASSERT_TRUE (FileKeeping::copyRegularFile (big, home.scratch / "copy.wav")); });
    }

    const auto workFoldersBefore = ownWorkFolders();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Home home;
        JamSource jam (home);
        c.add (jam.folder);
        const auto package = home.scratch / "Jam.yts";
        Pkg::Result result;

        const auto seconds = secondsOf ([&] { result = jam.exportTo (package); });
        // Twenty times a plain export plus two copies: with a plain export of 0.1 s and a copy of
        // 0.5 s, each case must end within 22 s.
        EXPECT_LT (seconds, 20 * (plainSeconds + 2 * copySeconds)) << "it ends, and within a few copies' time";
        // The work-folder count matches the one taken before the cases, whether the export
        // succeeds or is refused.
        EXPECT_EQ (ownWorkFolders(), workFoldersBefore) << "the private folder goes with the export";

        if (c.refusal == nullptr)
        {
            ASSERT_TRUE (result.ok()) << result.error;
            juce::int64 stored = -1;
            // The take is looked up by its stored path and must be stored at its full size.
            ArchiveReader::forEachEntry (package,
                                         [&] (const ArchiveReader::Entry& e)
                                         {
                                             if (e.path == "toolsets/Jam/RecorderSetting/Take-300MB.wav")
                                                 stored = e.size;
                                         });
            EXPECT_EQ (stored, takeBytes);
        }
        else
        {
            EXPECT_EQ (result.outcome, Pkg::Outcome::fileError);
            EXPECT_TRUE (result.error.contains (c.refusal)) << result.error;
            // The reason names the Tool Set's own folder, not the path of the private work folder.
            EXPECT_TRUE (result.error.contains (jam.folder.getFullPathName()))
                << "names the Tool Set's own folder: " << result.error;
            EXPECT_FALSE (result.error.contains (Temporaries::workFolderPrefix)) << result.error;
            EXPECT_FALSE (package.exists());
        }
    }
}

TEST (ToolSetPackage, APackageClaimingMoreThanItCouldHoldIsRefusedBeforeAnythingIsWritten)
{
    Home home;
    const auto scratch = home.scratch.get();

    // Deflated zeros: a small package whose entries truly unpack to far more than its size.
    const auto zeros = juce::String::repeatedString ("0", 2 * 1024 * 1024);
    // 2 MiB of the character 0, deflated at level 9.
    const auto expanding =
        makeZip (scratch.getChildFile ("zeros.yts"),
                 { { "toolsets/Z.xml", "<Project/>" }, { "toolsets/Z/take.wav", zeros } }, scratch, 9);
    // The package is so small that maxExpansion times its size is still under what it truly
    // unpacks to, so the expansion limit must refuse it.
    ASSERT_LT (expanding.getSize() * PackageUnpacker::maxExpansion, 2 * 1024 * 1024);

    // Two entries claiming 2.25 GiB each in the directory.
    const auto small =
        makeZip (scratch.getChildFile ("claims.yts"),
                 { { "toolsets/C.xml", "<Project/>" }, { "toolsets/C/a.wav", "RIFF" }, { "toolsets/C/b.wav", "RIFF" } },
                 scratch, 9);
    // 0x90000000 is 2.25 GiB; two such entries claim 4.5 GiB in all, over the 4096 MB limit.
    auto huge = withClaimedSize (small, "toolsets/C/a.wav", 0x90000000u, scratch.getChildFile ("huge1.yts"));
    huge = withClaimedSize (huge, "toolsets/C/b.wav", 0x90000000u, scratch.getChildFile ("huge.yts"));
    const auto free = scratch.getBytesFreeOnVolume();
    // Room for both entries twice, unpacked and copied into the user folders, plus the spare
    // bytes; without that room the free-space refusal is the one expected.
    const bool roomForTwoCopies = free > 2 * (juce::int64) 0x90000000u * 2 + PackageUnpacker::spareDiskBytes;

    const struct
    {
        const char* what;
        juce::File package;
        const char* reason;
    } cases[] = {
        { "more than 100 times its own size", expanding, "more than 100 times the package's own size" },
        { "more than 4 GiB", huge, roomForTwoCopies ? "more than the 4096 MB a package may hold" : "disk has free" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PackageUnpacker unpacker (c.package);
        // With the user folders as destination, the copy into them is counted too.
        unpacker.setDestination (home.folders.toolSets);
        ASSERT_TRUE (unpacker.getStatus().wasOk());
        const auto result = unpacker.run();
        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (c.package.getFullPathName())) << result.getErrorMessage();
        EXPECT_TRUE (treeOf (unpacker.getFolder()).empty()) << "nothing was written";
    }
}

TEST (ToolSetPackage, BothCopiesOfAPackageAreCountedAgainstTheFreeSpace)
{
    Home home;
    const auto scratch = home.scratch.get();

    // Entries claiming, all together, about three quarters of what the disk has free: one copy
    // fits, two do not.
    const auto free = scratch.getBytesFreeOnVolume() - PackageUnpacker::spareDiskBytes;
    ASSERT_GT (free, 0);
    // Each claim is the smaller of 0xf0000000 and three quarters of the free space, and count how
    // many fit in those three quarters, at least one: with 100 GB free that is 4026531840 bytes 18
    // times, about 72.5 GB, under 100 GB but 145 GB when doubled.
    const juce::int64 claimed = juce::jmin ((juce::int64) 0xf0000000LL, free * 3 / 4);
    const int count = (int) juce::jmax ((juce::int64) 1, free * 3 / 4 / claimed);
    const auto declared = claimed * count;
    ASSERT_LT (declared, free);
    ASSERT_GT (2 * declared, free);

    std::vector<std::pair<juce::String, juce::String>> entries{ { "toolsets/T.xml", "<Project/>" } };
    for (int i = 0; i < count; ++i)
        entries.push_back ({ "toolsets/T/take" + juce::String (i) + ".wav", "RIFF" });
    // Deflated at level 9, then each take's claim is patched into a new copy, t1 to tN; the last
    // copy carries every claim.
    auto package = makeZip (scratch.getChildFile ("t0.yts"), entries, scratch, 9);
    for (int i = 0; i < count; ++i)
        package = withClaimedSize (package, "toolsets/T/take" + juce::String (i) + ".wav", (juce::uint32) claimed,
                                   scratch.getChildFile ("t" + juce::String (i + 1) + ".yts"));

    // Unpacked alone it would fit (it is refused for another reason); with its copy into the user
    // folders on the same disk it does not.
    {
        // With no destination only one copy is counted and it fits, so the refusal must come from
        // another check.
        PackageUnpacker alone (package);
        const auto result = alone.run();
        ASSERT_TRUE (result.failed());
        EXPECT_FALSE (result.getErrorMessage().contains ("disk has free")) << result.getErrorMessage();
    }

    // With a destination on the same disk both copies are counted, and the message says so.
    PackageUnpacker unpacker (package);
    unpacker.setDestination (home.folders.toolSets);
    const auto result = unpacker.run();
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("with its copy into the user folders")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains ("more than the disk has free")) << result.getErrorMessage();
    EXPECT_TRUE (treeOf (unpacker.getFolder()).empty()) << "nothing was written";
}
