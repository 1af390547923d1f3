// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MidiControlWindow.h"

#include "gui/component/KeyboardFocus.h"
#include "look/Palette.h"
#include "main/MidiControl.h"

namespace K390
{
namespace
{
// Sizes in pixels: the list is 12 + 240 + 12 + 56 = 320 high.
constexpr int width = 600, rowHeight = 24, tableHeight = 240, hintHeight = 56, margin = 12;

/** The button of a cell: Remove, or a controller's Momentary / Toggle. */
class CellButton : public juce::TextButton
{
public:
    CellButton()
    {
        // Clicking Remove or a press button leaves the keyboard focus where it was.
        setWantsKeyboardFocus (false);
        setColour (juce::TextButton::buttonColourId, Palette::panelRaised);
        setColour (juce::TextButton::textColourOffId, Palette::textPrimary);
    }

    // The row this button acts on; it is rewritten each time the table hands the button back, and
    // the click reads it at click time.
    int row = -1;
};
} // namespace

MidiControlList::MidiControlList (MidiControl& m, juce::ApplicationCommandManager* c) : midi (m), commands (c)
{
    auto& header = table.getHeader();
    const int columnFlags = juce::TableHeaderComponent::visible;
    // Column ids come from Column, which starts at 1 because the header takes no id 0. A maximum
    // width of -1 sets no limit, and the Remove column has no title.
    header.addColumn ("Port", portColumn, 140, 50, -1, columnFlags);
    header.addColumn ("Message", messageColumn, 120, 50, -1, columnFlags);
    header.addColumn ("Action", actionColumn, 150, 50, -1, columnFlags);
    header.addColumn ("Press", pressColumn, 96, 50, -1, columnFlags);
    header.addColumn ({}, removeColumn, 68, 50, -1, columnFlags);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, Palette::panelRaised);
    header.setColour (juce::TableHeaderComponent::textColourId, Palette::textSecondary);
    header.setColour (juce::TableHeaderComponent::outlineColourId, Palette::panelBorder);

    // The table reads its rows, cells and buttons through this object's TableListBoxModel
    // overrides.
    table.setModel (this);
    table.setRowHeight (rowHeight);
    table.setColour (juce::ListBox::backgroundColourId, Palette::list.background);
    table.setColour (juce::ListBox::outlineColourId, Palette::panelBorder);
    table.setOutlineThickness (1);
    addAndMakeVisible (table);

    hintLabel.setText (hint, juce::dontSendNotification);
    hintLabel.setFont (Palette::font (Palette::smallSize));
    hintLabel.setColour (juce::Label::textColourId, Palette::textSecondary);
    hintLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (hintLabel);

    setSize (width, margin + tableHeight + margin + hintHeight);
    // Registered before the first rebuild; the destructor removes it, so `midi` must outlive the
    // list.
    midi.addChangeListener (this);
    rebuild();
}

MidiControlList::~MidiControlList() { midi.removeChangeListener (this); }

// Any change of the MIDI control rebuilds every row from scratch.
void MidiControlList::changeListenerCallback (juce::ChangeBroadcaster*) { rebuild(); }

void MidiControlList::rebuild()
{
    // Each mapping gives up to two rows, tap first and then hold; a mapping with neither command
    // gives none. With mapping 0 tap-only and mapping 1 both, the rows are {0, tap}, {1, tap}, {1,
    // hold}.
    rows.clear();
    const auto& mappings = midi.getMap().getMappings();

    for (int i = 0; i < (int) mappings.size(); ++i)
    {
        if (mappings[(size_t) i].tapCommand != 0)
            rows.push_back ({ i, false });

        if (mappings[(size_t) i].holdCommand != 0)
            rows.push_back ({ i, true });
    }

    // updateContent makes the table ask again for the row count and for the components of the
    // visible cells.
    table.updateContent();
    table.repaint();
}

const MidiMapping* MidiControlList::mappingOf (int row) const
{
    // The rows follow the mappings a message later: a row may name one that went meanwhile.
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return nullptr;

    // Also null when the row's mapping index is no longer inside the mappings, so callers use this
    // as the guard before indexing either.
    const auto& mappings = midi.getMap().getMappings();
    const int index = rows[(size_t) row].mapping;
    return juce::isPositiveAndBelow (index, (int) mappings.size()) ? &mappings[(size_t) index] : nullptr;
}

juce::String MidiControlList::cellText (int row, int column) const
{
    if (mappingOf (row) == nullptr)
        return {};

    const auto& r = rows[(size_t) row];
    // mappingOf has already checked both the row and its mapping index.
    const auto& m = midi.getMap().getMappings()[(size_t) r.mapping];
    // A hold row shows the hold command and a tap row the tap command.
    const int command = r.hold ? m.holdCommand : m.tapCommand;

    switch (column)
    {
        case portColumn:
            // An empty port matches any port and is shown that way.
            return m.trigger.port.isEmpty() ? juce::String ("any port") : m.trigger.port;
        case messageColumn:
            return m.trigger.describe();
        case actionColumn:
        {
            const auto name = commands != nullptr ? commands->getNameOfCommand (command) : juce::String();
            // With no manager, or no name for the command, the number is shown in hex without a
            // prefix: command 0x2001 reads "Command 2001".
            return name.isNotEmpty() ? name : "Command " + juce::String::toHexString (command);
        }
        case pressColumn:
            // For a controller's tap row this text becomes the press button's label rather than
            // being painted.
            if (r.hold)
                return "hold";

            if (m.trigger.kind != MidiTrigger::Kind::controller)
                return "tap";

            return m.toggle ? "toggle" : "momentary";
        default:
            return {};
    }
}

void MidiControlList::removeRow (int row)
{
    if (mappingOf (row) == nullptr)
        return;

    const auto r = rows[(size_t) row];
    // The row is copied before the call, because the change broadcast rebuilds `rows`.
    midi.removeAction (r.mapping, r.hold);
}

void MidiControlList::toggleRow (int row)
{
    if (mappingOf (row) == nullptr)
        return;

    const auto r = rows[(size_t) row];
    const auto& m = midi.getMap().getMappings()[(size_t) r.mapping];

    // Only a controller's tap row can switch; hold rows and other triggers are ignored.
    if (! r.hold && m.trigger.kind == MidiTrigger::Kind::controller)
        midi.setToggle (r.mapping, ! m.toggle);
}

void MidiControlList::paintRowBackground (juce::Graphics& g, int, int, int height, bool selected)
{
    g.fillAll (selected ? Palette::resultList.selectedBackground : Palette::list.background);
    g.setColour (Palette::listLine);
    // A one-pixel line on the bottom row of each row separates it from the next, drawn across the
    // clip width.
    g.drawHorizontalLine (height - 1, 0.0f, (float) g.getClipBounds().getRight());
}

bool MidiControlList::hasButton (int row, int column) const
{
    const auto* m = mappingOf (row);

    if (m == nullptr)
        return false;

    // Every valid row has a Remove button; the Press column has one only for a controller's tap
    // row, which matches what toggleRow accepts.
    return column == removeColumn
           || (column == pressColumn && ! rows[(size_t) row].hold && m->trigger.kind == MidiTrigger::Kind::controller);
}

void MidiControlList::paintCell (juce::Graphics& g, int row, int column, int w, int h, bool)
{
    // A cell with a button paints nothing, because the button covers it.
    if (hasButton (row, column))
        return;

    g.setColour (Palette::list.text);
    g.setFont (Palette::font (Palette::labelSize));
    // The text is inset 6 px from the left and shortened with an ellipsis when it does not fit in
    // w - 10.
    g.drawText (cellText (row, column), 6, 0, w - 10, h, juce::Justification::centredLeft, true);
}

juce::Component* MidiControlList::refreshComponentForCell (int row, int column, bool, juce::Component* existing)
{
    // The table hands over ownership of `existing`, so a component that is not returned must be
    // deleted here.
    if (! hasButton (row, column))
    {
        delete existing;
        return nullptr;
    }

    auto* button = dynamic_cast<CellButton*> (existing);

    if (button == nullptr)
    {
        delete existing;
        button = new CellButton();
        const bool remove = column == removeColumn;
        // Whether the button removes or toggles is fixed when it is made; which row it acts on
        // comes from `row` at the moment of the click.
        button->onClick = [this, button, remove] { remove ? removeRow (button->row) : toggleRow (button->row); };
    }

    button->row = row;
    // The press button reads "momentary" or "toggle", taken from cellText.
    button->setButtonText (column == removeColumn ? juce::String ("Remove") : cellText (row, column));
    button->setTooltip (column == removeColumn ? juce::String ("Forget this action of the switch")
                                               : juce::String ("Momentary acts on each press, toggle on each change"));
    return button;
}

void MidiControlList::paint (juce::Graphics& g) { g.fillAll (Palette::panelBackground); }

void MidiControlList::resized()
{
    auto r = getLocalBounds().reduced (margin);
    table.setBounds (r.removeFromTop (tableHeight));
    // Leaves a 6 px gap between the table and the hint.
    r.removeFromTop (margin / 2);
    hintLabel.setBounds (r);
}

//==============================================================================
MidiControlWindow::MidiControlWindow (MidiControl& midi, juce::ApplicationCommandManager* commands)
    : YDialogWindow ("MIDI Control", true)
{
    auto content = std::make_unique<MidiControlList> (midi, commands);
    // A raw pointer kept before ownership passes to the window; it stays valid for as long as the
    // window owns the content.
    list = content.get();
    setBackgroundColour (Palette::panelBackground);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    // With `true` the window takes the list's size, and centreWithSize then uses that size.
    setContentOwned (content.release(), true);
    centreWithSize (getWidth(), getHeight());
}

void MidiControlWindow::show()
{
    // Over the main window, inside its screen, the first time; where the user left it after.
    if (! isVisible() && ! placed)
    {
        // Only the first show is centred; after that the window keeps the place where the user
        // left it.
        centreOnMainWindow (*this);
        placed = true;
    }

    setVisible (true);
    // Also brings a window that is already visible back to the front.
    toFront (true);
}

} // namespace K390
