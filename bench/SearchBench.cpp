// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The search page's work on each keystroke: every preset patch and every song scored against the
// free word and the chosen keywords, and the results ordered.
//
//     qel-bench-search [ROUNDS]
//
// Reads the staged preset patch groups and songs, then types "blues rock lead" one character at
// a time (with the keyword "Delay" chosen), ROUNDS times (20 by default), and prints the median
// and the worst time of one keystroke over both lists. It does the same over a library of twenty
// full groups (2,000 patches) and 200 songs, to show how the cost grows. The goal is under 5 ms a
// keystroke for the presets. It also times what the page does once at start-up (the charts'
// value tables from every module's descriptor) and the charts of every preset patch.

#include "lib/AppInfo.h"
#include "audio/ModuleChartTables.h"
#include "lib/PatchManager.h"
#include "lib/SearchScoring.h"
#include "lib/SongManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
using namespace K390;

struct Figures
{
    double medianMs, worstMs;
};

/** Times each keystroke of `text` over `patches` and `songs`, `rounds` times. */
Figures timeTyping (const juce::Array<SearchTarget*>& patches, const juce::Array<SearchTarget*>& songs,
                    const juce::String& text, const juce::StringArray& keywords, int rounds)
{
    std::vector<double> times;
    juce::Array<SearchTarget*> shown;
    int found = 0;

    for (int r = 0; r < rounds; ++r)
    {
        for (int n = 1; n <= text.length(); ++n)
        {
            const auto typed = text.substring (0, n);
            const auto start = juce::Time::getHighResolutionTicks();
            found += SearchScoring::SearchMatchedItem (songs, typed, keywords, shown);
            found += SearchScoring::SearchMatchedItem (patches, typed, keywords, shown);
            times.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start)
                             * 1000.0);
        }
    }

    std::sort (times.begin(), times.end());

    if (found < 0) // keeps the results alive
        std::puts ("");

    return { times[times.size() / 2], times.back() };
}
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 20;
    const juce::File share (QEL_BENCH_SHARE_DIR);

    PatchManager groups;
    SongManager library;
    groups.initFrom (share.getChildFile ("patchgroupP4"));
    library.initFrom (share.getChildFile ("song"));

    juce::Array<SearchTarget*> patches, songs;

    for (auto* g : groups.getList())
        if (g->preset)
            for (auto& p : g->patches)
                if (p.read)
                    patches.add (&p);

    for (auto* s : library.getList())
        songs.add (s);

    if (patches.isEmpty() || songs.isEmpty())
    {
        std::fprintf (stderr, "qel-bench-search: no presets under %s\n", share.getFullPathName().toRawUTF8());
        return 1;
    }

    const juce::String text ("blues rock lead");
    const juce::StringArray keywords{ "Delay" };
    const auto presets = timeTyping (patches, songs, text, keywords, rounds);
    std::printf ("presets (%d patches, %d songs): median %.3f ms, worst %.3f ms per keystroke (goal < 5 ms)\n",
                 patches.size(), songs.size(), presets.medianMs, presets.worstMs);

    // A large library: the presets' patches and songs repeated.
    juce::OwnedArray<PatchData> manyPatches;
    juce::OwnedArray<Song> manySongs;
    juce::Array<SearchTarget*> bigPatches, bigSongs;

    for (int i = 0; bigPatches.size() < 2000; ++i)
        bigPatches.add (manyPatches.add (new PatchData (*static_cast<PatchData*> (patches[i % patches.size()]))));

    for (int i = 0; bigSongs.size() < 200; ++i)
        bigSongs.add (manySongs.add (new Song (*static_cast<Song*> (songs[i % songs.size()]))));

    const auto big = timeTyping (bigPatches, bigSongs, text, keywords, juce::jmax (1, rounds / 4));
    std::printf ("large library (%d patches, %d songs): median %.3f ms, worst %.3f ms per keystroke\n",
                 bigPatches.size(), bigSongs.size(), big.medianMs, big.worstMs);
    // Start-up: the value tables from the staged descriptors; then every preset patch's chart.
    AppInfo::setContentsRootOverride (share);
    SE_ModuleCatalogue catalogue;
    catalogue.LoadModuleName();
    auto start = juce::Time::getHighResolutionTicks();
    LaderChart::InitPrmTable (catalogue, nullptr);
    const double tablesMs =
        juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;

    start = juce::Time::getHighResolutionTicks();
    float sum = 0.0f;

    for (auto* p : patches)
        sum += LaderChart::CalcRaderchart (static_cast<PatchData*> (p)->patch, catalogue).drive;

    const double chartsMs =
        juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
    std::printf ("chart tables from the descriptors: %.1f ms once at start-up; %d charts: %.3f ms (drive sum %.2f)\n",
                 tablesMs, patches.size(), chartsMs, (double) sum);
    AppInfo::setContentsRootOverride ({});
    return 0;
}
