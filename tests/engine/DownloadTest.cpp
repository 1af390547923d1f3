// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The download client against a server of our own on 127.0.0.1: the index reader, the folders
// and downloaded state, downloads into the libraries, auditions, and the faults a server or an
// index can bring.

#include "lib/DL_ContentIndex.h"
#include "lib/DL_Core.h"
#include "lib/DL_Thread.h"
#include "lib/OutputFile.h"
#include "lib/PatchManager.h"
#include "lib/Song.h"
#include "lib/SongManager.h"
#include "lib/YXMLDocument.h"
#include "support/DownloadContent.h"
#include "support/LocalHttpServer.h"
#include "support/ScratchFolder.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
using QelTest::LocalHttpServer;
using Fault = LocalHttpServer::Fault;

using QelTest::listTree;
using QelTest::makeDownloadContent;
using QelTest::shareDir;

/** The two user folders and the library state a download changes, with a server of the
    content above. */
class DownloadFixture : public ::testing::Test
{
protected:
    // Order matters here: the user folders exist before anything is written, and the content tree
    // is generated with URLs under this server's base. The index is then fetched through the
    // client and parsed, so every test starts from the same text and items. The libraries are
    // loaded from the user folders last, so they hold only what was there before any download.
    void SetUp() override
    {
        folders.createUserFolders();
        // The base is given with a trailing slash, so the URLs written into the index show whether
        // joining doubles the slash; IndexBuiltByTheContentToolListsTheItems checks Rock's first
        // URL for that.
        makeDownloadContent (content.get(), server.getBaseUrl() + "/");
        // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
        // or half-read index.
        ASSERT_TRUE (core.RequestHeaderInfo (indexText).wasOk());
        ASSERT_TRUE (DL_Core::parseIndex (indexText, index));
        patches.initFrom (user.patchsets);
        songs.initFrom (user.songs);
    }

    // Finds an item by its name, or by any URL ending in "/<name>.xml", or by any URL inside
    // "/rhythms/<name>/", so a test can name an item by its file stem. Patchsets are searched
    // before rhythms and the first match wins. When nothing matches it records a non-fatal failure
    // and returns the first patchset, so the caller still gets a reference; the fixture's index
    // holds two.
    const DL_ItemInfo& item (const juce::String& name) const
    {
        for (const auto* list : { &index.patchsets, &index.rhythms })
            for (const auto& i : *list)
                for (const auto& url : i.urls)
                    if (i.name == name || url.endsWith ("/" + name + ".xml") || url.contains ("/rhythms/" + name + "/"))
                        return i;

        ADD_FAILURE() << "no item " << name;
        return index.patchsets.front();
    }

    // Lists every file under the three user folders as "<folder name>/<relative path>", for
    // example "songs/FunkGroove.xml". Tests compare two such lists with EXPECT_EQ, so order counts
    // as well as content.
    juce::StringArray userFiles() const
    {
        juce::StringArray all;

        for (const auto& f : { user.patchsets, user.songs, user.rhythms })
            for (const auto& p : listTree (f))
                all.add (f.getFileName() + "/" + p);

        return all;
    }

    // The members are built in declaration order: the server serves the content folder, and the
    // core is built from the server's base URL, so these must keep this order.
    QelTest::TempFolders folders;
    QelTest::ScratchFolder content;
    LocalHttpServer server{ content.get() };
    DL_Core core{ server.getBaseUrl() };
    // The user folders as DL_Core reports them; downloads, isDownloaded and userFiles all work on
    // these.
    DL_Core::Folders user = DL_Core::Folders::user();
    // The raw index text the core fetched in SetUp; the thread test expects exactly this text to
    // be delivered.
    juce::String indexText;
    DL_Index index;
    K390::PatchManager patches;
    K390::SongManager songs;
};
} // namespace

//==============================================================================
TEST (DownloadIndex, ReadsItemsOfEitherSectionAndRefusesAnIndexWithNeither)
{
    // An index is accepted when its root, whatever its tag, holds a Patchsets or a Rhythms
    // section, matched regardless of case. Items count whatever their own tag is. An empty section
    // still counts, but a root holding only LastTime, broken XML or an empty text is refused.
    const struct
    {
        const char* text;
        bool accepted;
        size_t patchsets, rhythms;
    } rows[] = {
        { "<Any><Patchsets><I name='a'/><I name='b'/></Patchsets><Rhythms><I name='r'/></Rhythms></Any>", true, 2, 1 },
        { "<Other><Rhythms><I name='r'/></Rhythms></Other>", true, 0, 1 },
        { "<x><PATCHSETS><I name='a'/></PATCHSETS></x>", true, 1, 0 },
        { "<x><Patchsets/></x>", true, 0, 0 },
        { "<x><LastTime>2020-01-01 00:00:00</LastTime></x>", false, 0, 0 },
        { "<x><Patchsets></x>", false, 0, 0 },
        { "not xml at all", false, 0, 0 },
        { "", false, 0, 0 },
    };

    // Each row parses into a fresh index, so the counts also show that a refused text leaves both
    // lists empty.
    for (const auto& row : rows)
    {
        DL_Index index;
        EXPECT_EQ (DL_Core::parseIndex (row.text, index), row.accepted) << row.text;
        EXPECT_EQ (index.patchsets.size(), row.patchsets) << row.text;
        EXPECT_EQ (index.rhythms.size(), row.rhythms) << row.text;
    }
}

// With the limit plus five items, only the first ones up to the limit are kept. Names count from
// 0, so the last one kept is named limit - 1. The Rhythms section after the cut is still read.
TEST (DownloadIndex, ListsAtMostItsLimitOfItemsPerSection)
{
    juce::String text ("<i><Patchsets>");

    for (int i = 0; i < DL_Core::maxItemsPerSection + 5; ++i)
        text << "<g name='" << i << "'/>";

    text << "</Patchsets><Rhythms><r name='one'/></Rhythms></i>";
    DL_Index index;
    ASSERT_TRUE (DL_Core::parseIndex (text, index));
    EXPECT_EQ (index.patchsets.size(), (size_t) DL_Core::maxItemsPerSection);
    EXPECT_EQ (index.patchsets.back().name, juce::String (DL_Core::maxItemsPerSection - 1));
    EXPECT_EQ (index.rhythms.size(), 1u);
}

TEST (DownloadIndex, ReadsAnItemsFieldsAndItsSongFile)
{
    DL_Index index;
    ASSERT_TRUE (DL_Core::parseIndex (
        "<i><Rhythms><Item name='Slow One' new='true' rhythm='7'><Comment>Soft\nand slow</Comment><Urls>"
        "<Url> http://h/r/Slow.mid </Url><Url song='true'>http://h/r/Slow.xml</Url><Url>http://h/r/</Url>"
        "</Urls></Item><Item name='Plain'/></Rhythms></i>",
        index));

    ASSERT_EQ (index.rhythms.size(), 2u);
    const auto& slow = index.rhythms[0];
    EXPECT_EQ (slow.name, "Slow One");
    EXPECT_TRUE (slow.isNew);
    EXPECT_EQ (slow.rhythmNumber, 7);
    EXPECT_EQ (slow.comment, "Soft\nand slow");
    EXPECT_EQ (slow.kind, DL_ItemInfo::rhythm);
    EXPECT_EQ (slow.GetFileNums(), 3);
    EXPECT_EQ (slow.GetFilename (0), "Slow.mid");
    EXPECT_EQ (slow.songFile, "Slow.xml");
    EXPECT_EQ (slow.GetFilename (2), "");
    EXPECT_EQ (slow.GetFilename (3), "");

    // Names and comments are kept to a sane length.
    DL_Index huge;
    // A 5000-character name and a 50000-character comment are cut to the maxima rather than
    // refusing the index.
    ASSERT_TRUE (DL_Core::parseIndex ("<i><Rhythms><r name='" + juce::String::repeatedString ("n", 5000) + "'><Comment>"
                                          + juce::String::repeatedString ("c", 50000) + "</Comment></r></Rhythms></i>",
                                      huge));
    EXPECT_EQ (huge.rhythms[0].name.length(), DL_Core::maxNameLength);
    EXPECT_EQ (huge.rhythms[0].comment.length(), DL_Core::maxCommentLength);

    // An item with no attributes and no Urls is not new, has rhythm number -1 and has no files.
    const auto& plain = index.rhythms[1];
    EXPECT_FALSE (plain.isNew);
    EXPECT_EQ (plain.rhythmNumber, -1);
    EXPECT_EQ (plain.GetFileNums(), 0);
}

TEST (DownloadIndex, LastTimeReadsTheDigitsWhateverTheSeparators)
{
    // juce::Time counts months from 0, so 4 is May; the final true means local time. This is the
    // time each readable row should give.
    const juce::Time expected (2024, 4, 6, 7, 8, 9, 0, true);

    // Only the digit positions count: any single character may stand between the fields. A text
    // that is too short, a letter among the digits, month 13 or hour 24 is refused.
    const struct
    {
        const char* text;
        bool read;
    } rows[] = {
        { "2024-05-06 07:08:09", true },
        { "2024/05/06T07.08.09Z", true },
        { "2024x05y06z07w08v09", true },
        { "2024-05-06 07:08", false }, // short: nothing read past its end
        { "2024-05-06 07:08:0", false },
        { "20a4-05-06 07:08:09", false },
        { "2024-13-06 07:08:09", false },
        { "2024-05-06 24:08:09", false },
        { "", false },
    };

    for (const auto& row : rows)
    {
        // Starting from 12345 ms shows that a refused text leaves the time untouched.
        juce::Time time (12345);
        EXPECT_EQ (DL_Core::parseLastTime (row.text, time), row.read) << row.text;
        EXPECT_EQ (time, row.read ? expected : juce::Time (12345)) << row.text;
    }

    // The index's LastTime element goes through the same reader, here with dots and a dash as
    // separators.
    DL_Index index;
    ASSERT_TRUE (DL_Core::parseIndex ("<i><LastTime>2024.05.06-07:08:09</LastTime><Rhythms/></i>", index));
    EXPECT_EQ (index.lastTime, expected);
}

TEST (DownloadIndex, IndexUrlIsBelowTheBaseWithOneSlash)
{
    const auto path = juce::String (DL_Core::indexPath);
    EXPECT_EQ (DL_Core::indexUrlFor (""), "");
    EXPECT_EQ (DL_Core::indexUrlFor ("   "), "");
    EXPECT_EQ (DL_Core::indexUrlFor ("http://h"), "http://h" + path);
    EXPECT_EQ (DL_Core::indexUrlFor ("http://h/"), "http://h" + path);
    EXPECT_EQ (DL_Core::indexUrlFor (" https://h/qel// "), "https://h/qel" + path);
}

// checkUrl takes only http or https, in any case, with "//" and a host, and no spaces. Other
// schemes, a missing host or a bare path are refused.
TEST (DownloadIndex, OnlyHttpAddressesAndPlainNamesAreAccepted)
{
    const struct
    {
        const char* url;
        bool ok;
    } urls[] = {
        { "http://h/a.xml", true },
        { "HTTPS://h:8080/a/b.xml", true },
        { "file:///etc/passwd", false },
        { "ftp://h/a.xml", false },
        { "h/a.xml", false },
        { "http:/h/a.xml", false },
        { "http:///a.xml", false },
        { "http://h/a b.xml", false },
        { "javascript:alert(1)", false },
    };

    for (const auto& row : urls)
        EXPECT_EQ (DL_Core::checkUrl (row.url).wasOk(), row.ok) << row.url;

    // checkFileName refuses empty and dot names, leading dots, either separator, percent escapes,
    // control characters and a 256-character name.
    const struct
    {
        juce::String name;
        bool ok;
    } names[] = {
        { "Rock.xml", true },
        { "Funk (live)-2.mid", true },
        { "", false },
        { ".", false },
        { "..", false },
        { ".hidden", false },
        { "a\\b", false },
        { "a/b", false },
        { "..%2Fx", false },
        { "a%20b.xml", false },
        { juce::String ("bell") + juce::String::charToString (7), false },
        { juce::String ("line\nbreak"), false },
        { juce::String::repeatedString ("x", 256), false },
    };

    for (const auto& row : names)
        EXPECT_EQ (DL_Core::checkFileName (row.name).wasOk(), row.ok) << row.name;
}

// A rhythm's song file belongs in the songs folder and its other files in the rhythms folder.
// isDownloaded holds only when each named file is in its own target folder.
TEST (DownloadState, EveryNamedFileMustBeInItsFolder)
{
    QelTest::ScratchFolder scratch;
    // The folders are placed in a scratch folder, so this test never touches the user folders.
    const DL_Core::Folders f{ scratch / "groups", scratch / "songs", scratch / "rhythms" };

    for (const auto& folder : { f.patchsets, f.songs, f.rhythms })
        folder.createDirectory();

    DL_ItemInfo rhythm;
    rhythm.kind = DL_ItemInfo::rhythm;
    rhythm.urls = { "http://h/r/S.xml", "http://h/r/P.xml", "http://h/r/P.mid", "http://h/r/" };
    rhythm.songFile = "S.xml";

    // URL 0 names the song file, S.xml, so it goes to songs; URL 1 is a pattern, so it goes to
    // rhythms.
    EXPECT_EQ (DL_Core::targetFolder (rhythm, 0, f), f.songs);
    EXPECT_EQ (DL_Core::targetFolder (rhythm, 1, f), f.rhythms);
    EXPECT_FALSE (DL_Core::isDownloaded (rhythm, f));

    f.songs.getChildFile ("S.xml").create();
    f.rhythms.getChildFile ("P.xml").create();
    EXPECT_FALSE (DL_Core::isDownloaded (rhythm, f)) << "a pattern file is missing";

    // In the wrong folder it does not count.
    f.songs.getChildFile ("P.mid").create();
    EXPECT_FALSE (DL_Core::isDownloaded (rhythm, f));

    f.rhythms.getChildFile ("P.mid").create();
    EXPECT_TRUE (DL_Core::isDownloaded (rhythm, f)) << "the URL ending in / names no file";

    DL_ItemInfo group;
    group.kind = DL_ItemInfo::patchGroup;
    // With no URLs there is nothing to find missing, so the item counts as downloaded.
    EXPECT_TRUE (DL_Core::isDownloaded (group, f)) << "an item without files";

    group.urls = { "http://h/g/.." };
    scratch.get().getChildFile ("..").exists();
    EXPECT_FALSE (DL_Core::isDownloaded (group, f)) << "a hostile name never counts as present";
}

//==============================================================================
TEST_F (DownloadFixture, IndexBuiltByTheContentToolListsTheItems)
{
    // The content tool's index holds two groups and two rhythms. None of them is downloaded in the
    // fresh user folders.
    ASSERT_EQ (index.patchsets.size(), 2u);
    ASSERT_EQ (index.rhythms.size(), 2u);
    // Month 4 counts from 0, so this is May 6 at 07:08:09 local time.
    EXPECT_EQ (index.lastTime, juce::Time (2026, 4, 6, 7, 8, 9, 0, true));

    const auto& rock = item ("Rock");
    EXPECT_EQ (rock.comment, "Big amps, four on the floor.");
    EXPECT_EQ (rock.urls[0], server.getBaseUrl() + "/patchgroups/Rock.xml") << "no double slash";

    const auto& funk = item ("FunkGroove");
    EXPECT_TRUE (funk.isNew);
    EXPECT_EQ (funk.songFile, "FunkGroove.xml");
    EXPECT_GT (funk.GetFileNums(), 2);
    EXPECT_GE (funk.rhythmNumber, 1);
    EXPECT_FALSE (item ("BalladC").isNew);

    for (const auto* list : { &index.patchsets, &index.rhythms })
        for (const auto& i : *list)
            EXPECT_FALSE (DL_Core::isDownloaded (i, user)) << i.name;
}

// A download writes each file into its folder and adds the item to its library. Downloading again
// replaces the files but adds no entry and keeps the same objects. No temporary file may be left
// behind.
TEST_F (DownloadFixture, DownloadsAGroupAndARhythmIntoTheirFoldersAndLibraries)
{
    // The group count is taken rather than assumed, so the check works by difference from whatever
    // the user folder already held.
    const int groupsBefore = patches.getList().size();
    const auto& rock = item ("Rock");
    ASSERT_TRUE (core.downloadItem (rock, user, { &patches, &songs }).wasOk());
    EXPECT_TRUE (user.patchsets.getChildFile ("Rock.xml").existsAsFile());
    EXPECT_EQ (patches.getList().size(), groupsBefore + 1);
    EXPECT_NE (patches.findGroup (user.patchsets.getChildFile ("Rock.xml").getFullPathName()), nullptr);
    EXPECT_TRUE (DL_Core::isDownloaded (rock, user));

    const auto& funk = item ("FunkGroove");
    ASSERT_TRUE (core.downloadItem (funk, user, { &patches, &songs }).wasOk());
    EXPECT_TRUE (user.songs.getChildFile ("FunkGroove.xml").existsAsFile());
    // The song file goes only to the songs folder, never also to the rhythms folder.
    EXPECT_FALSE (user.rhythms.getChildFile ("FunkGroove.xml").exists());

    for (int i = 0; i < funk.GetFileNums(); ++i)
    {
        // Every file other than the song must land in the rhythms folder under its own name.
        if (! funk.isSongFile (i))
        {
            EXPECT_TRUE (user.rhythms.getChildFile (funk.GetFilename (i)).existsAsFile()) << funk.GetFilename (i);
        }
    }

    ASSERT_NE (songs.findByName (funk.name), nullptr);
    EXPECT_TRUE (DL_Core::isDownloaded (funk, user));

    // Downloading again replaces the files and keeps one library entry each, the same objects
    // (the sections hold pointers to them).
    auto* rockGroup = patches.findGroup (user.patchsets.getChildFile ("Rock.xml").getFullPathName());
    auto* funkSong = songs.findByName (funk.name);
    ASSERT_TRUE (core.downloadItem (rock, user, { &patches, &songs }).wasOk());
    ASSERT_TRUE (core.downloadItem (funk, user, { &patches, &songs }).wasOk());
    EXPECT_EQ (patches.getList().size(), groupsBefore + 1);
    int named = 0;

    for (auto* s : songs.getList())
        named += s->songName == funk.name ? 1 : 0;

    EXPECT_EQ (named, 1);
    EXPECT_EQ (patches.findGroup (user.patchsets.getChildFile ("Rock.xml").getFullPathName()), rockGroup);
    EXPECT_EQ (songs.findByName (funk.name), funkSong);

    // No file name under the user folders may still carry the temporary infix once the downloads
    // return.
    for (const auto& f : userFiles())
        EXPECT_FALSE (f.contains (K390::OutputFile::temporaryInfix)) << f;
}

// Each row puts one fault on one path and then runs the download. It must fail with a message
// naming the full URL and the reason. The user files, library sizes and funk's state must stay as
// they were. The Rock.xml already present must keep its bytes, so a failed download may not touch
// the existing file.
TEST_F (DownloadFixture, AFaultLeavesNothingBehindAndKeepsTheGoodFile)
{
    const auto& rock = item ("Rock");
    const auto& funk = item ("FunkGroove");
    const auto rockPath = "/patchgroups/Rock.xml";
    const auto funkSongPath = "/rhythms/FunkGroove/FunkGroove.xml";
    juce::String patternPath;

    // The pattern path is the last .mid file among funk's files; the "404 on a pattern" row
    // targets it.
    for (int i = 0; i < funk.GetFileNums(); ++i)
        if (funk.GetFilename (i).endsWith (".mid"))
            patternPath = "/rhythms/FunkGroove/" + funk.GetFilename (i);

    // A good file of the same name is already there, and must come through every fault as it was.
    const auto goodRock = user.patchsets.getChildFile ("Rock.xml");
    // A group from the shared folder stands as the good file under Rock's name; its bytes are kept
    // to compare after each row.
    ASSERT_TRUE (shareDir.getChildFile ("patchgroupP4/Blues.xml").copyFileTo (goodRock));
    juce::MemoryBlock goodBytes;
    goodRock.loadFileAsData (goodBytes);

    // The file limit is 256 KB, so a 300 KB body goes over it whether or not its size was
    // announced. The 100-byte body is under the limit but is not a group.
    core.setFileLimit (256 * 1024);

    // Time limits short enough for a test: a deadline of 2 s for any file, and at least 1 KB a
    // second over each half second.
    DL_Core::TimeLimits quick;
    quick.fileFloorSeconds = 2.0;
    quick.fileBytesPerSecond = 1.0e9;
    quick.minimumBytesPerSecond = 1024.0;
    quick.windowSeconds = 0.5;

    const struct
    {
        const char* what;
        juce::String path;
        Fault fault;
        const char* reason;
        // Rows without a fifth field run with default-built time limits.
        DL_Core::TimeLimits limits = {};
    } rows[] = {
        { "404", rockPath, { Fault::status, 404 }, "HTTP 404" },
        { "500", rockPath, { Fault::status, 500 }, "HTTP 500" },
        { "truncated", rockPath, { Fault::truncated }, "ended after" },
        { "oversized, announced", rockPath, { Fault::sized, 200, 300 * 1024 }, "larger than" },
        { "oversized, unannounced", rockPath, { Fault::unannounced, 200, 300 * 1024 }, "larger than" },
        { "not a group", rockPath, { Fault::sized, 200, 100 }, "not a patch group" },
        { "rhythm, 404 on a pattern", patternPath, { Fault::status, 404 }, "HTTP 404" },
        { "rhythm, truncated song", funkSongPath, { Fault::truncated }, "ended after" },
        { "redirected to a file", rockPath, { Fault::redirect, 302, 0, "file:///etc/passwd" }, "not followed" },
        { "redirected to ftp", rockPath, { Fault::redirect, 301, 0, "ftp://127.0.0.1/Rock.xml" }, "not followed" },
        { "redirected to itself", rockPath, { Fault::redirect, 307, 0, rockPath }, "more than 5 redirects" },
        { "trickling at 150 bytes a second",
          rockPath,
          { Fault::trickle, 200, 200 * 1024, {}, 150 },
          "slower than the slowest rate a download may have, 1024 bytes a second",
          quick },
        { "steady, but longer than its deadline",
          rockPath,
          { Fault::trickle, 200, 200 * 1024, {}, 20 * 1024 },
          "took longer than the 2.0 s allowed for a file of 204800 bytes",
          quick },
    };

    // The two trickle rows use quick. At 150 bytes a second the body falls below 1024 bytes a
    // second in the first half-second window. At 20 KB a second it keeps the rate, but 204800 /
    // 20480 = 10 s, over the 2 s deadline.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The faults are cleared first, so each row has only its own fault.
        server.clearFaults();
        server.setFault (row.path, row.fault);
        const auto before = userFiles();
        const int groups = patches.getList().size(), songCount = songs.getList().size();

        // A path under /patchgroups downloads Rock; every other path is one of FunkGroove's files.
        const auto& target = row.path.startsWith ("/patchgroups") ? rock : funk;
        // The limits are set for every row, so the quick limits of one row do not carry over to
        // the next.
        core.setTimeLimits (row.limits);
        const auto result = core.downloadItem (target, user, { &patches, &songs });

        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (server.getBaseUrl() + row.path)) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (row.reason)) << result.getErrorMessage();
        EXPECT_EQ (userFiles(), before);
        EXPECT_EQ (patches.getList().size(), groups);
        EXPECT_EQ (songs.getList().size(), songCount);
        // Funk must stay undownloaded after every row, including a fault on its song or on one
        // pattern while its other files arrive whole.
        EXPECT_FALSE (DL_Core::isDownloaded (funk, user));

        juce::MemoryBlock now;
        goodRock.loadFileAsData (now);
        EXPECT_EQ (now, goodBytes);
    }
}

// The index has its own deadline. The index is 2 MB at 20 KB a second, about 102 s, far past the 1
// s allowed. On failure the text stays empty.
TEST_F (DownloadFixture, TheIndexHasADeadlineOfItsOwnAndTheReasonNamesIt)
{
    // An index that keeps arriving fast enough for the minimum rate, but not to its end in time.
    server.setFault (DL_Core::indexPath, { Fault::trickle, 200, 2 * 1024 * 1024, {}, 20 * 1024 });
    DL_Core::TimeLimits limits;
    limits.indexSeconds = 1.0;
    limits.windowSeconds = 0.5;
    core.setTimeLimits (limits);

    juce::String text;
    const auto result = core.RequestHeaderInfo (text);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("took longer than the 1.0 s allowed for the index"))
        << result.getErrorMessage();
    EXPECT_TRUE (text.isEmpty());
}

// fileDeadline takes the announced size, or the byte limit when none is announced (-1), and caps
// it at the limit. It divides that by fileBytesPerSecond and never gives less than
// fileFloorSeconds. For example, 1024 bytes and 0 bytes both get the floor.
TEST (DownloadLimits, AFileMayTakeTimeInProportionToItsSizeAndNeverLessThanTheFloor)
{
    const DL_Core::TimeLimits standard;
    const auto limit = DL_Core::maxFileBytes;

    // Announced size -> seconds allowed.
    const struct
    {
        juce::int64 announced;
        double seconds;
    } cases[] = {
        { 1024, standard.fileFloorSeconds },
        { 0, standard.fileFloorSeconds },
        { limit, (double) limit / standard.fileBytesPerSecond },
        { limit / 2, (double) limit / 2 / standard.fileBytesPerSecond },
        { -1, (double) limit / standard.fileBytesPerSecond },        // none announced: as much as may come
        { limit * 4, (double) limit / standard.fileBytesPerSecond }, // never beyond what is read
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (DL_Core::fileDeadline (standard, c.announced, limit), c.seconds) << c.announced;

    // This keeps the limit rows meaningful: at the limit the share that grows with size is above
    // the floor, so those rows check the division and not the floor.
    EXPECT_GT ((double) limit / standard.fileBytesPerSecond, standard.fileFloorSeconds);

    // Scaled for tests: every duration, not the rates.
    const auto scaled = standard.scaled (0.01);
    EXPECT_DOUBLE_EQ (scaled.indexSeconds, standard.indexSeconds * 0.01);
    EXPECT_DOUBLE_EQ (scaled.windowSeconds, standard.windowSeconds * 0.01);
    EXPECT_DOUBLE_EQ (scaled.minimumBytesPerSecond, standard.minimumBytesPerSecond);
    EXPECT_DOUBLE_EQ (DL_Core::fileDeadline (scaled, limit, limit),
                      DL_Core::fileDeadline (standard, limit, limit) * 0.01);
}

// The group moves twice: first by a path on the same server, then by a full http address. The file
// is fetched from /moved/Rock.xml but saved under the item's name, Rock.xml, not Old.xml.
TEST_F (DownloadFixture, ARedirectOnTheSameOrAnotherHttpAddressIsFollowed)
{
    // The group moved: once by a path on the same server, once more by a full address.
    const auto moved = content.get().getChildFile ("moved");
    ASSERT_TRUE (moved.createDirectory());
    ASSERT_TRUE (content.get().getChildFile ("patchgroups/Rock.xml").copyFileTo (moved.getChildFile ("Rock.xml")));
    server.setFault ("/patchgroups/Rock.xml", { Fault::redirect, 302, 0, "/moved/Old.xml" });
    server.setFault ("/moved/Old.xml", { Fault::redirect, 301, 0, server.getBaseUrl() + "/moved/Rock.xml" });

    const auto result = core.downloadItem (item ("Rock"), user, { &patches, &songs });

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (user.patchsets.getChildFile ("Rock.xml").existsAsFile());
    EXPECT_TRUE (server.getRequests().contains ("/moved/Rock.xml"));
}

// Each hostile item must be refused before any request: the server's request count and the user
// files are unchanged. In the first two rows the good first URL is not fetched either, so every
// URL is checked before the first fetch.
TEST_F (DownloadFixture, HostileItemsAreRefusedBeforeAnythingIsFetched)
{
    const auto base = server.getBaseUrl();
    // The file name holds the control character 1 between "a" and "b".
    const auto control = juce::String ("a") + juce::String::charToString (1) + "b.xml";

    const struct
    {
        const char* what;
        juce::StringArray urls;
        const char* reason;
    } rows[] = {
        { "parent", { base + "/patchgroups/Rock.xml", base + "/x/.." }, "names a folder" },
        { "hidden", { base + "/patchgroups/Rock.xml", base + "/.hidden" }, "hidden" },
        { "backslash", { base + "/a\\b.xml" }, "separator" },
        { "escaped slash", { base + "/a%2F..%2Fx.xml" }, "escape" },
        { "control", { base + "/" + control }, "control character" },
        { "file URL", { "file://" + user.patchsets.getChildFile ("Rock.xml").getFullPathName() }, "only http" },
        { "twice", { base + "/patchgroups/Rock.xml", base + "/other/Rock.xml" }, "twice" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        DL_ItemInfo hostile;
        hostile.kind = DL_ItemInfo::patchGroup;
        hostile.name = row.what;
        hostile.urls = row.urls;

        const auto requests = server.getRequests().size();
        const auto before = userFiles();
        const auto result = core.downloadItem (hostile, user, { &patches, &songs });

        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (row.reason)) << result.getErrorMessage();
        EXPECT_EQ (server.getRequests().size(), requests);
        EXPECT_EQ (userFiles(), before);
        // Nothing may appear at "x" beside the user root, the folder the "parent" row's URL points
        // into.
        EXPECT_FALSE (folders.userRoot().getSiblingFile ("x").exists());
    }
}

// An audition fetches every file of the item into the given folder and sets path to the song file
// there. written lists each file it wrote. These files are outside the user folders, so the item
// does not count as downloaded.
TEST_F (DownloadFixture, AuditionFetchesMissingFilesOnceAndPointsAtTheSong)
{
    QelTest::ScratchFolder audition;
    const auto& ballad = item ("BalladC");
    juce::Array<juce::File> written;
    juce::File path;

    ASSERT_TRUE (core.fetchForAudition (ballad, audition.get(), path, &written).wasOk());
    EXPECT_EQ (path, audition / "BalladC.xml");
    EXPECT_EQ (written.size(), ballad.GetFileNums());
    EXPECT_FALSE (DL_Core::isDownloaded (ballad, user)) << "an audition is not a download";

    const auto requests = server.getRequests().size();
    written.clear();
    // A second fetch into the same folder makes no request and writes nothing, since every file is
    // already there.
    ASSERT_TRUE (core.fetchForAudition (ballad, audition.get(), path, &written).wasOk());
    EXPECT_EQ (server.getRequests().size(), requests) << "files already there are used again";
    EXPECT_TRUE (written.isEmpty());

    // A failed audition fetch leaves no partial file to be used again later.
    QelTest::ScratchFolder other;
    server.setFault ("/patchgroups/Blues.xml", { Fault::truncated });
    // written may be null. After a truncated body the folder must be empty, so no partial file can
    // be taken as present by a later audition.
    EXPECT_TRUE (core.fetchForAudition (item ("Blues"), other.get(), path, nullptr).failed());
    EXPECT_TRUE (listTree (other.get()).isEmpty());
}

//==============================================================================
namespace
{
// Checks that each callback runs on the message thread, keeps the text or reason, and counts the
// calls, so a test can see that exactly one callback came.
struct RecordingListener : DL_ThreadListener
{
    void SucceedDownloadingHeader (juce::String& text) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        received = text;
        ++calls;
    }

    void FailedDownloadingHeader (const juce::String& reason) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        failure = reason;
        ++calls;
    }

    juce::String received, failure;
    int calls = 0;
};

// Runs the message loop in 10 ms slices, at most 500 times (about 5 s), until done() holds. It
// returns quietly when time runs out, so callers check the outcome afterwards.
void pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

// The three threads cover success, an HTTP error and an empty base. The empty base fails with "no
// download server" without any request.
TEST_F (DownloadFixture, ThreadDeliversTheIndexOnTheMessageThread)
{
    RecordingListener listener;
    DL_Thread thread (server.getBaseUrl(), &listener);
    pumpUntil ([&] { return listener.calls > 0; });
    EXPECT_EQ (listener.calls, 1);
    // The thread must deliver the same index text the core fetched in SetUp.
    EXPECT_EQ (listener.received, indexText);
    EXPECT_TRUE (thread.succeeded());

    server.setFault (juce::String (DL_Core::indexPath), { Fault::status, 404 });
    RecordingListener failing;
    DL_Thread second (server.getBaseUrl(), &failing);
    pumpUntil ([&] { return failing.calls > 0; });
    EXPECT_EQ (failing.calls, 1);
    EXPECT_TRUE (failing.failure.contains ("HTTP 404")) << failing.failure;

    RecordingListener none;
    DL_Thread unset ("", &none);
    pumpUntil ([&] { return none.calls > 0; });
    EXPECT_TRUE (none.failure.contains ("no download server")) << none.failure;
}

// Waiting for the thread to exit means its result is already queued before the listener is
// deleted. Pumping the loop afterwards then shows whether delivery still reaches the freed
// listener.
TEST_F (DownloadFixture, ThreadResultForAListenerThatHasGoneIsDropped)
{
    auto listener = std::make_unique<RecordingListener>();
    auto* raw = listener.get();
    DL_Thread thread (server.getBaseUrl(), raw);
    thread.waitForThreadToExit (-1);
    listener.reset();

    // The result is already queued; delivering it must not reach the deleted listener (the
    // sanitizer build reports a use after free if it does).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    SUCCEED();
}

TEST (DownloadThread, StoppingItEndsAFetchTheServerNeverAnswers)
{
    // A server that takes the connection (the system's backlog does) and never answers.
    juce::StreamingSocket silent;
    int port = 0;

    // A random port from 20000 to 49999 is tried up to 50 times; port stays 0 only if every
    // attempt fails.
    for (int attempt = 0; attempt < 50 && port == 0; ++attempt)
        if (const int candidate = 20000 + juce::Random::getSystemRandom().nextInt (30000);
            silent.createListener (candidate, "127.0.0.1"))
            port = candidate;

    ASSERT_NE (port, 0);
    RecordingListener listener;
    auto thread = std::make_unique<DL_Thread> ("http://127.0.0.1:" + juce::String (port), &listener);
    // After 300 ms the thread must still be waiting, since the socket accepts the connection but
    // never answers.
    juce::Thread::sleep (300);
    EXPECT_TRUE (thread->isThreadRunning()) << "still waiting for the answer";

    // Asked to stop and waited for: the request is cancelled, not left to its time-out (which
    // would keep the waiting side blocked for the whole of it). Half of it is the bound here.
    auto stopped = std::async (std::launch::async, [&thread] { thread.reset(); });
    EXPECT_EQ (stopped.wait_for (std::chrono::milliseconds (DL_Core::timeoutMs / 2)), std::future_status::ready);
    // The task captures thread by reference, so this waits for it to end before the locals go out
    // of scope, even when wait_for timed out.
    stopped.wait();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // A thread stopped before any answer came delivers no callback.
    EXPECT_EQ (listener.calls, 0);
}
