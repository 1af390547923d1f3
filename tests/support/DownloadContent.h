// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/DL_ContentIndex.h"
#include "lib/Song.h"
#include "lib/YXMLDocument.h"

#include <gtest/gtest.h>

#ifndef QEL_TEST_SHARE_DIR
#error "QEL_TEST_SHARE_DIR must name the build's share folder"
#endif

namespace QelTest
{
// Every preset copied below comes from this folder, under patchgroupP4, song and rhythm.
inline const juce::File shareDir{ QEL_TEST_SHARE_DIR };

/** Every file below `folder`, as paths relative to it. */
inline juce::StringArray listTree (const juce::File& folder)
{
    juce::StringArray paths;

    // The search is recursive and returns files only, so empty folders never appear in the
    // listing.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        paths.add (f.getRelativePathFrom (folder));

    // The sort is case-sensitive, so two listings of the same tree compare equal whatever order
    // the filesystem returns.
    paths.sort (false);
    return paths;
}

/** A content folder made from the generated presets (two patch groups, two rhythms, each rhythm
    with the patterns its song plays), indexed for `base`. */
inline void makeDownloadContent (const juce::File& content, const juce::String& base)
{
    const auto groups = content.getChildFile ("patchgroups");
    groups.createDirectory();

    // ASSERT_TRUE in a void function returns at once on failure, so the later steps are skipped.
    for (auto name : { "Rock.xml", "Blues.xml" })
        ASSERT_TRUE (
            shareDir.getChildFile ("patchgroupP4").getChildFile (name).copyFileTo (groups.getChildFile (name)));

    // Only Rock gets a description text; Blues is left without one.
    groups.getChildFile ("Rock.txt").replaceWithText ("Big amps, four on the floor.");

    for (auto songName : { "BalladC", "FunkGroove" })
    {
        const auto folder = content.getChildFile ("rhythms").getChildFile (songName);
        folder.createDirectory();
        const auto songFile = shareDir.getChildFile ("song").getChildFile (songName + juce::String (".xml"));
        ASSERT_TRUE (songFile.copyFileTo (folder.getChildFile (songFile.getFileName())));

        YXMLDocument document (songFile);
        K390::Song song;
        ASSERT_TRUE (song.ReadXML (document.getRoot()));

        // Each event names a rhythm by prm, and its .xml and .mid are copied next to the song. An
        // event repeated in a song copies the same files again.
        for (auto* ev : song.events)
        {
            const auto rhythms = shareDir.getChildFile ("rhythm");
            const auto description = rhythms.getChildFile (ev->prm + ".xml");
            ASSERT_TRUE (description.existsAsFile()) << description.getFullPathName();
            description.copyFileTo (folder.getChildFile (description.getFileName()));
            rhythms.getChildFile (ev->prm + ".mid").copyFileTo (folder.getChildFile (ev->prm + ".mid"));
        }
    }

    DL_ContentIndex index;
    index.newItems.add ("FunkGroove");
    // The publish time is fixed and given in UTC, so every run indexes the same time.
    index.publishTime = juce::Time (2026, 4, 6, 7, 8, 9, 0, true);
    juce::StringArray summary;
    // build reports each step into summary, and the test expects four lines for this content.
    const auto built = index.build (content, base, summary);
    ASSERT_TRUE (built.wasOk()) << built.getErrorMessage();
    ASSERT_EQ (summary.size(), 4);
}

} // namespace QelTest
