// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/RestorePreview.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** The window shown before a restore writes anything: the places whose patch would change, with
    the pedal's name and the group's name for each, and the choice to restore all, only the
    changed places, or nothing. Shown modally; its result is one of Choice.

    Message thread only.
*/
class RestorePreviewWindow : public juce::Component, private juce::ListBoxModel
{
public:
    /** The window's results (closing it counts as cancel). */
    enum Choice
    {
        cancel = 0,
        restoreAll = 1,
        restoreChanged = 2
    };

    /** `preview` of restoring the group `groupName`; `fromRecent` when the pedal's side comes
        from a reading of the last minutes rather than from reading it now. */
    RestorePreviewWindow (RestorePreview preview, const juce::String& groupName, bool fromRecent);
    ~RestorePreviewWindow() override;

    const RestorePreview& getPreview() const noexcept { return preview; }

    /** The result it ended with (cancel until a button was pressed). */
    int getChoice() const noexcept { return choice; }

    juce::TextButton& getAllButton() noexcept { return allButton; }
    juce::TextButton& getChangedButton() noexcept { return changedButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::ListBox& getList() noexcept { return list; }

    /** The text of a row's cell: 0 the place ("A3"), 1 the pedal's side, 2 the group's side. */
    juce::String getCellText (int row, int column) const;

    /** The title the dialog window carries. */
    static constexpr const char* title = "Restore Preview";

    static constexpr int width = 420, height = 360;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected) override;
    void finish (int result);

    RestorePreview preview;
    juce::String heading, summary;
    juce::ListBox list;
    juce::TextButton allButton, changedButton, cancelButton;
    int choice = cancel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestorePreviewWindow)
};

} // namespace K390
