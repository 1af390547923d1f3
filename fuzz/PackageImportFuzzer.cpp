// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Tool Set and rhythm packages are outside input (sent by other users, downloaded): whatever a
// container or zip file holds, importing it must not crash, and nothing may be written outside the
// user folders, nor left behind in the private unpacking folder.

#include "lib/ToolSetPackage.h"
#include "platform/DesktopTrash.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
const juce::File& workFolder()
{
    static const FuzzSupport::WorkFolder work ("qel-package-fuzz");
    return work.folder;
}

/** Overwrites every taken name, so that every path of the import is reached. */
struct OverwriteAll : K390::ToolSetPackage::Questions
{
    Answer askOverwrite (const juce::File&, const juce::String&) override { return overwrite; }
    bool chooseName (const juce::File&, juce::File&) override { return false; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    namespace Pkg = K390::ToolSetPackage;
    FuzzSupport::silenceLog();

    const auto& work = workFolder();
    const auto input = work.getChildFile ("input.yts");
    const auto home = work.getChildFile ("home");
    input.replaceWithData (data, size);

    const Pkg::Folders folders{ home.getChildFile ("toolsets"), home.getChildFile ("song"),
                                home.getChildFile ("rhythm") };
    K390::DesktopTrash trash (home.getChildFile ("Trash"));
    OverwriteAll answers;

    for (const auto kind : { Pkg::Kind::toolSet, Pkg::Kind::rhythm })
    {
        juce::File unpackedInto;
        Pkg::importPackage (input, kind, folders, answers, &trash,
                            [&] (K390::PackageUnpacker& unpacker)
                            {
                                unpackedInto = unpacker.getFolder();
                                return unpacker.run();
                            });

        // The private folder goes with the import (an empty input is no file: nothing is unpacked).
        if (unpackedInto != juce::File() && unpackedInto.exists())
            std::abort();
    }

    // Nothing beside the input and the home; inside the home only the user folders and the trash.
    for (const auto& entry : juce::RangedDirectoryIterator (work, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile() != input && entry.getFile() != home)
            std::abort();

    for (const auto& entry : juce::RangedDirectoryIterator (home, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto name = entry.getFile().getFileName();

        if (name != "toolsets" && name != "song" && name != "rhythm" && name != "Trash")
            std::abort();
    }

    home.deleteRecursively();
    return 0;
}
