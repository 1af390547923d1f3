// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "YDialog.h"
#include "lib/MidiControlMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace K390
{
class MidiControl;

/** The list of Device > MIDI Control...: one row per mapped action (port or "any port", the
    message, the action, tap or hold), each with Remove; a controller's tap row switches between
    momentary and toggle. It follows the MIDI control's changes while it is shown. Message
    thread. */
class MidiControlList : public juce::Component, private juce::TableListBoxModel, private juce::ChangeListener
{
public:
    /** `midi` (not owned) must outlive the list; `commands` names the actions (null: their
        numbers). */
    MidiControlList (MidiControl& midi, juce::ApplicationCommandManager* commands);
    ~MidiControlList() override;

    enum Column
    {
        portColumn = 1,
        messageColumn,
        actionColumn,
        pressColumn,
        removeColumn
    };

    /** One row: a mapping and which of its actions. */
    struct Row
    {
        int mapping;
        bool hold;
    };

    const std::vector<Row>& getRows() const noexcept { return rows; }

    /** The text of a cell (the Remove column has none). */
    juce::String cellText (int row, int column) const;

    /** Removes the row's action (the whole mapping when it has no other). */
    void removeRow (int row);

    /** Switches a controller's tap row between momentary and toggle. */
    void toggleRow (int row);

    juce::TableListBox& getTable() noexcept { return table; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* hint =
        "Right-click a transport button of the jam (play, stop, rec, loop, count-in, the repeat switch for "
        "the speed trainer) or the tuner's tab, choose Learn MIDI, then press the foot switch or a key of "
        "the controller. Learn MIDI (hold) teaches what a switch does when held.";

private:
    int getNumRows() override { return (int) rows.size(); }
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void rebuild();
    bool hasButton (int row, int column) const;
    const MidiMapping* mappingOf (int row) const;

    MidiControl& midi;
    juce::ApplicationCommandManager* commands;
    std::vector<Row> rows;
    juce::TableListBox table;
    juce::Label hintLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControlList)
};

/** The window of MidiControlList: not modal, on top, hidden by its close button. */
class MidiControlWindow : public YDialogWindow
{
public:
    MidiControlWindow (MidiControl& midi, juce::ApplicationCommandManager* commands);

    /** Shows the window (centred the first time) and brings it to the front. */
    void show();

    void closeButtonPressed() override { setVisible (false); }

    MidiControlList& getList() noexcept { return *list; }

private:
    MidiControlList* list;
    bool placed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControlWindow)
};

} // namespace K390
