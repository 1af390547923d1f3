// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "EditableTable.h"

class PatchsetEditableTable;

/** A row of the patch group list: the number, the group's name (shortened to fit) and the date
    its file was last changed. */
class PatchsetEditableLabel : public ModalEditLabel
{
public:
    PatchsetEditableLabel (const PatchsetEditableTable& table, const juce::String& name, int column, int row);

    void setModificationTime (juce::Time t) noexcept { modified = t; }
    juce::Time getModificationTime() const noexcept { return modified; }

    /** The name as drawn: `name` shortened from its end, with "...", to fit `width` pixels. */
    static juce::String fitName (const juce::String& name, const juce::Font& font, int width);

    void paint (juce::Graphics& g) override;

    static constexpr int nameX = 32;
    static constexpr int nameWidthWithBar = 80;
    static constexpr int nameWidthWithoutBar = 96;
    static constexpr const char* dateFormat = "%Y/%m/%d %H:%M";

private:
    const PatchsetEditableTable& table;
    juce::Time modified;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchsetEditableLabel)
};

/** The list of patch groups: one column, a row per group, with file dates. Message thread. */
class PatchsetEditableTable : public EditableTable
{
public:
    /** The rows shown without a scroll bar. */
    static constexpr int rowsWithoutBar = 5;

    /** Sets the date shown in `row`; nothing outside the grid. */
    void SetLastModificationTime (int row, juce::Time t);

    /** Whether the list is long enough to need its scroll bar. */
    bool IsShownScrollbar() const noexcept { return getNumRows() > rowsWithoutBar; }

protected:
    ModalEditLabel* createEditLabel (int row, int column) override;
};
