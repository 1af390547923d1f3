// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Lists and downloads the patch groups and rhythms a download server offers:
//
//     qel-download [--server URL] list          one item a line: kind, name, "new" or "-",
//                                               "downloaded" or "-", separated by tabs
//     qel-download [--server URL] get NAME...   downloads the named items into the user's folders
//
// The server is the base URL set in Qel Tools' settings unless --server names another. Every
// check of the application's download applies: http and https only, HTTP 200, capped sizes,
// plain file names, files written whole or not at all, and every request within its time limits.
// get writes the user folders, so it is refused while Qel Tools (or another tool writing them)
// runs, as qel-toolset is; it sweeps what a killed run left behind. Exits with 0 when everything
// asked for was done, 1 when something was refused (one line on stderr for each item), 2 for bad
// usage or when no server is set.

#include "common/CliTool.h"
#include "lib/AppSetting.h"
#include "lib/DL_Core.h"
#include "lib/OutputFile.h"
#include "lib/Temporaries.h"
#include "lib/YXMLDocument.h"
#include "platform/InstanceLock.h"

#include <iostream>

using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-download", "usage: qel-download [--server URL] list | get NAME...",
                     Tool::UsageAfterReason::yes);

/** The base URL stored in the application's settings, or empty. */
juce::String settingServer()
{
    const auto file = K390::AppSetting::getSettingFile();

    if (! file.existsAsFile())
        return {};

    YXMLDocument document (file);
    K390::AppSetting setting;

    if (auto* root = document.getRoot(); root != nullptr && setting.ReadXML (root))
        return setting.DownloadServer;

    return {};
}

const char* kindName (const DL_ItemInfo& item) { return item.kind == DL_ItemInfo::rhythm ? "rhythm" : "patchgroup"; }
} // namespace

int main (int argc, char** argv)
{
    auto args = arguments (argc, argv);

    if (args.size() == 1 && isVersion (args[0]))
        return tool.version();

    if (args.size() == 1 && isHelp (args[0]))
        return tool.help ("Lists and downloads the patch groups and rhythms of a Qel Tools download server.\n"
                          "  --server URL   the server's base URL (http or https); by default the one set\n"
                          "                 in Qel Tools (the Download tab)\n"
                          "  list           one item a line: kind, name, new or -, downloaded or -\n"
                          "  get NAME...    downloads the items named into the user's folders: groups\n"
                          "                 into patchgroupP4, songs into song, patterns into rhythm\n"
                          "A refused item is named on its own line; with no server set the tool exits\n"
                          "with 2.\n");

    juce::String server;

    if (args[0] == "--server")
    {
        if (args.size() < 2)
            return tool.badUsage ("--server needs a URL");

        server = args[1].trim();
        args.removeRange (0, 2);

        if (DL_Core::checkUrl (server).failed())
            return tool.badUsage ("--server " + server + ": not an http or https address");
    }

    const auto command = args[0];

    if ((command != "list" || args.size() != 1) && (command != "get" || args.size() < 2))
        return tool.badUsage();

    QuietLog log;
    juce::Logger::setCurrentLogger (&log);
    K390::OutputFile::removeTemporariesOnSignal();

    if (server.isEmpty())
        server = settingServer();

    if (server.isEmpty())
    {
        juce::Logger::setCurrentLogger (nullptr);
        return tool.badUsage ("no download server is set: give one with --server URL, or set it in "
                              "Qel Tools' Download tab");
    }

    // The download writes into the user folders: not while Qel Tools or qel-toolset works there.
    std::unique_ptr<K390::InstanceLock::Held> lock;

    if (command == "get")
    {
        juce::String holder, problem;
        lock = K390::InstanceLock::take ("qel-download", holder, problem);

        if (lock == nullptr)
        {
            juce::Logger::setCurrentLogger (nullptr);
            return tool.fail (problem.isNotEmpty()    ? "cannot make sure that Qel Tools is not running: " + problem
                              : holder == "qel-tools" ? juce::String ("Qel Tools is running; quit it first, or "
                                                                      "download in its Download tab")
                                                      : "Qel Tools or another tool is using the user folders");
        }

        K390::Temporaries::sweepOwnFolders();
    }

    DL_Core core (server);
    juce::String text;
    DL_Index index;
    int result = exitDone;

    if (auto fetched = core.RequestHeaderInfo (text); fetched.failed())
        result = tool.fail (fetched.getErrorMessage());
    else if (! DL_Core::parseIndex (text, index))
        result = tool.fail (DL_Core::indexUrlFor (server) + ": not a download index");
    else
    {
        const auto folders = DL_Core::Folders::user();
        std::vector<const DL_ItemInfo*> all;

        for (const auto* list : { &index.patchsets, &index.rhythms })
            for (const auto& item : *list)
                all.push_back (&item);

        if (command == "list")
        {
            juce::String lines;

            for (const auto* item : all)
                lines << kindName (*item) << '\t' << item->name << '\t' << (item->isNew ? "new" : "-") << '\t'
                      << (DL_Core::isDownloaded (*item, folders) ? "downloaded" : "-") << '\n';

            std::cout << lines.toStdString() << std::flush;
        }
        else
        {
            for (int i = 1; i < args.size(); ++i)
            {
                const auto& name = args[i];
                const DL_ItemInfo* found = nullptr;

                for (const auto* item : all)
                    if (item->name == name)
                        found = found == nullptr ? item : found;

                for (const auto* item : all)
                    if (found == nullptr && item->name.equalsIgnoreCase (name))
                        found = item;

                if (found == nullptr)
                {
                    result = tool.fail (name + ": the server offers no such item");
                    continue;
                }

                if (auto done = core.downloadItem (*found, folders); done.failed())
                    result = tool.fail (name + ": " + done.getErrorMessage());
                else
                    std::cout << kindName (*found) << '\t' << found->name << '\n' << std::flush;
            }
        }
    }

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
