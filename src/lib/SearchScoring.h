// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SearchTarget.h"

#include <juce_core/juce_core.h>

#include <unordered_map>

namespace K390
{
class PatchManager;
class SongManager;

/** The search section's arithmetic, apart from its screen: the keyword collection over the
    preset patch groups and the song library, the score of one record against a free word and the
    chosen keywords, and the ordered result list. The section, the command-line search and the
    benchmark all use these. Message thread (or any single thread that owns the records).
*/
namespace SearchScoring
{
/** Hashes a keyword's upper-case form. */
struct KeywordHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
};

/** The weights of the eight ways a record can match (see CalcMatchedPoint()). */
inline constexpr float matchCoefficient1 = 2.0f;  ///< name equals a chosen keyword
inline constexpr float matchCoefficient2 = 4.0f;  ///< each keyword equal to a chosen keyword
inline constexpr float matchCoefficient3 = 20.0f; ///< name equals the free text
inline constexpr float matchCoefficient4 = 8.0f;  ///< each keyword equal to the free text
inline constexpr float matchCoefficient5 = 1.0f;  ///< each chosen keyword contained in the name
inline constexpr float matchCoefficient6 = 2.0f;  ///< each (keyword, chosen keyword) pair, contained
inline constexpr float matchCoefficient7 = 10.0f; ///< name contains the free text
inline constexpr float matchCoefficient8 = 4.0f;  ///< each keyword containing the free text

/** Keywords with how often each was met: the keyword in the letter case it was first met in. */
struct KeywordCounts
{
    juce::StringArray words;
    juce::Array<int> counts;

    /** Each keyword's place in `words`, by its upper-case form (so that counting stays linear
        however many keywords the library's files carry). */
    std::unordered_map<juce::String, int, KeywordHash> places;
};

/** Counts each non-empty keyword of `keywords` into `into`: a keyword already there (compared
    without regard to letter case) adds 1 to its count, a new one is appended with count 1. */
void AddAndCountKeywordsCore (const juce::StringArray& keywords, KeywordCounts& into);

/** The keywords of `counted` by descending count; equal counts keep the order they were first
    met in. */
juce::StringArray SortKeywords (const KeywordCounts& counted);

/** Every keyword of the preset patch groups of `patches` (all 100 patches of each group, in
    library order) and then of every song of `songs`, counted and sorted. Empty unless both
    libraries are given. */
juce::StringArray LoadAllKeywords (PatchManager* patches, SongManager* songs);

/** The score of `item` against the free word `freeWord` and the chosen keywords `keywords`
    (texts compared in upper case): the whole free word, then each of its blank-separated pieces,
    by name and keywords (coefficients 3, 4, 7, 8), then the chosen keywords (1, 2, 5, 6). Also
    stores the truncated score in the item. */
float CalcMatchedPoint (SearchTarget& item, const juce::String& freeWord, const juce::StringArray& keywords);

/** Fills `shown` with the items of `items` (in that order) whose score is above 0, highest
    score first, equal scores in item order, and sets each shown item's list index to its
    position. Answers how many are shown. */
int SearchMatchedItem (const juce::Array<SearchTarget*>& items, const juce::String& freeWord,
                       const juce::StringArray& keywords, juce::Array<SearchTarget*>& shown);

} // namespace SearchScoring
} // namespace K390
