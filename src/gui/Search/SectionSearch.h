// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SS_EditerFreeword.h"
#include "SS_PatchList.h"
#include "SS_RhythmList.h"
#include "SS_WordList.h"
#include "lib/EditBuf.h"
#include "lib/EngineOwner.h"

namespace K390
{
class PatchManager;
class SongManager;

/** The search page of the tab section: a grid of every keyword of the preset patch groups and
    the song library, a free-word field, and the patches and songs that match, best first. A
    chosen patch loads as the current patch (and goes to the pedal); a chosen song loads into
    the rhythm machine, or previews from its play button.

    The controller (may be null in tests) answers the direct calls; the Tool Set's edit buffer
    (not owned, may be null) receives a loaded patch. Message thread only.
*/
class SectionSearch : public juce::Component, private juce::Button::Listener, private EditableTableListener
{
public:
    SectionSearch (EngineOwner* controller, EditBuf* toolSetEditBuf);
    ~SectionSearch() override;

    /** Collects the keywords again, rebuilds both lists from the libraries, filters them by the
        current free word and keywords and restores their selections by place. The tab section
        calls it whenever its part of the window is to update. */
    void Update();

    /** Rebuilds the keyword list from the libraries (most used first). */
    void LoadAllKeywords();

    /** Loads the selected patch as the current patch: into the Tool Set's edit buffer, to the
        pedal, and as the current patch's place. Nothing without a selected patch. */
    void LoadCurrentPatchset();

    /** Loads the selected song into the rhythm machine. Nothing without a selected song. */
    void LoadCurrentRhythm();

    void paint (juce::Graphics& g) override;

    SS_WordList& getWordList() noexcept { return wordList; }
    SS_PatchList& getPatchList() noexcept { return patchList; }
    SS_RhythmList& getRhythmList() noexcept { return rhythmList; }
    SS_EditerFreeword& getFreeWordEditor() noexcept { return freeWord; }
    juce::Button& getPatchLoadButton() noexcept { return patchLoad; }
    juce::Button& getRhythmLoadButton() noexcept { return rhythmLoad; }
    juce::Button& getClearButton() noexcept { return clear; }
    const juce::StringArray& getKeywords() const noexcept { return keywords; }

private:
    void LoadBkgd();
    void InitPrmTable();
    void InitCtrls();
    void InitLists();

    void buttonClicked (juce::Button* b) override;
    void tableCellChanged (EditableTable*, int, int) override {}
    bool tableCellWillChange (EditableTable*, juce::String&, int, int) override { return false; }
    void tableCellDropped (EditableTable*, int, int, int, int) override {}

    void loadSong (Song* song);
    void markSnapshot();

    EngineOwner* controller;
    EditBuf* toolSetEditBuf;
    PatchManager* patches = nullptr;
    SongManager* songs = nullptr;
    juce::StringArray keywords;

    SS_WordList wordList;
    SS_RhythmList rhythmList;
    SS_PatchList patchList;
    SS_EditerFreeword freeWord;
    juce::ImageButton patchLoad, rhythmLoad, clear;
    juce::Image skin, freeWordFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionSearch)
};

} // namespace K390
