// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SS_VScrollingUI.h"
#include "lib/LaderChart.h"
#include "lib/PatchData.h"

#include <unordered_map>

namespace K390
{
class PatchManager;

/** A patch result cell: the list number on its circle, the patch name (tall, shortened to fit)
    and the five-axis chart of the patch's sound, computed when the cell receives the patch. */
class SS_PatchListItem : public SS_VScrollingUIItem
{
public:
    SS_PatchListItem (int column, int row);

    /** Takes a copy of `patch` and computes its chart. */
    void setPatch (const PatchData& patch);

    SearchTarget* getTarget() const override { return patch.get(); }
    PatchData* getPatch() const noexcept { return patch.get(); }

    /** The file of the group the patch came from. */
    void setGroupFile (const juce::String& file) { groupFile = file; }
    const juce::String& getGroupFile() const noexcept { return groupFile; }
    const LaderChart::Values& getChart() const noexcept { return chart; }

    void paint (juce::Graphics& g) override;

    /** Draws the chart background and the filled five-point shape. */
    void DrawLaderchart (juce::Graphics& g);

private:
    std::unique_ptr<PatchData> patch;
    juce::String groupFile;
    LaderChart::Values chart;
    juce::Image circle, chartBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SS_PatchListItem)
};

/** The patch results: every patch read from a preset group, filtered and ordered by the search.
    Message thread only. */
class SS_PatchList : public SS_VScrollingUI, public SS_ListListener
{
public:
    SS_PatchList();

    /** Copies every read patch of the preset groups of `groups` (in library order) as the items.
        With `first` nothing is shown. */
    void Init (PatchManager* groups, bool first);

    void UpdateByKeywords (juce::String freeWord, juce::StringArray& keywords) override;
    void UpdateAll() override;

    /** Fills the cells with the shown patches. */
    void UpdateListDisp();

    /** The selected patch cell, or null. */
    SS_PatchListItem* selectedPatch() const;

    /** Called on a double-click on a patch cell. */
    std::function<void()> onDoubleClick;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

protected:
    ModalEditLabel* createEditLabel (int row, int column) override;

private:
    /** The group file of each item, taken when the items were copied: the copies keep no
        pointer into the library, which may change before the next Init(). */
    std::unordered_map<const SearchTarget*, juce::String> groupFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SS_PatchList)
};

/** Shows the tooltip of the cell under `e` of `list`, or hides it beside every cell (shared by
    both result lists). */
void showCellTooltip (SS_VScrollingUI& list, const juce::MouseEvent& e);

/** Draws `text` at `baseline` in the tall font of a result cell (twice its height, its width
    unchanged), shortened to `maxWidth` by dropping characters from its end and adding "...";
    when selected, on a rounded box in the text colour whose lower edge is 6 pixels above
    `boxBottom`. */
void drawCellName (juce::Graphics& g, const juce::String& text, juce::Point<int> baseline, int maxWidth, bool selected,
                   juce::Colour textColour, juce::Colour selectedText, int boxBottom);

} // namespace K390
