// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SearchScoring.h"

#include "PatchManager.h"
#include "SongManager.h"
#include "Utilities.h"

namespace K390::SearchScoring
{
namespace
{
// JUCE's case-blind comparisons compare characters in upper case, as the search means to.
bool sameText (const juce::String& a, const juce::String& b) { return a.equalsIgnoreCase (b); }
bool holds (const juce::String& text, const juce::String& part) { return text.containsIgnoreCase (part); }

/** The free-text terms: name equal, keywords equal, name contains, keywords contain. */
float freeTextPoints (const juce::String& name, const juce::StringArray& kw, const juce::String& t)
{
    if (t.isEmpty())
        return 0.0f;

    float points = 0.0f;

    if (sameText (name, t))
        points += matchCoefficient3;

    for (const auto& k : kw)
    {
        if (sameText (k, t))
            points += matchCoefficient4;

        if (holds (k, t))
            points += matchCoefficient8;
    }

    if (holds (name, t))
        points += matchCoefficient7;

    return points;
}

/** The chosen-keyword terms. */
float keywordPoints (const juce::String& name, const juce::StringArray& kw, const juce::StringArray& chosen)
{
    float points = 0.0f;

    for (const auto& c : chosen)
    {
        if (sameText (name, c))
        {
            points += matchCoefficient1;
            break;
        }
    }

    for (const auto& k : kw)
    {
        bool equalsOne = false;

        for (const auto& c : chosen)
        {
            equalsOne = equalsOne || sameText (k, c);

            if (holds (k, c))
                points += matchCoefficient6;
        }

        if (equalsOne)
            points += matchCoefficient2;
    }

    for (const auto& c : chosen)
        if (holds (name, c))
            points += matchCoefficient5;

    return points;
}
} // namespace

void AddAndCountKeywordsCore (const juce::StringArray& keywords, KeywordCounts& into)
{
    for (const auto& k : keywords)
    {
        if (k.isEmpty())
            continue;

        // Compared without regard to letter case, as the search compares: in upper case.
        const auto [place, added] = into.places.try_emplace (k.toUpperCase(), into.words.size());

        if (added)
        {
            into.words.add (k);
            into.counts.add (1);
        }
        else
        {
            into.counts.getReference (place->second) += 1;
        }
    }
}

juce::StringArray SortKeywords (const KeywordCounts& counted)
{
    // A stable sort by descending count keeps equal counts in the order they were first met.
    juce::Array<int> order;

    for (int i = 0; i < counted.words.size(); ++i)
        order.add (i);

    std::stable_sort (order.begin(), order.end(),
                      [&counted] (int a, int b) { return counted.counts[a] > counted.counts[b]; });

    juce::StringArray sorted;

    for (auto i : order)
        sorted.add (counted.words[i]);

    return sorted;
}

juce::StringArray LoadAllKeywords (PatchManager* patches, SongManager* songs)
{
    if (patches == nullptr || songs == nullptr)
        return {};

    KeywordCounts counted;

    for (auto* group : patches->getList())
    {
        if (group == nullptr || ! group->preset)
            continue;

        for (const auto& patch : group->patches)
            AddAndCountKeywordsCore (patch.GetKeywords(), counted);
    }

    for (auto* song : songs->getList())
        if (song != nullptr)
            AddAndCountKeywordsCore (song->GetKeywords(), counted);

    return SortKeywords (counted);
}

float CalcMatchedPoint (SearchTarget& item, const juce::String& freeWord, const juce::StringArray& keywords)
{
    const auto name = item.GetName();
    const auto& kw = item.GetKeywords();

    float score = freeTextPoints (name, kw, freeWord);

    // A free word without blanks is its own single piece, so it counts twice.
    juce::StringArray pieces;
    Utilities::SplitString (pieces, freeWord, ' ');

    for (const auto& piece : pieces)
        score += freeTextPoints (name, kw, piece);

    score += keywordPoints (name, kw, keywords);
    item.setScore ((int) score);
    return score;
}

int SearchMatchedItem (const juce::Array<SearchTarget*>& items, const juce::String& freeWord,
                       const juce::StringArray& keywords, juce::Array<SearchTarget*>& shown)
{
    shown.clearQuick();

    for (auto* item : items)
    {
        if (item == nullptr || CalcMatchedPoint (*item, freeWord, keywords) <= 0.0f)
            continue;

        // Before the first shown item that scored lower: equal scores stay in item order.
        int place = 0;

        while (place < shown.size() && shown.getUnchecked (place)->getScore() >= item->getScore())
            ++place;

        shown.insert (place, item);
    }

    for (int i = 0; i < shown.size(); ++i)
        shown.getUnchecked (i)->setListIndex (i);

    return shown.size();
}

} // namespace K390::SearchScoring
