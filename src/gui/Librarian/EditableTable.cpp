// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "EditableTable.h"

#include "look/Palette.h"
#include "gui/component/Cursors.h"

namespace
{
// The font height that calculate() passes to Palette::font for every cell label.
constexpr float cellFontHeight = 13.0f;
} // namespace

EditableTable::EditableTable()
{
    // Both bars have auto-hide turned off, so a shown bar stays visible even when all of the
    // content fits.
    setWantsKeyboardFocus (false);
    verticalBar.setAutoHide (false);
    horizontalBar.setAutoHide (false);
}

EditableTable::~EditableTable()
{
    // The timer is stopped first, so no auto-scroll step runs while the table is being torn down.
    stopTimer();
    verticalBar.removeListener (this);
    horizontalBar.removeListener (this);

    // A label is a child only while its editor is open; detaching it here means the child list no
    // longer points at it when `cells` deletes the labels.
    if (editingLabel != nullptr)
        removeChildComponent (editingLabel);
}

//==============================================================================
void EditableTable::setColWidth (int width, int column)
{
    // The size arrays are grown to the current counts first. A column past their end is ignored.
    // With -1, every existing width is filled and `defaultWidth` is changed too, so columns added
    // later get the same width. For example, 3 columns and setColWidth (80, -1) give [80, 80, 80],
    // and a fourth column would also be 80.
    ensureSizes();

    if (column < 0)
    {
        colWidths.fill (width);
        defaultWidth = width;
    }
    else if (column < colWidths.size())
    {
        colWidths.set (column, width);
    }
}

void EditableTable::setRowHeight (int height, int row)
{
    // This follows the same rules as setColWidth: -1 sets every height and the default, an index
    // past the array is ignored, and the arrays are grown first.
    ensureSizes();

    if (row < 0)
    {
        rowHeights.fill (height);
        defaultHeight = height;
    }
    else if (row < rowHeights.size())
    {
        rowHeights.set (row, height);
    }
}

// This pads the arrays with the defaults up to numRows and numColumns. It never shrinks them, so
// entries beyond a reduced count remain.
void EditableTable::ensureSizes()
{
    while (rowHeights.size() < numRows)
        rowHeights.add (defaultHeight);

    while (colWidths.size() < numColumns)
        colWidths.add (defaultWidth);
}

// Sums the widths of the columns before `column`, so columnStart (numColumns) is the total width.
// For example, widths [100, 80, 60] give columnStart (2) = 180.
int EditableTable::columnStart (int column) const
{
    int x = 0;

    for (int c = 0; c < column && c < colWidths.size(); ++c)
        x += colWidths[c];

    return x;
}

int EditableTable::rowStart (int row) const
{
    int y = 0;

    for (int r = 0; r < row && r < rowHeights.size(); ++r)
        y += rowHeights[r];

    return y;
}

//==============================================================================
void EditableTable::calculate()
{
    // The bars stop being heard while their ranges are reset; they are heard again at the end.
    verticalBar.removeListener (this);
    horizontalBar.removeListener (this);

    if (editingLabel != nullptr)
    {
        // The open editor's label is about to be deleted by cells.clear(), so it stops calling
        // back and the pointer is dropped.
        editingLabel->setModalListener (nullptr);
        editingLabel = nullptr;
    }

    // This also removes the scroll bars; they are added back below only if they are shown.
    removeAllChildren();
    cells.clear();
    ensureSizes();

    for (int r = 0; r < numRows; ++r)
    {
        // `cells` is indexed by row first and then by column.
        auto* row = cells.add (new juce::OwnedArray<ModalEditLabel>());

        for (int c = 0; c < numColumns; ++c)
        {
            auto* label = row->add (createEditLabel (r, c));
            label->setSize (colWidths[c], rowHeights[r]);
            label->setCellColours (cellColours);
            label->setFont (Palette::font (cellFontHeight));
            label->setModalListener (this);

            if (maximumTextLength >= 0)
                label->setMaximumLength (maximumTextLength);

            if (allowedCharacters.isNotEmpty())
                label->setAllowedCharacters (allowedCharacters);

            // The numbers run down the columns. With 32 rows, column 1 row 5 gets 1 * 32 + 5 = 37,
            // shown as "037: ".
            if (numbered)
                label->setPrefix (juce::String::formatted ("%03d: ", c * numRows + r));
        }
    }

    const int w = getWidth(), h = getHeight();
    totalWidth = columnStart (numColumns);
    totalHeight = rowStart (numRows);
    // The visible area is the component less each shown bar, clamped at 0. The two bars each span
    // the full side, so they overlap in the corner.
    visibleWidth = juce::jmax (0, w - (verticalShown ? scrollBarThickness : 0));
    visibleHeight = juce::jmax (0, h - (horizontalShown ? scrollBarThickness : 0));

    if (verticalShown)
    {
        verticalBar.setBounds (w - scrollBarThickness, 0, scrollBarThickness, h);
        addAndMakeVisible (verticalBar);
    }

    if (horizontalShown)
    {
        horizontalBar.setBounds (0, h - scrollBarThickness, w, scrollBarThickness);
        addAndMakeVisible (horizontalBar);
    }

    // Each rebuild resets both bars to start at 0, so the view returns to the top-left. A single
    // step is 16 pixels, which is what each wheel notch moves.
    verticalBar.setRangeLimits (0.0, (double) totalHeight, juce::dontSendNotification);
    verticalBar.setCurrentRange (0.0, (double) visibleHeight, juce::dontSendNotification);
    verticalBar.setSingleStepSize (scrollBarThickness);
    horizontalBar.setRangeLimits (0.0, (double) totalWidth, juce::dontSendNotification);
    horizontalBar.setCurrentRange (0.0, (double) visibleWidth, juce::dontSendNotification);
    horizontalBar.setSingleStepSize (scrollBarThickness);

    // The current indices survive the rebuild; if they now fall outside the grid, no label is
    // selected.
    if (auto* label = getLabel (currentRow, currentColumn))
        label->setSelected (true);

    verticalBar.addListener (this);
    horizontalBar.addListener (this);
    repaint();
}

ModalEditLabel* EditableTable::createEditLabel (int row, int column)
{
    // The label is named "row_column", while the constructor takes the column before the row.
    return new ModalEditLabel (juce::String::formatted ("%d_%d", row, column), column, row);
}

ModalEditLabel* EditableTable::getLabel (int row, int column) const
{
    // OwnedArray's operator[] answers null for an index out of range, so any negative or too-large
    // row or column gives null.
    if (auto* r = cells[row])
        return (*r)[column];

    return nullptr;
}

void EditableTable::setTextAt (int row, int column, const juce::String& text)
{
    if (auto* label = getLabel (row, column))
    {
        // No notification is sent, so setting text programmatically never reaches the listener's
        // text check.
        label->setText (text, juce::dontSendNotification);
        label->setTooltip (text); // the whole name, where the column cuts it short
        repaint();
    }
}

juce::String EditableTable::getTextAt (int row, int column) const
{
    if (auto* label = getLabel (row, column))
        return label->getText();

    return {};
}

void EditableTable::setCurrent (int row, int column, bool notify)
{
    // Every label's selected flag is set before the checks. A cell outside the grid therefore
    // deselects every label while leaving currentRow and currentColumn unchanged.
    for (auto* r : cells)
        for (auto* label : *r)
            label->setSelected (label->getRow() == row && label->getColumn() == column);

    auto* label = getLabel (row, column);

    // Choosing the cell that is already current does nothing more: there is no repaint and no
    // notice.
    if (label == nullptr || (row == currentRow && column == currentColumn))
        return;

    currentRow = row;
    currentColumn = column;
    repaint();

    if (notify && listener != nullptr)
        listener->tableCellChanged (this, column, row);
}

juce::Rectangle<int> EditableTable::getCellBounds (int row, int column) const
{
    // This converts from content to table coordinates by subtracting the scroll offset. For
    // example, with widths [100, 80] and a horizontal offset of 30, column 2 starts at 180 - 30 =
    // 150. Array's operator[] gives 0 for an index out of range, so a cell outside the grid gets
    // zero size.
    const int x = columnStart (column) - (int) horizontalBar.getCurrentRangeStart();
    const int y = rowStart (row) - (int) verticalBar.getCurrentRangeStart();
    return { x, y, colWidths[column], rowHeights[row] };
}

bool EditableTable::getCellAt (juce::Point<int> position, int& column, int& row) const
{
    if (numRows == 0 || numColumns == 0 || ! getVisibleArea().contains (position))
        return false;

    // Adding the scroll offsets turns table coordinates into content coordinates.
    const int x = position.x + (int) horizontalBar.getCurrentRangeStart();
    const int y = position.y + (int) verticalBar.getCurrentRangeStart();

    // A point past the last column, which happens when the content is narrower than the visible
    // area, falls back to the last column. For example, widths [100, 80] and x = 250 give column
    // 1.
    column = numColumns - 1;

    for (int c = 0, left = 0; c < numColumns; left += colWidths[c++])
        if (x < left + colWidths[c])
        {
            column = c;
            break;
        }

    row = numRows - 1;

    for (int r = 0, top = 0; r < numRows; top += rowHeights[r++])
        if (y < top + rowHeights[r])
        {
            row = r;
            break;
        }

    return true;
}

void EditableTable::scrollToFit()
{
    if (getLabel (currentRow, currentColumn) == nullptr)
        return;

    // The view moves only as far as needed. If the cell starts left of the view, its left edge is
    // aligned with the view's left; if it ends beyond the right, its right edge is aligned with
    // the view's right. For example, with visibleWidth 200, offset 0 and a cell spanning 180 to
    // 280, the new start is 80.
    const int left = columnStart (currentColumn), right = left + colWidths[currentColumn];
    const int top = rowStart (currentRow), bottom = top + rowHeights[currentRow];
    const int sx = (int) horizontalBar.getCurrentRangeStart(), sy = (int) verticalBar.getCurrentRangeStart();

    if (left < sx)
        horizontalBar.setCurrentRangeStart (left, juce::dontSendNotification);
    else if (right > sx + visibleWidth)
        horizontalBar.setCurrentRangeStart (right - visibleWidth, juce::dontSendNotification);

    if (top < sy)
        verticalBar.setCurrentRangeStart (top, juce::dontSendNotification);
    else if (bottom > sy + visibleHeight)
        verticalBar.setCurrentRangeStart (bottom - visibleHeight, juce::dontSendNotification);

    // The bars were moved without notice, so scrollBarMoved does not run and the repaint has to be
    // asked for here.
    repaint();
}

//==============================================================================
void EditableTable::paint (juce::Graphics& g)
{
    const int sx = (int) horizontalBar.getCurrentRangeStart(), sy = (int) verticalBar.getCurrentRangeStart();

    {
        const juce::Graphics::ScopedSaveState visible (g);
        // Cells are clipped to the visible area, so they never draw under the bars.
        g.reduceClipRegion (getVisibleArea());
        g.fillAll (cellColours.background);

        for (int r = 0, top = 0; r < numRows; top += rowHeights[r++])
        {
            const int h = rowHeights[r], y = top - sy;

            // Rows and columns that lie wholly outside the view are skipped without being painted.
            if (y + h <= 0 || y >= visibleHeight)
                continue;

            for (int c = 0, left = 0; c < numColumns; left += colWidths[c++])
            {
                const int w = colWidths[c], x = left - sx;

                if (x + w <= 0 || x >= visibleWidth)
                    continue;

                // Each cell gets its own origin and clip, so the label paints at (0, 0) at the
                // size calculate() gave it.
                const juce::Graphics::ScopedSaveState cell (g);
                g.setOrigin (x, y);
                g.reduceClipRegion (0, 0, w, h);

                if (auto* label = getLabel (r, c))
                    label->paint (g);

                g.setColour (lineColour);
                g.drawVerticalLine (w - 1, 0.0f, (float) h);
                const float dashes[] = { 2.0f, 2.0f };
                // The bottom grid line is dashed 2 on, 2 off and sits half a pixel up, so the
                // 1-pixel line falls inside the cell's last pixel row.
                g.drawDashedLine ({ 0.0f, (float) h - 0.5f, (float) w, (float) h - 0.5f }, dashes, 2, 1.0f);
            }
        }
    }

    // The border is drawn after the saved state is restored, so the cells' clip does not cut it
    // off.
    g.setColour (lineColour);
    g.drawRect (getVisibleArea(), 1);
}

void EditableTable::resized()
{
    // Only the visible sizes follow a resize. The bars' bounds and ranges change only when
    // calculate() is called again.
    visibleWidth = juce::jmax (0, getWidth() - (verticalShown ? scrollBarThickness : 0));
    visibleHeight = juce::jmax (0, getHeight() - (horizontalShown ? scrollBarThickness : 0));
}

// Painting reads the bars' current positions, so a repaint is all that a scroll needs.
void EditableTable::scrollBarMoved (juce::ScrollBar*, double) { repaint(); }

//==============================================================================
void EditableTable::mouseDown (const juce::MouseEvent& e)
{
    pressed = false;
    dragging = false;

    int column = 0, row = 0;

    // A press outside the visible area leaves `pressed` false, so no drag can start from it.
    if (! getCellAt (e.getPosition(), column, row))
        return;

    const bool wasCurrent = column == currentColumn && row == currentRow;

    // This is recorded only on the first click of a sequence, so a double-click sees whether the
    // cell was already current before that first click.
    if (e.getNumberOfClicks() <= 1)
        currentBeforeClicks = wasCurrent;

    if (! wasCurrent)
    {
        // The listener can refuse the move. A refused press also leaves `pressed` false, which
        // blocks a drag.
        if (listener != nullptr && ! listener->tableCellWillChange (this, column, row))
            return;

        setCurrent (row, column, false);

        if (listener != nullptr)
            listener->tableCellChanged (this, column, row);
    }

    // A drag can start only after a press that landed on a cell and was not refused.
    pressed = true;
    lastDragPosition = e.getPosition();
}

void EditableTable::mouseUp (const juce::MouseEvent&)
{
    stopDragScrolling();
    pressed = false;
    dragging = false;
}

void EditableTable::mouseDoubleClick (const juce::MouseEvent& e)
{
    int column = 0, row = 0;

    // Only a cell that was current before the double-click began opens its editor: the first
    // click of a double-click on another cell just chooses it.
    if (editable && currentBeforeClicks && getCellAt (e.getPosition(), column, row) && column == currentColumn
        && row == currentRow)
        editCurrentCell();
}

void EditableTable::editCurrentCell()
{
    auto* label = getLabel (currentRow, currentColumn);

    // Only one editor is open at a time.
    if (! editable || label == nullptr || editingLabel != nullptr)
        return;

    editingLabel = label;
    // The label becomes a child at the cell's current on-screen place until modalLabelEndEditing
    // removes it.
    label->setBounds (getCellBounds (currentRow, currentColumn));
    addAndMakeVisible (label);
    label->openEditor();
}

bool EditableTable::modalLabelTextWillChange (ModalEditLabel* label, juce::String& text)
{
    // With no listener, any text is accepted. The listener may rewrite `text` before it is
    // applied.
    return listener == nullptr || listener->tableCellWillChange (this, text, label->getColumn(), label->getRow());
}

void EditableTable::modalLabelEndEditing (ModalEditLabel* label)
{
    // Once the label is no longer a child, paint() draws it again as an ordinary cell.
    removeChildComponent (label);

    if (label == editingLabel)
        editingLabel = nullptr;

    repaint();
}

//==============================================================================
void EditableTable::mouseDrag (const juce::MouseEvent& e)
{
    // The timer's scrolling reads this position.
    lastDragPosition = e.getPosition();

    // Once a drag is under way, further drag events only set the cursor: the standard one inside
    // the visible area and the no-drag one outside it.
    if (dragging)
    {
        setMouseCursor (getVisibleArea().contains (lastDragPosition) ? YCursors::getInstance()->getCurStandard()
                                                                     : YCursors::getInstance()->getCurNoDrag());
        return;
    }

    if (! draggable || ! pressed || ! e.mouseWasDraggedSinceMouseDown())
        return;

    // A drag needs a DragAndDropContainer among the table's parents.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    auto* label = getLabel (currentRow, currentColumn);

    if (container == nullptr || label == nullptr)
        return;

    dragging = true;
    const auto picture = prepareDrag();
    // This offset keeps the image at the cell's place relative to the pointer. A cell at (100, 32)
    // pressed at (130, 40) gives (-30, -8).
    const auto offset = getCellBounds (currentRow, currentColumn).getPosition() - e.getMouseDownPosition();
    startTimer (autoScrollPeriodMs);
    container->startDragging (dragDescription, dragComponent.get(), juce::ScaledImage (picture), false, &offset,
                              &e.source);
}

juce::Image EditableTable::prepareDrag()
{
    auto* label = getLabel (currentRow, currentColumn);
    const int w = label != nullptr ? juce::jmax (1, label->getWidth()) : 1;
    const int h = label != nullptr ? juce::jmax (1, label->getHeight()) : 1;
    // The picture is at least 1 by 1 and cleared to transparent, so it stays valid for a
    // zero-sized or missing label.
    juce::Image picture (juce::Image::ARGB, w, h, true);

    if (label != nullptr)
    {
        juce::Graphics g (picture);
        label->paint (g);
    }

    picture.multiplyAllAlphas (dragImageOpacity);
    // The old drag component is replaced here, and isInterestedInDragSource accepts only this new
    // one.
    dragComponent = std::make_unique<DnDCompTable> (this, dragDescription);
    return picture;
}

void EditableTable::mouseExit (const juce::MouseEvent&) { stopDragScrolling(); }

void EditableTable::stopDragScrolling()
{
    // This does not clear `dragging`; the callers that end a drag do that themselves.
    stopTimer();
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void EditableTable::timerCallback()
{
    // The timer keeps running only while a drag lasts and stops itself once the drag is over.
    if (dragging)
        autoScrollFor (lastDragPosition);
    else
        stopTimer();
}

void EditableTable::autoScrollFor (juce::Point<int> p)
{
    // The scroll direction depends only on which side of the visible area the pointer is on. For
    // example, with visibleWidth 300, x = -5 gives -48, x = 310 gives +48, and a point inside
    // gives 0.
    const int dx = p.x < 0 ? -autoScrollStepX : (p.x >= visibleWidth ? autoScrollStepX : 0);
    const int dy = p.y < 0 ? -autoScrollStepY : (p.y >= visibleHeight ? autoScrollStepY : 0);

    if (dx != 0)
        horizontalBar.setCurrentRangeStart (horizontalBar.getCurrentRangeStart() + dx);

    // Beside a one-column list the pointer scrolls it too, by the horizontal step.
    if (dy != 0)
        verticalBar.setCurrentRangeStart (verticalBar.getCurrentRangeStart() + dy);
    else if (dx != 0)
        verticalBar.setCurrentRangeStart (verticalBar.getCurrentRangeStart() + dx);
}

void EditableTable::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (verticalShown)
    {
        // Each wheel event moves one 16-pixel step, whatever its size. While the vertical bar is
        // shown, horizontal wheel motion is ignored.
        if (wheel.deltaY != 0.0f)
            verticalBar.moveScrollbarInSteps (wheel.deltaY < 0.0f ? 1 : -1);

        return;
    }

    // Without a vertical bar, either wheel axis scrolls horizontally.
    const float value = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;

    if (value != 0.0f)
        horizontalBar.moveScrollbarInSteps (value < 0.0f ? 1 : -1);
}

//==============================================================================
bool EditableTable::isInterestedInDragSource (const SourceDetails& source)
{
    // Only a drag carrying this table's latest drag component and description is accepted, so
    // drags from other tables are refused.
    return dragComponent != nullptr && source.sourceComponent.get() == dragComponent.get()
           && source.description.toString() == dragDescription;
}

// The local position is in this table's coordinates, which is what autoScrollFor expects.
void EditableTable::itemDragMove (const SourceDetails& source) { lastDragPosition = source.localPosition.toInt(); }

// The pointer may leave the table while it drags a cell: the scrolling goes on until the release.
void EditableTable::itemDragExit (const SourceDetails&) {}

void EditableTable::itemDropped (const SourceDetails& source)
{
    // Scrolling and the drag state end on every drop, including drops from sources the table does
    // not accept.
    stopDragScrolling();
    dragging = false;

    if (! isInterestedInDragSource (source))
        return;

    int column = 0, row = 0;

    if (! getCellAt (source.localPosition.toInt(), column, row))
        return;

    // A drop outside the visible area or on the cell being dragged does not reach the listener.
    // The listener is given the target cell first and then the source.
    if ((column != currentColumn || row != currentRow) && listener != nullptr)
        listener->tableCellDropped (this, column, row, currentColumn, currentRow);

    repaint();
}
