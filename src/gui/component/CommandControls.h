// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace K390
{
class MidiControl;

/** Which controls on screen stand for which of the application's commands, so that a command
    carried out from elsewhere (a foot switch) shows on the control it moved.

    A control registers with the command it stands for (weak reference: a control deleted
    without unregistering is simply forgotten). flash() lights every registered control of a
    command that is on screen for flashMs; while a command waits for MIDI learn its controls
    blink, and Escape in their window cancels the learn.

    It also gives registered controls the right-click menu of MIDI learn (attach()), acting on
    the MidiControl set with setMidiControl().

    One registry for the application (get()), made on first use and deleted at shut-down.
    Message thread only.
*/
class CommandControls : private juce::Timer, private juce::ChangeListener, public juce::DeletedAtShutdown
{
public:
    static constexpr int flashMs = 150;
    static constexpr int blinkMs = 350;

    /** The menu items attach() and addLearnItems() add, from this id up. */
    static constexpr int learnItem = 0x4d00, learnHoldItem = 0x4d01, cancelLearnItem = 0x4d02;

    static CommandControls& get();

    /** Deletes the registry if there is one (tests start afresh). */
    static void reset();

    ~CommandControls() override;

    //==============================================================================
    /** Registers `control` as a control of `commandId`. A control may stand for one command. */
    void add (juce::Component& control, int commandId);

    /** Registers `control` and gives it the right-click menu of MIDI learn for `commandId`. */
    void attach (juce::Component& control, int commandId);

    /** Forgets `control` (and takes its menu off it). */
    void remove (juce::Component& control);

    /** The live controls of `commandId`. */
    juce::Array<juce::Component*> controlsFor (int commandId);

    /** Lights each control of `commandId` that is on screen for flashMs. */
    void flash (int commandId);

    /** Whether `control` shows a highlight now (a flash, or lit in its learn blink). */
    bool isHighlighted (const juce::Component& control) const;

    /** Whether `control` is the control of a command waiting for MIDI learn. */
    bool isLearning (const juce::Component& control) const;

    //==============================================================================
    /** The MIDI control the menus act on and whose pending learn the controls show; null for none.
        Not owned: set it to null before it goes. */
    void setMidiControl (MidiControl* control);
    MidiControl* getMidiControl() const noexcept { return midiControl; }

    /** Adds the MIDI learn items of `commandId` to `menu`: "Learn MIDI" and "Learn MIDI (hold)",
        or "Cancel MIDI Learn" while this command waits for one. Disabled without a MIDI control. */
    void addLearnItems (juce::PopupMenu& menu, int commandId) const;

    /** Carries out a menu item addLearnItems() added, for `commandId`, started from `from` (the
        control right-clicked: its window hears Escape). False for any other item. */
    bool performLearnItem (int item, int commandId, juce::Component* from = nullptr);

    /** The right-click menu attach() shows on the control of `commandId`. */
    juce::PopupMenu learnMenu (int commandId) const;

private:
    CommandControls() = default;

    class Highlight;
    class RightClick;
    class EscapeKey;

    struct Entry
    {
        juce::Component::SafePointer<juce::Component> control;
        int command = 0;
        std::unique_ptr<Highlight> highlight;
        std::unique_ptr<RightClick> rightClick;
        juce::uint32 flashUntil = 0;
    };

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void learningChanged();
    void update();
    void purge();
    Entry* find (const juce::Component& control);
    const Entry* find (const juce::Component& control) const;
    void watchEscape (juce::Component* from);

    std::vector<Entry> entries;
    MidiControl* midiControl = nullptr;
    int learningCommand = 0;
    juce::uint32 learnStarted = 0;
    std::unique_ptr<EscapeKey> escape;
    juce::Component::SafePointer<juce::Component> escapeWindow;

    static CommandControls* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandControls)
};

/** A button that leaves right-clicks to the menus its owner gives it: a right-click neither
    presses, toggles nor clicks it (mouse listeners still hear it). */
template <class ButtonType>
class LeftClickButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            ButtonType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            ButtonType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            ButtonType::mouseUp (e);
    }
};

} // namespace K390
