// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SS_PatchList.h"

#include "ResImages.h"
#include "gui/component/EmbeddedPictures.h"
#include "gui/component/ToolTipEx.h"
#include "lib/ModuleNameLoader.h"
#include "lib/PatchManager.h"
#include "look/Palette.h"
#include "look/SearchLayout.h"

namespace K390
{
namespace
{
/** The name's font, in its own proportions. */
juce::Font nameFont() { return Palette::font (14.5f); }

/** The selected name's box: its height and how far above the cell's foot it ends. */
constexpr int selectedBoxHeight = 18, selectedBoxLift = 6;

juce::Font numberFont() { return Palette::font (10.0f); }
} // namespace

void drawCellName (juce::Graphics& g, const juce::String& text, juce::Point<int> baseline, int maxWidth, bool selected,
                   juce::Colour textColour, juce::Colour selectedText, int boxBottom)
{
    const auto font = nameFont();

    // Hardly a glyph is narrower than a pixel, so the first maxWidth characters are all that can
    // show: a name read from a file may be far longer, and shortening must stay cheap.
    auto base = text.substring (0, maxWidth + 1);
    auto shownText = base;

    // The substring keeps one character past maxWidth, so a cut name always fails the length test.
    // For example, with maxWidth 46 a 100-character name becomes 47 characters. Characters are
    // then dropped and "..." is appended until the result fits. The loop also stops on an empty
    // base, so a name with no room shows as "..." alone.
    if (base.length() < text.length() || font.getStringWidth (shownText) > maxWidth)
    {
        do
        {
            base = base.dropLastCharacters (1);
            shownText = base + "...";
        } while (base.isNotEmpty() && font.getStringWidth (shownText) > maxWidth);
    }

    if (selected)
    {
        g.setColour (textColour);
        // The box runs from x = 3 across maxWidth pixels. With boxBottom 46 it spans y = 22 to 40,
        // just under the baseline at 38.
        g.fillRoundedRectangle (3.0f, (float) (boxBottom - selectedBoxLift - selectedBoxHeight), (float) maxWidth,
                                (float) selectedBoxHeight, 5.0f);
    }

    g.setColour (selected ? selectedText : textColour);
    g.setFont (font);
    g.drawSingleLineText (shownText, baseline.x, baseline.y);
}

void showCellTooltip (SS_VScrollingUI& list, const juce::MouseEvent& e)
{
    int column = 0, row = 0;
    auto* tip = ToolTipEx::getInstance();

    if (! list.cellAt (e.getPosition(), column, row))
    {
        tip->hide();
        return;
    }

    auto* item = list.itemAt (row, column);
    auto* target = item != nullptr ? item->getTarget() : nullptr;

    // A cell without a tooltip returns without hiding, so any tip already up stays as it was.
    if (target == nullptr || target->getTooltip().isEmpty())
        return;

    const auto screen = e.getScreenPosition();
    tip->setStr (target->getTooltip());
    tip->position (screen.x, screen.y);
    tip->show();
}

//==============================================================================
SS_PatchListItem::SS_PatchListItem (int column, int row)
    : SS_VScrollingUIItem (column, row),
      circle (EmbeddedPictures::get (ResSearch::number_circle2_png, ResSearch::number_circle2_pngSize)),
      chartBackground (EmbeddedPictures::get (ResSearch::laderchart_png, ResSearch::laderchart_pngSize))
{
}

void SS_PatchListItem::setPatch (const PatchData& p)
{
    // The cell owns its copy and replaces any earlier one, so later changes to the library do not
    // reach it.
    patch = std::make_unique<PatchData> (p);

    // Without a module-name catalogue the chart is reset to its default values instead of keeping
    // the previous patch's.
    if (auto* catalogue = ModuleNameLoader::getInstance())
        chart = LaderChart::CalcRaderchart (patch->patch, *catalogue);
    else
        chart = {};
}

void SS_PatchListItem::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour());
    g.drawImageAt (circle, SearchLayout::numberCircle.x, SearchLayout::numberCircle.y);

    const auto& colours = getCellColours();
    g.setColour (colours.text);
    g.setFont (numberFont());
    // Shows the patch's own list index, or the row when the cell holds no patch; "%03d" pads it,
    // for example 7 becomes "007".
    g.drawSingleLineText (juce::String::formatted ("%03d", patch != nullptr ? patch->getListIndex() : getRow()), 12,
                          10);

    drawCellName (g, getText(), { 5, 38 }, 46, isSelected(), colours.text, colours.selectedText, 46);
    DrawLaderchart (g);
}

void SS_PatchListItem::DrawLaderchart (juce::Graphics& g)
{
    g.drawImageAt (chartBackground, SearchLayout::chartBackground.x, SearchLayout::chartBackground.y);

    const auto& v = chart;
    juce::Path shape;
    // Each of the five values pushes one point out from near (72..76, 24..30) in its own
    // direction. For example, drive 1.0 puts the top point at (72, 7), while 0 leaves it at (72,
    // 24).
    shape.startNewSubPath (72.0f, 24.0f - 17.0f * v.drive);
    shape.lineTo (69.0f - 15.0f * v.scoop, 27.0f - 7.0f * v.scoop);
    shape.lineTo (70.0f - 9.0f * v.air, 30.0f + 12.0f * v.air);
    shape.lineTo (75.0f + 9.0f * v.effects, 30.0f + 12.0f * v.effects);
    shape.lineTo (76.0f + 15.0f * v.compression, 27.0f - 7.0f * v.compression);
    shape.closeSubPath();
    g.setColour (juce::Colour (255, 0, 0).withAlpha (0.75f));
    g.fillPath (shape);
}

//==============================================================================
SS_PatchList::SS_PatchList()
{
    itemHeight = SearchLayout::patchRowHeight;
    setVerticalBarShown (true);
    setHorizontalBarShown (false);
    setCellColours (ModalEditLabel::Colours::of (Palette::resultList));
}

// Every cell the list creates is a patch cell, which is what the dynamic_casts in UpdateListDisp
// and selectedPatch rely on.
ModalEditLabel* SS_PatchList::createEditLabel (int row, int column) { return new SS_PatchListItem (column, row); }

void SS_PatchList::Init (PatchManager* groups, bool first)
{
    // Both are cleared together, so groupFiles holds only the addresses of the copies added below.
    items.clear();
    groupFiles.clear();

    if (groups != nullptr)
    {
        for (auto* group : groups->getList())
        {
            // Only groups marked preset and patches that were read enter the results.
            if (group == nullptr || ! group->preset)
                continue;

            for (const auto& patch : group->patches)
            {
                if (! patch.read)
                    continue;

                auto* copy = new PatchData (patch);
                copy->owner = nullptr;
                // The map is keyed by the copy's address as returned by items.add, so the cells
                // can look up the group file later without any link into the library.
                groupFiles[items.add (copy)] = group->file;
            }
        }
    }

    SetAllItem (first);
    UpdateListDisp();
}

void SS_PatchList::UpdateByKeywords (juce::String freeWord, juce::StringArray& keywords)
{
    // The selection is cleared before the matching items are gathered, and the cells are then
    // refilled from the new result.
    SetAllItemNonselected();
    SearchMatchedItem (freeWord, keywords);
    UpdateListDisp();
    repaint();
}

void SS_PatchList::UpdateAll()
{
    // Shows every item in library order and replaces any earlier filter; clearQuick keeps the
    // storage.
    shown.clearQuick();
    shown.addArray (items.data(), items.size());
    UpdateListDisp();
}

void SS_PatchList::UpdateListDisp()
{
    // The cells are rebuilt for the current results first; row i then receives shown[i].
    rebuildResultCells();

    for (int i = 0; i < shown.size(); ++i)
    {
        if (auto* cell = dynamic_cast<SS_PatchListItem*> (itemAt (i, 0)))
        {
            cell->setText (shown[i]->GetName(), juce::dontSendNotification);

            // A target that is not a PatchData gets only its name, with no chart and no group
            // file.
            if (auto* patch = dynamic_cast<PatchData*> (shown[i]))
            {
                cell->setPatch (*patch);
                // An item missing from the map gets an empty group file.
                const auto file = groupFiles.find (shown[i]);
                cell->setGroupFile (file != groupFiles.end() ? file->second : juce::String());
            }
        }
    }

    ResizeScrollBar();
    repaint();
}

SS_PatchListItem* SS_PatchList::selectedPatch() const { return dynamic_cast<SS_PatchListItem*> (GetItemSelected()); }

void SS_PatchList::mouseDown (const juce::MouseEvent& e)
{
    int column = 0, row = 0;

    if (! cellAt (e.getPosition(), column, row))
        return;

    // A click selects exactly one cell, because the others are cleared first. A click outside
    // every cell leaves the selection as it was.
    SetAllItemNonselected();
    SetItemSelected (row, column, true, true);
}

void SS_PatchList::mouseDoubleClick (const juce::MouseEvent& e)
{
    int column = 0, row = 0;

    // The mouseDown that comes before a double-click has already selected the cell, so the handler
    // can read selectedPatch.
    if (cellAt (e.getPosition(), column, row) && onDoubleClick)
        onDoubleClick();
}

void SS_PatchList::mouseMove (const juce::MouseEvent& e) { showCellTooltip (*this, e); }

void SS_PatchList::mouseExit (const juce::MouseEvent& e)
{
    SS_VScrollingUI::mouseExit (e);

    // Hides the tip without creating the singleton if none exists yet.
    if (auto* tip = ToolTipEx::getInstanceWithoutCreating())
        tip->hide();
}

} // namespace K390
