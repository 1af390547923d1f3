// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

namespace QelTest
{

/** Files that are not what a reader expects, made in a test's own folder: a pipe that nobody
    writes (opening it for reading would wait forever), a link to /dev/zero (endless), and a
    regular file of a given size made without writing it (sparse, so it costs no disk). */
struct HostileFiles
{
    static juce::File fifo (const juce::File& file)
    {
        file.deleteFile();
        ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
        return file;
    }

    static juce::File linkToZero (const juce::File& file)
    {
        file.deleteFile();
        juce::File ("/dev/zero").createSymbolicLink (file, true);
        return file;
    }

    static juce::File sized (const juce::File& file, juce::int64 bytes)
    {
        file.replaceWithText ({});
        [[maybe_unused]] const int done = ::truncate (file.getFullPathName().toRawUTF8(), (off_t) bytes);
        return file;
    }

    /** What kind of hostile file a table row asks for. */
    enum class Kind
    {
        fifo,
        linkToZero,
        folder
    };

    static juce::File make (Kind kind, const juce::File& file)
    {
        switch (kind)
        {
            case Kind::fifo:
                return fifo (file);
            case Kind::linkToZero:
                return linkToZero (file);
            case Kind::folder:
                file.deleteRecursively();
                file.createDirectory();
                return file;
        }

        return file;
    }
};

} // namespace QelTest
