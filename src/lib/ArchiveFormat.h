// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <cstdint>
#include <string_view>

/** The byte layout of the application's archive container, shared by its reader and writer.

    All integers are signed 32-bit little-endian; names are UTF-8 followed by a zero byte at the
    start of a zero-filled field. A file is a header followed by the root folder record; a folder
    record is its name, its entry count, the distance to its first entry, the fixed-size entries,
    then the entries' contents in entry order (a file's bytes, or a nested folder record).
*/
namespace ArchiveFormat
{
/** The text at offset 0, followed by zero bytes up to `signatureField`. */
constexpr std::string_view signature = "YOSK QEL       ARCHIVE DATA VER1000         ";
static_assert (signature.size() == 44);

constexpr int signatureField = 48;
constexpr int versionOffset = 48;
constexpr std::string_view version = "1000";
constexpr int rootOffsetPosition = 52;
constexpr int headerSize = 56; // also where the writer puts the root record
constexpr const char* rootName = "ROOT";

constexpr int nameField = 512;

// Folder record, relative to its start.
constexpr int recordCount = nameField;          // int: number of entries
constexpr int recordFirstEntry = nameField + 4; // int: distance to the first entry
constexpr int recordHeaderSize = nameField + 8; // 520

// Entry, relative to its start.
constexpr int entryType = 0;
constexpr int entryName = 4;
constexpr int entryContent = entryName + nameField; // int: distance to the content (516)
constexpr int entrySize = entryContent + 4;         // int: length of the content (520)
constexpr int entryNext = entrySize + 4;            // int: distance to the next entry (524)
constexpr int entryLength = entryNext + 4;          // 528

enum EntryType : int32_t
{
    fileEntry = 0,
    folderEntry = 1
};

/** Every position in an archive is a signed 32-bit number. */
constexpr int64_t maxArchiveSize = INT32_MAX;

/** Files of this length or more are not archived: a file's length is a position too, and the
    largest one leaves room for the header and its folder records. (An hour of the recorder's
    16-bit stereo 44100 Hz takes 635 MB, so a take of more than three hours fits.) */
constexpr int64_t maxFileSize = int64_t (1) << 31;

/** Folder records nested deeper than this are refused when reading. */
constexpr int maxDepth = 64;
} // namespace ArchiveFormat
