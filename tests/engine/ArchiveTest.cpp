// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/ArchiveReader.h"
#include "lib/ArchiveWriter.h"

#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/** A private folder for one test, removed afterwards. */
struct Scratch
{
    // createTempFile only picks an unused name in the temporary folder; the directory itself is
    // made here.
    Scratch()
        : root (juce::File::createTempFile ("qel-archive-test"))
    {
        root.createDirectory();
    }

    ~Scratch() { root.deleteRecursively(); }

    // Creates any missing parent folders first, so a path such as "tree/sub/deeper/leaf.xml"
    // builds its whole chain before the text is written.
    juce::File file (const juce::String& path, const juce::String& text) const
    {
        const auto f = root.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    juce::File root;
};

// Reads four bytes at offset as a little-endian signed integer, the form the archive uses for its
// counts, offsets and sizes.
juce::int32 intAt (const juce::MemoryBlock& data, size_t offset)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data.getData()) + offset);
}

// MemoryOutputStream::writeInt writes little-endian, so this is the inverse of intAt. It
// overwrites one field of a packed archive in place.
void setInt (juce::MemoryBlock& data, size_t offset, juce::int32 value)
{
    juce::MemoryOutputStream bytes;
    bytes.writeInt (value);
    data.copyFrom (bytes.getData(), (int) offset, 4);
}

/** The zero-terminated text at `offset` within a 512-byte field; "<unterminated>" otherwise. */
juce::String nameAt (const juce::MemoryBlock& data, size_t offset)
{
    const auto* p = static_cast<const char*> (data.getData()) + offset;
    // memchr searches only the 512 bytes of the field, so a name that fills it without a zero
    // gives the marker text instead of reading further.
    const auto* end = static_cast<const char*> (std::memchr (p, 0, 512));
    return end == nullptr ? juce::String ("<unterminated>") : juce::String::fromUTF8 (p, (int) (end - p));
}

/** Fills the 512-byte name field at `offset` with `name`, then zeros. */
void setName (juce::MemoryBlock& data, size_t offset, const char* name)
{
    auto* p = static_cast<char*> (data.getData()) + offset;
    std::memset (p, 0, 512);
    std::memcpy (p, name, std::strlen (name));
}

bool allZero (const juce::MemoryBlock& data, size_t from, size_t to)
{
    for (auto i = from; i < to; ++i)
        if (data[i] != 0)
            return false;

    return true;
}

/** Every file and folder under `folder` as relative paths with their contents ("<dir>" for folders). */
std::map<juce::String, juce::String> treeOf (const juce::File& folder)
{
    std::map<juce::String, juce::String> tree;

    // Walks recursively and includes folders, so empty folders appear as "<dir>". Two trees
    // compare equal only when their names, nesting and every file's text match.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& f = entry.getFile();
        tree[f.getRelativePathFrom (folder)] = f.isDirectory() ? juce::String ("<dir>") : f.loadFileAsString();
    }

    return tree;
}

/** Creates `folder`/`name` holding `text`, with `name` taken as bytes (it need not be UTF-8). */
void rawFile (const juce::File& folder, const char* name, const char* text)
{
    folder.createDirectory();
    // The name is joined as raw bytes and opened with POSIX calls, so its bytes reach the file
    // system exactly as given, valid UTF-8 or not.
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0) << path;
    EXPECT_EQ (::write (fd, text, std::strlen (text)), (ssize_t) std::strlen (text));
    ::close (fd);
}

juce::MemoryBlock pack (const juce::File& folder, const juce::File& target)
{
    // A failed pack only fails the test; the function still returns whatever the target file
    // holds.
    EXPECT_TRUE (ArchiveWriter().archive (folder, target));
    juce::MemoryBlock data;
    target.loadFileAsData (data);
    return data;
}

/** Offsets in the archive of this tree (contents in name order):
        sub/f.txt "abc", z.txt "hello"
    root record 56, its entries 576 (sub) and 1104 (z.txt); sub's record 1632 with its entry at
    2152; "abc" at 2680, "hello" at 2683; 2688 bytes in all. */
struct SmallArchive
{
    // Every entry is 528 bytes and every folder record's header 520. So 576 = 56 + 520, 1104 = 576
    // + 528, 1632 = 1104 + 528 and 2152 = 1632 + 520, and the 3 and 5 content bytes end at 2688.
    static constexpr size_t root = 56, subEntry = 576, zEntry = 1104, subRecord = 1632, fEntry = 2152, fContent = 2680,
                            zContent = 2683, length = 2688;

    static juce::MemoryBlock make (const Scratch& scratch)
    {
        const auto folder = scratch.root.getChildFile ("small");
        folder.getChildFile ("sub").createDirectory();
        folder.getChildFile ("sub/f.txt").replaceWithText ("abc");
        folder.getChildFile ("z.txt").replaceWithText ("hello");
        return pack (folder, scratch.root.getChildFile ("small.yrc"));
    }
};

/** Record and entry bytes built by hand: a chain of `depth` folders, each holding the next. */
juce::MemoryBlock nestedArchive (int depth)
{
    // The innermost record has a zeroed 512-byte name, an entry count of 0 and a first-entry
    // offset of 520, which points just past its own header.
    juce::MemoryBlock record;
    juce::MemoryOutputStream emptyRecord;
    emptyRecord.writeRepeatedByte (0, 512);
    emptyRecord.writeInt (0);
    emptyRecord.writeInt (520);
    record = emptyRecord.getMemoryBlock();

    for (int level = 0; level < depth; ++level)
    {
        juce::MemoryOutputStream out;
        out.write ("d", 1);
        out.writeRepeatedByte (0, 511);
        out.writeInt (1);
        out.writeInt (520);
        out.writeInt (1); // a folder
        out.write ("d", 1);
        out.writeRepeatedByte (0, 511);
        out.writeInt (528);
        out.writeInt ((int) record.getSize());
        out.writeInt (528);
        out << record;
        record = out.getMemoryBlock();
    }

    // The header is the 44-character signature, four zero bytes and the version text, then 56, the
    // root record's offset, which is exactly where the record follows.
    juce::MemoryOutputStream archive;
    archive << "YOSK QEL       ARCHIVE DATA VER1000         ";
    archive.writeRepeatedByte (0, 4);
    archive << "1000";
    archive.writeInt (56);
    archive << record;
    return archive.getMemoryBlock();
}
} // namespace

TEST (ArchiveWriter, EmptyFolderGivesHeaderAndEmptyRootRecord)
{
    Scratch scratch;
    scratch.root.getChildFile ("empty").createDirectory();
    const auto data = pack (scratch.root.getChildFile ("empty"), scratch.root.getChildFile ("e.yrc"));

    // 576 bytes: the 56-byte header plus a root record of 520 bytes holding no entries.
    ASSERT_EQ (data.getSize(), 576u);
    // nameAt stops at byte 44, the first of the four zeros that end the signature. The version
    // text follows at 48 and the root offset at 52.
    EXPECT_EQ (nameAt (data, 0), "YOSK QEL       ARCHIVE DATA VER1000         ");
    EXPECT_TRUE (allZero (data, 44, 48));
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + 48, 4), "1000");
    EXPECT_EQ (intAt (data, 52), 56);
    EXPECT_EQ (nameAt (data, 56), "ROOT");
    // The root's name field holds "ROOT" followed by zeros up to its 512-byte end.
    EXPECT_TRUE (allZero (data, 56 + 4, 56 + 512));
    EXPECT_EQ (intAt (data, 56 + 512), 0);
    EXPECT_EQ (intAt (data, 56 + 516), 520);
    EXPECT_TRUE (ArchiveReader::isArchive (scratch.root.getChildFile ("e.yrc")));
}

TEST (ArchiveWriter, OneFileGivesOneEntryFollowedByItsBytes)
{
    Scratch scratch;
    scratch.file ("one/abc.bin", "xyz");
    const auto data = pack (scratch.root.getChildFile ("one"), scratch.root.getChildFile ("one.yrc"));

    // 1107 = 576 for the header and root, 528 for the single entry and 3 content bytes.
    ASSERT_EQ (data.getSize(), 1107u);
    EXPECT_EQ (intAt (data, 56 + 512), 1);
    EXPECT_EQ (intAt (data, 56 + 516), 520);

    // The first entry lies 520 bytes past the root record at 56.
    const size_t entry = 56 + 520;
    EXPECT_EQ (intAt (data, entry), 0) << "a file";
    EXPECT_EQ (nameAt (data, entry + 4), "abc.bin");
    // "abc.bin" takes 7 bytes plus its terminating zero, so from entry + 12 to the end of the name
    // field at entry + 516 everything is zero.
    EXPECT_TRUE (allZero (data, entry + 4 + 8, entry + 516));
    // Content and next-entry offsets count from the entry's own start, so 528 lands right after
    // this 528-byte entry, at 1104.
    EXPECT_EQ (intAt (data, entry + 516), 528) << "content right after the only entry";
    EXPECT_EQ (intAt (data, entry + 520), 3);
    EXPECT_EQ (intAt (data, entry + 524), 528);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + 1104, 3), "xyz");
}

TEST (ArchiveWriter, NestedTreeRoundTripsThroughExtractAllAndPacksReproducibly)
{
    Scratch scratch;
    const auto tree = scratch.root.getChildFile ("tree");
    scratch.file ("tree/b.txt", "bee");
    scratch.file ("tree/a.txt", "a");
    scratch.file ("tree/.hidden", "secret");
    scratch.file ("tree/empty.dat", "");
    scratch.file ("tree/sub/deeper/leaf.xml", "<Leaf/>");
    scratch.file (juce::String::fromUTF8 ("tree/sub/\xc3\x9cn\xc3\xaf"
                                          "code n\xc3\xa4me.txt"),
                  juce::String::fromUTF8 ("\xc3\xbc"));
    tree.getChildFile ("emptyfolder").createDirectory();

    // 10 × 2 + 90 × 3 + 900 × 4 + 9000 × 5 = 48890 characters, far larger than the other files in
    // the tree.
    juce::String big;
    for (int i = 0; i < 10000; ++i)
        big << i << ',';
    scratch.file ("tree/sub/big.csv", big);

    const auto archive = scratch.root.getChildFile ("tree.yrc");
    const auto first = pack (tree, archive);

    const auto out = scratch.root.getChildFile ("out");
    ASSERT_TRUE (ArchiveReader::extractAll (archive, out));
    EXPECT_EQ (treeOf (out), treeOf (tree));

    // The same tree packs to the same bytes, children in name order.
    EXPECT_EQ (pack (tree, scratch.root.getChildFile ("again.yrc")), first);
    juce::StringArray rootNames;
    // The root's entries are consecutive, so entry i's name sits at 576 + 528·i + 4.
    for (int i = 0; i < intAt (first, 56 + 512); ++i)
        rootNames.add (nameAt (first, 56 + 520 + 528 * (size_t) i + 4));
    // Names sort by their bytes, which puts ".hidden" first and mixes folders in among files.
    EXPECT_EQ (rootNames, juce::StringArray ({".hidden", "a.txt", "b.txt", "empty.dat", "emptyfolder", "sub"}));

    // The listing walks the same tree, folders before their contents.
    juce::StringArray listed;
    EXPECT_TRUE (
        ArchiveReader::forEachEntry (archive, [&] (const ArchiveReader::Entry& e)
                                     { listed.add (e.path + (e.isFolder ? "/" : " " + juce::String (e.size))); }));
    // The walk is depth-first, reporting each folder with a trailing slash before its contents and
    // each file with its size in bytes.
    EXPECT_EQ (listed.joinIntoString (";"), ".hidden 6;a.txt 1;b.txt 3;empty.dat 0;emptyfolder/;sub/;sub/big.csv " +
                                                juce::String (big.length()) + ";sub/deeper/;sub/deeper/leaf.xml 7;" +
                                                juce::String::fromUTF8 ("sub/\xc3\x9cn\xc3\xaf"
                                                                        "code n\xc3\xa4me.txt 2"));
}

TEST (ArchiveWriter, RefusesWhatItCannotStoreFaithfullyAndKeepsTheOldTarget)
{
    struct Case
    {
        const char* what;
        std::function<juce::File (const Scratch&)> makeFolder;
    };

    // Each case builds a folder the writer must refuse; the target already holds "old archive",
    // which must survive every refusal.
    const Case cases[] = {
        {"missing folder", [] (const Scratch& s) { return s.root.getChildFile ("nowhere"); }},
        {"a file, not a folder", [] (const Scratch& s) { return s.file ("plain.txt", "x"); }},
        {"a file of 2 GiB, more than a position in the archive can reach",
         [] (const Scratch& s)
         {
             const auto big = s.file ("big/huge.bin", "");
             // truncate makes a sparse file of 2^31 bytes without writing them, one more than the
             // largest signed 32-bit value.
             EXPECT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) 1 << 31), 0);
             return big.getParentDirectory();
         }},
        {"a socket, which cannot be read",
         [] (const Scratch& s)
         {
             s.file ("sock/ok.txt", "fine");
             const auto path = s.root.getChildFile ("sock/s").getFullPathName();
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // Copies at most sizeof (sun_path) - 1 bytes, so the zero left by the
             // value-initialisation of address still ends the path.
             std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
             const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
             EXPECT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
             ::close (fd);
             return s.root.getChildFile ("sock");
         }},
        {"a name that is not UTF-8 (two such names would unpack into one file)",
         [] (const Scratch& s)
         {
             s.file ("latin/ok.txt", "fine");
             rawFile (s.root.getChildFile ("latin"), "b\xe9.txt", "e acute");
             rawFile (s.root.getChildFile ("latin"), "b\xe8.txt", "e grave");
             return s.root.getChildFile ("latin");
         }},
        {"a name starting with the bytes FF FE",
         [] (const Scratch& s)
         {
             rawFile (s.root.getChildFile ("bom").getChildFile ("sub"), "\xff\xfex", "utf-16?");
             return s.root.getChildFile ("bom");
         }},
        {"a name with a backslash, which readers refuse",
         [] (const Scratch& s)
         {
             rawFile (s.root.getChildFile ("slash"), "a\\b.txt", "x");
             return s.root.getChildFile ("slash");
         }},
        {"folders nested deeper than a reader accepts",
         [] (const Scratch& s)
         {
             // Seventy levels of "d" under "deep", above the 64 levels that the reader's nesting
             // case below names.
             juce::String path = "deep";
             for (int i = 0; i < 70; ++i)
                 path << "/d";
             s.root.getChildFile (path).createDirectory();
             return s.root.getChildFile ("deep");
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Scratch scratch;
        const auto target = scratch.file ("out/target.yrc", "old archive");

        QelTest::LogCapture log;
        // A refusal must write nothing to the target and must log its reason as the last line.
        EXPECT_FALSE (ArchiveWriter().archive (c.makeFolder (scratch), target));
        EXPECT_EQ (target.loadFileAsString(), "old archive");
        ASSERT_FALSE (log.lines.isEmpty());
        EXPECT_TRUE (log.lines[log.lines.size() - 1].startsWith ("Archiver: ")) << "the reason, on one line";
        EXPECT_FALSE (log.lines[log.lines.size() - 1].containsAnyOf ("\r\n"));
        // The "*" pattern counts hidden names too, so any temporary file left beside the target
        // would make this 2.
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
            << "no temporary file is left";
    }
}

TEST (ArchiveWriter, LeavesSymbolicLinksOut)
{
    Scratch scratch;
    const auto outside = scratch.file ("outside/secret.txt", "not for the archive");
    scratch.file ("tree/real.txt", "real");
    // One link to a file and one to a folder, both pointing outside the tree; only real.txt may
    // come back out.
    ASSERT_TRUE (outside.createSymbolicLink (scratch.root.getChildFile ("tree/link.txt"), true));
    ASSERT_TRUE (outside.getParentDirectory().createSymbolicLink (scratch.root.getChildFile ("tree/linkdir"), true));

    const auto archive = scratch.root.getChildFile ("tree.yrc");
    pack (scratch.root.getChildFile ("tree"), archive);
    const auto out = scratch.root.getChildFile ("out");
    ASSERT_TRUE (ArchiveReader::extractAll (archive, out));
    EXPECT_EQ (treeOf (out), (std::map<juce::String, juce::String>{{"real.txt", "real"}}));
}

TEST (ArchiveReader, GetBinaryFindsEntriesByPathThroughTheArchive)
{
    Scratch scratch;
    scratch.file ("res/resource/img.png", "PNGDATA");
    scratch.file ("res/resource/Knob.PNG", "knob");
    scratch.file ("res/resource/empty.png", "");
    scratch.file ("res/top.txt", "top");
    const auto unicodeName = juce::String::fromUTF8 ("\xc3\x9cn\xc3\xaf.png");
    scratch.file ("res/resource/" + unicodeName, "u");
    const auto archive = scratch.root.getChildFile ("resources/x.yrc");
    archive.getParentDirectory().createDirectory();
    pack (scratch.root.getChildFile ("res"), archive);
    const auto plain = scratch.file ("resources/plain.txt", "plain file");

    struct Case
    {
        juce::String path;
        bool found;
        juce::String content;
    };

    const auto base = archive.getFullPathName();
    // Each path runs through the archive file as if it were a folder. Matching ignores case, so
    // "RESOURCE/IMG.png" finds img.png and "knob.png" finds Knob.PNG.
    const Case cases[] = {
        {base + "/resource/img.png", true, "PNGDATA"},
        {base + "/RESOURCE/IMG.png", true, "PNGDATA"},
        {base + "/resource/knob.png", true, "knob"},
        {base + "/top.txt", true, "top"},
        {base + "/Resource/" + unicodeName, true, "u"},
        {base + "/resource/empty.png", false, ""},
        {base + "/resource/missing.png", false, ""},
        {base + "/nothing/img.png", false, ""},
        {base + "/resource/img.png/deeper", false, ""},
        {plain.getFullPathName(), true, "plain file"},
        {plain.getFullPathName() + "/inside", false, ""}, // not an archive
        {scratch.root.getChildFile ("resources/none.yrc/resource/img.png").getFullPathName(), false, ""},
        {"relative/x.yrc/resource/img.png", false, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        juce::MemoryBlock data;
        // Starts at -1, so a failed lookup is seen to reset size to 0.
        int size = -1;
        EXPECT_EQ (ArchiveReader::getBinary (c.path, data, size), c.found);

        // An empty entry counts as not found. A path naming the ordinary file beside the archive
        // returns that file's bytes, while a path below that file, below a missing archive, or a
        // relative path finds nothing.
        if (c.found)
        {
            EXPECT_EQ (size, c.content.length());
            EXPECT_EQ (data.toString(), c.content);
        }
        else
            EXPECT_EQ (size, 0);
    }

    EXPECT_EQ (ArchiveReader::createString (base + "/top.txt"), "top");
    EXPECT_EQ (ArchiveReader::createString (base + "/absent.txt"), "");
    // "PNGDATA" is found but cannot be decoded, so createImage returns an invalid image.
    EXPECT_FALSE (ArchiveReader::createImage (base + "/resource/img.png").isValid()) << "not a decodable image";

    // The empty entry is unpacked as an empty file all the same.
    const auto out = scratch.root.getChildFile ("out");
    // extractAll writes a zero-length file for the entry that getBinary reported as not found.
    ASSERT_TRUE (ArchiveReader::extractAll (archive, out));
    EXPECT_TRUE (out.getChildFile ("resource/empty.png").existsAsFile());
    EXPECT_EQ (out.getChildFile ("resource/empty.png").getSize(), 0);
}

TEST (ArchiveReader, CorruptArchivesAreRefusedWithoutWritingOutsideTheTarget)
{
    using S = SmallArchive;

    struct Case
    {
        const char* what;
        std::function<void (juce::MemoryBlock&)> corrupt;
    };

    // Each helper returns a corruption step: cut the file short, overwrite one 4-byte field, or
    // refill one 512-byte name.
    const auto truncateTo = [] (size_t length) { return [length] (juce::MemoryBlock& d) { d.setSize (length); }; };
    const auto intAtTo = [] (size_t offset, juce::int32 value)
    { return [offset, value] (juce::MemoryBlock& d) { setInt (d, offset, value); }; };
    const auto nameAtTo = [] (size_t offset, const char* name)
    { return [offset, name] (juce::MemoryBlock& d) { setName (d, offset, name); }; };

    // Within an entry the name is at +4, the content offset at +516, the size at +520 and the
    // next-entry offset at +524. For example, "two entries sharing content" sets z.txt's offset to
    // 1632 - 1104 = 528, aiming its five bytes at sub's record.
    const Case cases[] = {
        {"truncated in the last content", truncateTo (S::length - 2)},
        {"truncated in the entry table", truncateTo (S::zEntry + 100)},
        {"truncated header", truncateTo (50)},
        {"wrong signature", [] (juce::MemoryBlock& d) { d[3] = 'X'; }},
        {"root record past the end", intAtTo (52, 1 << 20)},
        {"root record inside the header", intAtTo (52, 4)},
        {"negative entry count", intAtTo (S::root + 512, -1)},
        {"entry count beyond the record", intAtTo (S::root + 512, 3)},
        {"huge entry count", intAtTo (S::root + 512, 0x7fffffff)},
        {"first entry inside the record header", intAtTo (S::root + 516, 4)},
        {"first entry past the end", intAtTo (S::root + 516, 0x7fffff00)},
        {"next entry overlapping", intAtTo (S::subEntry + 524, 8)},
        {"content past the end", intAtTo (S::zEntry + 516, 100000)},
        {"content before the record", intAtTo (S::zEntry + 516, -2000)},
        {"negative size", intAtTo (S::zEntry + 520, -5)},
        {"size past the end", intAtTo (S::zEntry + 520, 6)},
        {"folder size past its parent", intAtTo (S::subEntry + 520, 5000)},
        {"folder smaller than a record", intAtTo (S::subEntry + 520, 100)},
        {"two entries sharing content", intAtTo (S::zEntry + 516, (int) (S::subRecord - S::zEntry))},
        {"folder holding itself",
         [] (juce::MemoryBlock& d)
         {
             // Sub's content now starts at 56 - 576 = -520 from its entry, which is the root
             // record, and spans 2688 - 56 = 2632 bytes, so sub contains itself.
             setInt (d, S::subEntry + 516, (int) (S::root - S::subEntry));
             setInt (d, S::subEntry + 520, (int) (S::length - S::root));
         }},
        {"name ..", nameAtTo (S::subEntry + 4, "..")},
        {"name .", nameAtTo (S::subEntry + 4, ".")},
        {"empty name", nameAtTo (S::zEntry + 4, "")},
        {"absolute name", nameAtTo (S::zEntry + 4, "/tmp/qel-archive-escape")},
        {"name with a separator", nameAtTo (S::zEntry + 4, "../escaped.txt")},
        {"name with a backslash", nameAtTo (S::zEntry + 4, "a\\b")},
        {"nested name ..", nameAtTo (S::fEntry + 4, "..")},
        {"unterminated name",
         [] (juce::MemoryBlock& d) { std::memset (static_cast<char*> (d.getData()) + S::zEntry + 4, 'A', 512); }},
        {"nested deeper than 64 folders", [] (juce::MemoryBlock& d) { d = nestedArchive (100); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Scratch scratch;
        auto data = SmallArchive::make (scratch);
        // Confirms the fresh archive has the length SmallArchive's offsets assume before it is
        // corrupted.
        ASSERT_EQ (data.getSize(), S::length);
        c.corrupt (data);

        const auto archive = scratch.root.getChildFile ("bad.yrc");
        archive.replaceWithData (data.getData(), data.getSize());
        // The target sits inside box, so any path in box outside target after the refused
        // extraction shows a write that escaped.
        const auto box = scratch.root.getChildFile ("box");
        const auto target = box.getChildFile ("target");
        box.createDirectory();

        EXPECT_FALSE (ArchiveReader::extractAll (archive, target));
        for (const auto& [path, content] : treeOf (box))
            EXPECT_TRUE (path == "target" || path.startsWith ("target/")) << path;
        // The absolute-name case would aim its file at this path.
        EXPECT_FALSE (juce::File ("/tmp/qel-archive-escape").exists());

        // Lookups and listing stay inside the file as well (the sanitizer build checks the reads).
        juce::MemoryBlock out;
        int size = 0;
        ArchiveReader::getBinary (archive.getFullPathName() + "/sub/f.txt", out, size);
        ArchiveReader::getBinary (archive.getFullPathName() + "/z.txt", out, size);
        // Every case leaves the archive invalid, so listing it must fail as well.
        EXPECT_FALSE (ArchiveReader::forEachEntry (archive, [] (const ArchiveReader::Entry&) {}));
    }
}

TEST (ArchiveReader, ExtractAllNeverWritesThroughALinkInTheTarget)
{
    Scratch scratch;
    SmallArchive::make (scratch);
    const auto archive = scratch.root.getChildFile ("small.yrc");
    const auto outside = scratch.root.getChildFile ("outside");
    outside.createDirectory();
    const auto target = scratch.root.getChildFile ("target");
    target.createDirectory();
    // target/sub is a link to outside, so sub/f.txt written through it would land outside the
    // target; extraction must fail instead.
    ASSERT_TRUE (outside.createSymbolicLink (target.getChildFile ("sub"), true));

    EXPECT_FALSE (ArchiveReader::extractAll (archive, target));
    EXPECT_FALSE (outside.getChildFile ("f.txt").exists());
}

TEST (ArchiveReader, IsArchiveNeedsTheWholeSignature)
{
    Scratch scratch;
    const auto data = SmallArchive::make (scratch);
    const auto write = [&] (const juce::MemoryBlock& bytes)
    {
        const auto f = scratch.root.getChildFile ("probe");
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return ArchiveReader::isArchive (f);
    };

    EXPECT_TRUE (write (data));
    // The first 44 bytes are the signature text alone; isArchive also needs the zero byte that
    // follows.
    EXPECT_FALSE (write (juce::MemoryBlock (data.getData(), 44))) << "signature without its zero byte";
    auto longer = data;
    // Replacing that zero with a space makes the text one character longer than the signature.
    longer[44] = ' ';
    EXPECT_FALSE (write (longer));
    // Neither a missing file nor a folder is an archive.
    EXPECT_FALSE (ArchiveReader::isArchive (scratch.root.getChildFile ("missing")));
    EXPECT_FALSE (ArchiveReader::isArchive (scratch.root));
}

TEST (ArchiveWriter, OddButValidNamesComeBackAsThemselvesAndStayInsideTheTarget)
{
    Scratch scratch;
    const auto home = scratch.root.getChildFile ("home");
    home.createDirectory();

    /** Points HOME at a folder of the test while it runs. */
    struct HomeFolder
    {
        explicit HomeFolder (const juce::File& folder)
        {
            // Keeps HOME, if it is set, so the destructor can put it back for later tests.
            if (const char* home = std::getenv ("HOME"))
                previous = home;

            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~HomeFolder() { ::setenv ("HOME", previous.c_str(), 1); }

        std::string previous;
    } homeFolder (home);

    // "~" and "~x" would be home folders to File::getChildFile(); a leading U+FEFF is a character,
    // not a byte-order mark.
    const auto tree = scratch.root.getChildFile ("tree");
    // A folder named "~" and a file named "~x" must be stored and unpacked as plain names inside
    // the output, never under HOME.
    scratch.file ("tree/~/evil.txt", "inside");
    scratch.file ("tree/~x", "tilde");
    scratch.file (juce::String::fromUTF8 ("tree/\xef\xbb\xbf"
                                          "bom.txt"),
                  "bom");
    scratch.file (juce::String::fromUTF8 ("tree/\xef\xbf\xbd.txt"), "replacement character");
    scratch.file ("tree/with space.txt", "space");

    const auto archive = scratch.root.getChildFile ("odd.yrc");
    pack (tree, archive);
    const auto out = scratch.root.getChildFile ("out");
    EXPECT_TRUE (ArchiveReader::extractAll (archive, out));
    EXPECT_EQ (treeOf (out), treeOf (tree));
    // HOME points at this empty folder, so anything resolved through a tilde would show up here.
    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing escaped";

    EXPECT_EQ (ArchiveReader::createString (archive.getFullPathName() + "/~/evil.txt"), "inside");
    // Case is ignored here too: "BOM.TXT" finds the file stored in lower case, its leading
    // character kept as part of the name.
    EXPECT_EQ (ArchiveReader::createString (archive.getFullPathName() + juce::String::fromUTF8 ("/\xef\xbb\xbf"
                                                                                                "BOM.TXT")),
               "bom");
}

TEST (ArchiveReader, DuplicateNamesAreRefusedOnExtraction)
{
    Scratch scratch;
    scratch.file ("dup/a.txt", "first");
    scratch.file ("dup/b.txt", "second");
    auto data = pack (scratch.root.getChildFile ("dup"), scratch.root.getChildFile ("dup.yrc"));

    // Entries in name order: a.txt at 576, b.txt at 1104; b.txt renamed to a.txt, and to A.txt.
    struct Case
    {
        const char* name;
        bool extracted;
    };

    for (const auto& c : {Case{"a.txt", false}, Case{"A.txt", true}})
    {
        SCOPED_TRACE (c.name);
        // The second entry's name field starts at 1104 + 4. Renaming it to a.txt gives two
        // identical names; A.txt gives two that differ only in case.
        setName (data, 1104 + 4, c.name);
        const auto archive = scratch.root.getChildFile ("twice.yrc");
        archive.replaceWithData (data.getData(), data.getSize());
        const auto out = scratch.root.getChildFile (juce::String ("out-") + c.name);

        QelTest::LogCapture log;
        // Identical names are refused with a single logged line, while names differing only in
        // case unpack as two files.
        EXPECT_EQ (ArchiveReader::extractAll (archive, out), c.extracted);

        if (c.extracted)
        {
            EXPECT_EQ (out.getChildFile ("a.txt").loadFileAsString(), "first");
            EXPECT_EQ (out.getChildFile ("A.txt").loadFileAsString(), "second");
        }
        else
        {
            // The second a.txt is refused before it can be written, so the first one's content
            // remains.
            EXPECT_EQ (out.getChildFile ("a.txt").loadFileAsString(), "first") << "never overwritten";
            ASSERT_EQ (log.lines.size(), 1);
            EXPECT_TRUE (log.lines[0].contains ("holds a.txt twice")) << log.lines[0];
        }
    }
}

TEST (ArchiveReader, PipesAndDevicesAreRefusedAtOnce)
{
    Scratch scratch;
    const auto fifo = scratch.root.getChildFile ("pipe.yrc");
    // A named pipe: opening it for reading would wait for a writer.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = scratch.root.getChildFile ("zero.yrc");
    // A link to /dev/zero: reading it never reaches an end.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));

    // Opening or reading either would block or never end.
    for (const auto& file : {fifo, zero})
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (ArchiveReader::isArchive (file));

        juce::String error;
        EXPECT_FALSE (ArchiveReader::forEachEntry (
            file, [] (const ArchiveReader::Entry&) {}, &error));
        // The reason is reported through the optional third argument.
        EXPECT_EQ (error, "not a regular file");
        EXPECT_FALSE (ArchiveReader::extractAll (file, scratch.root.getChildFile ("out")));

        juce::MemoryBlock data;
        int size = -1;
        EXPECT_FALSE (ArchiveReader::getBinary (file.getFullPathName(), data, size));
        // A direct read and a lookup inside both fail, and size is left at 0.
        EXPECT_FALSE (ArchiveReader::getBinary (file.getFullPathName() + "/resource/x.png", data, size));
        EXPECT_EQ (size, 0);
    }
}

TEST (ArchiveReader, LookupsTakeTheFirstOfNamesThatDifferOnlyInCase)
{
    Scratch scratch;
    scratch.file ("res/Knob.PNG", "upper");
    scratch.file ("res/knob.png", "lower");
    const auto archive = scratch.root.getChildFile ("case.yrc");
    // Uppercase letters sort before lowercase ones in byte order, so Knob.PNG is stored first and
    // wins every lookup, whatever case is asked for.
    pack (scratch.root.getChildFile ("res"), archive);

    // Stored in name order, "Knob.PNG" first.
    for (const auto* name : {"/knob.png", "/Knob.PNG", "/KNOB.PNG"})
        EXPECT_EQ (ArchiveReader::createString (archive.getFullPathName() + name), "upper") << name;
}

TEST (ArchiveReader, LookupsFollowAnArchiveThatIsReplacedOrRewritten)
{
    Scratch scratch;
    const auto archive = scratch.root.getChildFile ("res.yrc");
    const auto entry = archive.getFullPathName() + "/resource/img.png";

    scratch.file ("v1/resource/img.png", "first");
    pack (scratch.root.getChildFile ("v1"), archive);
    // This first lookup reads version one; the later lookups must not reuse its offsets once the
    // file changes.
    EXPECT_EQ (ArchiveReader::createString (entry), "first");

    // Packed again (a new file renamed into place) with other content and other entries.
    scratch.file ("v2/aaa.txt", "moves every offset");
    scratch.file ("v2/resource/img.png", "second");
    // The extra root entry aaa.txt sorts before resource, so img.png's entry and content both
    // move.
    pack (scratch.root.getChildFile ("v2"), archive);
    EXPECT_EQ (ArchiveReader::createString (entry), "second");

    // Rewritten in place.
    scratch.file ("v3/resource/img.png", "third, longer");
    const auto packed = pack (scratch.root.getChildFile ("v3"), scratch.root.getChildFile ("v3.yrc"));
    {
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (out.openedOk());
        // Truncating and rewriting the same file keeps its path, so the next lookup must read the
        // new bytes rather than answer from the previous version.
        out.setPosition (0);
        out.truncate();
        out.write (packed.getData(), packed.getSize());
    }
    EXPECT_EQ (ArchiveReader::createString (entry), "third, longer");

    // Once the file is deleted, a lookup finds nothing.
    archive.deleteFile();
    EXPECT_EQ (ArchiveReader::createString (entry), "") << "gone with its file";
}

TEST (ArchiveReader, LookupsFromManyThreadsAtOnceFindTheirOwnEntries)
{
    Scratch scratch;
    constexpr int files = 300;

    for (int i = 0; i < files; ++i)
        scratch.file ("res/resource/img" + juce::String (i) + ".png", "content of " + juce::String (i));

    scratch.file ("res/other/x.txt", "x");
    const auto archive = scratch.root.getChildFile ("many.yrc");
    pack (scratch.root.getChildFile ("res"), archive);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int n = 0; n < 600; ++n)
                {
                    // Each thread takes its own path through the 300 entries; for example, n = 50
                    // in thread 1 gives (350 + 31) % 300 = 81.
                    const int i = (n * 7 + t * 31) % files;
                    const auto path = archive.getFullPathName() + "/resource/img" + juce::String (i) + ".png";

                    // Every iteration looks up an entry in each of two folders of one archive
                    // while the other threads do the same; any mismatched text counts as a
                    // failure.
                    if (ArchiveReader::createString (path) != "content of " + juce::String (i) ||
                        ArchiveReader::createString (archive.getFullPathName() + "/other/x.txt") != "x")
                        ++wrong;
                }
            });

    for (auto& thread : threads)
        thread.join();

    // A single wrong answer in any thread fails the test.
    EXPECT_EQ (wrong.load(), 0);
}

TEST (ArchiveReader, FoldersTooLargeToIndexAreSearchedEntryByEntry)
{
    // A root record of more entries than are indexed, made by hand: every entry an empty file
    // named by its number, except the last, which holds two bytes.
    constexpr int count = 65537;
    juce::MemoryOutputStream out;
    out << "YOSK QEL       ARCHIVE DATA VER1000         ";
    out.writeRepeatedByte (0, 4);
    out << "1000";
    out.writeInt (56);
    out.write ("ROOT", 4);
    out.writeRepeatedByte (0, 508);
    out.writeInt (count);
    out.writeInt (520);

    // Where the contents start, counted from the record: its 520-byte header plus 528 bytes per
    // entry.
    const int contentStart = 520 + 528 * count;

    for (int i = 0; i < count; ++i)
    {
        const auto name = "N" + juce::String (i);
        out.writeInt (0);
        out.write (name.toRawUTF8(), name.getNumBytesAsUTF8());
        out.writeRepeatedByte (0, 512 - name.getNumBytesAsUTF8());
        // Offsets count from each entry, so every entry points at contentStart; the last, i =
        // 65536, gets 528, right after itself.
        out.writeInt (contentStart - (520 + 528 * i));
        // Only the last entry has a size; the others are empty and share that position without any
        // bytes to read.
        out.writeInt (i == count - 1 ? 2 : 0);
        out.writeInt (528);
    }

    // The two content bytes, the last in the file.
    out << "ok";

    Scratch scratch;
    const auto archive = scratch.root.getChildFile ("large.yrc");
    ASSERT_TRUE (archive.replaceWithData (out.getData(), out.getDataSize()));

    const auto base = archive.getFullPathName();
    EXPECT_EQ (ArchiveReader::createString (base + "/N" + juce::String (count - 1)), "ok");
    // Case is still ignored when the folder is searched entry by entry.
    EXPECT_EQ (ArchiveReader::createString (base + "/n" + juce::String (count - 1)), "ok") << "without regard to case";
    // N0 exists but is empty, so the lookup returns an empty string, just as it does for a missing
    // name.
    EXPECT_EQ (ArchiveReader::createString (base + "/N0"), "") << "found, but empty";
    EXPECT_EQ (ArchiveReader::createString (base + "/missing"), "");
}
