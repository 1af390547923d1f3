// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DL_PatchsetAttract.h"

#include "lib/EngineOwner.h"
#include "lib/PatchSet.h"
#include "look/DownloadLayout.h"
#include "look/Palette.h"

using namespace DownloadLayout;

DL_PatchsetAttract::DL_PatchsetAttract (K390::PatchSet& g, K390::EngineOwner* c) : group (g), controller (c)
{
    setSize (attractWidth, attractHeight);

    // A preset group shows the patches it has; a user group all of the pedal's slots.
    patchCount = group.preset ? juce::jlimit (0, K390::PatchSet::numPatches, group.count) : K390::PatchSet::numPatches;
    // Rows round up: 23 patches in 5 columns give (23 + 4) / 5 = 5 rows, the last one holding
    // three names.
    const int rows = (patchCount + attractColumns - 1) / attractColumns;

    table.setEditable (false);
    table.setDraggable (false);
    table.setNumbered (false);
    table.setVerticalBarShown (true);
    table.setHorizontalBarShown (false);
    table.setNumColumns (attractColumns);
    table.setNumRows (rows);
    table.setBounds (attractTable.rect());
    // The columns share evenly the table width left after the vertical scroll bar; any remainder
    // of the division stays unused.
    table.setColWidth ((attractTable.w - EditableTable::scrollBarThickness) / attractColumns, -1);
    table.setRowHeight (20, -1);
    table.setLineColour (Palette::listLine);
    table.setCellColours (ModalEditLabel::Colours::of (Palette::list));
    table.calculate();

    // Each cell that patchAt() maps to a patch gets that patch's name; cells past the last patch
    // stay empty.
    for (int r = 0; r < rows; ++r)
        for (int column = 0; column < attractColumns; ++column)
            if (const int p = patchAt (r, column); p >= 0)
                table.setTextAt (r, column, group.getPatch (p).patch.getName());

    table.setCurrent (-1, -1, false); // nothing marked until a patch is chosen
    table.setListener (this);
    table.addMouseListener (this, false);
    addAndMakeVisible (table);

    cancel.setName ("DOWNLOAD_ATTRACT_CANCEL");
    cancel.setWantsKeyboardFocus (false);
    cancel.setBounds (attractCancel.rect());
    cancel.addListener (this);
    addAndMakeVisible (cancel);
}

DL_PatchsetAttract::~DL_PatchsetAttract()
{
    table.removeMouseListener (this);
    table.setListener (nullptr);
    cancel.removeListener (this);
}

int DL_PatchsetAttract::patchAt (int row, int column) const
{
    const int p = row * attractColumns + column;
    // Row-major index: row 2, column 3 in 5 columns is 13. The result is -1 when the column lies
    // outside the table or the index reaches patchCount.
    return juce::isPositiveAndBelow (column, attractColumns) && juce::isPositiveAndBelow (p, patchCount) ? p : -1;
}

void DL_PatchsetAttract::choose (int row, int column)
{
    const int p = patchAt (row, column);

    if (p < 0 || controller == nullptr)
        return;

    // A local copy of the stored patch is handed to both direct calls. It is first made the edit
    // buffer, then sent.
    auto buffer = group.getPatch (p).patch;
    controller->DirectCall (K390::EngineOwner::SetEditBuf, 0, 0, 0, &buffer);
    controller->DirectCall (K390::EngineOwner::SendEditBuf, 0, 0, 0, &buffer);
}

void DL_PatchsetAttract::tableCellChanged (EditableTable*, int column, int row)
{
    // Marks the click that caused this change, so mouseDown() does not send the same patch a
    // second time.
    justChosen = true;
    choose (row, column);
}

void DL_PatchsetAttract::mouseDown (const juce::MouseEvent& e)
{
    // The table has handled the click first: a new cell was chosen through tableCellChanged().
    if (e.eventComponent != &table || std::exchange (justChosen, false))
        return;

    int column = 0, row = 0;

    // The mark from tableCellChanged() was cleared by std::exchange above, so a later click on the
    // now-current cell reaches here and resends its patch.
    if (table.getCellAt (e.getPosition(), column, row))
    {
        table.setCurrent (row, column, false);
        choose (row, column);
    }
}

void DL_PatchsetAttract::buttonClicked (juce::Button*)
{
    // Inside a dialog window, the window itself leaves its modal state with result 0; when shown
    // on its own, the panel does.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
    else
        exitModalState (0);
}

void DL_PatchsetAttract::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);
    g.setColour (Palette::textPrimary);
    g.setFont (Palette::font (Palette::labelSize, true));
    // An unnamed group is titled "Patch group".
    g.drawText ((group.name.isNotEmpty() ? group.name : juce::String ("Patch group")) + ": choose a patch to hear it",
                6, 4, getWidth() - 12, 20, juce::Justification::centredLeft, true);
    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (Palette::smallSize));
    g.drawText ("The pedal's patch returns on closing.", 6, attractCancel.y, attractCancel.x - 10, attractCancel.h,
                juce::Justification::centredLeft, true);
}
