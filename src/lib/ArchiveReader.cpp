#include "ArchiveReader.h"

#include "ArchiveFormat.h"
#include "Utilities.h"

#include <cstring>

using namespace ArchiveFormat;

namespace
{
/** An open archive whose signature matched: reads at absolute positions, never past its end. */
class ArchiveFile
{
public:
    explicit ArchiveFile (const juce::File& file)
        : in (file)
    {
        if (! file.existsAsFile() || ! in.openedOk())
            return;

        length = in.getTotalLength();
        char header[signatureField] = {};

        valid = read (0, header, signatureField) && std::memcmp (header, signature.data(), signature.size()) == 0 &&
                header[signature.size()] == 0;
    }

    /** True when the file opened and starts with the signature. */
    bool isValid() const { return valid; }
    juce::int64 getLength() const { return length; }

    bool read (juce::int64 position, void* dest, juce::int64 count)
    {
        if (position < 0 || count < 0 || count > length - position)
            return false;

        // Directory entries are small and read one after another: serve them from a window of
        // the file rather than with a system call each.
        if (count <= windowSize)
        {
            if (position < windowStart || position + count > windowStart + windowFilled)
            {
                windowFilled = 0;
                const auto filled = juce::jmin ((juce::int64) windowSize, length - position);

                if (! in.setPosition (position) || in.read (window, (int) filled) != (int) filled)
                    return false;

                windowStart = position;
                windowFilled = filled;
            }

            std::memcpy (dest, window + (position - windowStart), (size_t) count);
            return true;
        }

        if (! in.setPosition (position))
            return false;

        auto* bytes = static_cast<char*> (dest);

        while (count > 0)
        {
            const int chunk = (int) juce::jmin (count, (juce::int64) (1 << 30));
            const int got = in.read (bytes, chunk);

            if (got != chunk)
                return false;

            bytes += chunk;
            count -= chunk;
        }

        return true;
    }

    bool readInt (juce::int64 position, juce::int64& value)
    {
        char bytes[4];

        if (! read (position, bytes, 4))
            return false;

        value = (juce::int32) juce::ByteOrder::littleEndianInt (bytes);
        return true;
    }

    /** Copies `count` bytes at `position` to `out`, a block at a time. */
    bool copyTo (juce::int64 position, juce::int64 count, juce::OutputStream& out)
    {
        if (position < 0 || count < 0 || count > length - position || ! in.setPosition (position))
            return false;

        juce::HeapBlock<char> buffer (65536);

        while (count > 0)
        {
            const int chunk = (int) juce::jmin (count, (juce::int64) 65536);

            if (in.read (buffer, chunk) != chunk || ! out.write (buffer, (size_t) chunk))
                return false;

            count -= chunk;
        }

        return true;
    }

    /** The position of the root record, or -1 when it does not lie inside the file. */
    juce::int64 rootRecord()
    {
        juce::int64 root = -1;

        if (! readInt (rootOffsetPosition, root) || root < headerSize || root >= length)
            return -1;

        return root;
    }

private:
    static constexpr int windowSize = 16384;

    juce::FileInputStream in;
    juce::int64 length = 0;
    bool valid = false;
    char window[windowSize];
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
};

/** Reads the entry count and the first entry's position; checks that that many entries fit. */
bool readRecordHeader (ArchiveFile& archive, const Record& record, juce::int64& count, juce::int64& firstEntry)
{
    juce::int64 first = 0;

    if (record.end - record.start < recordHeaderSize || ! archive.readInt (record.start + recordCount, count) ||
        ! archive.readInt (record.start + recordFirstEntry, first))
        return false;

    // Entries are at least entryLength apart, so `count` of them need this much room.
    if (count < 0 || first < recordHeaderSize || first + count * entryLength > record.end - record.start)
        return false;

    firstEntry = record.start + first;
    return true;
}

bool isAscii (const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if ((unsigned char) text[i] >= 0x80)
            return false;

    return true;
}

/** A name looked up without regard to letter case. Plain ASCII names (nearly all) are compared on
    the stored bytes, without decoding each entry's name. */
class WantedName
{
public:
    explicit WantedName (const juce::String& wanted)
        : name (wanted),
          utf8 (wanted.toStdString()),
          ascii (isAscii (utf8.data(), utf8.size()))
    {
    }

    bool matches (const char* field, size_t length) const
    {
        if (! ascii || ! isAscii (field, length))
            return Utilities::decodeText (field, length).equalsIgnoreCase (name);

        if (length != utf8.size())
            return false;

        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) field[i])
                != juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) utf8[i]))
                return false;

        return true;
    }

private:
    juce::String name;
    std::string utf8;
    bool ascii;
};

/** Reads the entry at `position`: it and its content must lie inside `record`, and its name must
    end inside its field. With `wanted`, the name is only compared with it (`matched`), otherwise
    it is decoded into the entry. */
bool readEntry (ArchiveFile& archive, const Record& record, juce::int64 position, RawEntry& entry,
                const WantedName* wanted = nullptr, bool* matched = nullptr)
{
    char bytes[entryLength];

    if (position < record.start || position > record.end - entryLength || ! archive.read (position, bytes, entryLength))
        return false;

    const auto field = bytes + entryName;
    const auto* terminator = static_cast<const char*> (std::memchr (field, 0, nameField));

    if (terminator == nullptr)
        return false;

    entry.position = position;
    entry.type = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + entryType);
    if (wanted != nullptr)
        *matched = wanted->matches (field, (size_t) (terminator - field));
    else
        entry.name = Utilities::decodeText (field, (size_t) (terminator - field));

    entry.content = position + (juce::int32) juce::ByteOrder::littleEndianInt (bytes + entryContent);
    entry.size = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + entrySize);
    entry.next = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + entryNext);

    return entry.size >= 0 && entry.content >= record.start && entry.content <= record.end - entry.size;
}

/** Reads every entry of a record. Their contents must follow the entry table in entry order
    without overlapping, as the writer lays them out, so nested records never share bytes and a
    walk over the whole archive reads each byte at most once per level. */
bool readAllEntries (ArchiveFile& archive, const Record& record, juce::Array<RawEntry>& entries)
{
    juce::int64 count = 0, position = 0;

    if (! readRecordHeader (archive, record, count, position))
        return false;

    for (juce::int64 i = 0; i < count; ++i)
    {
        RawEntry entry;

        if (! readEntry (archive, record, position, entry))
            return false;

        entries.add (entry);

        if (i + 1 < count)
        {
            if (entry.next < entryLength)
                return false;

            position += entry.next;
        }
    }

    auto used = entries.isEmpty() ? record.start + recordHeaderSize : entries.getLast().position + entryLength;

    for (const auto& entry : entries)
    {
        if (entry.content < used)
            return false;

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

bool walkRecord (ArchiveFile& archive, const Record& record, int depth, const juce::String& prefix,
                 const EntryVisitor& visit, juce::String& error)
{
    if (depth > maxDepth)
    {
        error = "folders nested more than " + juce::String (maxDepth) + " deep";
        return false;
    }

    juce::Array<RawEntry> entries;

    if (! readAllEntries (archive, record, entries))
    {
        error = "malformed folder record at offset " + juce::String (record.start);
        return false;
    }

    for (const auto& entry : entries)
    {
        if (! isSafeName (entry.name))
        {
            error = "refused entry name \"" + entry.name.replaceCharacters ("\r\n\t", "   ") + "\" at offset "
                    + juce::String (entry.position);
            return false;
        }

        const auto path = prefix.isEmpty() ? entry.name : prefix + "/" + entry.name;

        if (! visit (entry, path, error))
            return false;

        if (entry.type == folderEntry &&
            ! walkRecord (archive, {entry.content, entry.content + entry.size}, depth + 1, path, visit, error))
            return false;
    }

    return true;
}

/** Walks the whole archive. */
bool walkArchive (ArchiveFile& archive, const EntryVisitor& visit, juce::String& error)
{
    if (! archive.isValid())
    {
        error = "not an archive";
        return false;
    }

    const auto root = archive.rootRecord();

    if (root < 0)
    {
        error = "root record outside the file";
        return false;
    }

    return walkRecord (archive, {root, archive.getLength()}, 0, {}, visit, error);
}
} // namespace

bool ArchiveReader::isArchive (const juce::File& file) { return ArchiveFile (file).isValid(); }

bool ArchiveReader::extractAll (const juce::File& archiveFile, const juce::File& folder)
{
    ArchiveFile archive (archiveFile);

    if (! archive.isValid())
        return false;

    if (! folder.createDirectory())
    {
        juce::Logger::writeToLog ("Cannot create the folder " + folder.getFullPathName() +
                                  " to unpack an archive into.");
        return false;
    }

    const auto unpack = [&] (const RawEntry& entry, const juce::String& path, juce::String& error)
    {
        const auto target = folder.getChildFile (path);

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
            if (target.existsAsFile() && ! target.deleteFile())
            {
                error = "cannot replace " + target.getFullPathName();
                return false;
            }

            juce::FileOutputStream out (target);

            if (! out.openedOk() || ! archive.copyTo (entry.content, entry.size, out) ||
                (out.flush(), ! out.getStatus().wasOk()))
            {
                error = "cannot write " + target.getFullPathName();
                return false;
            }
        }

        return true;
    };

    juce::String error;

    if (walkArchive (archive, unpack, error))
        return true;

    juce::Logger::writeToLog ("Failed unpacking the archive " + archiveFile.getFullPathName() + ": " + error + ".");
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

    if (file.existsAsFile())
    {
        if (file.getSize() > maxArchiveSize || ! file.loadFileAsData (data))
            return false;

        size = (int) data.getSize();
        return true;
    }

    // Walk up to the archive, remembering the names inside it (innermost first).
    juce::StringArray names;

    while (! file.existsAsFile())
    {
        const auto parent = file.getParentDirectory();

        if (parent == file || file.isDirectory())
            return false;

        names.add (file.getFileName());
        file = parent;
    }

    ArchiveFile archive (file);

    if (! archive.isValid())
        return false;

    Record record{archive.rootRecord(), archive.getLength()};

    if (record.start < 0)
        return false;

    RawEntry found;

    for (int level = names.size(); --level >= 0;)
    {
        juce::int64 count = 0, position = 0;

        if (! readRecordHeader (archive, record, count, position))
            return false;

        const WantedName wanted (names[level]);
        bool matched = false;

        for (juce::int64 i = 0; i < count && ! matched; ++i)
        {
            if (! readEntry (archive, record, position, found, &wanted, &matched))
                return false;

            if (! matched && (found.next < entryLength || (position += found.next) > record.end))
                return false;
        }

        if (! matched)
            return false;

        record = {found.content, found.content + found.size};
    }

    if (found.size == 0)
        return false;

    data.setSize ((size_t) found.size);

    if (! archive.read (found.content, data.getData(), found.size))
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
