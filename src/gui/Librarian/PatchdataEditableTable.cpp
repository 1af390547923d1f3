// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PatchdataEditableTable.h"

juce::String PatchdataEditableLabel::bankPrefix (int index)
{
    // The tens give the letter and the units the digit: index 0 gives "A0:", 19 gives "B9:" and 99
    // gives "J9:". Indexes from 100 up take letters after J.
    return juce::String::charToString ((juce::juce_wchar) ('A' + index / 10)) + juce::String (index % 10) + ":";
}

void PatchdataEditableLabel::paint (juce::Graphics& g)
{
    // An invalid cell draws nothing at all, not even its background.
    if (! valid || isEditing())
        return;

    const int w = getWidth(), h = getHeight();
    const auto& c = getCellColours();
    const auto text = isSelected() ? c.selectedText : c.text;
    // The background always uses the unselected colour; selection shows only as the rounded boxes.
    g.fillAll (c.background);
    g.setFont (getFont());

    // The chosen patch: its place and its name each in a rounded box of the selection colour.
    if (isSelected())
    {
        g.setColour (c.selectedBackground);
        g.fillRoundedRectangle (2.0f, 2.0f, 19.0f, (float) h - 4.0f, 5.0f);
        // The name box runs from x = 23 to 3 px short of the right edge.
        g.fillRoundedRectangle (23.0f, 2.0f, (float) w - 26.0f, (float) h - 4.0f, 5.0f);
    }

    g.setColour (isSelected() ? text : c.text.withMultipliedAlpha (0.6f));
    // The patch index is row + 5 × column. For example, row 4 in column 1 gives 9, drawn as "A9:".
    g.drawText (bankPrefix (getRow() + PatchdataEditableTable::rowsPerColumn * getColumn()), 2, 0, 19, h,
                juce::Justification::centred, false);
    g.setColour (text);
    g.drawText (getText(), nameX, 0, w - nameX - 4, h, juce::Justification::centredLeft, true);
}

void PatchdataEditableTable::ResizeScrollBar()
{
    // For example, 100 patches give 100 / 5 − 1 = 19 columns, a range of 0..2299. 102 patches give
    // 20.
    const int columns = patchCount / rowsPerColumn - (patchCount % rowsPerColumn == 0 ? 1 : 0);
    auto& bar = getHorizontalBar();
    // With 0 patches, columns comes out as −1; jmax holds the range at 0.
    bar.setRangeLimits (0.0, (double) (juce::jmax (0, columns) * columnWidth), juce::dontSendNotification);
    bar.setCurrentRange (0.0, (double) columnWidth, juce::dontSendNotification);
    bar.setEnabled (true);
    repaint();
}

bool PatchdataEditableTable::GetLabelValidate (int row, int column) const
{
    // A missing cell, or a cell of another label type, counts as invalid.
    if (auto* label = dynamic_cast<PatchdataEditableLabel*> (getLabel (row, column)))
        return label->isValid();

    return false;
}

void PatchdataEditableTable::SetLabelValidate (int row, int column, bool valid)
{
    if (auto* label = dynamic_cast<PatchdataEditableLabel*> (getLabel (row, column)))
    {
        label->setValid (valid);
        repaint();
    }
}

void PatchdataEditableTable::InvalidateAllLabel()
{
    // This visits every cell, and each cell calls repaint.
    for (int r = 0; r < getNumRows(); ++r)
        for (int c = 0; c < getNumColumns(); ++c)
            SetLabelValidate (r, c, false);
}

void PatchdataEditableTable::ValidateAllLabel()
{
    for (int r = 0; r < getNumRows(); ++r)
        for (int c = 0; c < getNumColumns(); ++c)
            SetLabelValidate (r, c, true);
}

ModalEditLabel* PatchdataEditableTable::createEditLabel (int row, int column)
{
    // The label is named "row_column", e.g. "3_1". Note that the constructor takes column before
    // row.
    return new PatchdataEditableLabel (juce::String::formatted ("%d_%d", row, column), column, row);
}
