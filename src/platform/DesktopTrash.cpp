// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DesktopTrash.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace K390
{
namespace
{
juce::String errorText (int error) { return juce::String (std::strerror (error)); }

/** Makes `folder` (and its parents) when missing; the folder itself private to the user. */
bool makePrivateFolder (const juce::File& folder)
{
    // An existing folder is accepted as it is, with its permissions unchanged.
    if (folder.isDirectory())
        return true;

    // Parents get default permissions; only the last folder gets mode 0700 below.
    if (! folder.getParentDirectory().createDirectory())
        return false;

    // EEXIST with a directory there means another process made it meanwhile, which also counts as
    // success.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || (errno == EEXIST && folder.isDirectory());
}

/** The name under which the `n`th item called `name` is kept: "Audio.wav", "Audio.2.wav" ... */
juce::String numberedName (const juce::String& name, bool isFolder, int n)
{
    // n 1 keeps "Audio.wav", n 2 gives "Audio.2.wav"; a folder, or a name like ".hidden" with its
    // dot at 0, gives "name.2".
    if (n == 1)
        return name;

    const int dot = isFolder ? -1 : name.lastIndexOfChar ('.');

    if (dot <= 0)
        return name + "." + juce::String (n);

    return name.substring (0, dot) + "." + juce::String (n) + name.substring (dot);
}

bool writeAll (int fd, const juce::String& text)
{
    const char* data = text.toRawUTF8();
    size_t size = text.getNumBytesAsUTF8();

    while (size > 0)
    {
        // Loops over partial writes and retries when a signal interrupts; a write of zero bytes
        // counts as failure so the loop cannot spin.
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}
} // namespace

DesktopTrash::DesktopTrash (const juce::File& folderToUse) : folder (folderToUse) {}

juce::File DesktopTrash::homeTrashFolder()
{
    // A relative XDG_DATA_HOME is ignored, as the XDG base-directory rules require, and the
    // default under the home folder is used.
    if (const char* data = std::getenv ("XDG_DATA_HOME"); data != nullptr && juce::File::isAbsolutePath (data))
        return juce::File (data).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::String DesktopTrash::escapePath (const juce::String& path)
{
    static const char* const hex = "0123456789ABCDEF";
    juce::String escaped;

    // Works on UTF-8 bytes, so a non-ASCII character becomes one %XX per byte, e.g. "é" gives
    // "%C3%A9" and a space "%20".
    for (auto* c = path.toRawUTF8(); *c != 0; ++c)
    {
        const auto byte = (unsigned char) *c;

        // The byte < 0x80 test keeps every non-ASCII byte escaped, whatever the classifier says
        // about it.
        if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) && byte < 0x80)
            escaped << (char) byte;
        else if (byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~')
            escaped << (char) byte;
        else
            escaped << '%' << hex[byte >> 4] << hex[byte & 15];
    }

    return escaped;
}

juce::Result DesktopTrash::moveToTrash (const juce::File& item)
{
    struct stat info;

    // lstat rather than stat, so a symbolic link is trashed as the link itself and a dangling link
    // still counts as present.
    if (::lstat (item.getFullPathName().toRawUTF8(), &info) != 0)
        return juce::Result::fail ("cannot examine " + item.getFullPathName() + " (" + errorText (errno) + ")");

    const auto files = folder.getChildFile ("files");
    const auto infos = folder.getChildFile ("info");

    // The trash folder and its files and info folders must all exist before a name is claimed.
    if (! makePrivateFolder (folder) || ! makePrivateFolder (files) || ! makePrivateFolder (infos))
        return juce::Result::fail ("cannot make the trash folder " + folder.getFullPathName() + " (" + errorText (errno)
                                   + ")");

    const bool isFolder = S_ISDIR (info.st_mode);
    // The Path line is percent-escaped, and the deletion date is local time without a zone, as the
    // trash info format expects.
    const auto text = juce::String ("[Trash Info]\nPath=") + escapePath (item.getFullPathName())
                      + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
    // Bounds the search for a free name so that a folder full of equal names ends in failure
    // rather than looping.
    constexpr int maxTries = 10000;

    for (int n = 1; n <= maxTries; ++n)
    {
        const auto name = numberedName (item.getFileName(), isFolder, n);
        const auto infoFile = infos.getChildFile (name + ".trashinfo");
        const auto target = files.getChildFile (name);

        // The info file is made first and exclusively: it claims the name, as other programs
        // trashing at the same time do.
        const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            // Another item already holds this name; the next number is tried.
            if (errno == EEXIST)
                continue;

            return juce::Result::fail ("cannot write in the trash folder " + folder.getFullPathName() + " ("
                                       + errorText (errno) + ")");
        }

        struct stat taken;

        // An entry in files without its info file also blocks the name; the info file just made is
        // removed so it claims nothing.
        if (::lstat (target.getFullPathName().toRawUTF8(), &taken) == 0)
        {
            ::close (fd);
            infoFile.deleteFile();
            continue;
        }

        // errno is saved at once because close() below may change it; fsync makes the info file
        // durable before the item moves.
        const bool written = writeAll (fd, text) && ::fsync (fd) == 0;
        const int writeError = errno;

        // Reports close()'s error when the write itself succeeded, otherwise the write's.
        if (::close (fd) != 0 || ! written)
        {
            infoFile.deleteFile();
            return juce::Result::fail ("cannot write in the trash folder " + folder.getFullPathName() + " ("
                                       + errorText (written ? errno : writeError) + ")");
        }

        // rename works only within one filesystem, so an item on another one fails here and its
        // info file is removed.
        if (::rename (item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            const int error = errno;
            infoFile.deleteFile();
            return juce::Result::fail ("cannot move " + item.getFullPathName() + " into the trash folder "
                                       + folder.getFullPathName() + " (" + errorText (error) + ")");
        }

        return juce::Result::ok();
    }

    // Reached only when all maxTries names were taken.
    return juce::Result::fail ("the trash folder " + folder.getFullPathName() + " holds too many items named "
                               + item.getFileName());
}

} // namespace K390
