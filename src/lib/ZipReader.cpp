// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ZipReader.h"

#include "Utilities.h"

#include <array>
#include <cstring>

namespace K390
{
namespace
{
/** The zip format's records, as the application reads them. */
namespace Zip
{
// Signatures are compared with the first four bytes of a record, read little-endian by read32().
constexpr juce::uint32 endSignature = 0x06054b50;
constexpr juce::uint32 directorySignature = 0x02014b50;
constexpr juce::uint32 localSignature = 0x04034b50;

// Fixed lengths of the records before their variable parts; a comment is at most 65535 bytes
// because its length is a 16-bit field.
constexpr int endSize = 22;
constexpr int maxCommentLength = 65535;
constexpr int directoryHeaderSize = 46;
constexpr int localHeaderSize = 30;

constexpr int stored = 0;
constexpr int deflated = 8;

/** General purpose flag bit 0: the entry is encrypted. */
constexpr int encryptedFlag = 1;
} // namespace Zip

// Zip fields are little-endian: the bytes 0x34 0x12 give 0x1234.
juce::uint32 read16 (const juce::uint8* p) { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }

juce::uint32 read32 (const juce::uint8* p)
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

/** Reads exactly `count` bytes at `position`. */
bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int count)
{
    // A short read counts as a failure, so callers never use a partly filled buffer.
    return in.setPosition (position) && in.read (dest, count) == count;
}

const std::array<juce::uint32, 256>& crcTable()
{
    // Built once on the first call; a function-local static is initialised only once even when
    // threads race to it.
    static const auto table = []
    {
        std::array<juce::uint32, 256> t{};

        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto c = i;

            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;

            t[i] = c;
        }

        return t;
    }();

    return table;
}
} // namespace

juce::uint32 ZipReader::crc32 (juce::uint32 crc, const void* data, size_t size) noexcept
{
    const auto& table = crcTable();
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // Inverting before and after lets calls chain: crc32 (crc32 (0, a), b) equals the CRC of a
    // followed by b, which extract() relies on block by block.
    crc = ~crc;

    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);

    return ~crc;
}

juce::Result ZipReader::open (const juce::File& zipFile)
{
    file = zipFile;
    // Cleared first, so a failed open never leaves entries from an earlier file.
    entries.clear();

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return juce::Result::fail ("it cannot be read (" + in.getStatus().getErrorMessage() + ")");

    const auto length = in.getTotalLength();

    if (length == 0)
        return juce::Result::fail ("it is empty");

    if (length < Zip::endSize)
        return juce::Result::fail ("it is too short to be a package");

    // The end record is the last thing in the file, followed by its comment only.
    const auto tailLength = (int) juce::jmin (length, (juce::int64) (Zip::endSize + Zip::maxCommentLength));
    juce::HeapBlock<juce::uint8> tail ((size_t) tailLength);

    if (! readAt (in, length - tailLength, tail, tailLength))
        return juce::Result::fail ("it cannot be read to its end");

    int end = -1;

    // Searches backwards and accepts a signature only if its comment length reaches exactly to the
    // end of the file, so those bytes appearing inside the comment or the data are not taken for
    // the record; with no comment the record sits at tailLength - 22.
    for (int i = tailLength - Zip::endSize; i >= 0 && end < 0; --i)
        if (read32 (tail + i) == Zip::endSignature && i + Zip::endSize + (int) read16 (tail + i + 20) == tailLength)
            end = i;

    if (end < 0)
        return juce::Result::fail ("no zip directory was found at its end: it is damaged, cut short, or not a package");

    const auto* record = tail + end;
    // The record's position in the file, the limit the directory must end before.
    const auto endPosition = length - tailLength + end;
    const auto diskNumber = read16 (record + 4), directoryDisk = read16 (record + 6);
    const auto onThisDisk = read16 (record + 8), total = read16 (record + 10);
    const auto directorySize = read32 (record + 12), directoryOffset = read32 (record + 16);

    // These all-ones values are the zip format's markers that the real counts and offsets are kept
    // in zip64 records.
    if (total == 0xffff || directorySize == 0xffffffffu || directoryOffset == 0xffffffffu)
        return juce::Result::fail ("it is in the zip64 format, which packages do not use");

    if (diskNumber != 0 || directoryDisk != 0 || onThisDisk != total)
        return juce::Result::fail ("it is one part of a zip file split over several");

    // Widened to 64 bits so that offset plus size cannot wrap around in 32-bit arithmetic.
    if ((juce::int64) directoryOffset + directorySize > endPosition)
        return juce::Result::fail ("its directory lies outside the file: it is damaged or cut short");

    if ((juce::int64) directorySize > maxDirectoryBytes)
        return juce::Result::fail ("its directory is larger than " + juce::String (maxDirectoryBytes / (1024 * 1024))
                                   + " MB");

    juce::HeapBlock<juce::uint8> directory ((size_t) directorySize + 1);

    // An empty directory is not read; the loop below then finds no room for any entry unless
    // `total` is 0.
    if (directorySize > 0 && ! readAt (in, directoryOffset, directory, (int) directorySize))
        return juce::Result::fail ("its directory cannot be read");

    // Kept for extract(), where every entry's content must end before the directory.
    directoryStart = directoryOffset;
    size_t position = 0;

    for (juce::uint32 i = 0; i < total; ++i)
    {
        // Clears the entries on any failure, so a damaged directory leaves none, as the header
        // promises.
        const auto damaged = [&] (const juce::String& why)
        {
            entries.clear();
            return juce::Result::fail ("its directory is damaged at entry " + juce::String (i + 1) + " of "
                                       + juce::String (total) + ": " + why);
        };

        if (position + Zip::directoryHeaderSize > directorySize)
            return damaged ("the directory ends before it");

        const auto* h = directory + position;

        if (read32 (h) != Zip::directorySignature)
            return damaged ("no entry starts there");

        const auto nameLength = read16 (h + 28), extraLength = read16 (h + 30), commentLength = read16 (h + 32);

        // Each length is at most 65535, so this sum cannot overflow; the whole variable-length
        // record must fit before its fields are read.
        if (position + Zip::directoryHeaderSize + nameLength + extraLength + commentLength > directorySize)
            return damaged ("its name runs past the directory's end");

        Entry entry;
        const auto* name = reinterpret_cast<const char*> (h + Zip::directoryHeaderSize);
        entry.name = Utilities::decodeUtf8 (name, nameLength); // malformed bytes as U+FFFD
        entry.nameHasZero = std::memchr (name, 0, nameLength) != nullptr;
        entry.method = (int) read16 (h + 10);
        entry.crc = read32 (h + 16);
        entry.compressedSize = read32 (h + 20);
        entry.size = read32 (h + 24);
        entry.localHeader = read32 (h + 42);
        // The upper 16 bits of the external attributes hold a Unix mode; a file type of 0xA in its
        // top four bits marks a symbolic link.
        entry.isSymbolicLink = ((read32 (h + 38) >> 28) & 0xf) == 0xa;

        // Line ends and tabs are replaced by spaces so a message naming the entry stays on one
        // line.
        const auto shown = "\"" + entry.name.replaceCharacters ("\r\n\t", "   ") + "\"";

        if ((read16 (h + 8) & Zip::encryptedFlag) != 0)
            return damaged (shown + " is encrypted");

        // The fields are 64-bit but were read as 32-bit, so all-ones is the zip64 marker here too.
        if (entry.compressedSize == 0xffffffffLL || entry.size == 0xffffffffLL || entry.localHeader == 0xffffffffLL)
            return damaged (shown + " is in the zip64 format, which packages do not use");

        if (entry.method != Zip::stored && entry.method != Zip::deflated)
            return damaged (shown + " is compressed by method " + juce::String (entry.method)
                            + ", which packages do not use");

        // The local header's own name and extra lengths are not known yet; this checks the fixed
        // part and the data, and extract() checks again with them added.
        if (entry.localHeader + Zip::localHeaderSize + entry.compressedSize > directoryStart)
            return damaged (shown + " lies outside the file's content");

        entries.push_back (std::move (entry));
        // Moves past the whole record, name, extra field and comment included, to the next entry.
        position += Zip::directoryHeaderSize + nameLength + extraLength + commentLength;
    }

    return juce::Result::ok();
}

juce::Result ZipReader::extract (size_t index, juce::OutputStream& out, const std::function<bool()>& stop) const
{
    if (index >= entries.size())
        return juce::Result::fail ("no such entry");

    const auto& entry = entries[index];
    // Each call opens its own stream, so extract() keeps no open file between calls.
    juce::FileInputStream in (file);
    juce::uint8 header[Zip::localHeaderSize];

    if (! in.openedOk() || ! readAt (in, entry.localHeader, header, Zip::localHeaderSize)
        || read32 (header) != Zip::localSignature)
        return juce::Result::fail ("has no header where the directory says: the package is damaged");

    // The local header's name and extra lengths can differ from the directory's, so the data start
    // is taken from the local header itself.
    const auto dataStart = entry.localHeader + Zip::localHeaderSize + read16 (header + 26) + read16 (header + 28);

    if (dataStart + entry.compressedSize > directoryStart)
        return juce::Result::fail ("runs into the directory: the package is damaged");

    // The method is checked against the local header, since it decides whether the bytes are
    // decompressed.
    if ((int) read16 (header + 8) != entry.method)
        return juce::Result::fail ("is stored otherwise than the directory says: the package is damaged");

    // The compressed bytes alone; the decompressor is never given more than the entry holds.
    std::unique_ptr<juce::InputStream> content =
        std::make_unique<juce::SubregionStream> (&in, dataStart, entry.compressedSize, false);

    // The decompressor is given ownership of the subregion stream, which does not own `in`; `in`
    // stays on the stack.
    if (entry.method == Zip::deflated)
        content = std::make_unique<juce::GZIPDecompressorInputStream> (
            content.release(), true, juce::GZIPDecompressorInputStream::deflateFormat);

    constexpr int blockSize = 65536;
    juce::HeapBlock<char> block (blockSize);
    juce::int64 total = 0;
    // The CRC starts at 0 and is continued over every block written.
    juce::uint32 crc = 0;

    for (;;)
    {
        if (stop && stop())
            return juce::Result::fail (stoppedText);

        // One byte more than the directory claims is enough to tell that it holds more.
        const auto wanted = (int) juce::jmin ((juce::int64) blockSize, entry.size + 1 - total);

        if (wanted <= 0)
            break;

        const int got = content->read (block, wanted);

        // Nothing more to read, at the end of the data or when decompression stops; a short result
        // is caught by the size check after the loop.
        if (got <= 0)
            break;

        total += got;

        if (total > entry.size)
            return juce::Result::fail ("holds more than the " + juce::String (entry.size)
                                       + " bytes its directory claims: the package is damaged");

        // The CRC covers exactly the bytes written, so it is checked over the same content the
        // caller receives.
        crc = crc32 (crc, block, (size_t) got);

        if (! out.write (block, (size_t) got))
            return juce::Result::fail ("could not be written");
    }

    // Reaching the end short of the size the directory claims is refused, after the bytes read
    // have already been written to `out`.
    if (total != entry.size)
        return juce::Result::fail ("holds " + juce::String (total) + " of the " + juce::String (entry.size)
                                   + " bytes its directory claims: the package is damaged or cut short");

    if (crc != entry.crc)
        return juce::Result::fail ("does not match its check sum (CRC-32): the package is damaged");

    return juce::Result::ok();
}

} // namespace K390
