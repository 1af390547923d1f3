// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "UserData.h"

namespace K390
{

/** A record the search section can find: a name, search keywords and a tooltip, plus the score
    and the result-list row the search last gave it. Patches and songs are search targets.
    Copying copies all four fields. Message thread. */
class SearchTarget : public UserData
{
public:
    ~SearchTarget() override = default;

    virtual juce::String GetName() const = 0;

    /** `out` becomes a copy of the keywords. */
    virtual void GetKeywords (juce::StringArray& out) const { out = keywords; }
    virtual const juce::StringArray& GetKeywords() const { return keywords; }
    virtual void SetKeywords (const juce::StringArray& newKeywords) { keywords = newKeywords; }

    virtual void SetName (const juce::String& newName) = 0;

    const juce::String& getTooltip() const noexcept { return tooltip; }
    void setTooltip (const juce::String& text) { tooltip = text; }

    /** The match score the search section last computed for this record. */
    int getScore() const noexcept { return score; }
    void setScore (int newScore) noexcept { score = newScore; }

    /** The record's row in the search section's result list. */
    int getListIndex() const noexcept { return listIndex; }
    void setListIndex (int newIndex) noexcept { listIndex = newIndex; }

protected:
    int score = 0;
    int listIndex = 0;
    juce::StringArray keywords;
    juce::String tooltip;
};

} // namespace K390
