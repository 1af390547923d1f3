// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Archives are outside input (downloaded packages, resource files): whatever they hold, reading
// and unpacking them must not crash, read outside the file or write outside the target folder.

#include "lib/ArchiveReader.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
/** The input file and the folder it is unpacked into live here. */
const juce::File& workFolder()
{
    static const FuzzSupport::WorkFolder work ("qel-archive-fuzz");
    return work.folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::silenceLog();

    const auto& work = workFolder();
    const auto input = work.getChildFile ("input.yrc");
    const auto target = work.getChildFile ("out");
    input.replaceWithData (data, size);

    ArchiveReader::isArchive (input);

    // Look up every listed entry (and a missing one) as the resource code would.
    juce::StringArray paths { "missing/entry" };
    ArchiveReader::forEachEntry (input, [&] (const ArchiveReader::Entry& e)
                                 {
                                     if (paths.size() < 64)
                                         paths.add (e.path.toUpperCase());
                                 });

    for (const auto& path : paths)
    {
        juce::MemoryBlock block;
        int length = 0;

        if (ArchiveReader::getBinary (input.getFullPathName() + "/" + path, block, length)
            && (length <= 0 || (size_t) length != block.getSize() || (size_t) length > size))
            std::abort(); // an entry can never be longer than the archive holding it
    }

    ArchiveReader::extractAll (input, target);

    // Nothing may appear beside the input and the target folder.
    for (const auto& entry : juce::RangedDirectoryIterator (work, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile() != input && entry.getFile() != target)
            std::abort();

    target.deleteRecursively();
    return 0;
}
