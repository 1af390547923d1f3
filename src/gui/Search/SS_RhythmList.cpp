// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SS_RhythmList.h"

#include "ResImages.h"
#include "SS_PatchList.h"
#include "audio/Synchronizer.h"
#include "gui/component/EmbeddedPictures.h"
#include "gui/component/ToolTipEx.h"
#include "lib/SongManager.h"
#include "look/Palette.h"
#include "look/SearchLayout.h"

namespace K390
{
namespace
{
// Pastes the picture's name into both resource symbols, so stop_png reads ResSearch::stop_png with
// ResSearch::stop_pngSize; being a macro, it ignores the namespace around it.
#define QEL_SEARCH_PICTURE(name) EmbeddedPictures::get (ResSearch::name, ResSearch::name##Size)
} // namespace

SS_RhythmListItem::SS_RhythmListItem (int column, int row)
    : SS_VScrollingUIItem (column, row),
      circle (QEL_SEARCH_PICTURE (number_circle_png)),
      tempo (QEL_SEARCH_PICTURE (tempo_eq_png)),
      play (QEL_SEARCH_PICTURE (sp_play_png)),
      stop (QEL_SEARCH_PICTURE (stop_png)),
      playing{ QEL_SEARCH_PICTURE (playing_0_png), QEL_SEARCH_PICTURE (playing_1_png),
               QEL_SEARCH_PICTURE (playing_2_png) }
{
}

void SS_RhythmListItem::paint (juce::Graphics& g)
{
    using namespace SearchLayout;
    g.fillAll (backgroundColour());
    g.drawImageAt (circle, numberCircle.x, numberCircle.y);
    g.drawImageAt (tempo, tempoSign.x, tempoSign.y);

    if (state == previewing)
    {
        g.drawImageAt (stop, playArea.x, playArea.y);
        // The frame index is clamped to 0-2, so a counter set out of range still picks one of the
        // three playing pictures instead of reading past the array.
        g.drawImageAt (playing[juce::jlimit (0, 2, counter)], playingBars.x, playingBars.y);
    }
    else
    {
        g.drawImageAt (play, playArea.x, playArea.y);
    }

    const auto& colours = getCellColours();
    g.setColour (colours.text);
    g.setFont (Palette::font (10.0f));
    // The song's list index is padded to three digits, so 7 draws as "007"; a cell with no song
    // shows its row instead.
    g.drawSingleLineText (juce::String::formatted ("%03d", song != nullptr ? song->getListIndex() : getRow()), 12, 10);
    // The tempo is right-aligned in three places, so 90 draws as " 90"; with no song it shows 0.
    g.drawSingleLineText (juce::String::formatted ("%3d", song != nullptr ? song->bpm : 0), 58, 10);

    drawCellName (g, getText(), { 5, 28 }, 70, isSelected(), colours.text, colours.selectedText, 36);
}

//==============================================================================
/** The layer over the main component while a song previews: the click that lifts it reaches no
    other control, and the list hears where it landed. */
class SS_RhythmList::Cover : public TransparentComp
{
public:
    Cover (SS_RhythmList& l, juce::Component* over) : TransparentComp (&l, over), list (&l) {}

protected:
    void transparentCompHadClicked (const juce::MouseEvent& e) override
    {
        // The click is converted from the layer's coordinates to the list's before coverClickedAt
        // sees it; once the list is deleted the SafePointer reads null and nothing is forwarded.
        if (list != nullptr)
            list->coverClickedAt (e.getEventRelativeTo (list.getComponent()).getPosition());
    }

private:
    juce::Component::SafePointer<SS_RhythmList> list;
};

//==============================================================================
SS_RhythmList::SS_RhythmList (EngineOwner* c) : controller (c)
{
    // The row height is set before any Init, since rebuildResultCells and ResizeScrollBar read it.
    itemHeight = SearchLayout::rhythmRowHeight;
    setVerticalBarShown (true);
    setHorizontalBarShown (false);
    setCellColours (ModalEditLabel::Colours::of (Palette::resultList));

    // The default transport asks the Synchronizer singleton at each call, so CheckAttract sees the
    // state at the moment of the press.
    transport.isRunning = [] { return ! Synchronizer::getInstance()->getState().isStopped(); };
    transport.stop = [] { Synchronizer::getInstance()->getState().Stop(); };
}

SS_RhythmList::~SS_RhythmList()
{
    // The timer stops first so no frame callback reaches a list being destroyed; the layer sits
    // over the main component rather than inside this list, so it is deleted here.
    frames.stopTimer();
    removeCover();
}

ModalEditLabel* SS_RhythmList::createEditLabel (int row, int column) { return new SS_RhythmListItem (column, row); }

SS_RhythmListItem* SS_RhythmList::rhythmAt (int row) const
{
    return dynamic_cast<SS_RhythmListItem*> (itemAt (row, 0));
}

SS_RhythmListItem* SS_RhythmList::selectedRhythm() const
{
    return dynamic_cast<SS_RhythmListItem*> (GetItemSelected());
}

void SS_RhythmList::Init (SongManager* songs, bool first)
{
    // The preview is stopped and the cells deselected before the old copies are deleted, because
    // the cells and `shown` point into `items`.
    ResetItemState();
    items.clear();

    // Each song is copied, so library changes reach the list only at the next Init; null entries
    // are skipped.
    if (songs != nullptr)
        for (auto* song : songs->getList())
            if (song != nullptr)
                items.add (new Song (*song));

    SetAllItem (first);
    UpdateListDisp();
}

void SS_RhythmList::UpdateByKeywords (juce::String freeWord, juce::StringArray& keywords)
{
    ResetItemState();
    SearchMatchedItem (freeWord, keywords);
    UpdateListDisp();
    repaint();
}

void SS_RhythmList::UpdateAll()
{
    ResetItemState();
    shown.clearQuick();
    shown.addArray (items.data(), items.size());
    UpdateListDisp();
}

void SS_RhythmList::UpdateListDisp()
{
    // Rebuilding resizes the grid to one row per shown song and deselects every cell, so a caller
    // that wants the selection back saves it before and loads it after.
    rebuildResultCells();

    for (int i = 0; i < shown.size(); ++i)
    {
        if (auto* cell = rhythmAt (i))
        {
            cell->setText (shown[i]->GetName(), juce::dontSendNotification);
            cell->setSong (dynamic_cast<Song*> (shown[i]));
        }
    }

    ResizeScrollBar();
    repaint();
}

void SS_RhythmList::ResetItemState()
{
    StopItemAttract();
    SetAllItemNonselected();
}

void SS_RhythmList::StopItemAttract()
{
    removeCover();

    if (previewingRow < 0)
        return;

    if (controller != nullptr)
    {
        // The engine's preview is ended with these two calls, in this order, before the cell is
        // reset.
        controller->DirectCall (EngineOwner::SongPreviewZero, 0, 0, 0, nullptr);
        controller->DirectCall (EngineOwner::SongPreviewExit, 0, 0, 0, nullptr);
    }

    if (auto* cell = rhythmAt (previewingRow))
    {
        cell->setState (SS_RhythmListItem::stopped);
        cell->setCounter (0);
    }

    previewingRow = -1;
    frames.stopTimer();
    repaint();
}

bool SS_RhythmList::IsClickAttract (juce::Point<int> position)
{
    // The play button's rectangle is in cell coordinates, so `position` must be relative to the
    // cell's top-left, as pressAt makes it.
    return SearchLayout::playArea.rect().contains (position);
}

void SS_RhythmList::CheckAttract (int row, juce::Point<int> position)
{
    auto* pressed = rhythmAt (row);

    if (pressed == nullptr || ! IsClickAttract (position))
        return;

    // Read before StopItemAttract resets it to -1, so a second press on the playing song's button
    // can be told from a press on another song's button.
    const int wasPreviewing = previewingRow;
    StopItemAttract();

    // The previewing song's own button stops it.
    if (wasPreviewing == row)
        return;

    // A running transport is stopped instead; the user presses again to preview.
    if (transport.isRunning && transport.isRunning())
    {
        if (transport.stop)
            transport.stop();

        return;
    }

    // Example: a press on row 4's play button with the transport stopped marks row 4 previewing,
    // puts up the layer, sends enter, read and play, and starts the frames.
    pressed->setState (SS_RhythmListItem::previewing);
    pressed->setCounter (0);
    previewingRow = row;

    // If the list has no parent, mainComponent answers the list itself and no layer is made.
    if (auto* over = mainComponent(); over != nullptr && over != this)
        cover = new Cover (*this, over);

    if (controller != nullptr)
    {
        auto path = pressed->getSong() != nullptr ? pressed->getSong()->filePath : juce::String();
        controller->DirectCall (EngineOwner::SongPreviewEnter, 0, 0, 0, nullptr);
        controller->DirectCall (EngineOwner::ReadSong, 0, 0, 0, &path);
        controller->DirectCall (EngineOwner::SongPreviewPlay, 0, 0, 0, nullptr);
    }

    // At 333 ms a frame, the three-frame animation runs a full cycle in about one second.
    frames.startTimer (previewFrameMs);
    repaint();
}

void SS_RhythmList::pressAt (juce::Point<int> position)
{
    int column = 0, row = 0;

    if (! cellAt (position, column, row) || rhythmAt (row) == nullptr)
        return;

    SetAllItemNonselected();
    SetItemSelected (row, column, true, true);
    // Example: a press at (40, 130) in a cell starting at (0, 120) is checked as (40, 10).
    CheckAttract (row, position - getCellBounds (row, column).getPosition());
}

void SS_RhythmList::mouseDown (const juce::MouseEvent& e) { pressAt (e.getPosition()); }

void SS_RhythmList::mouseDoubleClick (const juce::MouseEvent& e)
{
    StopItemAttract();

    int column = 0, row = 0;
    Song* song = nullptr;

    if (cellAt (e.getPosition(), column, row))
        if (auto* cell = rhythmAt (row))
            song = cell->getSong();

    // The song under the pointer is passed, or null when the double-click hit no cell.
    if (onDoubleClick)
        onDoubleClick (song);
}

void SS_RhythmList::mouseMove (const juce::MouseEvent& e) { showCellTooltip (*this, e); }

void SS_RhythmList::mouseExit (const juce::MouseEvent& e)
{
    SS_VScrollingUI::mouseExit (e);

    if (auto* tip = ToolTipEx::getInstanceWithoutCreating())
        tip->hide();
}

void SS_RhythmList::transparentCompClicked (TransparentComp*)
{
    // The layer deletes itself after this call: it is only forgotten here.
    cover = nullptr;
    // Remembered so that coverClickedAt skips this row, which would otherwise restart the preview
    // the click just ended.
    justStoppedRow = previewingRow;
    StopItemAttract();
}

void SS_RhythmList::coverClickedAt (juce::Point<int> position)
{
    int column = 0, row = 0;

    // A click on another cell is passed on as a press, so one click can end a preview and then
    // select, or start previewing, another song.
    if (cellAt (position, column, row) && row != justStoppedRow)
        pressAt (position);

    justStoppedRow = -1;
}

void SS_RhythmList::advanceAnimation()
{
    if (auto* cell = rhythmAt (previewingRow))
    {
        // The frame cycles 0, 1, 2, 0: from 2, (2 + 1) % 3 gives 0.
        cell->setCounter ((cell->getCounter() + 1) % 3);
        repaint (getCellBounds (previewingRow, 0));
    }
    else
    {
        frames.stopTimer();
    }
}

void SS_RhythmList::removeCover()
{
    // A layer already gone reads null here and is not deleted again.
    if (auto* c = cover.getComponent())
    {
        cover = nullptr;
        delete c;
    }
}

juce::Component* SS_RhythmList::mainComponent()
{
    juce::Component* c = this;

    // Climbs until the parent is a window or there is none; a list inside a page inside the
    // window's content answers that content.
    while (auto* parent = c->getParentComponent())
    {
        if (dynamic_cast<juce::ResizableWindow*> (parent) != nullptr)
            break;

        c = parent;
    }

    return c;
}

} // namespace K390
