// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Temporaries.h"

#include "AppInfo.h"
#include "platform/DesktopTrash.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace K390
{
namespace
{
//==============================================================================
// The temporaries that a signal removes. A signal handler may only read memory and make
// async-signal-safe calls, so each path is copied beforehand into a fixed slot, and a slot is
// claimed and released through a lock-free atomic.

constexpr int slotCount = 256;
constexpr size_t slotPathSize = 4096;

enum SlotState : int
{
    freeSlot = 0,
    fillingSlot = 1,
    usedSlot = 2
};

struct Slot
{
    std::atomic<int> state{ freeSlot };
    char path[slotPathSize];
};

static_assert (std::atomic<int>::is_always_lock_free);

Slot slots[slotCount];
std::atomic<bool> handlersInstalled{ false };

int claimSlot (const juce::File& file)
{
    if (! handlersInstalled.load() || file == juce::File())
        return -1;

    const auto* path = file.getFullPathName().toRawUTF8();
    const auto length = std::strlen (path);

    if (length >= slotPathSize)
        return -1;

    for (int i = 0; i < slotCount; ++i)
    {
        int expected = freeSlot;

        if (slots[i].state.compare_exchange_strong (expected, fillingSlot))
        {
            std::memcpy (slots[i].path, path, length + 1);
            slots[i].state.store (usedSlot);
            return i;
        }
    }

    return -1;
}

void releaseSlot (int slot)
{
    if (slot >= 0)
        slots[slot].state.store (freeSlot);
}

/** A directory entry as the getdents64 system call lays it out. */
struct DirectoryEntry
{
    juce::uint64 inode;
    juce::int64 offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

bool isDotOrDotDot (const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

/** Folders nested deeper than this are left to the next sweep (each level takes stack). */
constexpr int maxRemovalDepth = 128;

/** Removes `name` in the folder `folderFd` (a file, or a folder with everything in it; links are
    removed, never followed). Async-signal-safe: system calls only, no allocation. */
void removeTree (int folderFd, const char* name, int depth)
{
    if (::unlinkat (folderFd, name, 0) == 0 || errno == ENOENT)
        return;

    if ((errno != EISDIR && errno != EPERM) || depth >= maxRemovalDepth)
        return;

    const int fd = ::openat (folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return;

    alignas (8) char buffer[1024];

    // Entries removed while the folder is read may shift the rest: read it again until a whole
    // pass finds nothing (a bounded number of times).
    for (int pass = 0; pass < 64; ++pass)
    {
        bool found = false;
        ::lseek (fd, 0, SEEK_SET);

        for (;;)
        {
            const long got = ::syscall (SYS_getdents64, fd, buffer, sizeof (buffer));

            if (got <= 0)
                break;

            for (long at = 0; at < got;)
            {
                const auto* entry = reinterpret_cast<const DirectoryEntry*> (buffer + at);
                at += entry->length;

                if (isDotOrDotDot (entry->name))
                    continue;

                found = true;
                removeTree (fd, entry->name, depth + 1);
            }
        }

        if (! found)
            break;
    }

    ::close (fd);
    ::unlinkat (folderFd, name, AT_REMOVEDIR);
}

extern "C" void removeTemporariesAndStop (int signalNumber)
{
    const int savedErrno = errno;

    for (auto& slot : slots)
        if (slot.state.load() == usedSlot)
            removeTree (AT_FDCWD, slot.path, 0);

    // End as the signal would have ended the process, so that its parent sees why.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    ::sigaction (signalNumber, &action, nullptr);
    ::raise (signalNumber);
    errno = savedErrno;
}

//==============================================================================
bool isHexDigits (const juce::String& text, int minLength, int maxLength)
{
    return text.length() >= minLength && text.length() <= maxLength && text.containsOnly ("0123456789abcdefABCDEF");
}

/** When the process `pid` started, from /proc; a null time when it is not known. */
juce::Time processStart (int pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
    const auto system = juce::File ("/proc/stat").loadFileAsString();
    const auto bootLine =
        system.fromFirstOccurrenceOf ("\nbtime ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    const long ticks = ::sysconf (_SC_CLK_TCK);

    // After the closing parenthesis of the name: the state is field 3, the start time field 22.
    if (fields.size() < 20 || bootLine.isEmpty() || ticks <= 0)
        return juce::Time (0);

    const auto started = bootLine.getLargeIntValue() * 1000 + fields[19].getLargeIntValue() * 1000 / ticks;
    return juce::Time (started);
}

/** Whether the process that made a temporary last changed at `changed` may still be running:
    a process of that id runs and started before then. */
bool makerRuns (int pid, juce::Time changed)
{
    if (pid <= 0 || (::kill (pid, 0) != 0 && errno != EPERM))
        return false;

    const auto started = processStart (pid);
    return started.toMilliseconds() == 0 || started <= changed;
}

/** What to do with a file or folder found by a sweep. */
enum class Leftover
{
    notOurs,
    remove,
    trash
};

/** Whether `name` is a temporary of ours, and its tag in `tag`. */
Leftover classify (const juce::String& name, bool isFolder, bool inTemporaryFolder, juce::String& tag)
{
    if (inTemporaryFolder)
    {
        if (! isFolder || ! name.startsWith (Temporaries::workFolderPrefix))
            return Leftover::notOurs;

        tag = name.fromFirstOccurrenceOf (Temporaries::workFolderPrefix, false, false)
                  .upToFirstOccurrenceOf ("-", false, false);
        return Leftover::remove;
    }

    if (! name.startsWithChar ('.'))
        return Leftover::notOurs;

    // Half-written files: the file they were to replace is whole where it was.
    const auto afterTmp = name.fromLastOccurrenceOf (".tmp-", false, false);

    if (! isFolder && name.contains (".tmp-") && isHexDigits (afterTmp, 16, 16))
    {
        tag = afterTmp;
        return Leftover::remove;
    }

    if (! isFolder && name.endsWith (".part") && name.length() > 6)
        return Leftover::remove;

    // Copies on their way into place, and what an import set aside: a user's Tool Set may be
    // in them.
    for (const auto* infix : { ".import-", ".replaced-", ".partial-" })
    {
        const auto after = name.fromLastOccurrenceOf (infix, false, false);

        if (name.contains (infix) && isHexDigits (after, 1, 16))
        {
            tag = after;
            return Leftover::trash;
        }
    }

    return Leftover::notOurs;
}

void sweepFolder (const juce::File& folder, bool inTemporaryFolder, int depth, Trash& trash, juce::Time now,
                  juce::RelativeTime minimumAge, Temporaries::SweepReport& report)
{
    juce::Array<juce::File> children;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        children.add (entry.getFile());

    for (const auto& child : children)
    {
        struct stat info;

        // Another user's (in a shared temporary folder) is never ours to touch.
        if (::lstat (child.getFullPathName().toRawUTF8(), &info) != 0 || S_ISLNK (info.st_mode)
            || info.st_uid != ::getuid())
            continue;

        const bool isFolder = S_ISDIR (info.st_mode);
        juce::String tag;
        const auto what = classify (child.getFileName(), isFolder, inTemporaryFolder, tag);

        if (what == Leftover::notOurs)
        {
            // Hidden folders (a Tool Set's .trash) hold nothing of ours.
            if (isFolder && ! inTemporaryFolder && depth > 0 && ! child.getFileName().startsWithChar ('.'))
                sweepFolder (child, false, depth - 1, trash, now, minimumAge, report);

            continue;
        }

        const juce::Time changed ((juce::int64) info.st_mtime * 1000);
        const int maker = Temporaries::makerOf (tag);

        if (now - changed < minimumAge || makerRuns (maker, changed))
            continue;

        const auto made =
            maker > 0 ? " (made by process " + juce::String (maker) + ", which has ended)" : juce::String();

        if (what == Leftover::trash)
        {
            if (const auto trashed = trash.moveToTrash (child); trashed.failed())
                report.problems.add (child.getFullPathName() + ": left where it is: " + trashed.getErrorMessage());
            else
            {
                ++report.trashed;
                juce::Logger::writeToLog ("Moved the leftover " + child.getFullPathName() + made + " to the trash.");
            }

            continue;
        }

        if (isFolder ? child.deleteRecursively (false) : child.deleteFile())
        {
            ++report.removed;
            juce::Logger::writeToLog ("Removed the leftover temporary " + child.getFullPathName() + made + ".");
        }
        else
        {
            report.problems.add (child.getFullPathName() + ": cannot be removed");
        }
    }
}
} // namespace

//==============================================================================
namespace Temporaries
{
juce::String newTag()
{
    const auto pid = (juce::uint32)::getpid();
    const auto random = (juce::uint32) juce::Random::getSystemRandom().nextInt();
    return juce::String::toHexString ((juce::int64) pid).paddedLeft ('0', 8)
           + juce::String::toHexString ((juce::int64) random).paddedLeft ('0', 8);
}

int makerOf (const juce::String& tag)
{
    if (! isHexDigits (tag, 16, 16))
        return 0;

    const auto pid = tag.substring (0, 8).getHexValue64();
    return pid > 0 && pid < (1 << 30) ? (int) pid : 0;
}

Registration::Registration (const juce::File& temporary) : slot (claimSlot (temporary)) {}

Registration& Registration::operator= (Registration&& other) noexcept
{
    if (this != &other)
    {
        release();
        slot = other.slot;
        other.slot = -1;
    }

    return *this;
}

void Registration::reset (const juce::File& temporary)
{
    release();
    slot = claimSlot (temporary);
}

void Registration::release()
{
    releaseSlot (slot);
    slot = -1;
}

void removeOnSignal()
{
    handlersInstalled = true;

    struct sigaction action = {};
    action.sa_handler = removeTemporariesAndStop;
    sigemptyset (&action.sa_mask);

    // The other two wait while one removes.
    for (const int blocked : { SIGINT, SIGTERM, SIGHUP })
        sigaddset (&action.sa_mask, blocked);

    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        ::sigaction (signalNumber, &action, nullptr);
}

bool removedOnSignal() { return handlersInstalled.load(); }

SweepReport sweep (const juce::Array<juce::File>& folders, Trash& trash, juce::Time now, juce::RelativeTime minimumAge)
{
    SweepReport report;
    const auto temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (const auto& folder : folders)
        if (folder.isDirectory())
            sweepFolder (folder, folder == temporaryFolder, 4, trash, now, minimumAge, report);

    for (const auto& problem : report.problems)
        juce::Logger::writeToLog ("Leftover temporary " + problem + ".");

    return report;
}

juce::Array<juce::File> ownFolders()
{
    return { juce::File::getSpecialLocation (juce::File::tempDirectory), juce::File (AppInfo::getUserRoot()) };
}

SweepReport sweepOwnFolders()
{
    DesktopTrash trash (DesktopTrash::homeTrashFolder());
    return sweep (ownFolders(), trash);
}

juce::File makeWorkFolder (juce::Result& status)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto pattern =
        base.getChildFile (juce::String (workFolderPrefix) + newTag() + "-XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
    {
        status = juce::Result::fail ("cannot make a temporary folder in " + base.getFullPathName() + ": "
                                     + juce::String (std::strerror (errno)));
        return {};
    }

    return juce::File (juce::String::fromUTF8 (pattern.c_str()));
}
} // namespace Temporaries

} // namespace K390
