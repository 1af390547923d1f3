// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "InstanceLock.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace K390::InstanceLock
{
namespace
{
/** How long a refused program waits for the holder's name to become final, and how often it
    looks. The holder writes it right after taking the lock, so this is only ever waited out when
    the text is left over from a holder that has ended. */
constexpr int nameWaitMs = 300;
constexpr int namePollMs = 10;

/** The longest holder text read: "qel-tools 4194304\n" with room to spare. */
constexpr size_t maxHolderText = 128;

juce::String errorText (int error) { return juce::String (std::strerror (error)); }

/** Whether process `pid` exists (it may belong to another user). */
bool processExists (pid_t pid) { return pid > 0 && (::kill (pid, 0) == 0 || errno == EPERM); }

/** The holder's name in the lock file `fd` once it is final: a whole line "NAME PID" written by
    a process that still runs. Empty when it does not become final within nameWaitMs. */
juce::String readHolder (int fd)
{
    for (int waited = 0;; waited += namePollMs)
    {
        char text[maxHolderText] = {};
        const auto n = ::pread (fd, text, sizeof (text) - 1, 0);
        const auto content = n > 0 ? juce::String::fromUTF8 (text, (int) n) : juce::String();

        if (const int end = content.indexOfChar ('\n'); end > 0)
        {
            const auto line = content.substring (0, end);
            const auto name = line.upToLastOccurrenceOf (" ", false, false).trim();
            const auto pid = line.fromLastOccurrenceOf (" ", false, false).trim();

            if (name.isNotEmpty() && pid.isNotEmpty() && pid.containsOnly ("0123456789") && pid.length() < 10
                && processExists ((pid_t) pid.getIntValue()))
                return name;
        }

        if (waited >= nameWaitMs)
            return {};

        juce::Thread::sleep (namePollMs);
    }
}

/** One lock file tried. */
struct Attempt
{
    int fd = -1;
    bool heldByOther = false;
    bool heldAlready = false;
    juce::String otherHolder;
    juce::String problem;
};

/** Locks `file` unless it is one of `held` (the runtime folder may be the state folder). */
Attempt tryLock (const juce::File& file, const std::vector<struct stat>& held)
{
    Attempt attempt;
    const auto path = file.getFullPathName();

    if (const auto folder = file.getParentDirectory(); ! folder.isDirectory())
    {
        if (const auto created = folder.createDirectory(); created.failed())
        {
            attempt.problem = path + " (" + created.getErrorMessage() + ")";
            return attempt;
        }
    }

    // Never through a link, never a pipe or a device: the lock is a regular file of this user.
    const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);

    if (fd < 0)
    {
        attempt.problem = path + " (" + errorText (errno) + ")";
        return attempt;
    }

    struct stat info;

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        attempt.problem = path + " (not a regular file)";
        ::close (fd);
        return attempt;
    }

    for (const auto& other : held)
    {
        if (other.st_dev == info.st_dev && other.st_ino == info.st_ino)
        {
            attempt.heldAlready = true;
            ::close (fd);
            return attempt;
        }
    }

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EWOULDBLOCK)
        {
            attempt.heldByOther = true;
            attempt.otherHolder = readHolder (fd);
        }
        else
        {
            attempt.problem = path + " (" + errorText (errno) + ")";
        }

        ::close (fd);
        return attempt;
    }

    attempt.fd = fd;
    return attempt;
}
} // namespace

Held::~Held()
{
    for (const auto& file : files)
        ::close (file.fd);
}

juce::StringArray Held::getFiles() const
{
    juce::StringArray paths;

    for (const auto& file : files)
        paths.add (file.path);

    return paths;
}

juce::File runtimeLockFile()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
        runtime != nullptr && juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
        return juce::File (runtime).getChildFile (fileName);

    return {};
}

juce::File homeLockFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".local/state/qel-tools")
        .getChildFile (fileName);
}

std::unique_ptr<Held> take (const juce::String& holder, juce::String& otherHolder, juce::String& problem)
{
    otherHolder.clear();
    problem.clear();

    std::unique_ptr<Held> held (new Held());
    std::vector<struct stat> heldFiles;
    juce::StringArray unusable;

    for (const auto& file : { runtimeLockFile(), homeLockFile() })
    {
        if (file == juce::File())
            continue;

        auto attempt = tryLock (file, heldFiles);

        // Whatever else could be locked is released with `held`.
        if (attempt.heldByOther)
        {
            otherHolder = attempt.otherHolder;
            return nullptr;
        }

        if (attempt.heldAlready)
            continue;

        if (attempt.fd < 0)
        {
            unusable.add (attempt.problem);
            continue;
        }

        struct stat info;
        ::fstat (attempt.fd, &info);
        heldFiles.push_back (info);
        held->files.push_back ({ attempt.fd, file.getFullPathName() });
    }

    if (held->files.empty())
    {
        problem = "cannot lock " + (unusable.isEmpty() ? juce::String ("any file") : unusable.joinIntoString (" nor "));
        return nullptr;
    }

    // The name goes in only under the lock; a program refused meanwhile waits for it (readHolder).
    const auto text = holder + " " + juce::String ((int) ::getpid()) + "\n";

    for (const auto& file : held->files)
    {
        [[maybe_unused]] const auto written = ::pwrite (file.fd, text.toRawUTF8(), text.getNumBytesAsUTF8(), 0);
        [[maybe_unused]] const auto truncated = ::ftruncate (file.fd, (off_t) text.getNumBytesAsUTF8());
    }

    return held;
}

} // namespace K390::InstanceLock
