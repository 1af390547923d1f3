// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FileKeeping.h"

#include "Utilities.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace FileKeeping
{
namespace
{
// Turns an errno value into the system's text for it, used in every message below.
juce::String errorText (int error) { return juce::String (std::strerror (error)); }

// `getFullPathName()` returns a reference to the File's own string, so the pointer is valid while
// `f` lives unchanged; every caller passes it straight into a system call.
const char* raw (const juce::File& f) { return f.getFullPathName().toRawUTF8(); }

/** What a file of mode `mode` is, for a message: "a pipe", "a device" ... */
juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";

    if (S_ISFIFO (mode))
        return "a pipe";

    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";

    if (S_ISSOCK (mode))
        return "a socket";

    // Only called for modes that failed `S_ISREG`, so this fallback covers any remaining kind.
    return "not a regular file";
}

/** rename() that never replaces an existing `to` (EEXIST instead). */
int renameNoReplace (const juce::File& from, const juce::File& to)
{
    // With `RENAME_NOREPLACE`, checking for `to` and renaming are one atomic step.
    if (::renameat2 (AT_FDCWD, raw (from), AT_FDCWD, raw (to), RENAME_NOREPLACE) == 0)
        return 0;

    // File systems without the flag: check, then rename (the names are the application's own).
    if (errno != EINVAL && errno != ENOSYS)
        return -1;

    struct stat info;

    // `lstat` makes even a dangling link at `to` count as existing.
    if (::lstat (raw (to), &info) == 0)
    {
        errno = EEXIST;
        return -1;
    }

    return ::rename (raw (from), raw (to));
}

/** Writes all of `size` bytes, retrying short writes; false (errno set) on failure. */
bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        // A write interrupted by a signal before writing anything is retried.
        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            // A write of zero bytes sets no errno, so `EIO` is set to give callers something to
            // report.
            if (written == 0)
                errno = EIO;

            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}
} // namespace

juce::Result checkRegularFile (const juce::File& file)
{
    struct stat info;

    // `stat` follows links, so a link to a regular file passes.
    if (::stat (raw (file), &info) != 0)
        return juce::Result::fail ("cannot examine it (" + errorText (errno) + ")");

    if (! S_ISREG (info.st_mode))
        return juce::Result::fail ("it is " + kindOf (info.st_mode));

    return juce::Result::ok();
}

juce::Result keepAside (const juce::File& file, juce::File& keptAs, const juce::String& suffix, juce::int64 maxBytes)
{
    if (const auto regular = checkRegularFile (file); regular.failed())
        return regular;

    struct stat info;

    if (::stat (raw (file), &info) != 0)
        return juce::Result::fail ("cannot examine it (" + errorText (errno) + ")");

    // Example: with `maxBytes` 1000, a 1001-byte file is refused and nothing is renamed.
    if ((juce::int64) info.st_size > maxBytes)
        return juce::Result::fail ("it is larger than " + juce::String (maxBytes) + " bytes");

    constexpr int maxKept = 100;

    for (int n = 1; n <= maxKept; ++n)
    {
        // Names tried in turn for "a.xml" with suffix ".old": "a.xml.old", then "a.xml.old2", up
        // to "a.xml.old100".
        const auto candidate = file.getSiblingFile (file.getFileName() + suffix + (n > 1 ? juce::String (n) : ""));

        if (renameNoReplace (file, candidate) == 0)
        {
            keptAs = candidate;
            return juce::Result::ok();
        }

        // Only a taken name moves on to the next number; any other error ends the search.
        if (errno != EEXIST)
            return juce::Result::fail ("cannot rename it (" + errorText (errno) + ")");
    }

    // Every one of the 100 names was taken.
    return juce::Result::fail (juce::String (maxKept) + " files are kept aside beside it already");
}

juce::Result copyRegularFile (const juce::File& source, const juce::File& target)
{
    // Without O_NONBLOCK, opening a pipe would wait for a writer; the kind of file is checked on
    // what was opened.
    const int in = ::open (raw (source), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (in < 0)
        return juce::Result::fail ("cannot open " + source.getFullPathName() + " (" + errorText (errno) + ")");

    struct stat info;

    if (::fstat (in, &info) != 0)
    {
        const int error = errno;
        ::close (in);
        return juce::Result::fail ("cannot examine " + source.getFullPathName() + " (" + errorText (error) + ")");
    }

    if (! S_ISREG (info.st_mode))
    {
        ::close (in);
        return juce::Result::fail (source.getFullPathName() + " is " + kindOf (info.st_mode));
    }

    // `O_EXCL` refuses any existing target, links included, so no file is overwritten; the
    // source's permission bits are reused.
    const int out = ::open (raw (target), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);

    if (out < 0)
    {
        const int error = errno;
        ::close (in);
        return juce::Result::fail ("cannot create " + target.getFullPathName() + " (" + errorText (error) + ")");
    }

    juce::Result result = juce::Result::ok();
    juce::HeapBlock<char> buffer (65536);
    // At most the size seen at open is copied; anything appended later is not.
    auto remaining = (juce::int64) info.st_size;

    while (remaining > 0 && result.wasOk())
    {
        const auto got = ::read (in, buffer.get(), (size_t) juce::jmin<juce::int64> (remaining, 65536));

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            result = juce::Result::fail ("cannot read " + source.getFullPathName() + " (" + errorText (errno) + ")");
        else if (got == 0)
            break; // the file shrank meanwhile: what was there is copied
        else if (! writeAll (out, buffer.get(), (size_t) got))
            result = juce::Result::fail ("cannot write " + target.getFullPathName() + " (" + errorText (errno) + ")");
        else
            remaining -= got;
    }

    // Success is reported only once the data has been flushed to disk, and errors from `close`
    // count as well.
    if (result.wasOk() && ::fsync (out) != 0)
        result = juce::Result::fail ("cannot write " + target.getFullPathName() + " (" + errorText (errno) + ")");

    if (::close (out) != 0 && result.wasOk())
        result = juce::Result::fail ("cannot write " + target.getFullPathName() + " (" + errorText (errno) + ")");

    ::close (in);

    // The target was created here with `O_EXCL`, so only this copy's partial file is removed.
    if (result.failed())
        ::unlink (raw (target));

    return result;
}

juce::Result copyFolder (const juce::File& source, const juce::File& target,
                         const std::function<bool (const juce::File&)>& leaveOut, juce::StringArray* skipped)
{
    // `mkdir` fails if `target` already exists, so an existing folder is never merged into.
    if (::mkdir (raw (target), 0777) != 0)
        return juce::Result::fail ("cannot create " + target.getFullPathName() + " (" + errorText (errno) + ")");

    DIR* dir = ::opendir (raw (source));

    if (dir == nullptr)
        return juce::Result::fail ("cannot read " + source.getFullPathName() + " (" + errorText (errno) + ")");

    juce::Result result = juce::Result::ok();
    const auto skip = [skipped] (const juce::File& f, const juce::String& why)
    {
        juce::Logger::writeToLog ("Left out " + f.getFullPathName() + " when copying: " + why + ".");

        if (skipped != nullptr)
            skipped->add (f.getFullPathName() + ": " + why);
    };

    while (result.wasOk())
    {
        // `readdir` returns null both at the end and on error; clearing errno first tells the two
        // apart.
        errno = 0;
        const auto* entry = ::readdir (dir);

        if (entry == nullptr)
        {
            if (errno != 0)
                result =
                    juce::Result::fail ("cannot read " + source.getFullPathName() + " (" + errorText (errno) + ")");

            break;
        }

        const auto nameLength = std::strlen (entry->d_name);

        if (std::strcmp (entry->d_name, ".") == 0 || std::strcmp (entry->d_name, "..") == 0)
            continue;

        // Names that are not valid UTF-8 are logged under a decoded form and left out, not treated
        // as errors.
        if (! Utilities::isValidUtf8 (entry->d_name, nameLength))
        {
            skip (source.getChildFile (Utilities::decodeUtf8 (entry->d_name, nameLength)), notUtf8Text);
            continue;
        }

        const auto name = juce::String::fromUTF8 (entry->d_name, (int) nameLength);
        const auto from = source.getChildFile (name);
        const auto to = target.getChildFile (name);

        // A left-out entry is neither copied nor logged nor added to `skipped`.
        if (leaveOut != nullptr && leaveOut (from))
            continue;

        struct stat info;

        // `lstat` sees a link as a link, so the link branch below decides what to do with it.
        if (::lstat (raw (from), &info) != 0)
        {
            result = juce::Result::fail ("cannot examine " + from.getFullPathName() + " (" + errorText (errno) + ")");
            break;
        }

        if (S_ISDIR (info.st_mode))
        {
            // A failure anywhere in a subfolder ends the whole copy through `result`.
            result = copyFolder (from, to, leaveOut, skipped);
        }
        else if (S_ISREG (info.st_mode))
        {
            result = copyRegularFile (from, to);
        }
        else if (S_ISLNK (info.st_mode))
        {
            // A link is copied as the regular file it leads to; a link to a folder is left out,
            // as it could lead back into the folder being copied.
            struct stat linked;

            if (::stat (raw (from), &linked) != 0)
                skip (from, "a link to nothing");
            else if (S_ISREG (linked.st_mode))
                result = copyRegularFile (from, to);
            else
                skip (from, "a link to " + kindOf (linked.st_mode));
        }
        else
        {
            // Pipes, devices and sockets are skipped and reported, and copying goes on.
            skip (from, "it is " + kindOf (info.st_mode));
        }
    }

    ::closedir (dir);
    // After a failure, whatever was copied before it stays in `target`.
    return result;
}

juce::Result copyFolderWhole (const juce::File& source, const juce::File& target,
                              const std::function<bool (const juce::File&)>& leaveOut, juce::StringArray* skipped)
{
    struct stat info;

    // `lstat` makes any existing name, even a dangling link, block the copy.
    if (::lstat (raw (target), &info) == 0)
        return juce::Result::fail (target.getFullPathName() + " exists already");

    // The copy is built under a hidden, randomly suffixed sibling name (for example
    // ".Projects.partial-" plus hex digits), so it sits in the same folder and appears under
    // `target` only once complete.
    const auto partial =
        target.getSiblingFile ("." + target.getFileName() + ".partial-"
                               + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    auto result = copyFolder (source, partial, leaveOut, skipped);

    // Not replacing means a `target` created by someone else during the copy makes this fail
    // instead of being overwritten.
    if (result.wasOk() && renameNoReplace (partial, target) != 0)
        result = juce::Result::fail ("cannot rename " + partial.getFullPathName() + " (" + errorText (errno) + ")");

    // Only the copy made here goes; the source is never touched.
    if (result.failed() && partial.isDirectory())
        partial.deleteRecursively (false);

    return result;
}

// The checks run in order and the first one that applies gives the reason.
juce::String whyNotWritable (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    struct stat info;

    if (::stat (raw (folder), &info) != 0)
        return "its folder " + folder.getFullPathName() + " cannot be reached (" + errorText (errno) + ")";

    if (! S_ISDIR (info.st_mode))
        return folder.getFullPathName() + " is not a folder";

    // An existing target that is not a regular file, such as a folder, is named as such.
    if (::stat (raw (file), &info) == 0 && ! S_ISREG (info.st_mode))
        return file.getFullPathName() + " is " + kindOf (info.st_mode);

    if (::access (raw (folder), W_OK) != 0)
        return errorText (errno);

    struct statvfs volume;

    // No blocks free for unprivileged users is reported as a full disk.
    if (::statvfs (raw (folder), &volume) == 0 && volume.f_bavail == 0)
        return errorText (ENOSPC);

    // An existing file in a writable folder can still be read-only itself.
    if (::access (raw (file), F_OK) == 0 && ::access (raw (file), W_OK) != 0)
        return errorText (errno);

    // None of the checks explains the failure.
    return unknownWriteFailure;
}

} // namespace FileKeeping
