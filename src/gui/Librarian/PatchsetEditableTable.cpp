// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PatchsetEditableTable.h"

PatchsetEditableLabel::PatchsetEditableLabel (const PatchsetEditableTable& t, const juce::String& name, int column,
                                              int row)
    : ModalEditLabel (name, column, row),
      table (t)
{
}

juce::String PatchsetEditableLabel::fitName (const juce::String& name, const juce::Font& font, int width)
{
    if (font.getStringWidth (name) <= width)
        return name;

    // Since the full name does not fit, the loop starts one character shorter and drops one more
    // each time. The first fit is therefore the longest shortened name.
    for (int length = name.length(); --length >= 0;)
    {
        const auto shortened = name.substring (0, length) + "...";

        if (font.getStringWidth (shortened) <= width)
            return shortened;
    }

    // This is reached when even no characters plus "..." is too wide.
    return "...";
}

void PatchsetEditableLabel::paint (juce::Graphics& g)
{
    if (isEditing())
        return;

    const int w = getWidth(), h = getHeight();
    const auto& c = getCellColours();
    const auto text = isSelected() ? c.selectedText : c.text;
    g.fillAll (c.background);
    g.setFont (getFont());

    // The chosen row: its number and its name each in a rounded box of the selection colour.
    if (isSelected())
    {
        g.setColour (c.selectedBackground);
        g.fillRoundedRectangle (2.0f, 2.0f, 22.0f, (float) h - 4.0f, 5.0f);
        // The number box is 22 px wide. The name box starts at nameX − 4 = 28 and ends 2 px short
        // of the right edge.
        g.fillRoundedRectangle ((float) nameX - 4.0f, 2.0f, (float) w - nameX + 2.0f, (float) h - 4.0f, 5.0f);
    }

    g.setColour (isSelected() ? text : c.text.withMultipliedAlpha (0.6f));
    // Only the part of the prefix before the first colon is drawn: "3:" draws "3". A prefix
    // without a colon is drawn whole.
    g.drawText (getPrefix().upToFirstOccurrenceOf (":", false, false), 2, 0, 22, h, juce::Justification::centred,
                false);

    // When the list has more than five rows, the name narrows from 96 to 80 px.
    const int nameWidth = table.IsShownScrollbar() ? nameWidthWithBar : nameWidthWithoutBar;
    g.setColour (text);
    g.drawText (fitName (getText(), getFont(), nameWidth), nameX, 0, nameWidth, h, juce::Justification::centredLeft,
                false);

    // A default-constructed Time means no date; only then is the date skipped. The date is
    // right-aligned across the whole cell.
    if (modified != juce::Time())
    {
        g.setColour (isSelected() ? text : c.text.withMultipliedAlpha (0.6f));
        g.drawText (modified.formatted (dateFormat), 0, 0, w - 4, h, juce::Justification::centredRight, false);
    }
}

void PatchsetEditableTable::SetLastModificationTime (int row, juce::Time t)
{
    // Dates live in column 0 only; a row outside the list does nothing.
    if (auto* label = dynamic_cast<PatchsetEditableLabel*> (getLabel (row, 0)))
    {
        label->setModificationTime (t);
        repaint();
    }
}

ModalEditLabel* PatchsetEditableTable::createEditLabel (int row, int column)
{
    // Each label keeps a reference to this table so that it can ask whether the scroll bar is
    // shown.
    return new PatchsetEditableLabel (*this, juce::String::formatted ("%d_%d", row, column), column, row);
}
