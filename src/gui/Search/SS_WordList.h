// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SS_VScrollingUI.h"

namespace K390
{

/** The keyword grid: every keyword of the presets and songs in four rows, most used first, the
    columns side by side under a horizontal bar. Pressing keywords chooses them; the chosen
    keywords and the free word (from the free-word editor it listens to) filter the two result
    lists. Message thread only.
*/
class SS_WordList : public SS_VScrollingUI, public juce::TextEditor::Listener
{
public:
    SS_WordList();

    /** Shows `keywords`; the two result lists hear of every change (the rhythm list first).
        With `first` both selections are emptied, otherwise the chosen cells stay chosen by
        place. */
    void Init (const juce::StringArray& keywords, SS_ListListener* rhythmListener, SS_ListListener* patchListener,
               bool first);

    /** Deselects every keyword, empties the selections and the free word, and filters again. */
    void Clear();

    /** Filters both result lists by the free word and the chosen keywords, the rhythm list
        first. */
    void RequestUpdataOtherLists();

    /** A press at `position` (grid coordinates), as the mouse gives it. */
    void pressAt (juce::Point<int> position);

    const juce::StringArray& getKeywords() const noexcept { return keywords; }
    const juce::StringArray& getChosen() const noexcept { return committed; }
    const juce::String& getFreeWord() const noexcept { return freeWord; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void textEditorTextChanged (juce::TextEditor& editor) override;

protected:
    ModalEditLabel* createEditLabel (int row, int column) override;

private:
    juce::StringArray keywords, working, committed;
    juce::String freeWord;
    SS_ListListener* rhythmList = nullptr;
    SS_ListListener* patchList = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SS_WordList)
};

} // namespace K390
