// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SS_VScrollingUI.h"

#include "lib/SearchScoring.h"
#include "look/Palette.h"
#include "look/SearchLayout.h"

namespace K390
{

// The cell is named "row_column", so row 3 of column 0 is "3_0".
SS_VScrollingUIItem::SS_VScrollingUIItem (int column, int row)
    : ModalEditLabel (juce::String::formatted ("%d_%d", row, column), column, row)
{
}

//==============================================================================
SS_VScrollingUI::SS_VScrollingUI()
{
    setEditable (false);
    setDraggable (false);
    setNumbered (false);
    setCellColours (ModalEditLabel::Colours::of (Palette::list));
    setLineColour (Palette::listLine);
}

SS_VScrollingUI::~SS_VScrollingUI() = default;

SS_VScrollingUIItem* SS_VScrollingUI::itemAt (int row, int column) const
{
    return dynamic_cast<SS_VScrollingUIItem*> (getLabel (row, column));
}

bool SS_VScrollingUI::IsCellSelected() const { return GetItemSelected() != nullptr; }

SS_VScrollingUIItem* SS_VScrollingUI::GetItemSelected() const
{
    // Scans column by column, so with several cells selected the answer is the top selected row of
    // the leftmost column that has one.
    for (int c = 0; c < getNumColumns(); ++c)
        for (int r = 0; r < getNumRows(); ++r)
            if (auto* item = itemAt (r, c); item != nullptr && item->isSelected())
                return item;

    return nullptr;
}

void SS_VScrollingUI::SetItemSelected (int row, int column, bool select, bool notify)
{
    auto* item = itemAt (row, column);

    // itemAt answers null outside the grid, which is how such cells are ignored.
    if (item == nullptr)
        return;

    item->setSelected (select);
    repaint();

    if (notify && getListener() != nullptr)
        getListener()->tableCellChanged (this, column, row);
}

void SS_VScrollingUI::SetAllItemNonselected()
{
    for (int c = 0; c < getNumColumns(); ++c)
        for (int r = 0; r < getNumRows(); ++r)
            if (auto* item = itemAt (r, c))
                item->setSelected (false);

    repaint();
}

void SS_VScrollingUI::SaveSelectedItem()
{
    saved.clearQuick();

    for (int c = 0; c < getNumColumns(); ++c)
        for (int r = 0; r < getNumRows(); ++r)
            if (auto* item = itemAt (r, c); item != nullptr && item->isSelected())
                saved.add ({ c, r });
}

void SS_VScrollingUI::LoadSelectedItem()
{
    for (const auto& cell : saved)
        SetItemSelected (cell.y, cell.x, true, false);
}

void SS_VScrollingUI::ResizeScrollBar()
{
    auto& bar = getVerticalBar();
    // The range covers every shown row and the view starts at the top; 12 songs at 40 pixels give
    // 0-480.
    bar.setRangeLimits (0.0, (double) (shown.size() * itemHeight), juce::dontSendNotification);
    bar.setCurrentRange (0.0, (double) getVisibleArea().getHeight(), juce::dontSendNotification);
    bar.setEnabled (! shown.isEmpty());
}

int SS_VScrollingUI::SearchMatchedItem (const juce::String& freeWord, const juce::StringArray& keywords)
{
    juce::Array<SearchTarget*> all;
    all.addArray (items.data(), items.size());
    return SearchScoring::SearchMatchedItem (all, freeWord, keywords, shown);
}

bool SS_VScrollingUI::cellAt (juce::Point<int> position, int& column, int& row) const
{
    // A point in the scrolled-away part of the table is refused before any cell is tested.
    if (! getVisibleArea().contains (position))
        return false;

    for (int r = 0; r < getNumRows(); ++r)
        for (int c = 0; c < getNumColumns(); ++c)
            if (getCellBounds (r, c).contains (position))
            {
                column = c;
                row = r;
                return true;
            }

    return false;
}

void SS_VScrollingUI::rebuildResultCells()
{
    setNumColumns (1);
    setNumRows (shown.size());
    setColWidth (SearchLayout::resultColumnWidth, -1);
    setRowHeight (itemHeight, -1);
    calculate();
    // The grid was just recalculated, so every cell starts deselected.
    SetAllItemNonselected();
}

void SS_VScrollingUI::SetAllItem (bool first)
{
    shown.clearQuick();
    shown.addArray (items.data(), items.size());

    // With `first` the list is filled and then emptied, so a new list stays blank until the first
    // filtering.
    if (first)
    {
        SetAllItemNonselected();
        shown.clearQuick();
    }
}

} // namespace K390
