// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ModalEditLabel.h"
#include "ScrollBarEx.h"

class EditableTable;

/** Hears a table's choices, renames and drops. Message thread. */
class EditableTableListener
{
public:
    virtual ~EditableTableListener() = default;

    /** May the current cell move to (column, row)? */
    virtual bool tableCellWillChange (EditableTable*, int /*column*/, int /*row*/) { return true; }

    /** The current cell moved to (column, row) by the user (or by setCurrent with notice). */
    virtual void tableCellChanged (EditableTable*, int /*column*/, int /*row*/) {}

    /** May the text of cell (column, row) become `text`? The listener may change `text`. */
    virtual bool tableCellWillChange (EditableTable*, juce::String& /*text*/, int /*column*/, int /*row*/)
    {
        return true;
    }

    /** The current cell (fromColumn, fromRow) was dropped on another cell (toColumn, toRow). */
    virtual void tableCellDropped (EditableTable*, int /*toColumn*/, int /*toRow*/, int /*fromColumn*/, int /*fromRow*/)
    {
    }
};

/** The component a drag out of a table carries; its description names what it is. */
class DragAndDropComponent : public juce::Component
{
public:
    explicit DragAndDropComponent (const juce::String& d) : description (d) {}

    const juce::String& getDescription() const noexcept { return description; }

private:
    juce::String description;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragAndDropComponent)
};

/** A drag out of an EditableTable: it knows the table it came from. */
class DnDCompTable : public DragAndDropComponent
{
public:
    DnDCompTable (EditableTable* t, const juce::String& d) : DragAndDropComponent (d), table (t) {}

    EditableTable* getTable() const noexcept { return table; }

private:
    EditableTable* table;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DnDCompTable)
};

/** A scrollable grid of editable text cells with a current cell, in-place renaming after a
    double-click, and drag and drop of the current cell onto another cell of the same table with
    automatic scrolling while dragging.

    The owner sets the configuration and then calls calculate(), which builds the cells. Cell
    (column c, row r) has the number c * rows + r: numbers run down the columns. The table draws
    its cells itself; a cell's label is its child only while it is being edited. Message thread.
*/
class EditableTable : public juce::Component,
                      public juce::DragAndDropTarget,
                      private juce::ScrollBar::Listener,
                      private ModalEditLabelListener,
                      private juce::Timer
{
public:
    /** The description of a drag out of a table. */
    static constexpr const char* dragDescription = "P4ED_DND_TABLE";
    static constexpr int scrollBarThickness = 16;
    static constexpr int autoScrollPeriodMs = 64;
    static constexpr int autoScrollStepX = 48;
    static constexpr int autoScrollStepY = 32;
    static constexpr float dragImageOpacity = 0.6f;

    EditableTable();
    ~EditableTable() override;

    //==============================================================================
    // Configuration: set before calculate().

    void setNumRows (int n) noexcept { numRows = juce::jmax (0, n); }
    void setNumColumns (int n) noexcept { numColumns = juce::jmax (0, n); }
    int getNumRows() const noexcept { return numRows; }
    int getNumColumns() const noexcept { return numColumns; }

    void setVerticalBarShown (bool s) noexcept { verticalShown = s; }
    void setHorizontalBarShown (bool s) noexcept { horizontalShown = s; }
    bool isVerticalBarShown() const noexcept { return verticalShown; }
    bool isHorizontalBarShown() const noexcept { return horizontalShown; }

    /** Sets the width of `column`, or of every column for -1. */
    void setColWidth (int width, int column);
    /** Sets the height of `row`, or of every row for -1. */
    void setRowHeight (int height, int row);
    int getColWidth (int column) const noexcept { return colWidths[column]; }
    int getRowHeight (int row) const noexcept { return rowHeights[row]; }

    void setEditable (bool e) noexcept { editable = e; }
    void setDraggable (bool d) noexcept { draggable = d; }
    void setNumbered (bool n) noexcept { numbered = n; }
    bool isEditable() const noexcept { return editable; }
    bool isDraggable() const noexcept { return draggable; }
    bool isNumbered() const noexcept { return numbered; }

    /** The editor's limit; -1 keeps the label's own (24). */
    void setMaximumTextLength (int n) noexcept { maximumTextLength = n; }
    /** The editor's characters; empty keeps the label's own (the name characters). */
    void setAllowedCharacters (const juce::String& s) { allowedCharacters = s; }

    void setLineColour (juce::Colour c) noexcept { lineColour = c; }
    void setCellColours (const ModalEditLabel::Colours& c) noexcept { cellColours = c; }

    /** Not owned; null for none. */
    void setListener (EditableTableListener* l) noexcept { listener = l; }
    EditableTableListener* getListener() const noexcept { return listener; }

    //==============================================================================
    /** (Re)builds the cells and the scroll bars from the configuration. */
    void calculate();

    /** The text of a cell; outside the grid nothing happens (or the text is empty). */
    void setTextAt (int row, int column, const juce::String& text);
    juce::String getTextAt (int row, int column) const;

    /** Makes cell (row, column) current; with `notify` the listener hears of it. Cells outside
        the grid are ignored. */
    void setCurrent (int row, int column, bool notify);
    int getCurrentRow() const noexcept { return currentRow; }
    int getCurrentColumn() const noexcept { return currentColumn; }

    /** Scrolls, without notice, so that the current cell is wholly visible. */
    void scrollToFit();

    /** The cell's label, or null outside the grid. */
    ModalEditLabel* getLabel (int row, int column) const;

    /** The cell under `position` (table coordinates, scrolling included), clamped into the
        grid; false outside the visible area or for an empty grid. */
    bool getCellAt (juce::Point<int> position, int& column, int& row) const;

    /** The cell's place in the table's coordinates, scrolling included. */
    juce::Rectangle<int> getCellBounds (int row, int column) const;

    /** The area the cells are seen in (the table less the shown bars). */
    juce::Rectangle<int> getVisibleArea() const noexcept { return { 0, 0, visibleWidth, visibleHeight }; }
    int getTotalWidth() const noexcept { return totalWidth; }
    int getTotalHeight() const noexcept { return totalHeight; }

    ScrollBarEx& getVerticalBar() noexcept { return verticalBar; }
    ScrollBarEx& getHorizontalBar() noexcept { return horizontalBar; }

    /** Opens the editor of the current cell, as a double-click on it does in an editable table. */
    void editCurrentCell();

    /** The label whose editor is open, or null. */
    ModalEditLabel* getEditingLabel() const noexcept { return editingLabel; }

    /** One step of the scrolling while a drag is at `position` (table coordinates): horizontally
        and vertically towards the side the pointer left the visible area by. */
    void autoScrollFor (juce::Point<int> position);

    /** Makes a new component for a drag of the current cell (replacing the one of the last drag)
        and answers the drag image: the current cell, 60 % opaque. */
    juce::Image prepareDrag();

    /** The component the last drag carried, or null before any. */
    DnDCompTable* getDragComponent() const noexcept { return dragComponent.get(); }

    /** Whether a drag out of this table is under way. */
    bool isDragging() const noexcept { return dragging; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    bool isInterestedInDragSource (const SourceDetails& source) override;
    void itemDragMove (const SourceDetails& source) override;
    void itemDragExit (const SourceDetails& source) override;
    void itemDropped (const SourceDetails& source) override;

protected:
    /** Makes the label of a cell; subclasses make their own kinds. */
    virtual ModalEditLabel* createEditLabel (int row, int column);

private:
    void scrollBarMoved (juce::ScrollBar* bar, double newStart) override;
    bool modalLabelTextWillChange (ModalEditLabel* label, juce::String& text) override;
    void modalLabelEndEditing (ModalEditLabel* label) override;
    void timerCallback() override;

    void stopDragScrolling();
    int columnStart (int column) const;
    int rowStart (int row) const;
    void ensureSizes();

    int numRows = 0, numColumns = 0;
    bool verticalShown = false, horizontalShown = false;
    juce::Array<int> rowHeights, colWidths;
    bool editable = true, draggable = true, numbered = true;
    int maximumTextLength = -1;
    juce::String allowedCharacters;
    juce::Colour lineColour{ 0xffff9b00 };
    ModalEditLabel::Colours cellColours;
    EditableTableListener* listener = nullptr;

    juce::OwnedArray<juce::OwnedArray<ModalEditLabel>> cells;
    int currentColumn = 0, currentRow = 0;
    bool currentBeforeClicks = false;
    int defaultWidth = 100, defaultHeight = 16;
    ModalEditLabel* editingLabel = nullptr;
    int totalWidth = 0, totalHeight = 0, visibleWidth = 0, visibleHeight = 0;
    bool pressed = false, dragging = false;
    juce::Point<int> lastDragPosition;
    std::unique_ptr<DnDCompTable> dragComponent;

    ScrollBarEx verticalBar{ true }, horizontalBar{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableTable)
};
