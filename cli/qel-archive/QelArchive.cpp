// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Packs, lists and unpacks the application's archives (".yrc" resource archives, Tool Set
// packages) from the command line:
//
//     qel-archive pack FOLDER FILE
//     qel-archive list FILE          one line per entry: its path ("/" between folders), a space, its size
//     qel-archive extract FILE FOLDER
//
// Exits with 0 on success; otherwise prints one line to stderr and exits with 1 (2 for bad usage).
// Only regular files are read as archives; names that would not come back out of an archive as
// themselves (not UTF-8, holding a backslash, too long) are refused when packing. FILE (packing)
// and every file extracted are written through a temporary file beside them and renamed into
// place; something in their place that is not a regular file (a folder, a pipe, a device), or a
// FOLDER (extracting) that is not a folder, is refused and left alone. Ctrl+C or SIGTERM leaves no
// temporary behind.

#include "common/CliTool.h"
#include "lib/ArchiveReader.h"
#include "lib/ArchiveWriter.h"
#include "lib/OutputFile.h"

#include <iostream>

using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-archive", "usage: qel-archive pack FOLDER FILE | list FILE | extract FILE FOLDER",
                     Tool::UsageAfterReason::yes);

/** Why `file` cannot be read as an archive ("not an archive", "not a regular file", ...). */
juce::String whyNotAnArchive (const juce::File& file)
{
    juce::String error;
    ArchiveReader::forEachEntry (
        file, [] (const ArchiveReader::Entry&) {}, &error);
    return error.isEmpty() ? juce::String ("not an archive") : error;
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = arguments (argc, argv);
    const auto command = args[0];

    if (isVersion (command) && args.size() == 1)
        return tool.version();

    if (isHelp (command) && args.size() == 1)
        return tool.help ("Packs, lists and extracts the resource archives (.yrc) of Qel Tools.\n"
                          "  pack FOLDER FILE     every file below FOLDER into the archive FILE\n"
                          "  list FILE            one line per entry: its path, a space, its size\n"
                          "  extract FILE FOLDER  every entry of FILE into FOLDER\n");

    if ((command != "pack" && command != "list" && command != "extract") || args.size() != (command == "list" ? 2 : 3))
        return tool.badUsage();

    // An empty name would stand for the working folder itself.
    if (args.indexOf (juce::String(), false, 1) >= 0)
        return tool.badUsage ("a file or folder name is empty");

    QuietLog log;
    juce::Logger::setCurrentLogger (&log);
    K390::OutputFile::removeTemporariesOnSignal();
    int result = exitDone;

    if (command == "pack")
    {
        const auto target = argumentFile (args[2]);

        if (const auto writable = K390::OutputFile::checkTarget (target); writable.failed())
            result = tool.fail (target.getFullPathName() + ": " + writable.getErrorMessage());
        else if (! ArchiveWriter().archive (argumentFile (args[1]), target))
            result = tool.fail (log.last.fromFirstOccurrenceOf ("Archiver: ", false, false));
    }
    else if (command == "list")
    {
        const auto file = argumentFile (args[1]);
        juce::String lines, error;
        const bool listed = ArchiveReader::forEachEntry (
            file, [&] (const ArchiveReader::Entry& e) { lines << e.path << ' ' << e.size << '\n'; }, &error);

        if (listed)
            std::cout << lines.toStdString() << std::flush;
        else
            result =
                tool.fail (file.getFullPathName() + ": " + (error.isEmpty() ? juce::String ("not an archive") : error));
    }
    else
    {
        const auto file = argumentFile (args[1]);
        const auto folder = argumentFile (args[2]);

        if (! ArchiveReader::isArchive (file))
            result = tool.fail (file.getFullPathName() + ": " + whyNotAnArchive (file));
        else if (const auto usable = K390::OutputFile::checkFolder (folder); usable.failed())
            result = tool.fail (folder.getFullPathName() + ": " + usable.getErrorMessage());
        else if (! ArchiveReader::extractAll (file, folder))
            result = tool.fail (log.last);
    }

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
