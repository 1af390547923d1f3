// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Files written whole and only over a regular file: the application's saves and exports
// (Utilities::writeFileAtomically) and the tools' writer (OutputFile), against every kind of thing
// at the target. The tools themselves are run against the same kinds by tests/tools/output_paths.sh.
// Then the temporaries: what a signal removes, and what the next start sweeps.

#include "lib/OutputFile.h"
#include "lib/Temporaries.h"
#include "lib/Utilities.h"
#include "platform/DesktopTrash.h"
#include "sim/SimMemoryFile.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace K390;
using QelTest::ScratchFolder;

namespace
{
/** What is at `file`, without following a link: "nothing", "file: CONTENT", "link", "folder of
    N", "fifo", "device", "socket". */
juce::String describe (const juce::File& file)
{
    // lstat does not follow links, so a link is reported as "link" whatever it points to, and any
    // path lstat cannot read counts as "nothing".
    struct stat info;

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";

    // Only a regular file shows its content, so one string checks both kind and content, such as
    // "file: new".
    if (S_ISREG (info.st_mode))
        return "file: " + file.loadFileAsString();

    if (S_ISLNK (info.st_mode))
        return "link";

    // Counts direct children, files and folders alike, without recursion; an empty folder reads
    // "folder of 0".
    if (S_ISDIR (info.st_mode))
        return "folder of " + juce::String (file.getNumberOfChildFiles (juce::File::findFilesAndDirectories));

    if (S_ISFIFO (info.st_mode))
        return "fifo";

    if (S_ISCHR (info.st_mode))
        return "device";

    // Any type not matched above falls through to "other".
    return S_ISSOCK (info.st_mode) ? "socket" : "other";
}

/** The names in `folder` that are not `keep`: what a writer left behind. */
juce::StringArray leftovers (const juce::File& folder, const juce::StringArray& keep)
{
    // Lists only the folder's direct entries; an empty result means the writer left nothing beside
    // the names in keep.
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (! keep.contains (entry.getFile().getFileName()))
            names.add (entry.getFile().getFileName());

    return names;
}

/** Binds a Unix socket at `file`; false when it cannot. */
bool makeSocket (const juce::File& file)
{
    // Binding creates the socket's file on disk, and that file stays after the descriptor is
    // closed, which is all the tests need.
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const auto path = file.getFullPathName();

    // sun_path must hold the path and its terminating NUL, so a path that long or longer fails
    // instead of being cut short.
    if (fd < 0 || (size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return false;

    // The address was zeroed and at most size − 1 bytes are copied, so the path stays
    // NUL-terminated.
    std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
    const bool bound = ::bind (fd, (sockaddr*) &address, sizeof (address)) == 0;
    ::close (fd);
    return bound;
}
} // namespace

// For each kind of thing at the target, both writers run: only an absent target, a regular file or
// a link (which is replaced, not followed) is written; everything else stays as it was and the
// error says why.
TEST (OutputFile, ReplacesOnlyARegularFileOrNothingAndLeavesEverythingElseAsItWas)
{
    struct Case
    {
        const char* kind;
        bool written;
        const char* after; // what is at the target afterwards
        const char* reason;
    };

    // The reason is the start of the error from OutputFile; written cases expect none, so only
    // refused cases constrain the message.
    const Case cases[] = {
        { "nothing", true, "file: new", "" },                       // created
        { "file", true, "file: new", "" },                          // replaced
        { "link to a file", true, "file: new", "" },                // the link replaced, as mv does
        { "dangling link", true, "file: new", "" },                 // the same
        { "empty folder", false, "folder of 0", "is a directory" }, // never removed
        { "fifo", false, "fifo", "is a FIFO" },                     // never opened, never waited on
        { "link to a fifo", false, "link", "is a FIFO" },           // a link counts as what it points to
        { "socket", false, "socket", "is a socket" },               // never connected to
        { "device", false, "device", "is a character device" },     // made by the test, as root only
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const juce::String kind (c.kind);
        ScratchFolder scratch;
        const auto target = scratch / "doc.xml";
        // The link target is a relative name, so the link points within the scratch folder and
        // dangles when pointed is never made.
        const auto pointed = scratch / "pointed";

        if (kind == "file")
            target.replaceWithText ("old");
        else if (kind == "link to a file" || kind == "dangling link")
        {
            if (kind == "link to a file")
                pointed.replaceWithText ("kept");

            // A relative symlink to "pointed"; for the dangling case no file by that name exists.
            ASSERT_EQ (::symlink ("pointed", target.getFullPathName().toRawUTF8()), 0);
        }
        else if (kind == "empty folder")
            target.createDirectory();
        else if (kind == "fifo")
            ASSERT_EQ (::mkfifo (target.getFullPathName().toRawUTF8(), 0600), 0);
        else if (kind == "link to a fifo")
        {
            ASSERT_EQ (::mkfifo (pointed.getFullPathName().toRawUTF8(), 0600), 0);
            ASSERT_EQ (::symlink ("pointed", target.getFullPathName().toRawUTF8()), 0);
        }
        else if (kind == "socket")
            ASSERT_TRUE (makeSocket (target));
        else if (kind == "device"
                 && ::mknod (target.getFullPathName().toRawUTF8(), S_IFCHR | 0600, makedev (1, 3)) != 0)
        {
            // mknod runs only for the device case, thanks to the && short-circuit; when it fails
            // without root the case is reported skipped and the loop moves on.
            std::cout << "[  SKIPPED ] a device node cannot be made here (mknod needs root)" << std::endl;
            continue;
        }

        // Both doors: the application's saves, and the writer that says why.
        for (const bool saying : { false, true })
        {
            // writeFileAtomically runs first and writeXml second on the same target, so the second
            // sees what the first left there.
            SCOPED_TRACE (saying ? "OutputFile::write" : "Utilities::writeFileAtomically");
            bool written = false;

            if (saying)
            {
                const auto result = OutputFile::writeXml (target, juce::XmlElement ("Doc"));
                written = result.wasOk();
                // The message is checked for every case, including written ones, where the
                // expected reason is empty.
                EXPECT_TRUE (result.getErrorMessage().startsWith (c.reason)) << result.getErrorMessage();
            }
            else
            {
                written = Utilities::writeFileAtomically (target, "new");
            }

            EXPECT_EQ (written, c.written);

            // Content is compared only after the atomic write or a refused write, since writeXml
            // puts XML in the file, not "new".
            if (! saying || ! c.written)
            {
                EXPECT_EQ (describe (target), c.after);
            }

            // After each writer the folder holds nothing but the target and the link's target, so
            // no temporary survives success or refusal.
            EXPECT_EQ (leftovers (scratch.get(), { "doc.xml", "pointed" }), juce::StringArray()) << "no temporary left";

            // In the link-to-a-file case the file that was pointed to must still read "kept":
            // replacing the link never writes through it.
            if (describe (pointed).startsWith ("file"))
            {
                EXPECT_EQ (describe (pointed), "file: kept");
            }
        }
    }
}

// Two writers for one target get separate temporaries beside it; only commit moves one into place,
// and a writer dropped without commit removes its temporary and every file it registered.
TEST (OutputFile, EachWriterHasATemporaryOfItsOwnThatOnlyACommitPutsInPlace)
{
    ScratchFolder scratch;
    const auto target = scratch / "take.wav";
    target.replaceWithText ("old");

    {
        // Both writers are opened before either commits, so neither temporary can be taken for the
        // other.
        OutputFile first (target), second (target);
        ASSERT_TRUE (first.getStatus().wasOk());
        ASSERT_TRUE (second.getStatus().wasOk());
        EXPECT_NE (first.getTemporary(), second.getTemporary());
        EXPECT_EQ (first.getTemporary().getParentDirectory(), scratch.get()) << "beside the target";
        // Temporary names take the form "." + target name + ".tmp-" + a suffix that differs per
        // writer.
        EXPECT_TRUE (first.getTemporary().getFileName().startsWith (".take.wav.tmp-"));

        // A writer that makes a file of its own beside the temporary.
        const auto part = first.getTemporary().getSiblingFile (first.getTemporary().getFileName() + ".part");
        part.replaceWithText ("half");
        // removeAlso ties an extra file to this writer, so it is deleted together with the
        // temporary.
        first.removeAlso (part);

        first.getTemporary().replaceWithText ("first");
        second.getTemporary().replaceWithText ("second");
        EXPECT_TRUE (second.commit().wasOk());
        EXPECT_EQ (target.loadFileAsString(), "second");
        // `first` goes without a commit.
    }

    // After the scope ends the target still reads "second": the uncommitted writer only removed
    // its own files.
    EXPECT_EQ (target.loadFileAsString(), "second");
    EXPECT_EQ (leftovers (scratch.get(), { "take.wav" }), juce::StringArray()) << "temporaries and their parts removed";
}

// Replacing a file keeps its mode: a target set to 0600 is still 0600 after writeFileAtomically.
TEST (OutputFile, AFileReplacedKeepsItsPermissions)
{
    ScratchFolder scratch;
    const auto target = scratch / "QelToolsP4v.xml";
    target.replaceWithText ("old");
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_TRUE (Utilities::writeFileAtomically (target, "new"));

    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u) << "a private file stays private";
    EXPECT_EQ (target.loadFileAsString(), "new");
}

TEST (OutputFile, SomethingThatAppearsAtTheTargetMeanwhileIsNotReplaced)
{
    ScratchFolder scratch;
    const auto target = scratch / "backup.xml";

    OutputFile file (target);
    ASSERT_TRUE (file.getStatus().wasOk());
    file.getTemporary().replaceWithText ("content");

    // Between the first check and the rename, a pipe takes the target's place.
    ASSERT_EQ (::mkfifo (target.getFullPathName().toRawUTF8(), 0600), 0);
    // commit checks the target again rather than relying on the check made at construction, so the
    // FIFO made in between is found.
    const auto committed = file.commit();

    EXPECT_TRUE (committed.failed());
    EXPECT_TRUE (committed.getErrorMessage().contains ("FIFO")) << committed.getErrorMessage();
    EXPECT_EQ (describe (target), "fifo");
    // A failed commit still removes its temporary, leaving only the FIFO.
    EXPECT_EQ (leftovers (scratch.get(), { "backup.xml" }), juce::StringArray());
}

// An empty message means the path is acceptable: a file as input, a folder or a missing path as a
// folder; a path below a file gets the system's "Not a directory".
TEST (OutputFile, ReadersAndFoldersSayWhatIsThere)
{
    ScratchFolder scratch;
    const auto file = scratch / "a.wav", folder = scratch / "folder", pipe = scratch / "pipe";
    file.replaceWithText ("x");
    folder.createDirectory();
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        juce::File path;
        const char* asInput;
        const char* asFolder;
    } cases[] = {
        { file, "", "is a file, not a folder" },
        { folder, "is a directory", "" },
        { pipe, "is a FIFO (named pipe)", "is a FIFO (named pipe)" },
        { scratch / "none", "no such file", "" },
        { file.getChildFile ("below"), "Not a directory", "Not a directory" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.getFullPathName());
        EXPECT_EQ (checkInputFile (c.path).getErrorMessage(), c.asInput);
        EXPECT_EQ (OutputFile::checkFolder (c.path).getErrorMessage(), c.asFolder);
    }
}

// Only files named "." + memory file name + ".tmp-" + exactly 16 hex digits are removed, and the
// count returned is how many.
TEST (SimMemoryFile, OnlyTheTemporariesOfKilledWritesAreRemovedAtStart)
{
    ScratchFolder scratch;
    const auto memory = scratch / Sim::SimMemoryFile::fileName;
    // Two names of that exact form, one with all-lowercase digits and one all f's.
    const juce::StringArray stale{ ".simulated-pedal-memory.xml.tmp-0123456789abcdef",
                                   ".simulated-pedal-memory.xml.tmp-ffffffffffffffff" };
    // Each near miss stays: the memory file itself, a non-hex suffix, 17 digits, another file's
    // prefix, and an unrelated name.
    const juce::StringArray kept{ "simulated-pedal-memory.xml", ".simulated-pedal-memory.xml.tmp-keep",
                                  ".simulated-pedal-memory.xml.tmp-0123456789abcdef0",
                                  ".other.xml.tmp-0123456789abcdef", "notes.txt" };

    for (const auto& name : stale)
        (scratch / name).replaceWithText ("half");

    for (const auto& name : kept)
        (scratch / name).replaceWithText ("mine");

    (scratch / ".simulated-pedal-memory.xml.tmp-aaaaaaaaaaaaaaaa").createDirectory(); // not a file of ours

    // A folder with a matching name is not removed, so the count is 2 and it appears among what is
    // left.
    EXPECT_EQ (Sim::SimMemoryFile::removeStaleTemporaries (memory), stale.size());

    auto left = leftovers (scratch.get(), {});
    left.sort (false);
    auto expected = kept;
    expected.add (".simulated-pedal-memory.xml.tmp-aaaaaaaaaaaaaaaa");
    expected.sort (false);
    EXPECT_EQ (left, expected);
}

TEST (Temporaries, ATagNamesItsMakerAndOnlyATagDoes)
{
    // A new tag is 16 characters, and makerOf reads this process's id back from it.
    const auto tag = Temporaries::newTag();
    EXPECT_EQ (tag.length(), 16);
    EXPECT_EQ (Temporaries::makerOf (tag), (int) ::getpid());

    // makerOf answers 0 for anything it does not take as a tag: wrong lengths, non-hex text, and a
    // 16-digit hex string as well.
    for (const auto* text : { "", "0123", "keep", "0123456789abcdef0", "zzzzzzzzzzzzzzzz", "00000000abcdef12" })
        EXPECT_EQ (Temporaries::makerOf (text), 0) << text;

    // The writer's temporary carries it.
    ScratchFolder scratch;
    OutputFile out (scratch / "take.wav");
    // The writer's temporary ends in ".tmp-" and a tag that names this process.
    EXPECT_EQ (Temporaries::makerOf (out.getTemporary().getFileName().fromLastOccurrenceOf (".tmp-", false, false)),
               (int) ::getpid());
}

// The sweep runs over the temporary and user folders with a clock two days ahead: old tagged
// leftovers of ended processes are removed or, for import, replaced and partial entries, trashed;
// anything of the running process, young, unrelated or of the wrong kind stays.
TEST (Temporaries, TheSweepTakesOldLeftoversOfEndedProgramsOnlyAndTrashesWhatCouldHoldUserData)
{
    ScratchFolder scratch;
    const auto user = scratch / "Qel Tools";
    const auto temporary = scratch / "tmp";
    temporary.createDirectory();
    DesktopTrash trash (scratch / "Trash");

    // The system's temporary folder, for the length of the test.
    const juce::String oldTemporary (std::getenv ("TMPDIR") != nullptr ? std::getenv ("TMPDIR") : "");
    ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);

    // Paired with the rows below, this tag marks entries from an ended program.
    const juce::String ended = "3ffffffe01234567"; // a process id no system gives
    // A tag made here names the running process, so rows carrying it must be kept.
    const auto running = Temporaries::newTag();    // this process

    // Each row names its parent ("tmp" for the temporary folder, otherwise a folder under the user
    // folder), whether it is a folder, whether it is young, and its expected outcome.
    const struct
    {
        const char* folder;
        juce::String name;
        bool isFolder;
        bool young;
        const char* becomes;
    } rows[] = {
        { "toolsets", ".Jam.xml.tmp-" + ended, false, false, "removed" },
        { "toolsets/Jam/RecorderSetting", ".take.wav.tmp-" + ended, false, false, "removed" },
        { "toolsets", ".mix.wav.part", false, false, "removed" },
        { "toolsets", ".BIG.import-" + ended, true, false, "trashed" },
        { "song", ".S.xml.import-" + ended, false, false, "trashed" },
        { "toolsets", ".Jam.replaced-" + ended, true, false, "trashed" },
        { "toolsets", ".Jam.partial-0123abcd", true, false, "trashed" },
        { "tmp", juce::String (Temporaries::workFolderPrefix) + ended + "-AbCdEf", true, false, "removed" },
        { "tmp", juce::String (Temporaries::workFolderPrefix) + "XyZ123", true, false, "removed" },
        { "toolsets", ".Mine.xml.tmp-" + running, false, false, "kept" },
        { "toolsets", ".BIG.import-" + running, true, false, "kept" },
        { "tmp", juce::String (Temporaries::workFolderPrefix) + running + "-AbCdEf", true, false, "kept" },
        { "toolsets", ".Young.xml.tmp-" + ended, false, true, "kept" },
        { "toolsets", ".Old.import-" + ended, true, true, "kept" },
        { "toolsets", "Jam.xml", false, false, "kept" },
        { "toolsets", ".Jam.xml.tmp-keep", false, false, "kept" },
        { "toolsets", ".Dir.xml.tmp-" + ended, true, false, "kept" }, // a folder: not a file of ours
        { "tmp", "Other Program-" + ended, true, false, "kept" },
        { "tmp", juce::String (Temporaries::workFolderPrefix) + "file", false, false, "kept" },
    };

    // Paths are recorded in row order, so the check loop can pair made[i] with rows[i].
    const auto now = juce::Time::getCurrentTime();
    juce::Array<juce::File> made;

    for (const auto& row : rows)
    {
        // Nested parents such as toolsets/Jam/RecorderSetting show that the sweep looks below the
        // folder's top level.
        const auto parent = juce::String (row.folder) == "tmp" ? temporary : user.getChildFile (row.folder);
        const auto file = parent.getChildFile (row.name);
        parent.createDirectory();

        if (row.isFolder)
            ASSERT_TRUE (file.createDirectory() && file.getChildFile ("inside.wav").replaceWithText ("RIFF"));
        else
            ASSERT_TRUE (file.replaceWithText ("RIFF"));

        // A young one was changed "now", in the sweep's time two days on.
        if (row.young)
            file.setLastModificationTime (now + juce::RelativeTime::days (2));

        // A young entry's time equals the sweep's clock, so it is zero days old to the sweep,
        // while every other entry is two days old.
        made.add (file);
    }

    // Both roots, the trash and a clock two days on are passed in, so the result does not depend
    // on the real time.
    const auto report = Temporaries::sweep ({ temporary, user }, trash, now + juce::RelativeTime::days (2));

    int removed = 0, trashed = 0;

    for (int i = 0; i < made.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (juce::String (row.folder) + "/" + row.name);
        const juce::String becomes (row.becomes);
        // A trashed entry is looked for under its own name in the trash's "files" folder.
        const bool inTrash = (trash.getFolder().getChildFile ("files").getChildFile (row.name)).exists();

        // Only kept rows remain at their place; removed and trashed ones are both gone from there.
        EXPECT_EQ (made[i].exists(), becomes == "kept");
        EXPECT_EQ (inTrash, becomes == "trashed");
        removed += becomes == "removed" ? 1 : 0;
        trashed += becomes == "trashed" ? 1 : 0;
    }

    // The report's counts must equal the tallies from the rows, with no problems listed.
    EXPECT_EQ (report.removed, removed);
    EXPECT_EQ (report.trashed, trashed);
    EXPECT_TRUE (report.problems.isEmpty()) << report.problems.joinIntoString ("\n");

    // TMPDIR is set back to its old value, or unset if there was none.
    if (oldTemporary.isNotEmpty())
        ::setenv ("TMPDIR", oldTemporary.toRawUTF8(), 1);
    else
        ::unsetenv ("TMPDIR");
}

// A child process registers two folder trees and a file, then raises a signal; it must die by that
// signal with all three removed recursively, while an unregistered folder stays.
TEST (Temporaries, ASignalRemovesEveryRegisteredFileAndFolderAndEndsTheProgram)
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (signalNumber);
        ScratchFolder scratch;
        const auto folder = scratch / "Qel Tools Temporary-unpacking";
        const auto staged = scratch / ".BIG.import-0000000000000000";
        const auto written = scratch / ".mix.wav.tmp-0000000000000000";
        const auto kept = scratch / "BIG";

        // Folders with folders in them, deeper than one level.
        for (const auto& f : { folder.getChildFile ("toolsets/BIG/RecorderSetting/t.wav"),
                               staged.getChildFile ("RecorderSetting/sub/t.wav"), kept.getChildFile ("t.wav") })
            ASSERT_TRUE (f.getParentDirectory().createDirectory() && f.replaceWithText ("RIFF"));
        ASSERT_TRUE (written.replaceWithText ("half"));

        // Forking lets the signal end only the child, while the parent checks the files.
        const auto child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // The handler is installed before the registrations and the raise, so the signal finds
            // it in place.
            Temporaries::removeOnSignal();
            const Temporaries::Registration a (folder), b (staged), c (written);
            ::raise (signalNumber);
            ::_exit (0); // not reached: the signal ends the program
        }

        int status = 0;
        // waitpid reaps the child; the status must show it ended by the same signal, not by the
        // _exit(0) after raise.
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFSIGNALED (status));
        EXPECT_EQ (WTERMSIG (status), signalNumber);

        // Registered entries are gone, including the trees several levels deep.
        EXPECT_FALSE (folder.exists());
        EXPECT_FALSE (staged.exists());
        EXPECT_FALSE (written.exists());
        EXPECT_EQ (kept.getChildFile ("t.wav").loadFileAsString(), "RIFF") << "what is not registered stays";
    }
}
