// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "EditableTable.h"

/** A cell of the patch grid: its bank-and-number ("A0:" ... "J9:") and the patch's name, or
    nothing at all when marked invalid (a place past the end of a short group). */
class PatchdataEditableLabel : public ModalEditLabel
{
public:
    using ModalEditLabel::ModalEditLabel;

    void setValid (bool v) noexcept { valid = v; }
    bool isValid() const noexcept { return valid; }

    /** The bank letter and number of the patch at `index` (row + 5 * column), e.g. "B9:". */
    static juce::String bankPrefix (int index);

    void paint (juce::Graphics& g) override;

    static constexpr int nameX = 27;

private:
    bool valid = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchdataEditableLabel)
};

/** The patch grid of a group: five rows, a column per five patches, scrolled sideways a column
    at a time. Message thread. */
class PatchdataEditableTable : public EditableTable
{
public:
    static constexpr int rowsPerColumn = 5;
    static constexpr int columnWidth = 121;

    /** How many patches the grid shows (100 after construction). */
    void setPatchCount (int n) noexcept { patchCount = juce::jmax (0, n); }
    int getPatchCount() const noexcept { return patchCount; }

    /** Sets the sideways bar's range to the columns the patch count needs, a column per step,
        enables it and moves it to the start without notice. An empty grid has no range to scroll. */
    void ResizeScrollBar();

    bool GetLabelValidate (int row, int column) const;
    void SetLabelValidate (int row, int column, bool valid);
    void InvalidateAllLabel();
    void ValidateAllLabel();

protected:
    ModalEditLabel* createEditLabel (int row, int column) override;

private:
    int patchCount = 100;
};
