// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// qel-search end to end: the presets and songs the application reads, scored and ordered as the
// search page does, and its errors.

#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Result = QelTest::ToolResult;

class QelSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.deleteRecursively();
        home.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** The user's folder `name` of the tool's home (created). */
    juce::File userFolder (const juce::String& name)
    {
        const auto f = home.getChildFile ("Documents/Yosk/Qel Tools").getChildFile (name);
        f.createDirectory();
        return f;
    }

    /** The tool run with `args` in a home of its own. */
    Result run (const juce::StringArray& args)
    {
        return QelTest::runTool (QEL_TEST_QEL_SEARCH, args, folder,
                                 "HOME=" + home.getFullPathName().quoted ('\'') + " XDG_CONFIG_HOME="
                                     + home.getChildFile (".config").getFullPathName().quoted ('\''));
    }

    static juce::StringArray fields (const juce::String& line)
    {
        return juce::StringArray::fromTokens (line, "\t", "");
    }

    /** Every line well formed, the patches before the songs, each list best first. */
    static void expectOrdered (const Result& r)
    {
        bool songsStarted = false;
        int last = std::numeric_limits<int>::max();

        for (const auto& line : r.out)
        {
            const auto f = fields (line);
            ASSERT_TRUE ((f[0] == "patch" && f.size() == 4) || (f[0] == "song" && f.size() == 3)) << line;

            if (f[0] == "song" && ! songsStarted)
            {
                songsStarted = true;
                last = std::numeric_limits<int>::max();
            }

            EXPECT_FALSE (songsStarted && f[0] == "patch") << line;
            EXPECT_GT (f[1].getIntValue(), 0) << line;
            EXPECT_LE (f[1].getIntValue(), last) << line;
            last = f[1].getIntValue();
        }
    }

    // A folder of each test's own: ctest runs the tests of this suite side by side.
    juce::File folder = juce::File::createTempFile ("qel-search-test");
    juce::File home = folder.getChildFile ("home");
};
} // namespace

TEST_F (QelSearch, FindsTheInstalledPresetsWhileTheUserHasNoLibrary)
{
    // "Shuffle" is a patch of the Blues group (slot 1) and a keyword of two songs: the patch
    // whose name it is scores 20 + 10 for the whole word and again for its only piece.
    const auto r = run ({ "Shuffle" });
    ASSERT_EQ (r.status, 0) << r.err.joinIntoString ("\n");
    ASSERT_FALSE (r.out.isEmpty());
    EXPECT_EQ (r.out[0], "patch\t60\tShuffle\tBlues 1");
    EXPECT_TRUE (r.out.contains ("song\t44\tBlues Shuffle in E")); // name 10, keyword 8 + 4, twice
    expectOrdered (r);

    // Nothing asked for: nothing matches.
    const auto none = run ({ "" });
    EXPECT_EQ (none.status, 0);
    EXPECT_TRUE (none.out.isEmpty());

    // The tool wrote nothing into the user's documents.
    EXPECT_FALSE (home.getChildFile ("Documents").exists());
}

TEST_F (QelSearch, ReadsTheUsersLibraryWithTiesInLibraryOrder)
{
    const auto presets = juce::File (QEL_TEST_SHARE_DIR);
    ASSERT_TRUE (presets.getChildFile ("patchgroupP4/Blues.xml")
                     .copyFileTo (userFolder ("patchgroupP4").getChildFile ("Blues.xml")));
    userFolder ("song")
        .getChildFile ("Swamp.xml")
        .replaceWithText ("<Song><SongName>Swamp Stomp</SongName><BPM>88</BPM>"
                          "<Keywords><Keyword>BLUES</Keyword><Keyword>swamp</Keyword></Keywords></Song>");

    const auto r = run ({ "--keyword", "blues", "--keyword", "Swamp" });
    ASSERT_EQ (r.status, 0) << r.err.joinIntoString ("\n");
    expectOrdered (r);

    // Every Blues patch carries the keyword (4 + 2) and none has it in its name: all tie, in
    // slot order. The song matches both keywords: 2 x (4 + 2) and "Swamp" in its name (1).
    ASSERT_EQ (r.out.size(), 17);

    for (int slot = 0; slot < 16; ++slot)
    {
        const auto f = fields (r.out[slot]);
        EXPECT_EQ (f[1], "6") << r.out[slot];
        EXPECT_EQ (f[3], "Blues " + juce::String (slot)) << r.out[slot];
    }

    EXPECT_EQ (r.out[16], "song\t13\tSwamp Stomp");

    // A free word after "--" may start with a dash.
    EXPECT_EQ (run ({ "--", "-x" }).status, 0);
}

TEST_F (QelSearch, UsageErrorsAndAnEmptyLibrary)
{
    const struct
    {
        juce::StringArray args;
        int status;
        const char* message;
    } cases[] = {
        { {}, 2, "usage: qel-search" },
        { { "--keyword" }, 2, "qel-search: --keyword needs a keyword" },
        { { "--keyword", " " }, 2, "qel-search: --keyword needs a keyword that is not empty" },
        { { "--frob", "rock" }, 2, "qel-search: unknown option --frob" },
    };

    for (const auto& c : cases)
    {
        const auto r = run (c.args);
        EXPECT_EQ (r.status, c.status) << c.args.joinIntoString (" ");
        ASSERT_FALSE (r.err.isEmpty());
        EXPECT_TRUE (r.err[0].startsWith (c.message)) << r.err[0];
        EXPECT_TRUE (r.out.isEmpty());
    }

    const auto help = run ({ "--help" });
    EXPECT_EQ (help.status, 0);
    EXPECT_TRUE (help.out[0].startsWith ("usage: qel-search"));

    // Folders of the user's own, both empty: nothing to search is bad input, said in one line.
    userFolder ("patchgroupP4");
    userFolder ("song");
    const auto empty = run ({ "rock" });
    EXPECT_EQ (empty.status, 1);
    ASSERT_EQ (empty.err.size(), 1);
    EXPECT_TRUE (empty.err[0].startsWith ("qel-search: no patch group in ")) << empty.err[0];
}
