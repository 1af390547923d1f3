// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ArchiveWriter.h"

#include "ArchiveFormat.h"
#include "OutputFile.h"
#include "Utilities.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace ArchiveFormat;

namespace
{
/** One file or folder to archive, with the length of its content (a folder's whole record). */
struct Node
{
    juce::File file;
    juce::String name;
    bool isFolder = false;
    juce::int64 size = 0;
    std::vector<Node> children;
};

void logFailure (const juce::String& text) { juce::Logger::writeToLog ("Archiver: " + text); }

bool nameFits (const std::string& name) { return name.size() < (size_t) nameField; }

/** A name as it can be shown on one line: malformed bytes as U+FFFD, control characters as '?'. */
juce::String displayName (const std::string& name)
{
    auto text = Utilities::decodeUtf8 (name.data(), name.size());

    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        text = text.replaceCharacter (c, '?');

    return text;
}

/** Why a file name cannot be stored so that the readers get it back as it is; empty when it can.
    The readers decode names as UTF-8 and refuse a name holding a separator (so '\\' too). */
juce::String whyNameCannotBeStored (const std::string& name)
{
    if (!Utilities::isValidUtf8 (name.data(), name.size()))
        return "it is not valid UTF-8";

    if (name.find ('\\') != std::string::npos)
        return "it holds a backslash";

    if (!nameFits (name))
        return "it is too long";

    return {};
}

/** The file or folder `name` (as listed) in `folder`. The name is appended as it stands, never
    parsed as a path the way File::getChildFile() would (which takes "~x" for a home folder). */
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}

/** The names in `folder` as the file system stores them (bytes, not decoded), "." and ".."
    left out; false when it cannot be listed. */
bool listNames (const juce::File& folder, std::vector<std::string>& names)
{
    DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8());

    if (dir == nullptr)
        return false;

    while (const auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);

        if (name != "." && name != "..")
            names.push_back (name);
    }

    ::closedir (dir);
    return true;
}

/** Lists `node`'s folder into its children, recursively, and computes the record's length. False,
    with the reason in `failure`, for anything that cannot be archived as it is. */
bool scan (Node& node, const juce::File& target, int depth, juce::String& failure)
{
    if (depth > maxDepth)
    {
        failure =
            "folders are nested more than " + juce::String (maxDepth) + " deep in " + node.file.getFullPathName() + ".";
        return false;
    }

    std::vector<std::string> names;

    if (!listNames (node.file, names))
    {
        failure = "cannot read " + node.file.getFullPathName() + ".";
        return false;
    }

    node.size = recordHeaderSize;
    std::vector<Node> children;

    for (const auto& rawName : names)
    {
        // The kind of entry from the file system itself: links are not followed, and sockets,
        // pipes and devices (which the framework may take for folders, or which block when
        // opened) are not archived.
        const auto rawPath = node.file.getFullPathName().toStdString() + "/" + rawName;
        struct stat info;

        if (::lstat (rawPath.c_str(), &info) != 0)
        {
            failure = "cannot read " + node.file.getFullPathName() + "/" + displayName (rawName) + ".";
            return false;
        }

        if (S_ISLNK (info.st_mode))
        {
            juce::Logger::writeToLog ("Archiver: left out the symbolic link " + node.file.getFullPathName() + "/"
                                      + displayName (rawName) + ".");
            continue;
        }

        // Every name must come back out of the archive as itself, or two entries could become one
        // file, or the readers could refuse the whole archive.
        if (const auto why = whyNameCannotBeStored (rawName); why.isNotEmpty())
        {
            failure = "cannot store the name \"" + displayName (rawName) + "\" in " + node.file.getFullPathName() + ": "
                      + why + ".";
            return false;
        }

        const auto name = juce::String::fromUTF8 (rawName.data(), (int) rawName.size());
        const auto file = childOf (node.file, name);

        if (file == target)
            continue;

        if (!S_ISDIR (info.st_mode) && !S_ISREG (info.st_mode))
        {
            failure = "cannot read " + file.getFullPathName() + ": not a plain file or folder.";
            return false;
        }

        Node child{file, name, S_ISDIR (info.st_mode), 0, {}};

        if (child.isFolder)
        {
            if (! scan (child, target, depth + 1, failure))
                return false;
        }
        else
        {
            child.size = (juce::int64) info.st_size;

            if (child.size >= maxFileSize)
            {
                failure = file.getFullPathName() + " is too large (2 GiB or more).";
                return false;
            }
        }

        node.size += entryLength + child.size;

        if (node.size > maxArchiveSize)
        {
            failure = "the archive of " + node.file.getFullPathName() + " would exceed 2 GiB.";
            return false;
        }

        children.push_back (std::move (child));
    }

    // Children in name order: the same tree always packs to the same bytes.
    std::sort (children.begin(), children.end(),
               [] (const Node& a, const Node& b) { return a.name.compare (b.name) < 0; });
    node.children = std::move (children);
    return true;
}

void writeInt (juce::OutputStream& out, juce::int64 value) { out.writeInt ((int) value); }

/** A name at the start of its zero-filled field. */
void writeName (juce::OutputStream& out, const juce::String& name)
{
    const auto bytes = name.getNumBytesAsUTF8();
    out.write (name.toRawUTF8(), bytes);
    out.writeRepeatedByte (0, (size_t) nameField - bytes);
}

/** Writes the record of `node` at the stream's position `start`. False, with the reason in
    `failure`, when a file cannot be read or has changed. */
bool writeRecord (juce::OutputStream& out, const Node& node, const juce::String& name, juce::String& failure)
{
    const auto start = out.getPosition();

    writeName (out, name);
    writeInt (out, (juce::int64) node.children.size());
    writeInt (out, recordHeaderSize);

    auto content = start + recordHeaderSize + entryLength * (juce::int64) node.children.size();

    for (const auto& child : node.children)
    {
        const auto entry = out.getPosition();
        writeInt (out, child.isFolder ? folderEntry : fileEntry);
        writeName (out, child.name);
        writeInt (out, content - entry);
        writeInt (out, child.size);
        writeInt (out, entryLength);
        content += child.size;
    }

    for (const auto& child : node.children)
    {
        const auto expectedEnd = out.getPosition() + child.size;

        if (child.isFolder)
        {
            if (! writeRecord (out, child, child.name, failure))
                return false;
        }
        else
        {
            juce::FileInputStream in (child.file);

            if (! in.openedOk() || out.writeFromInputStream (in, child.size) != child.size)
            {
                failure = "cannot read " + child.file.getFullPathName() + ".";
                return false;
            }
        }

        // A file that changed length since it was listed would shift every later offset.
        if (out.getPosition() != expectedEnd)
        {
            failure = child.file.getFullPathName() + " changed while it was archived.";
            return false;
        }
    }

    return true;
}
} // namespace

bool ArchiveWriter::archive (const juce::File& folder, const juce::File& target, juce::String* failure)
{
    juce::String reason;

    // One line in the log, and the same reason for the caller.
    const auto fail = [&] (const juce::String& why)
    {
        logFailure (why);

        if (failure != nullptr)
            *failure = why;

        return false;
    };

    if (! folder.exists())
        return fail ("root directory does not exist.");

    if (! folder.isDirectory())
        return fail ("only directories are supported for archive process.");

    Node root{folder, rootName, true, 0, {}};

    if (! scan (root, target, 0, reason))
        return fail (reason);

    if (headerSize + root.size > maxArchiveSize)
        return fail ("the archive of " + folder.getFullPathName() + " would exceed 2 GiB.");

    juce::String contentFailure;

    const auto written = K390::OutputFile::write (
        target,
        [&] (juce::OutputStream& out)
        {
            out.write (signature.data(), signature.size());
            out.writeRepeatedByte (0, signatureField - signature.size());
            out.write (version.data(), version.size());
            writeInt (out, headerSize);
            return writeRecord (out, root, rootName, contentFailure);
        },
        32768);

    // A disk that refuses the bytes cuts the content short too: then its reason is the one given.
    if (written.failed() && written.getErrorMessage() == K390::OutputFile::contentNotMade)
        return fail (contentFailure);

    if (written.failed())
        return fail ("failed at creating file streams for " + target.getFullPathName() + ": "
                     + written.getErrorMessage() + ".");

    return true;
}
