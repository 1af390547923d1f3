// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Searches the preset patches and the songs as the search page of the application does, and
// prints the results:
//
//     qel-search [--keyword K]... [FREE WORDS]
//
// The keywords play the part of the keywords chosen in the page's grid, the free words (joined
// by blanks) the text typed into its field. The patches are those of the preset patch groups and
// the songs those of the song library, read from the user's folders as the application reads
// them (from the installed presets when a folder does not exist yet; nothing is written). Each
// result is one line, the patches first and then the songs, each list best first as the page
// orders it (equal scores in library order):
//
//     patch<TAB>SCORE<TAB>NAME<TAB>GROUP SLOT
//     song<TAB>SCORE<TAB>NAME
//
// With neither a keyword nor a free word nothing matches. Exits with 0 on success, 1 when no
// patch group and no song can be read at all, 2 for bad usage.

#include "common/CliTool.h"
#include "lib/AppInfo.h"
#include "lib/PatchManager.h"
#include "lib/SearchScoring.h"
#include "lib/SongManager.h"

#include <iostream>

using namespace K390;
using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-search", "usage: qel-search [--keyword K]... [FREE WORDS]", Tool::UsageAfterReason::yes);

const char* const details =
    "Scores the preset patches and the songs as the search tab of Qel Tools does and prints the\n"
    "matches best first, the patches and then the songs, one a line.\n"
    "  --keyword K   a keyword, as if chosen in the tab's keyword grid (repeatable)\n"
    "  --            the rest are free words, even if they start with \"-\"\n"
    "  --help        this text\n"
    "A patch's line is patch<TAB>SCORE<TAB>NAME<TAB>GROUP SLOT (the slot 0-99), a song's\n"
    "song<TAB>SCORE<TAB>NAME; equal scores keep library order. The free words are joined by\n"
    "blanks into the tab's free word. The patches and songs are read from the user's patch group\n"
    "and song folders (the installed presets while a folder does not exist yet); nothing is\n"
    "written. Files that cannot be read are skipped with a warning.\n";

/** Passes every line the engine logs (a file it skipped, and why) on as a warning. */
struct WarningLog : juce::Logger
{
    void logMessage (const juce::String& message) override { tool.warn (message); }
};

/** The user's folder `name`, or the installed presets' while the user has none. */
juce::File libraryFolder (const juce::String& name)
{
    const juce::File user (AppInfo::getUserRoot() + juce::File::getSeparatorString() + name);
    return user.isDirectory() ? user : juce::File (AppInfo::getContentsRoot() + name);
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = arguments (argc, argv);

    if (args.size() == 1 && isVersion (args[0]))
        return tool.version();

    if (args.size() == 1 && isHelp (args[0]))
        return tool.help (details);

    if (args.isEmpty())
        return tool.badUsage();

    juce::StringArray keywords, words;
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (! optionsEnded && arg == "--")
        {
            optionsEnded = true;
        }
        else if (! optionsEnded && arg == "--keyword")
        {
            if (i + 1 >= args.size())
                return tool.badUsage ("--keyword needs a keyword");

            if (args[i + 1].trim().isEmpty())
                return tool.badUsage ("--keyword needs a keyword that is not empty");

            keywords.add (args[++i]);
        }
        else if (! optionsEnded && arg.startsWith ("-") && arg.length() > 1)
        {
            return tool.badUsage ("unknown option " + arg);
        }
        else
        {
            words.add (arg);
        }
    }

    const auto freeWord = words.joinIntoString (" ");

    WarningLog log;
    juce::Logger::setCurrentLogger (&log);

    const auto groupFolder = libraryFolder ("patchgroupP4");
    const auto songFolder = libraryFolder ("song");
    PatchManager patches;
    SongManager songs;
    patches.initFrom (groupFolder);
    songs.initFrom (songFolder);

    juce::Logger::setCurrentLogger (nullptr);

    if (patches.getList().isEmpty() && songs.getList().isEmpty())
        return tool.fail ("no patch group in " + groupFolder.getFullPathName() + " and no song in "
                          + songFolder.getFullPathName());

    // The same records the page's lists hold: every read patch of the preset groups, every song.
    juce::Array<SearchTarget*> patchItems, songItems, shown;

    for (auto* group : patches.getList())
        if (group->preset)
            for (auto& patch : group->patches)
                if (patch.read)
                    patchItems.add (&patch);

    for (auto* song : songs.getList())
        songItems.add (song);

    SearchScoring::SearchMatchedItem (patchItems, freeWord, keywords, shown);

    for (auto* item : shown)
    {
        const auto* patch = static_cast<PatchData*> (item);
        const auto group = patch->owner != nullptr ? patch->owner->name : juce::String();
        std::cout << "patch\t" << item->getScore() << '\t' << item->GetName() << '\t' << group << ' ' << patch->index
                  << '\n';
    }

    SearchScoring::SearchMatchedItem (songItems, freeWord, keywords, shown);

    for (auto* item : shown)
        std::cout << "song\t" << item->getScore() << '\t' << item->GetName() << '\n';

    std::cout.flush();
    return std::cout.good() ? exitDone : tool.fail ("cannot write the results");
}
