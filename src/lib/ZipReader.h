// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace K390
{

/** Reads a zip file strictly, for packages, which are outside input.

    open() reads the central directory and checks that it holds together: the end record is found,
    its counts agree, the directory and every entry's local header lie inside the file, no entry is
    encrypted, and only the stored and deflate methods are used (zip64 is not read: a package is at
    most 4 GiB). The sizes the directory claims are what a caller weighs before unpacking anything;
    extract() then writes one entry's content while checking it against the directory: it must
    come to exactly the size the directory gives, and its CRC-32 must match. Nothing is trusted
    before it is checked, so a damaged or cut-off file is refused with the reason instead of being
    unpacked into something else.

    One thread uses a reader at a time.
*/
class ZipReader
{
public:
    /** One entry as the central directory gives it. */
    struct Entry
    {
        /** The stored name as UTF-8, folders separated by '/'; a folder entry ends with '/'. */
        juce::String name;
        /** Whether the stored name holds a zero byte (a name that cannot be a file's). */
        bool nameHasZero = false;
        int method = 0;
        juce::uint32 crc = 0;
        juce::int64 compressedSize = 0, size = 0, localHeader = 0;
        bool isSymbolicLink = false;

        bool isFolder() const { return name.endsWithChar ('/'); }
    };

    /** Reads the directory of `file`. Fails with why it is not a zip file this reader takes ("it
        is empty", "no zip directory was found", "its directory lies outside the file", ...);
        the entries are then empty. */
    juce::Result open (const juce::File& file);

    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** Writes the content of entry `index` to `out`, checked against the directory: it must be
        exactly Entry::size bytes and match Entry::crc. `stop` is asked between blocks; when it
        answers true the extraction fails with `stoppedText`. Fails with the reason, to follow the
        entry's name ("holds more than the 10 bytes its directory claims: ...", "does not match its
        check sum ..."): the caller names the entry. */
    juce::Result extract (size_t index, juce::OutputStream& out, const std::function<bool()>& stop = {}) const;

    /** The CRC-32 of zip files (the polynomial 0xEDB88320) over `size` bytes, continuing `crc`. */
    static juce::uint32 crc32 (juce::uint32 crc, const void* data, size_t size) noexcept;

    /** What extract() answers when `stop` asked it to stop. */
    static constexpr const char* stoppedText = "stopped";

    /** The largest central directory read. */
    static constexpr juce::int64 maxDirectoryBytes = 16 * 1024 * 1024;

private:
    juce::File file;
    juce::int64 directoryStart = 0;
    std::vector<Entry> entries;
};

} // namespace K390
