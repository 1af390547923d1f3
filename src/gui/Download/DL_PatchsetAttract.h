// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "gui/Librarian/EditableTable.h"

namespace K390
{
class EngineOwner;
class PatchSet;
} // namespace K390

/** The audition panel of a patch group not yet downloaded (or downloaded): its patch names in five
    columns; choosing a cell makes that patch the Tool Set's edit buffer and sends it to the
    pedal. The section takes an undo snapshot before the panel opens and undoes it when it closes,
    so the pedal returns to the patch it had. Message thread. */
class DL_PatchsetAttract : public juce::Component, private EditableTableListener, private juce::Button::Listener
{
public:
    /** Shows `group` (not owned, outlives the panel); `controller` answers the direct calls (may be
        null in tests). */
    DL_PatchsetAttract (K390::PatchSet& group, K390::EngineOwner* controller);
    ~DL_PatchsetAttract() override;

    /** The patch of cell (row, column), or -1 for a cell without one. */
    int patchAt (int row, int column) const;

    /** Sends the patch of cell (row, column), as choosing it does. */
    void choose (int row, int column);

    EditableTable& getTable() noexcept { return table; }
    juce::Button& getCancelButton() noexcept { return cancel; }

    void paint (juce::Graphics& g) override;

    /** A click on the table's current cell (which the table does not report) sends its patch
        again. */
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void tableCellChanged (EditableTable*, int column, int row) override;
    void buttonClicked (juce::Button*) override;

    K390::PatchSet& group;
    K390::EngineOwner* controller;
    EditableTable table;
    juce::TextButton cancel{ "Close" };
    int patchCount = 0;
    bool justChosen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DL_PatchsetAttract)
};
