// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "gui/Librarian/EditableTable.h"
#include "lib/SearchTarget.h"

namespace K390
{

/** What the keyword grid tells the result lists: filter by this free word and these keywords
    (UpdateByKeywords), or show everything again (UpdateAll). Message thread. */
class SS_ListListener
{
public:
    virtual ~SS_ListListener() = default;
    virtual void UpdateByKeywords (juce::String freeWord, juce::StringArray& keywords) = 0;
    virtual void UpdateAll() = 0;
};

/** One cell of a search list. The list paints it; a plain cell draws as a label. */
class SS_VScrollingUIItem : public ModalEditLabel
{
public:
    SS_VScrollingUIItem (int column, int row);

    /** The record the cell shows, or null (a keyword cell has none). */
    virtual SearchTarget* getTarget() const { return nullptr; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SS_VScrollingUIItem)
};

/** A keyword cell of the grid: drawn as a plain label. */
class SS_WordListItem : public SS_VScrollingUIItem
{
public:
    using SS_VScrollingUIItem::SS_VScrollingUIItem;
};

/** The common base of the search page's three lists: a table that cannot be edited or dragged
    from, whose selected cells are the labels marked selected (the keyword grid may have several,
    a result list at most one).

    It holds copies of the records it can show (the items, in library order) and the ones shown
    (pointers into the items, best score first). Message thread only.
*/
class SS_VScrollingUI : public EditableTable
{
public:
    /** A row and column that name no cell. */
    static constexpr int noCell = 2100000000;

    SS_VScrollingUI();
    ~SS_VScrollingUI() override;

    /** Whether any cell is selected. */
    bool IsCellSelected() const;

    /** The first selected cell, or null. */
    SS_VScrollingUIItem* GetItemSelected() const;

    /** Selects or deselects cell (row, column); with `notify` the listener hears of the change.
        Cells outside the grid are ignored. */
    void SetItemSelected (int row, int column, bool select, bool notify);

    /** Deselects every cell. */
    void SetAllItemNonselected();

    /** Remembers the selected cells by row and column. */
    void SaveSelectedItem();

    /** Selects again, without notice, every remembered cell that still exists. */
    void LoadSelectedItem();

    /** The vertical bar over the shown items: enabled only when some are shown, at the start. */
    void ResizeScrollBar();

    /** Scores every item against `freeWord` and `keywords` and shows those scoring above 0, best
        first. Answers how many are shown. */
    int SearchMatchedItem (const juce::String& freeWord, const juce::StringArray& keywords);

    /** The cell under `position` (table coordinates); false beside every cell. */
    bool cellAt (juce::Point<int> position, int& column, int& row) const;

    /** The cell (row, column) as a search cell, or null. */
    SS_VScrollingUIItem* itemAt (int row, int column) const;

    const juce::Array<SearchTarget*>& getShown() const noexcept { return shown; }
    int getNumItems() const noexcept { return items.size(); }

    // A drag in a search list does nothing.
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

protected:
    /** The records the list may show, in library order (owned copies). */
    juce::OwnedArray<SearchTarget> items;
    /** The records shown, in display order (pointers into `items`). */
    juce::Array<SearchTarget*> shown;
    int itemHeight = 16;

    /** Rebuilds the cells for the shown items (result lists). */
    void rebuildResultCells();

    /** Shows every item, in item order; with `first` (a list just built), nothing is selected and
        nothing shown. The caller refills the cells. */
    void SetAllItem (bool first);

private:
    juce::Array<juce::Point<int>> saved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SS_VScrollingUI)
};

} // namespace K390
