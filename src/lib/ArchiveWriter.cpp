#include "ArchiveWriter.h"

#include "ArchiveFormat.h"
#include "Utilities.h"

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

bool nameFits (const juce::String& name) { return name.getNumBytesAsUTF8() < (size_t) nameField; }

/** Lists `node`'s folder into its children, recursively, and computes the record's length. */
bool scan (Node& node, const juce::File& target, int depth)
{
    if (depth > maxDepth)
    {
        logFailure ("folders are nested more than " + juce::String (maxDepth) + " deep in " +
                    node.file.getFullPathName() + ".");
        return false;
    }

    auto files = node.file.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });

    node.size = recordHeaderSize;

    for (const auto& file : files)
    {
        if (file == target)
            continue;

        // The kind of entry from the file system itself: links are not followed, and sockets,
        // pipes and devices (which the framework may take for folders, or which block when
        // opened) are not archived.
        struct stat info;

        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        {
            logFailure ("cannot read " + file.getFullPathName() + ".");
            return false;
        }

        if (S_ISLNK (info.st_mode))
        {
            juce::Logger::writeToLog ("Archiver: left out the symbolic link " + file.getFullPathName() + ".");
            continue;
        }

        if (! S_ISDIR (info.st_mode) && ! S_ISREG (info.st_mode))
        {
            logFailure ("cannot read " + file.getFullPathName() + ": not a plain file or folder.");
            return false;
        }

        Node child{file, file.getFileName(), S_ISDIR (info.st_mode), 0, {}};

        if (! nameFits (child.name))
        {
            logFailure ("the name of " + file.getFullPathName() + " is too long.");
            return false;
        }

        if (child.isFolder)
        {
            if (! scan (child, target, depth + 1))
                return false;
        }
        else
        {
            child.size = (juce::int64) info.st_size;

            if (child.size >= maxFileSize)
            {
                logFailure (file.getFullPathName() + " is too large (256 MiB or more).");
                return false;
            }
        }

        node.size += entryLength + child.size;

        if (node.size > maxArchiveSize)
        {
            logFailure ("the archive of " + node.file.getFullPathName() + " would exceed 2 GiB.");
            return false;
        }

        node.children.push_back (std::move (child));
    }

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

/** Writes the record of `node` at the stream's position `start`. */
bool writeRecord (juce::OutputStream& out, const Node& node, const juce::String& name)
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
            if (! writeRecord (out, child, child.name))
                return false;
        }
        else
        {
            juce::FileInputStream in (child.file);

            if (! in.openedOk() || out.writeFromInputStream (in, child.size) != child.size)
            {
                logFailure ("cannot read " + child.file.getFullPathName() + ".");
                return false;
            }
        }

        // A file that changed length since it was listed would shift every later offset.
        if (out.getPosition() != expectedEnd)
        {
            logFailure (child.file.getFullPathName() + " changed while it was archived.");
            return false;
        }
    }

    return true;
}
} // namespace

bool ArchiveWriter::archive (const juce::File& folder, const juce::File& target)
{
    if (! folder.exists())
    {
        logFailure ("root directory does not exist.");
        return false;
    }

    if (! folder.isDirectory())
    {
        logFailure ("only directories are supported for archive process.");
        return false;
    }

    Node root{folder, rootName, true, 0, {}};

    if (! scan (root, target, 0))
        return false;

    if (headerSize + root.size > maxArchiveSize)
    {
        logFailure ("the archive of " + folder.getFullPathName() + " would exceed 2 GiB.");
        return false;
    }

    bool contentWritten = true;

    const bool written = Utilities::writeFileAtomically (
        target,
        [&] (juce::OutputStream& out)
        {
            out.write (signature.data(), signature.size());
            out.writeRepeatedByte (0, signatureField - signature.size());
            out.write (version.data(), version.size());
            writeInt (out, headerSize);
            contentWritten = writeRecord (out, root, rootName);
            return contentWritten;
        },
        32768);

    if (! written && contentWritten)
        logFailure ("failed at creating file streams.");

    return written;
}
