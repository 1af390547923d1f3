// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SS_WordList.h"

#include "look/Palette.h"
#include "look/SearchLayout.h"

namespace K390
{

SS_WordList::SS_WordList()
{
    setVerticalBarShown (false);
    setHorizontalBarShown (true);
}

ModalEditLabel* SS_WordList::createEditLabel (int row, int column) { return new SS_WordListItem (column, row); }

void SS_WordList::Init (const juce::StringArray& newKeywords, SS_ListListener* rhythmListener,
                        SS_ListListener* patchListener, bool first)
{
    using namespace SearchLayout;
    keywords = newKeywords;
    rhythmList = rhythmListener;
    patchList = patchListener;

    // The chosen cells are saved by row and column before the grid is resized, so LoadSelectedItem
    // marks the same places, whatever keyword now sits there.
    if (! first)
        SaveSelectedItem();

    const int n = keywords.size();
    // Rows are at most wordRows and columns round up: with 10 keywords and 4 rows there are 4 rows
    // and 10 / 4 + 1 = 3 columns.
    setNumRows (n < wordRows + 1 ? n : wordRows);
    setNumColumns (n / wordRows + (n % wordRows != 0 ? 1 : 0));
    setVerticalBarShown (false);
    setHorizontalBarShown (true);
    setRowHeight (wordRowHeight, -1);
    setColWidth (wordColumnWidth, -1);
    calculate();

    // Filled column by column, so cell (r, c) shows keyword r + wordRows × c; places past the end
    // get an empty string, which pressAt ignores.
    for (int c = 0; c < getNumColumns(); ++c)
        for (int r = 0; r < getNumRows(); ++r)
            setTextAt (r, c, keywords[r + wordRows * c]);

    SetAllItemNonselected();
    // The committed choice is taken from the working one before `first` empties both.
    committed = working;

    if (first)
    {
        working.clear();
        committed.clear();
    }
    else
    {
        LoadSelectedItem();
    }
}

void SS_WordList::Clear()
{
    SetAllItemNonselected();
    working.clear();
    committed.clear();
    freeWord.clear();
    RequestUpdataOtherLists();
    repaint();
}

void SS_WordList::RequestUpdataOtherLists()
{
    if (rhythmList != nullptr)
        rhythmList->UpdateByKeywords (freeWord, committed);

    if (patchList != nullptr)
        patchList->UpdateByKeywords (freeWord, committed);
}

void SS_WordList::mouseDown (const juce::MouseEvent& e) { pressAt (e.getPosition()); }

void SS_WordList::pressAt (juce::Point<int> position)
{
    // With no keywords a press changes nothing and filters nothing.
    if (keywords.isEmpty())
        return;

    int column = 0, row = 0;

    if (cellAt (position, column, row))
    {
        auto* item = itemAt (row, column);
        const auto text = item != nullptr ? item->getText() : juce::String();

        if (text.isEmpty())
            return;

        // A press toggles the keyword: an unchosen cell is chosen and its text added; a chosen
        // cell is deselected and its text removed, case-sensitively.
        if (working.isEmpty() || ! item->isSelected())
        {
            SetItemSelected (row, column, true, true);
            working.add (text);
        }
        else
        {
            SetItemSelected (row, column, false, true);
            working.removeString (text, false);
        }
    }

    // Filtering runs even when the press missed every cell.
    committed = working;
    RequestUpdataOtherLists();
}

void SS_WordList::textEditorTextChanged (juce::TextEditor& editor)
{
    // Every edit of the free word filters both lists again.
    freeWord = editor.getText();
    RequestUpdataOtherLists();
}

} // namespace K390
