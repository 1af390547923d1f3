// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DL_VScrollingUI.h"

#include "ResImages.h"
#include "gui/component/EmbeddedPictures.h"
#include "look/DownloadLayout.h"
#include "look/Palette.h"

using namespace DownloadLayout;

namespace
{
// Builds the picture from an embedded resource's bytes and size through EmbeddedPictures.
juce::Image picture (const char* data, int size) { return EmbeddedPictures::get (data, size); }

/** The longest comment line drawn, in pixels; a longer one is cut at its end. */
constexpr int maxCommentLine = 1525;
} // namespace

namespace
{
// Comment text is both measured for cutting and drawn in this one font, so cutToWidth() and
// paint() agree on widths.
juce::Font commentFont() { return Palette::font (Palette::smallSize * 0.92f); }

/** `line` cut at its end to at most maxCommentLine pixels (the longest such start, found by
    halving). */
juce::String cutToWidth (const juce::String& line, const juce::Font& font)
{
    if (font.getStringWidth (line) <= maxCommentLine)
        return line;

    // Binary search over prefix lengths, where a prefix of length fits always fits and one of
    // length tooLong never does. For a 10-character line whose first 6 characters fit, the middles
    // are 5 (fits), 7 (too long) and 6 (fits), ending with fits = 6.
    int fits = 0, tooLong = line.length();

    while (tooLong - fits > 1)
    {
        const int middle = (fits + tooLong) / 2;
        (font.getStringWidth (line.substring (0, middle)) <= maxCommentLine ? fits : tooLong) = middle;
    }

    return line.substring (0, fits);
}
} // namespace

DL_VScrollingUIItem::DL_VScrollingUIItem (int row, const DL_ItemInfo& info)
    : ModalEditLabel (info.name, 0, row),
      item (info)
{
    const auto font = commentFont();
    juce::StringArray lines;

    // Each line of the comment is cut on its own, so a long line loses its end but the lines after
    // it remain.
    for (const auto& line : juce::StringArray::fromLines (item.comment))
        lines.add (cutToWidth (line, font));

    shownComment = lines.joinIntoString ("\n");
}

void DL_VScrollingUIItem::paint (juce::Graphics& g)
{
    // Before the item is laid out its bounds are empty, so the layout's full item size is painted
    // instead.
    const auto bounds =
        getLocalBounds().isEmpty() ? juce::Rectangle<int> (0, 0, listColumnWidth, itemHeight) : getLocalBounds();
    g.setColour (auditioning ? Palette::panelRaised : Palette::panelBackground);
    g.fillRect (bounds);

    if (item.isNew)
    {
        g.setColour (Palette::accent);
        g.setFont (Palette::font (9.0f, true));
        g.drawText ("NEW", 5, 3, 30, 10, juce::Justification::centredLeft);
    }

    // The badge picture shows whether the item is downloaded; clickItem() uses the same badge
    // rectangle as its hit area.
    g.drawImageAt (downloaded ? picture (ResDownload::badge_downloaded_png, ResDownload::badge_downloaded_pngSize)
                              : picture (ResDownload::badge_download_png, ResDownload::badge_download_pngSize),
                   badge.x, badge.y);

    if (auditioning)
    {
        const char* frames[] = { ResDownload::audition_anim0_png, ResDownload::audition_anim1_png,
                                 ResDownload::audition_anim2_png };
        const int sizes[] = { ResDownload::audition_anim0_pngSize, ResDownload::audition_anim1_pngSize,
                              ResDownload::audition_anim2_pngSize };
        // The frame counter, stepped by advanceAnimation(), picks the pictures in turn, wrapping
        // at auditionFrames.
        const int f = frame % auditionFrames;
        g.drawImageAt (picture (frames[f], sizes[f]), audition.x, audition.y);
    }
    else
        g.drawImageAt (picture (ResDownload::audition_png, ResDownload::audition_pngSize), audition.x, audition.y);

    // An rhythmNumber of -1 means no number; any other value is drawn right-aligned in three
    // characters.
    if (item.rhythmNumber != -1)
    {
        g.drawImageAt (picture (ResDownload::rhythm_number_png, ResDownload::rhythm_number_pngSize), rhythmIcon.x,
                       rhythmIcon.y);
        g.setColour (Palette::textSecondary);
        g.setFont (Palette::font (11.0f));
        g.drawSingleLineText (juce::String::formatted ("%3d", item.rhythmNumber), rhythmNumber.x, rhythmNumber.y);
    }

    g.setColour (Palette::textPrimary);
    g.setFont (Palette::font (15.0f, true));
    g.drawText (item.name, 5, 10, audition.x - 8, 18, juce::Justification::centredLeft, true);

    // The comment, wrapped across the item.
    g.setColour (Palette::textSecondary);
    g.setFont (commentFont());
    // Drawn over at most five lines with no horizontal squeezing (minimum scale 1.0).
    g.drawFittedText (shownComment, 5, 30, bounds.getWidth() - 10, bounds.getHeight() - 34,
                      juce::Justification::topLeft, 5, 1.0f);
}

//==============================================================================
DL_VScrollingUI::DL_VScrollingUI()
{
    setEditable (false);
    setDraggable (false);
    setNumbered (false);
    setVerticalBarShown (true);
    setHorizontalBarShown (false);
    setNumColumns (1);
    setLineColour (Palette::panelBorder);
    setWantsKeyboardFocus (false);

    ModalEditLabel::Colours colours;
    colours.background = Palette::well;
    colours.text = Palette::textPrimary;
    colours.selectedBackground = Palette::panelRaised;
    colours.selectedText = Palette::textPrimary;
    setCellColours (colours);
    // The timer drives the audition animation. clickItem() starts it; stopAuditionMarks() and
    // setItems() stop it.
    animation.tick = [this] { advanceAnimation(); };
}

DL_VScrollingUI::~DL_VScrollingUI() { animation.stopTimer(); }

void DL_VScrollingUI::setItems (const std::vector<DL_ItemInfo>& items,
                                const std::function<bool (const DL_ItemInfo&)>& isDownloaded)
{
    // Refilling stops the animation and bumps generation, so downloadAll() and clickItem() can
    // tell that the list was replaced under them.
    animation.stopTimer();
    ++generation;
    // The items are stored before the rows are laid out, because createEditLabel() builds each
    // row's item from pending.
    pending = items;
    setNumRows ((int) items.size());
    setColWidth (listColumnWidth, -1);
    setRowHeight (itemHeight, -1);
    calculate();

    // The downloaded state is asked once per item here. After that, only downloads started from
    // this list change it, and only to true.
    for (int i = 0; i < getNumItems(); ++i)
        if (auto* item = getItem (i))
            item->downloaded = isDownloaded (item->item);

    repaint();
}

ModalEditLabel* DL_VScrollingUI::createEditLabel (int row, int column)
{
    if (juce::isPositiveAndBelow (row, (int) pending.size()))
        return new DL_VScrollingUIItem (row, pending[(size_t) row]);

    // Rows past pending fall back to the table's own label, which getItem()'s cast then does not
    // return as an item.
    return EditableTable::createEditLabel (row, column);
}

DL_VScrollingUIItem* DL_VScrollingUI::getItem (int index) const
{
    return dynamic_cast<DL_VScrollingUIItem*> (getLabel (index, 0));
}

int DL_VScrollingUI::downloadAll()
{
    int done = 0;

    // If a listener call refills the list through setItems(), generation changes and the loop
    // stops, since the old item pointers no longer stand for the rows.
    const int filled = generation;

    for (int i = 0; i < getNumItems() && downloadListener != nullptr && generation == filled; ++i)
    {
        auto* item = getItem (i);

        // An item is marked and counted only when it was not yet downloaded and the listener
        // accepted it. With 5 items of which 3 were downloaded, done can be at most 2.
        if (item != nullptr && ! item->downloaded && downloadListener->ReqDownload (item->item) && generation == filled)
        {
            item->downloaded = true;
            ++done;
        }
    }

    repaint();
    return done;
}

void DL_VScrollingUI::clickItem (int index, juce::Point<int> p)
{
    auto* item = getItem (index);

    if (item == nullptr || downloadListener == nullptr)
        return;

    const int filled = generation;

    if (badge.rect().contains (p))
    {
        // A single download also tells the listener that it finished; downloadAll() does not.
        if (! item->downloaded && downloadListener->ReqDownload (item->item) && generation == filled)
        {
            item->downloaded = true;
            repaint();
            downloadListener->NotifyDownloadingFinish();
        }

        return;
    }

    if (audition.rect().contains (p))
    {
        // Read before the marks are cleared, so clicking the item that is already auditioning
        // turns its mark off and leaves it off, while the listener is still asked.
        const bool wasAuditioning = item->auditioning;
        stopAuditionMarks();
        juce::String path;

        if (downloadListener->ReqAttract (item->item, item->downloaded, path) && generation == filled
            && ! wasAuditioning && item->item.kind == DL_ItemInfo::rhythm)
        {
            item->auditioning = true;
            // Only rhythm items get the animated mark, stepped every 333 ms.
            animation.startTimer (333);
        }

        repaint();
    }
}

void DL_VScrollingUI::stopAuditionMarks()
{
    animation.stopTimer();

    for (int i = 0; i < getNumItems(); ++i)
        if (auto* item = getItem (i))
            item->auditioning = false;

    repaint();
}

void DL_VScrollingUI::mouseDown (const juce::MouseEvent& e)
{
    int column = 0, row = 0;
    const auto p = e.getPosition();

    // The click point is made relative to its cell before clickItem() tests it against the badge
    // and audition rectangles.
    if (getVisibleArea().contains (p) && getCellAt (p, column, row))
    {
        const auto cell = getCellBounds (row, column);
        clickItem (row, p - cell.getPosition());
    }

    // The table's own handling still runs afterwards, for every click.
    EditableTable::mouseDown (e);
}

void DL_VScrollingUI::advanceAnimation()
{
    for (int i = 0; i < getNumItems(); ++i)
        if (auto* item = getItem (i); item != nullptr && item->auditioning)
            ++item->frame;

    repaint();
}
