// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/PatchManager.h"
#include "lib/SearchScoring.h"
#include "lib/SongManager.h"

#include <gtest/gtest.h>

using namespace K390;
namespace S = K390::SearchScoring;

namespace
{
PatchData patchNamed (const juce::String& name, const juce::StringArray& keywords)
{
    PatchData p;
    p.SetName (name);
    p.SetKeywords (keywords);
    return p;
}

Song songNamed (const juce::String& name, const juce::StringArray& keywords)
{
    Song s;
    s.SetName (name);
    s.SetKeywords (keywords);
    return s;
}

/** A preset group (or a user group) whose first patches carry `keywords`, one list per patch. */
PatchSet* groupWith (const std::vector<juce::StringArray>& keywords, bool preset = true)
{
    auto* g = new PatchSet();
    g->preset = preset;

    for (size_t i = 0; i < keywords.size(); ++i)
        g->getPatch ((int) i).SetKeywords (keywords[i]);

    return g;
}
} // namespace

TEST (SearchScoring, ScoresEachWayOfMatchingWithItsCoefficient)
{
    struct Case
    {
        const char* what;
        const char* name;
        juce::StringArray keywords;
        const char* freeWord;
        juce::StringArray chosen;
        float expected;
    };

    const Case cases[] = {
        // name equal (20), one keyword equal (8), name contains (10), two keywords contain (4 + 4):
        // 46 for the whole text, and again for its single piece.
        { "name and keyword example", "Crunchy", { "crunchy", "CrunchyLead", "Rock" }, "CRUNCHY", {}, 92.0f },
        { "two words score the whole text and each word", "Big Hall Lead", { "Solo" }, "hall lead", {}, 30.0f },
        { "letter case is ignored everywhere", "sLoW bLuEs", { "BLUES" }, "Blues", {}, 2 * (10 + 8 + 4) },
        { "empty free word and no keyword", "Anything", { "Rock" }, "", {}, 0.0f },
        { "no match", "Clean", { "Jazz" }, "metal", {}, 0.0f },
        // Chosen keywords: name equals one (2), keyword equals one (4), each chosen one in the
        // name (1), each (keyword, chosen) pair where the keyword contains it (2).
        { "name equals a chosen keyword", "rock", {}, "", { "Rock", "Metal" }, 2.0f + 1.0f },
        { "keyword equal to a chosen keyword", "X", { "Rock" }, "", { "ROCK" }, 4.0f + 2.0f },
        { "keyword containing two chosen keywords", "X", { "HardRock" }, "", { "hard", "rock" }, 2.0f + 2.0f },
        { "chosen keywords in the name", "Hard Rock", {}, "", { "hard", "rock", "jazz" }, 1.0f + 1.0f },
        // Pieces split at blanks: "space" equals and is in the name (20 + 10); the empty piece
        // between the two blanks and "x" score nothing.
        { "doubled blank", "Space", {}, "space  x", {}, 30.0f },
    };

    for (const auto& c : cases)
    {
        auto p = patchNamed (c.name, c.keywords);
        EXPECT_FLOAT_EQ (S::CalcMatchedPoint (p, c.freeWord, c.chosen), c.expected) << c.what;
        EXPECT_EQ (p.getScore(), (int) c.expected) << c.what;

        auto s = songNamed (c.name, c.keywords);
        EXPECT_FLOAT_EQ (S::CalcMatchedPoint (s, c.freeWord, c.chosen), c.expected) << c.what << " (song)";
    }
}

TEST (SearchScoring, ResultsRunFromHighestScoreWithTiesInItemOrder)
{
    auto a = patchNamed ("Alpha", { "rock" });
    auto b = patchNamed ("Beta", { "rock", "rock lead" });
    auto c = patchNamed ("Gamma", { "jazz" });
    auto d = patchNamed ("Delta", { "rock" });
    auto e = patchNamed ("Epsilon", { "ROCK" });
    juce::Array<SearchTarget*> items{ &a, &b, &c, &d, &e };
    juce::Array<SearchTarget*> shown;

    ASSERT_EQ (S::SearchMatchedItem (items, "rock", {}, shown), 4);
    EXPECT_EQ (shown[0], &b); // two keywords contain the word
    EXPECT_EQ (shown[1], &a); // a, d and e score alike: their item order
    EXPECT_EQ (shown[2], &d);
    EXPECT_EQ (shown[3], &e);

    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ (shown[i]->getListIndex(), i);

    EXPECT_EQ (a.getScore(), d.getScore());
    EXPECT_EQ (a.getScore(), e.getScore());

    // Nothing asked for: every score is 0 and nothing is shown (the old results go).
    EXPECT_EQ (S::SearchMatchedItem (items, {}, {}, shown), 0);
    EXPECT_TRUE (shown.isEmpty());
}

TEST (SearchScoring, KeywordsAreCountedWithoutCaseAndSortedByCountThenFirstMet)
{
    PatchManager patches;
    SongManager songs;

    // "Warm" is met first, three times; "Blues" three times in the patches and once, in capitals,
    // in a song: it comes first with the spelling of the patches.
    patches.getList().add (groupWith ({ { "Warm", "Blues" }, { "Blues", "Warm", "" }, { "Warm", "Blues" } }));
    // A user group's keywords do not count.
    patches.getList().add (groupWith ({ { "Warm" }, { "Warm" } }, false));
    songs.getList().add (new Song (songNamed ("S1", { "BLUES", "shuffle", "Jazz" })));
    songs.getList().add (new Song (songNamed ("S2", { "jazz" })));

    const auto keywords = S::LoadAllKeywords (&patches, &songs);
    EXPECT_EQ (keywords, juce::StringArray ({ "Blues", "Warm", "Jazz", "shuffle" }));

    // Either library missing: no keywords at all.
    EXPECT_TRUE (S::LoadAllKeywords (&patches, nullptr).isEmpty());
    EXPECT_TRUE (S::LoadAllKeywords (nullptr, &songs).isEmpty());
}

TEST (SearchScoring, SortKeepsFirstMetOrderAmongEqualCounts)
{
    S::KeywordCounts counted;
    S::AddAndCountKeywordsCore ({ "c", "a", "b", "A", "d", "B", "e" }, counted);
    EXPECT_EQ (counted.counts, juce::Array<int> ({ 1, 2, 2, 1, 1 }));
    EXPECT_EQ (S::SortKeywords (counted), juce::StringArray ({ "a", "b", "c", "d", "e" }));
}
