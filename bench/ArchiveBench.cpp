// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Read throughput of resource archives: entries looked up by path (getBinary) in a packed archive
// of many files, the way skin images and panel descriptions are read.
//
//     qel-bench-archive [LOOKUPS]
//
// For archives of small and of larger entries it prints entries per second and megabytes per
// second, reading each entry from the archive (warm file system cache) in a shuffled order, and
// the time of the first lookup into a freshly written archive, which opens it and indexes the
// folder it looks into (later lookups use that index).

#include "lib/ArchiveReader.h"
#include "lib/ArchiveWriter.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
/** Packs `files` files of `bytes` bytes each into "resource/" of an archive in `work`. */
juce::File makeArchive (const juce::File& work, int files, int bytes)
{
    const auto source = work.getChildFile ("source");
    source.deleteRecursively();
    const auto resource = source.getChildFile ("resource");
    resource.createDirectory();

    juce::MemoryBlock content ((size_t) bytes);
    juce::Random random (42);
    random.fillBitsRandomly (content.getData(), content.getSize());

    for (int i = 0; i < files; ++i)
        resource.getChildFile ("image" + juce::String (i).paddedLeft ('0', 5) + ".png").replaceWithData (content.getData(), content.getSize());

    const auto archive = work.getChildFile ("bench" + juce::String (files) + "x" + juce::String (bytes) + ".yrc");

    if (! ArchiveWriter().archive (source, archive))
        return {};

    return archive;
}
} // namespace

int main (int argc, char** argv)
{
    const int lookups = argc > 1 ? juce::jmax (100, atoi (argv[1])) : 20000;
    const auto work = juce::File::createTempFile ("qel-bench-archive");
    work.createDirectory();

    std::printf ("Archive reads by path (getBinary), %d lookups each\n", lookups);
    std::printf ("%8s %10s %14s %12s %12s\n", "entries", "bytes", "entries/s", "MB/s", "first (us)");

    struct Shape
    {
        int files, bytes;
    };

    int status = 0;

    for (const Shape shape : { Shape { 100, 2048 }, Shape { 1000, 2048 }, Shape { 1000, 65536 }, Shape { 50, 1 << 20 } })
    {
        const auto archive = makeArchive (work, shape.files, shape.bytes);

        if (archive == juce::File())
        {
            std::fprintf (stderr, "could not pack the benchmark archive\n");
            status = 1;
            break;
        }

        std::vector<juce::String> paths;

        for (int i = 0; i < shape.files; ++i)
            paths.push_back (archive.getFullPathName() + "/resource/image" + juce::String (i).paddedLeft ('0', 5) + ".png");

        std::shuffle (paths.begin(), paths.end(), std::mt19937 (7));
        const int rounds = shape.bytes >= (1 << 20) ? juce::jmax (100, lookups / 20) : lookups;

        juce::MemoryBlock data;
        int size = 0;
        juce::int64 bytesRead = 0;

        const auto first = juce::Time::getHighResolutionTicks();

        if (!ArchiveReader::getBinary (paths.back(), data, size))
        {
            std::fprintf (stderr, "lookup failed\n");
            return 1;
        }

        const double firstSeconds =
            juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - first);
        const auto t0 = juce::Time::getHighResolutionTicks();

        for (int i = 0; i < rounds; ++i)
        {
            if (! ArchiveReader::getBinary (paths[(size_t) i % paths.size()], data, size))
            {
                std::fprintf (stderr, "lookup failed\n");
                return 1;
            }

            bytesRead += size;
        }

        const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0);
        std::printf ("%8d %10d %14.0f %12.1f %12.0f\n", shape.files, shape.bytes, rounds / seconds,
                     (double) bytesRead / seconds / 1.0e6, firstSeconds * 1.0e6);
        archive.deleteFile();
    }

    work.deleteRecursively();
    return status;
}
