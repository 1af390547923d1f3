// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ArchiveReader.h"

#include "ArchiveFormat.h"
#include "OutputFile.h"
#include "Utilities.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

using namespace ArchiveFormat;

namespace
{
/** An archive opened for reading: a regular file whose signature matched. Reads at absolute
    positions (pread), never past the end, so one open archive serves any number of threads. */
class ArchiveFile
{
public:
    explicit ArchiveFile (const juce::File& file)
    {
        // Without O_NONBLOCK, opening a pipe would wait for a writer.
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
        {
            problem = "cannot open it (" + juce::String (std::strerror (errno)) + ")";
            return;
        }

        if (::fstat (fd, &identity) != 0 || !S_ISREG (identity.st_mode))
        {
            problem = "not a regular file";
            return;
        }

        length = (juce::int64) identity.st_size;
        char header[signatureField] = {};

        if (read (0, header, signatureField) && std::memcmp (header, signature.data(), signature.size()) == 0 &&
            header[signature.size()] == 0)
            problem.clear();
    }

    ~ArchiveFile()
    {
        if (fd >= 0)
            ::close (fd);
    }

    /** True when the file opened, is a regular file and starts with the signature. */
    bool isValid() const { return problem.isEmpty(); }

    /** Why the archive is not valid ("not an archive", "not a regular file", ...). */
    const juce::String& getProblem() const { return problem; }

    juce::int64 getLength() const { return length; }

    /** What fstat() said of the file when it was opened. */
    const struct stat& getIdentity() const { return identity; }

    bool read (juce::int64 position, void* dest, juce::int64 count) const
    {
        if (fd < 0 || position < 0 || count < 0 || count > length - position)
            return false;

        auto* bytes = static_cast<char*> (dest);

        while (count > 0)
        {
            const auto got =
                ::pread (fd, bytes, (size_t) juce::jmin (count, (juce::int64) (1 << 30)), (off_t) position);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                return false;

            bytes += got;
            position += got;
            count -= got;
        }

        return true;
    }

    /** Copies `count` bytes at `position` to `out`, a block at a time. */
    bool copyTo (juce::int64 position, juce::int64 count, juce::OutputStream& out) const
    {
        if (position < 0 || count < 0 || count > length - position)
            return false;

        juce::HeapBlock<char> buffer (65536);

        while (count > 0)
        {
            const int chunk = (int) juce::jmin (count, (juce::int64) 65536);

            if (!read (position, buffer, chunk) || !out.write (buffer, (size_t) chunk))
                return false;

            position += chunk;
            count -= chunk;
        }

        return true;
    }

    /** The position of the root record, or -1 when it does not lie inside the file. */
    juce::int64 rootRecord() const
    {
        char bytes[4];

        if (!read (rootOffsetPosition, bytes, 4))
            return -1;

        const juce::int64 root = (juce::int32) juce::ByteOrder::littleEndianInt (bytes);
        return root < headerSize || root >= length ? -1 : root;
    }

private:
    int fd = -1;
    struct stat identity
    {
    };
    juce::int64 length = 0;
    juce::String problem{"not an archive"};

    JUCE_DECLARE_NON_COPYABLE (ArchiveFile)
};

/** Reads directory entries of one archive one after another, served from a window of the file
    rather than with a system call each. One per thread and walk. */
class Cursor
{
public:
    explicit Cursor (const ArchiveFile& archiveToRead)
        : archive (archiveToRead)
    {
    }

    const ArchiveFile& getArchive() const { return archive; }

    bool read (juce::int64 position, void* dest, juce::int64 count)
    {
        if (position < 0 || count < 0 || count > archive.getLength() - position)
            return false;

        if (count > windowSize)
            return archive.read (position, dest, count);

        if (position < windowStart || position + count > windowStart + windowFilled)
        {
            windowFilled = 0;
            const auto filled = juce::jmin ((juce::int64) windowSize, archive.getLength() - position);

            if (!archive.read (position, window, filled))
                return false;

            windowStart = position;
            windowFilled = filled;
        }

        std::memcpy (dest, window + (position - windowStart), (size_t) count);
        return true;
    }

    bool readInt (juce::int64 position, juce::int64& value)
    {
        char bytes[4];

        if (!read (position, bytes, 4))
            return false;

        value = (juce::int32) juce::ByteOrder::littleEndianInt (bytes);
        return true;
    }

private:
    static constexpr int windowSize = 16384;

    const ArchiveFile& archive;
    juce::HeapBlock<char> window{windowSize};
    juce::int64 windowStart = 0, windowFilled = 0;
};

/** One directory entry, with its content's place as an absolute range. */
struct RawEntry
{
    juce::int64 position = 0;
    juce::int64 type = 0;
    juce::String name;
    juce::int64 content = 0;
    juce::int64 size = 0;
    juce::int64 next = 0;
};

/** The range of a folder record: [start, end) inside its enclosing record (or the file). */
struct Record
{
    juce::int64 start = 0;
    juce::int64 end = 0;

    bool operator<(const Record& other) const { return start != other.start ? start < other.start : end < other.end; }
};

/** Reads the entry count and the first entry's position; checks that that many entries fit. */
bool readRecordHeader (Cursor& cursor, const Record& record, juce::int64& count, juce::int64& firstEntry)
{
    juce::int64 first = 0;

    if (record.end - record.start < recordHeaderSize || !cursor.readInt (record.start + recordCount, count) ||
        !cursor.readInt (record.start + recordFirstEntry, first))
        return false;

    // Entries are at least entryLength apart, so `count` of them need this much room.
    if (count < 0 || first < recordHeaderSize || first + count * entryLength > record.end - record.start)
        return false;

    firstEntry = record.start + first;
    return true;
}

/** Reads the entry at `position`: it and its content must lie inside `record`, and its name must
    end inside its field. Names are UTF-8 as they stand (a leading byte-order mark is a character of
    the name, not a sign of another encoding). */
bool readEntry (Cursor& cursor, const Record& record, juce::int64 position, RawEntry& entry)
{
    char bytes[entryLength];

    if (position < record.start || position > record.end - entryLength || !cursor.read (position, bytes, entryLength))
        return false;

    const auto field = bytes + entryName;
    const auto* terminator = static_cast<const char*> (std::memchr (field, 0, nameField));

    if (terminator == nullptr)
        return false;

    entry.position = position;
    entry.type = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + entryType);
    entry.name = Utilities::decodeUtf8 (field, (size_t) (terminator - field));
    entry.content = position + (juce::int32) juce::ByteOrder::littleEndianInt (bytes + entryContent);
    entry.size = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + entrySize);
    entry.next = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + entryNext);

    return entry.size >= 0 && entry.content >= record.start && entry.content <= record.end - entry.size;
}

/** Reads every entry of a record. Their contents must follow the entry table in entry order
    without overlapping, as the writer lays them out, so nested records never share bytes and a
    walk over the whole archive reads each byte at most once per level. False, with the reason in
    `why` (naming the entry where there is one), for a record that does not hold together. */
bool readAllEntries (Cursor& cursor, const Record& record, juce::Array<RawEntry>& entries, juce::String& why)
{
    juce::int64 count = 0, position = 0;

    if (!readRecordHeader (cursor, record, count, position))
    {
        why = "its table of entries does not fit in it";
        return false;
    }

    for (juce::int64 i = 0; i < count; ++i)
    {
        RawEntry entry;

        if (!readEntry (cursor, record, position, entry))
        {
            why = "its entry " + juce::String (i + 1) + " of " + juce::String (count)
                  + (entry.name.isNotEmpty() ? " (\"" + entry.name.replaceCharacters ("\r\n\t", "   ") + "\")"
                                             : juce::String())
                  + " lies outside it";
            return false;
        }

        entries.add (entry);

        if (i + 1 < count)
        {
            if (entry.next < entryLength)
            {
                why = "its entry \"" + entry.name.replaceCharacters ("\r\n\t", "   ") + "\" does not lead to the next";
                return false;
            }

            position += entry.next;
        }
    }

    auto used = entries.isEmpty() ? record.start + recordHeaderSize : entries.getLast().position + entryLength;

    for (const auto& entry : entries)
    {
        if (entry.content < used)
        {
            why = "the content of \"" + entry.name.replaceCharacters ("\r\n\t", "   ")
                  + "\" overlaps what comes before it";
            return false;
        }

        used = entry.content + entry.size;
    }

    return true;
}

/** A name that stays inside the folder it is unpacked into. */
bool isSafeName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\");
}

/** What a walk over the whole archive does with each entry: answers false to stop the walk. */
using EntryVisitor = std::function<bool (const RawEntry&, const juce::String& path, juce::String& error)>;

bool walkRecord (Cursor& cursor, const Record& record, int depth, const juce::String& prefix, const EntryVisitor& visit,
                 juce::String& error)
{
    const auto folderName = prefix.isEmpty() ? juce::String ("the top folder")
                                             : "the folder \"" + prefix.replaceCharacters ("\r\n\t", "   ") + "\"";

    if (depth > maxDepth)
    {
        error = folderName + " is nested more than " + juce::String (maxDepth) + " deep";
        return false;
    }

    juce::Array<RawEntry> entries;

    if (juce::String why; ! readAllEntries (cursor, record, entries, why))
    {
        error = folderName + " is malformed (its record at offset " + juce::String (record.start) + "): " + why
                + "; the archive is damaged or cut short";
        return false;
    }

    for (const auto& entry : entries)
    {
        if (! isSafeName (entry.name))
        {
            error = "the entry \"" + entry.name.replaceCharacters ("\r\n\t", "   ") + "\" in " + folderName
                    + " is not a plain name (at offset " + juce::String (entry.position) + ")";
            return false;
        }

        const auto path = prefix.isEmpty() ? entry.name : prefix + "/" + entry.name;

        if (! visit (entry, path, error))
            return false;

        if (entry.type == folderEntry &&
            !walkRecord (cursor, {entry.content, entry.content + entry.size}, depth + 1, path, visit, error))
            return false;
    }

    return true;
}

/** Walks the whole archive. */
bool walkArchive (const ArchiveFile& archive, const EntryVisitor& visit, juce::String& error)
{
    if (! archive.isValid())
    {
        error = archive.getProblem();
        return false;
    }

    const auto root = archive.rootRecord();

    if (root < 0)
    {
        error = "root record outside the file";
        return false;
    }

    Cursor cursor (archive);
    return walkRecord (cursor, {root, archive.getLength()}, 0, {}, visit, error);
}

/** Reads the entries of `record` in stored order for a lookup, calling `visit` with each until it
    answers false. A malformed entry ends the walk quietly: entries before it can still be found,
    entries after it cannot. */
template <typename Visit>
void scanFolder (Cursor& cursor, const Record& record, Visit&& visit)
{
    juce::int64 count = 0, position = 0;

    if (!readRecordHeader (cursor, record, count, position))
        return;

    for (juce::int64 i = 0; i < count; ++i)
    {
        RawEntry entry;

        if (!readEntry (cursor, record, position, entry) || !visit (entry))
            return;

        if (entry.next < entryLength || (position += entry.next) > record.end)
            return;
    }
}

/** Names are looked up without regard to letter case: two names match exactly when their
    upper-case forms are equal (as juce::String::equalsIgnoreCase compares). */
juce::String lookupKey (const juce::String& name) { return name.toUpperCase(); }

/** An archive kept open for lookups by path, with each folder's entries indexed by name the first
    time a lookup enters that folder. Thread-safe: the image cache and the module loader look
    entries up from several threads. */
class IndexedArchive
{
public:
    explicit IndexedArchive (const juce::File& file)
        : archive (file),
          root (archive.rootRecord())
    {
    }

    const ArchiveFile& getFile() const { return archive; }

    /** The entry reached through `names` (outermost first), or false. */
    bool find (const juce::StringArray& names, RawEntry& found)
    {
        Record record{root, archive.getLength()};

        if (record.start < 0 || names.isEmpty())
            return false;

        const std::lock_guard<std::mutex> lock (mutex);

        for (const auto& name : names)
        {
            if (!folderOf (record).find (archive, record, name, found))
                return false;

            record = {found.content, found.content + found.size};
        }

        return true;
    }

    /** Folders with more entries than this, or beyond this many entries indexed in the archive
        as a whole, are searched entry by entry instead of being indexed, so that an archive
        cannot make its index grow beyond any resource archive's. */
    static constexpr juce::int64 maxIndexedEntries = 65536;
    static constexpr juce::int64 maxIndexedEntriesInAll = 4 * maxIndexedEntries;

private:
    struct Location
    {
        juce::int64 position, content, size;
    };

    class Folder
    {
    public:
        /** Indexes the folder when its entries fit `budget` (what is left of the archive's),
            and takes them from it. */
        Folder (const ArchiveFile& archive, const Record& record, juce::int64& budget)
        {
            Cursor cursor (archive);
            juce::int64 count = 0, first = 0;
            indexed = readRecordHeader (cursor, record, count, first) && count <= maxIndexedEntries && count <= budget;

            if (!indexed)
                return;

            budget -= count;

            names.reserve ((size_t) count);

            // The first of several entries with the same name is the one found.
            scanFolder (
                cursor, record,
                [this] (const RawEntry& entry)
                {
                    names.try_emplace (lookupKey (entry.name), Location{entry.position, entry.content, entry.size});
                    return true;
                });
        }

        bool find (const ArchiveFile& archive, const Record& record, const juce::String& name, RawEntry& found) const
        {
            if (!indexed)
            {
                Cursor cursor (archive);
                bool matched = false;

                scanFolder (cursor, record,
                            [&] (const RawEntry& entry)
                            {
                                matched = entry.name.equalsIgnoreCase (name);

                                if (matched)
                                    found = entry;

                                return !matched;
                            });

                return matched;
            }

            const auto location = names.find (lookupKey (name));

            if (location == names.end())
                return false;

            found.position = location->second.position;
            found.content = location->second.content;
            found.size = location->second.size;
            return true;
        }

    private:
        bool indexed = false;
        std::unordered_map<juce::String, Location> names;
    };

    Folder& folderOf (const Record& record)
    {
        auto& folder = folders[record];

        if (folder == nullptr)
            folder = std::make_unique<Folder> (archive, record, indexBudget);

        return *folder;
    }

    const ArchiveFile archive;
    const juce::int64 root;
    std::mutex mutex;
    std::map<Record, std::unique_ptr<Folder>> folders;
    juce::int64 indexBudget = maxIndexedEntriesInAll;

    JUCE_DECLARE_NON_COPYABLE (IndexedArchive)
};

/** The archives looked into lately, kept open and indexed while their files stay the same. */
class OpenArchives
{
public:
    /** The indexed archive of `file`, whose stat() is `now`: the one kept, unless the file has
        changed since (or been replaced), then a fresh one. Null when it is not a valid archive. */
    std::shared_ptr<IndexedArchive> get (const juce::File& file, const struct stat& now)
    {
        const auto key = file.getFullPathName();
        const std::lock_guard<std::mutex> lock (mutex);

        if (auto kept = slots.find (key); kept != slots.end())
        {
            if (sameFile (kept->second.archive->getFile().getIdentity(), now))
            {
                kept->second.lastUse = ++uses;
                return kept->second.archive;
            }

            slots.erase (kept);
        }

        auto archive = std::make_shared<IndexedArchive> (file);

        if (!archive->getFile().isValid())
            return nullptr;

        if (slots.size() >= maxOpen)
        {
            auto oldest = slots.begin();

            for (auto s = slots.begin(); s != slots.end(); ++s)
                if (s->second.lastUse < oldest->second.lastUse)
                    oldest = s;

            slots.erase (oldest);
        }

        slots[key] = {archive, ++uses};
        return archive;
    }

    static OpenArchives& getInstance()
    {
        static OpenArchives instance;
        return instance;
    }

    /** At most this many archives (and file descriptors) are kept open. */
    static constexpr size_t maxOpen = 8;

private:
    /** Same file and same content as far as the file system tells. The archive kept open holds its
        file, so a replaced archive never comes back under the same inode. */
    static bool sameFile (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }

    struct Slot
    {
        std::shared_ptr<IndexedArchive> archive;
        juce::uint64 lastUse = 0;
    };

    std::mutex mutex;
    std::unordered_map<juce::String, Slot> slots;
    juce::uint64 uses = 0;
};

enum class Kind
{
    missing,
    regular,
    folder,
    other
};

/** What is at `file` (links followed), with its stat() in `info`. */
Kind kindOf (const juce::File& file, struct stat& info)
{
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return Kind::missing;

    return S_ISREG (info.st_mode) ? Kind::regular : S_ISDIR (info.st_mode) ? Kind::folder : Kind::other;
}
} // namespace

bool ArchiveReader::isArchive (const juce::File& file) { return ArchiveFile (file).isValid(); }

bool ArchiveReader::extractAll (const juce::File& archiveFile, const juce::File& folder, juce::String* why)
{
    ArchiveFile archive (archiveFile);

    if (! archive.isValid())
    {
        if (why != nullptr)
            *why = archive.getProblem();

        return false;
    }

    if (! folder.createDirectory())
    {
        juce::Logger::writeToLog ("Cannot create the folder " + folder.getFullPathName() +
                                  " to unpack an archive into.");

        if (why != nullptr)
            *why = "cannot create the folder " + folder.getFullPathName();

        return false;
    }

    std::unordered_set<juce::String> unpacked;

    const auto unpack = [&] (const RawEntry& entry, const juce::String& path, juce::String& error)
    {
        // Two entries of one name would silently become one file (or fail half-way).
        if (!unpacked.insert (path).second)
        {
            error = "the archive holds " + path.replaceCharacters ("\r\n\t", "   ") + " twice";
            return false;
        }

        // Appended as it stands: File::getChildFile() would take an entry named "~" for the
        // user's home folder.
        const juce::File target (folder.getFullPathName() + "/" + path);

        // A link left in the folder could lead anywhere: never write through one.
        if (target.isSymbolicLink())
        {
            error = "a symbolic link is in the way of " + path;
            return false;
        }

        if (entry.type == folderEntry)
        {
            if (! target.createDirectory())
            {
                error = "cannot create the folder " + target.getFullPathName();
                return false;
            }
        }
        else if (entry.type == fileEntry)
        {
            // Replaces a regular file only, whole or not at all; a folder, a pipe or a device in
            // the entry's place is refused and left alone.
            const auto written = K390::OutputFile::write (target, [&] (juce::OutputStream& out)
                                                          { return archive.copyTo (entry.content, entry.size, out); });

            if (written.failed())
            {
                error = "cannot write " + target.getFullPathName() + ": " + written.getErrorMessage();
                return false;
            }
        }

        return true;
    };

    juce::String error;

    if (walkArchive (archive, unpack, error))
        return true;

    juce::Logger::writeToLog ("Failed unpacking the archive " + archiveFile.getFullPathName() + ": " + error + ".");

    if (why != nullptr)
        *why = error;

    return false;
}

bool ArchiveReader::forEachEntry (const juce::File& file, const std::function<void (const Entry&)>& visit,
                                  juce::String* error)
{
    ArchiveFile archive (file);
    juce::String reason;

    const bool done = walkArchive (
        archive,
        [&] (const RawEntry& raw, const juce::String& path, juce::String&)
        {
            visit ({path, raw.type == folderEntry, (int) raw.size});
            return true;
        },
        reason);

    if (error != nullptr)
        *error = reason;

    return done;
}

bool ArchiveReader::getBinary (const juce::String& path, juce::MemoryBlock& data, int& size)
{
    size = 0;

    if (! juce::File::isAbsolutePath (path))
        return false;

    juce::File file (path);
    struct stat info;

    switch (kindOf (file, info))
    {
        case Kind::regular:
            if (Utilities::readRegularFile (file, maxArchiveSize, data).failed())
                return false;

            size = (int) data.getSize();
            return true;

        case Kind::missing:
            break;

        case Kind::folder:
        case Kind::other:
        default:
            return false;
    }

    // Walk up to the archive, remembering the names inside it (innermost first).
    juce::StringArray names;

    for (;;)
    {
        const auto parent = file.getParentDirectory();

        if (parent == file)
            return false;

        names.insert (0, file.getFileName());
        file = parent;

        const auto kind = kindOf (file, info);

        if (kind == Kind::regular)
            break;

        if (kind != Kind::missing)
            return false;
    }

    auto archive = OpenArchives::getInstance().get (file, info);
    RawEntry found;

    if (archive == nullptr || !archive->find (names, found) || found.size == 0)
        return false;

    data.setSize ((size_t) found.size);

    if (!archive->getFile().read (found.content, data.getData(), found.size))
        return false;

    size = (int) found.size;
    return true;
}

juce::Image ArchiveReader::createImage (const juce::String& path)
{
    juce::MemoryBlock data;
    int size = 0;

    if (! getBinary (path, data, size))
        return {};

    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

juce::String ArchiveReader::createString (const juce::String& path)
{
    juce::MemoryBlock data;
    int size = 0;

    if (! getBinary (path, data, size))
        return {};

    return Utilities::decodeText (data.getData(), data.getSize());
}
