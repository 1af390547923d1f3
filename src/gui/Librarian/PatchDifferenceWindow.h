// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/PatchCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** The differences of two patches, one line per parameter: the effect, the control, and the two
    values as the panels show them (PatchCompare). Shown modally from the librarian when a patch is
    Ctrl+clicked beside the chosen one.

    Message thread only.
*/
class PatchDifferenceWindow : public juce::Component, private juce::ListBoxModel
{
public:
    /** `differences` of the patch named `nameB` against the patch named `nameA`. */
    PatchDifferenceWindow (const juce::String& nameA, const juce::String& nameB,
                           std::vector<PatchCompare::NamedDifference> differences);
    ~PatchDifferenceWindow() override;

    const std::vector<PatchCompare::NamedDifference>& getDifferences() const noexcept { return differences; }

    /** A line as it reads: "Digital Delay  TIME  46 → 61". */
    juce::String getLineText (int row) const;

    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    static constexpr const char* title = "Differences";
    static constexpr int width = 440, height = 320;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected) override;

    juce::String heading;
    std::vector<PatchCompare::NamedDifference> differences;
    juce::ListBox list;
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchDifferenceWindow)
};

} // namespace K390
