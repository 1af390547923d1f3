// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "OutputFile.h"

#include "Temporaries.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace K390
{
namespace
{
juce::String errorText (int error) { return juce::String (std::strerror (error)); }

/** What a file of `mode` is, for a sentence naming it: "is a directory". */
juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "is a directory";

    if (S_ISFIFO (mode))
        return "is a FIFO (named pipe)";

    if (S_ISCHR (mode))
        return "is a character device";

    if (S_ISBLK (mode))
        return "is a block device";

    if (S_ISSOCK (mode))
        return "is a socket";

    return "is not a regular file";
}

void removeFile (const juce::File& file)
{
    if (file != juce::File())
        ::unlink (file.getFullPathName().toRawUTF8());
}
} // namespace

//==============================================================================
juce::Result checkInputFile (const juce::File& file)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return juce::Result::fail (errno == ENOENT ? juce::String ("no such file") : errorText (errno));

    return S_ISREG (info.st_mode) ? juce::Result::ok() : juce::Result::fail (kindOf (info.st_mode));
}

juce::Result OutputFile::checkTarget (const juce::File& target)
{
    if (target == juce::File())
        return juce::Result::fail ("no file name");

    struct stat info;

    if (::stat (target.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT ? juce::Result::ok() : juce::Result::fail (errorText (errno));

    return S_ISREG (info.st_mode) ? juce::Result::ok() : juce::Result::fail (kindOf (info.st_mode));
}

juce::Result OutputFile::checkFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return juce::Result::fail ("no folder name");

    struct stat info;

    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT ? juce::Result::ok() : juce::Result::fail (errorText (errno));

    if (S_ISDIR (info.st_mode))
        return juce::Result::ok();

    return juce::Result::fail (S_ISREG (info.st_mode) ? juce::String ("is a file, not a folder")
                                                      : kindOf (info.st_mode));
}

OutputFile::OutputFile (const juce::File& targetFile) : target (targetFile)
{
    status = checkTarget (target);

    if (status.failed())
        return;

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto candidate =
            target.getSiblingFile ("." + target.getFileName() + temporaryInfix + Temporaries::newTag());

        // Registered before it exists, so that no signal can come between its creation and its
        // record; O_EXCL makes it this writer's own file.
        Temporaries::Registration registration (candidate);
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (fd >= 0)
        {
            // The file replaced keeps its permissions (a private file stays private).
            if (struct stat old; ::stat (target.getFullPathName().toRawUTF8(), &old) == 0)
                ::fchmod (fd, old.st_mode & 0777);

            ::close (fd);
            temporary = candidate;
            registrations.push_back (std::move (registration));
            return;
        }

        const int error = errno;
        registration.release();

        if (error != EEXIST)
        {
            status = juce::Result::fail ("cannot create a file beside it: " + errorText (error));
            return;
        }
    }

    status = juce::Result::fail ("cannot create a file beside it: " + errorText (EEXIST));
}

OutputFile::~OutputFile()
{
    if (! committed)
        removeTemporaries();
}

void OutputFile::removeAlso (const juce::File& file)
{
    companions.add (file);
    registrations.emplace_back (file);
}

void OutputFile::removeTemporaries()
{
    removeFile (temporary);

    for (const auto& file : companions)
        removeFile (file);

    temporary = juce::File();
    companions.clear();
    registrations.clear();
}

juce::Result OutputFile::commit()
{
    if (status.failed() || committed)
        return status;

    const auto fail = [this] (const juce::String& why)
    {
        removeTemporaries();
        status = juce::Result::fail (why);
        return status;
    };

    // The data reaches the disk before the name does: a crash at any point leaves either the
    // old file or the new one at the target.
    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;

    if (fd < 0)
        return fail ("cannot be written: " + errorText (errno));

    const bool synced = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::fsync (fd) == 0;
    const int syncError = errno;
    ::close (fd);

    if (! synced)
        return fail ("cannot be written: " + errorText (syncError));

    // What may have appeared at the target since it was first checked.
    if (const auto check = checkTarget (target); check.failed())
        return fail (check.getErrorMessage());

    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return fail ("cannot be written: " + errorText (errno));

    committed = true;
    temporary = juce::File(); // it is the target now
    removeTemporaries();

    // The rename itself reaches the disk with the folder.
    if (const int folder =
            ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return status;
}

juce::String OutputFile::describeWriteFailure() const
{
    if (temporary == juce::File())
        return {};

    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return {};

    // Enough to need new blocks on any file system: a full one refuses them.
    static const char zeros[65536] = {};
    juce::String reason;

    for (int i = 0; i < 16 && reason.isEmpty(); ++i)
        if (::write (fd, zeros, sizeof (zeros)) < 0 && errno != EINTR)
            reason = errorText (errno);

    if (reason.isEmpty() && ::fsync (fd) != 0)
        reason = errorText (errno);

    ::close (fd);
    return reason;
}

juce::Result OutputFile::writeAndCommit (const std::function<bool (juce::OutputStream&)>& write, size_t bufferSize)
{
    if (status.failed())
        return status;

    bool made = false;
    auto streamStatus = juce::Result::ok();
    juce::int64 length = 0;

    {
        juce::FileOutputStream out (temporary, bufferSize);

        if (! out.openedOk())
            return status = juce::Result::fail ("cannot be written: " + out.getStatus().getErrorMessage());

        made = write (out);
        out.flush();
        streamStatus = out.getStatus();
        length = out.getPosition();
    }

    if (streamStatus.failed())
        return status = juce::Result::fail ("cannot be written: " + streamStatus.getErrorMessage());

    // The stream counts bytes that a short write (a disk that filled up) never stored, without
    // an error: the file's size tells. A content that could not be made may have failed the same
    // way; then the disk's reason is the one to give.
    if (temporary.getSize() < length || ! made)
    {
        if (const auto reason = describeWriteFailure(); reason.isNotEmpty())
            return status = juce::Result::fail ("cannot be written: " + reason);

        if (made)
            return status = juce::Result::fail ("cannot be written: not all of it was stored");
    }

    if (! made)
        return status = juce::Result::fail (contentNotMade);

    return commit();
}

juce::Result OutputFile::write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                                size_t bufferSize)
{
    if (const auto check = checkTarget (target); check.failed())
        return check;

    if (const auto folder = target.getParentDirectory(); ! folder.isDirectory())
        if (const auto created = folder.createDirectory(); created.failed())
            return juce::Result::fail ("cannot create its folder: " + created.getErrorMessage());

    return OutputFile (target).writeAndCommit (write, bufferSize);
}

juce::Result OutputFile::writeXml (const juce::File& target, const juce::XmlElement& root)
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.newLineChars = "\n";
    const auto text = root.toString (format);
    return write (target, [&text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); });
}

void OutputFile::removeTemporariesOnSignal() { Temporaries::removeOnSignal(); }

} // namespace K390
