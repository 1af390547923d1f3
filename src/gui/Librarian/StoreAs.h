// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "PatchdataEditableTable.h"
#include "PatchsetEditableTable.h"
#include "gui/K390LookAndFeel.h"
#include "lib/EngineOwner.h"

namespace K390
{
class PatchManager;
}

/** The "Storing Patches" dialog: picks the group and the place the current patch is stored to.

    Both tables only choose (no renaming, no dragging); the store button works only for a user
    group. The owner shows it modally and reads isExecuted(), getBankIdx() and getPatchIdx()
    afterwards. Message thread.
*/
class StoreAs : public juce::Component, private juce::Button::Listener, private EditableTableListener
{
public:
    /** `controller` (not owned) gives the library (direct call GetPatchManager); may be null. */
    explicit StoreAs (K390::EngineOwner* controller);
    ~StoreAs() override;

    /** Chooses group `index`: its row is selected and shown, the grid shows its patches. */
    void setBankIdx (int index);

    /** Chooses place `index` of the grid and shows it. */
    void setPatchIdx (int index);

    int getBankIdx() const noexcept { return groups.getCurrentRow(); }
    int getPatchIdx() const noexcept
    {
        return patches.getCurrentColumn() * PatchdataEditableTable::rowsPerColumn + patches.getCurrentRow();
    }

    /** Whether the dialog was closed with its store button. */
    bool isExecuted() const noexcept { return executed; }

    PatchsetEditableTable& getGroupTable() noexcept { return groups; }
    PatchdataEditableTable& getPatchTable() noexcept { return patches; }
    juce::ImageButton& getStoreButton() noexcept { return storeButton; }
    juce::ImageButton& getCancelButton() noexcept { return cancelButton; }

    /** The store button is enabled exactly when the chosen group is a user group. */
    void UpdateStoreButtonEnable();

    /** Fills the grid from group `index` (columns, count, names and the places that exist). */
    void InitPatchList (int index);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;

    static constexpr const char* title = "Storing Patches";

private:
    void buttonClicked (juce::Button* b) override;
    bool tableCellWillChange (EditableTable* table, int column, int row) override;
    void tableCellChanged (EditableTable* table, int column, int row) override;
    bool tableCellWillChange (EditableTable*, juce::String&, int, int) override { return false; }

    bool chosenIsPreset() const;
    void close (bool store);

    K390::EngineOwner* controller;
    K390::PatchManager* library = nullptr;
    PatchsetEditableTable groups;
    PatchdataEditableTable patches;
    juce::ImageButton storeButton, cancelButton;
    juce::Image background;
    bool executed = false;
    K390LookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoreAs)
};
