// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SS_VScrollingUI.h"
#include "gui/component/TransparentComp.h"
#include "lib/EngineOwner.h"
#include "lib/Song.h"

#include <functional>

namespace K390
{
class SongManager;

/** A song result cell: the list number, the tempo, the song name (tall, shortened to fit) and a
    play button; while the song previews, a stop button and a small animation. */
class SS_RhythmListItem : public SS_VScrollingUIItem
{
public:
    enum State
    {
        stopped = 0,
        previewing = 1
    };

    SS_RhythmListItem (int column, int row);

    /** The song shown (the list's copy, not owned). */
    void setSong (Song* s) noexcept { song = s; }
    Song* getSong() const noexcept { return song; }
    SearchTarget* getTarget() const override { return song; }

    void setState (int s) noexcept { state = s; }
    int getState() const noexcept { return state; }

    /** The animation's frame (0-2); the preview's timer advances it. */
    void setCounter (int c) noexcept { counter = c; }
    int getCounter() const noexcept { return counter; }

    void paint (juce::Graphics& g) override;

private:
    Song* song = nullptr;
    int state = stopped;
    int counter = 0;
    juce::Image circle, tempo, play, stop, playing[3];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SS_RhythmListItem)
};

/** The song results, and the song preview: a press on a cell's play button plays that song in
    the rhythm machine's preview until the next click anywhere in the main window (a transparent
    layer catches it), a double-click, a new filtering or a press on the same button.

    Message thread only. The controller (not owned) makes the preview's direct calls.
*/
class SS_RhythmList : public SS_VScrollingUI, public SS_ListListener, public TransparentCompListener
{
public:
    /** How often a previewing cell's animation moves on. */
    static constexpr int previewFrameMs = 333;

    explicit SS_RhythmList (EngineOwner* controller);
    ~SS_RhythmList() override;

    /** Copies every song of `songs` (in library order) as the items. With `first` nothing is
        shown. */
    void Init (SongManager* songs, bool first);

    void UpdateByKeywords (juce::String freeWord, juce::StringArray& keywords) override;
    void UpdateAll() override;

    /** Fills the cells with the shown songs. */
    void UpdateListDisp();

    /** Stops any preview and deselects every cell. */
    void ResetItemState();

    /** Stops the preview, if any (direct calls 39 and 37). */
    void StopItemAttract();

    /** Whether `position` (cell coordinates) is on a cell's play button. */
    static bool IsClickAttract (juce::Point<int> position);

    /** A press at `position` (cell coordinates) in cell `row`: starts, stops or switches the
        preview when it is on the play button. */
    void CheckAttract (int row, juce::Point<int> position);

    /** A press at `position` (list coordinates), as the mouse gives it: selects the cell, then
        checks its play button. */
    void pressAt (juce::Point<int> position);

    /** The selected song cell, or null. */
    SS_RhythmListItem* selectedRhythm() const;

    /** The row previewing, or -1. */
    int getPreviewingRow() const noexcept { return previewingRow; }

    /** Whether the animation's timer runs. */
    bool isAnimating() const noexcept { return frames.isTimerRunning(); }

    /** Moves the previewing cell's animation on by one frame. */
    void advanceAnimation();

    /** Whether the layer that catches the next click is up. */
    bool isCoverShown() const noexcept { return cover != nullptr; }

    /** The shared transport as the preview sees it: whether it runs, and how to stop it. The
        default is the Synchronizer's; tests replace it. */
    struct Transport
    {
        std::function<bool()> isRunning;
        std::function<void()> stop;
    };
    void setTransport (Transport t) { transport = std::move (t); }

    /** Called on a double-click (after the preview stopped) with the cell's song, or null when
        the double-click hit no cell. */
    std::function<void (Song*)> onDoubleClick;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    void transparentCompClicked (TransparentComp* comp) override;

    /** The click that lifted the layer, at `position` in list coordinates. */
    void coverClickedAt (juce::Point<int> position);

protected:
    ModalEditLabel* createEditLabel (int row, int column) override;

private:
    class Cover;

    /** Calls back while a song previews. */
    struct FrameTimer : juce::Timer
    {
        explicit FrameTimer (SS_RhythmList& l) : list (l) {}
        void timerCallback() override { list.advanceAnimation(); }
        SS_RhythmList& list;
    };

    SS_RhythmListItem* rhythmAt (int row) const;
    void removeCover();
    juce::Component* mainComponent();

    EngineOwner* controller;
    int previewingRow = -1;
    int justStoppedRow = -1;
    juce::Component::SafePointer<juce::Component> cover;
    Transport transport;
    FrameTimer frames{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SS_RhythmList)
};

} // namespace K390
