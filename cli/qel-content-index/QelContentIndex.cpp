// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Builds what a download server for Qel Tools hosts, from a content folder:
//
//     qel-content-index FOLDER --base-url URL [--new NAME]...
//
// FOLDER holds patchgroups/*.xml (with an optional NAME.txt comment beside each) and rhythms/NAME/
// folders, each with one song file, its patterns' descriptions and MIDI files and an optional
// comment.txt. The index goes to FOLDER/archive/qel_tools_data/P4v/DownloadInfo.xml with URLs
// below URL that point at the files where they lie, so serving FOLDER at URL is all a server does.
// --new marks an item (by its name, or its file or folder name) as new. A group or song that
// Qel Tools could not read is refused, and then nothing is written. Prints one line per item
// listed; exits with 0, 1 when something was refused (one line each), 2 for bad usage.

#include "common/CliTool.h"
#include "lib/DL_ContentIndex.h"
#include "lib/DL_Core.h"
#include "lib/OutputFile.h"

#include <iostream>

using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-content-index", "usage: qel-content-index FOLDER --base-url URL [--new NAME]...",
                     Tool::UsageAfterReason::yes);
}

int main (int argc, char** argv)
{
    const auto args = arguments (argc, argv);

    if (args.size() == 1 && isVersion (args[0]))
        return tool.version();

    if (args.size() == 1 && isHelp (args[0]))
        return tool.help ("Writes the download index of a content folder for a Qel Tools download server.\n"
                          "  FOLDER            holds patchgroups/*.xml and rhythms/NAME/ folders (one song\n"
                          "                    file with its patterns' .xml and .mid files each); an\n"
                          "                    optional NAME.txt beside a group or comment.txt in a rhythm\n"
                          "                    folder is the item's comment\n"
                          "  --base-url URL    where FOLDER will be served (http or https)\n"
                          "  --new NAME        marks the item NAME as new (repeatable)\n"
                          "Writes FOLDER/archive/qel_tools_data/P4v/DownloadInfo.xml and prints one line\n"
                          "per item. File names may hold letters, digits and ._-+() only.\n");

    juce::String folderName, baseUrl;
    DL_ContentIndex builder;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];

        if (a == "--base-url" || a == "--new")
        {
            if (i + 1 >= args.size())
                return tool.badUsage (a + " needs a value");

            (a == "--new" ? builder.newItems.add (args[++i]) : (void) (baseUrl = args[++i]));
        }
        else if (a.startsWith ("-") || folderName.isNotEmpty())
            return tool.badUsage ("unexpected argument " + a);
        else
            folderName = a;
    }

    if (folderName.isEmpty() || baseUrl.isEmpty())
        return tool.badUsage();

    if (DL_Core::checkUrl (baseUrl.trim()).failed())
        return tool.badUsage ("--base-url " + baseUrl + ": not an http or https address");

    K390::Cli::QuietLog log;
    juce::Logger::setCurrentLogger (&log);
    K390::OutputFile::removeTemporariesOnSignal();

    juce::StringArray summary;
    const auto built = builder.build (argumentFile (folderName), baseUrl, summary);
    juce::Logger::setCurrentLogger (nullptr);

    if (built.failed())
    {
        const auto lines = juce::StringArray::fromLines (built.getErrorMessage());

        for (const auto& line : lines)
            tool.warn (line);

        return exitFailed;
    }

    std::cout << summary.joinIntoString ("\n").toStdString() << (summary.isEmpty() ? "" : "\n") << std::flush;
    return exitDone;
}
