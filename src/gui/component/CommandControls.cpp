// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "CommandControls.h"

#include "look/Palette.h"
#include "main/MidiControl.h"

namespace K390
{
namespace
{
// Period of the redraw timer while a flash or a learn blink is running.
constexpr int tickMs = 30;
constexpr int outline = 2; // pixels the highlight stands out around its control
} // namespace

// The single registry made by get() and cleared by its destructor; reset() lets the next get()
// start afresh.
CommandControls* CommandControls::instance = nullptr;

/** The outline drawn around a control while it is lit: an accent ring with a faint glow, over
    the control's parent, letting every click through. */
class CommandControls::Highlight : public juce::Component
{
public:
    Highlight()
    {
        // The outline is drawn over its control, so it must not take that control's clicks or
        // keys.
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
    }

    void paint (juce::Graphics& g) override
    {
        // Inset by one pixel so the 1.5-pixel stroke stays inside the bounds.
        const auto r = getLocalBounds().toFloat().reduced (1.0f);
        g.setColour (Palette::accent.withAlpha (0.18f));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (Palette::accent);
        g.drawRoundedRectangle (r, 3.0f, 1.5f);
    }

    /** Stands over `control` in its parent, lit or not. */
    void show (juce::Component& control, bool lit)
    {
        auto* parent = control.getParentComponent();

        // A control without a parent has nowhere for the outline to stand, so it is hidden, as it
        // is when unlit.
        if (parent == nullptr || ! lit)
        {
            setVisible (false);
            return;
        }

        // Re-parented only when the control's parent has changed.
        if (getParentComponent() != parent)
            parent->addChildComponent (this);

        // Two pixels out on each side: a 40 x 20 control gets a 44 x 24 outline.
        setBounds (control.getBounds().expanded (outline));
        setVisible (true);
        // Raised above its siblings without taking the keyboard focus.
        toFront (false);
    }
};

/** Opens the MIDI learn menu on a right-click of its control. */
class CommandControls::RightClick : public juce::MouseListener
{
public:
    RightClick (CommandControls& o, int c) : owner (o), command (c) {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Only a pop-up click (a right-click, for instance) opens the menu; other presses go on to
        // the control.
        if (! e.mods.isPopupMenu())
            return;

        // The SafePointer yields null if the control is deleted while the menu is open. The
        // callback goes through `instance`, not `owner`, since the registry may have been reset by
        // then.
        juce::Component::SafePointer<juce::Component> control (e.eventComponent);
        // Copied so that the callback does not refer to this listener, which a later attach() may
        // delete.
        const int id = command;
        owner.learnMenu (id).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (e.eventComponent),
                                            [control, id] (int item)
                                            {
                                                if (instance != nullptr)
                                                    instance->performLearnItem (item, id, control.getComponent());
                                            });
    }

private:
    CommandControls& owner;
    const int command;
};

/** Escape cancels a pending learn while its window has the keys. */
class CommandControls::EscapeKey : public juce::KeyListener
{
public:
    explicit EscapeKey (CommandControls& o) : owner (o) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        // Escape is consumed only while a learn is pending; otherwise the key passes on.
        if (key != juce::KeyPress::escapeKey || owner.midiControl == nullptr
            || owner.midiControl->getLearningCommand() == 0)
            return false;

        owner.midiControl->cancelLearn();
        return true;
    }

private:
    CommandControls& owner;
};

//==============================================================================
CommandControls& CommandControls::get()
{
    // Created on first use, on the message thread only.
    JUCE_ASSERT_MESSAGE_THREAD

    if (instance == nullptr)
        instance = new CommandControls();

    return *instance;
}

void CommandControls::reset() { delete instance; }

CommandControls::~CommandControls()
{
    // Drops the change listener and leaves learnCommand at 0 before the entries go.
    setMidiControl (nullptr);
    watchEscape (nullptr);

    // Detaches each right-click listener from its live control before the listener is destroyed
    // along with the entries.
    for (auto& e : entries)
        if (e.control != nullptr && e.rightClick != nullptr)
            e.control->removeMouseListener (e.rightClick.get());

    entries.clear();

    // Clears the static pointer only when this object is the registered one.
    if (instance == this)
        instance = nullptr;
}

//==============================================================================
void CommandControls::add (juce::Component& control, int commandId)
{
    // Entries whose controls have been deleted are dropped first.
    purge();

    // A control added again only takes the new command; its right-click listener is left as it is.
    if (auto* e = find (control))
    {
        e->command = commandId;
        return;
    }

    Entry e;
    e.control = &control;
    e.command = commandId;
    entries.push_back (std::move (e));
    update();
}

void CommandControls::attach (juce::Component& control, int commandId)
{
    add (control, commandId);
    // Never null here, since add() just made sure there is an entry.
    auto* e = find (control);

    // The old listener is removed so that one right-click opens only one menu.
    if (e->rightClick != nullptr)
        control.removeMouseListener (e->rightClick.get());

    e->rightClick = std::make_unique<RightClick> (*this, commandId);
    control.addMouseListener (e->rightClick.get(), false);
}

void CommandControls::remove (juce::Component& control)
{
    // add() keeps one entry per control, so the first match is the only one.
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (it->control.getComponent() != &control)
            continue;

        if (it->rightClick != nullptr)
            control.removeMouseListener (it->rightClick.get());

        entries.erase (it);
        return;
    }
}

void CommandControls::purge()
{
    // A SafePointer becomes null when its control is deleted, which marks the entry as dead.
    entries.erase (
        std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.control == nullptr; }),
        entries.end());
}

CommandControls::Entry* CommandControls::find (const juce::Component& control)
{
    for (auto& e : entries)
        if (e.control.getComponent() == &control)
            return &e;

    return nullptr;
}

const CommandControls::Entry* CommandControls::find (const juce::Component& control) const
{
    for (const auto& e : entries)
        if (e.control.getComponent() == &control)
            return &e;

    return nullptr;
}

juce::Array<juce::Component*> CommandControls::controlsFor (int commandId)
{
    purge();
    juce::Array<juce::Component*> found;

    // The live controls bound to the command, in the order they were added.
    for (const auto& e : entries)
        if (e.command == commandId)
            found.add (e.control.getComponent());

    return found;
}

//==============================================================================
void CommandControls::flash (int commandId)
{
    purge();
    // The end of the flash, on a counter that may wrap; update() compares it by signed difference.
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) flashMs;
    bool any = false;

    for (auto& e : entries)
    {
        // Controls that are not showing do not flash. After purge() each control pointer is
        // non-null.
        if (e.command != commandId || ! e.control->isShowing())
            continue;

        e.flashUntil = until;
        any = true;
    }

    // update() lights the outlines and starts the timer.
    if (any)
        update();
}

bool CommandControls::isHighlighted (const juce::Component& control) const
{
    const auto* e = find (control);
    return e != nullptr && e->highlight != nullptr && e->highlight->isVisible();
}

bool CommandControls::isLearning (const juce::Component& control) const
{
    const auto* e = find (control);
    return e != nullptr && learningCommand != 0 && e->command == learningCommand;
}

void CommandControls::update()
{
    const auto now = juce::Time::getMillisecondCounter();
    // The blink is lit for the first blinkMs after a learn starts, dark for the next blinkMs, and
    // so on.
    const bool blinkLit = ((now - learnStarted) / (juce::uint32) blinkMs) % 2 == 0;
    bool animating = false;

    for (auto& e : entries)
    {
        if (e.control == nullptr)
            continue;

        // The signed difference survives the counter's wrap: with flashUntil 5 and now 0xFFFFFFFE
        // it is 7, still flashing.
        const bool flashing = e.flashUntil != 0 && (juce::int32) (e.flashUntil - now) > 0;
        const bool learning = learningCommand != 0 && e.command == learningCommand;

        // An expired flash is reset to 0 so that later ticks skip it.
        if (! flashing)
            e.flashUntil = 0;

        animating = animating || flashing || learning;
        const bool lit = flashing || (learning && blinkLit);

        // An outline is made only when it is first needed, and kept for later flashes.
        if (lit && e.highlight == nullptr)
            e.highlight = std::make_unique<Highlight>();

        if (e.highlight != nullptr)
            e.highlight->show (*e.control, lit && e.control->isShowing());
    }

    // The timer runs only while something flashes or blinks, and is stopped otherwise.
    if (animating && ! isTimerRunning())
        startTimer (tickMs);
    else if (! animating)
        stopTimer();
}

void CommandControls::timerCallback()
{
    // Each tick drops deleted controls before redrawing.
    purge();
    update();
}

//==============================================================================
void CommandControls::setMidiControl (MidiControl* control)
{
    // The change listener moves from the old MIDI control to the new one.
    if (midiControl != nullptr)
        midiControl->removeChangeListener (this);

    midiControl = control;

    if (midiControl != nullptr)
        midiControl->addChangeListener (this);

    // Brings the learn state and the outlines in line with the new MIDI control at once.
    learningChanged();
}

void CommandControls::changeListenerCallback (juce::ChangeBroadcaster*) { learningChanged(); }

void CommandControls::learningChanged()
{
    const int now = midiControl != nullptr ? midiControl->getLearningCommand() : 0;

    if (now != learningCommand)
    {
        learningCommand = now;
        // The start time is reset on each change, so a new blink begins lit.
        learnStarted = juce::Time::getMillisecondCounter();

        // Once no learn is pending, Escape is no longer watched.
        if (now == 0)
            watchEscape (nullptr);
    }

    update();
}

void CommandControls::watchEscape (juce::Component* from)
{
    // Unhooked from the previous window before a new one is chosen.
    if (escapeWindow != nullptr && escape != nullptr)
        escapeWindow->removeKeyListener (escape.get());

    // The key listener goes on the top-level window of the control that started the learn.
    escapeWindow = from != nullptr ? from->getTopLevelComponent() : nullptr;

    if (escapeWindow == nullptr)
        return;

    // One EscapeKey object is made and reused for every window.
    if (escape == nullptr)
        escape = std::make_unique<EscapeKey> (*this);

    escapeWindow->addKeyListener (escape.get());
}

//==============================================================================
void CommandControls::addLearnItems (juce::PopupMenu& menu, int commandId) const
{
    const bool available = midiControl != nullptr;

    // While this command is learning, the menu offers only the cancel item.
    if (available && midiControl->getLearningCommand() == commandId)
    {
        menu.addItem (cancelLearnItem,
                      midiControl->isLearningHold() ? "Cancel MIDI Learn (hold)" : "Cancel MIDI Learn");
        return;
    }

    // Without a MIDI control both learn items are shown disabled.
    menu.addItem (learnItem, "Learn MIDI", available);
    menu.addItem (learnHoldItem, "Learn MIDI (hold)", available);
}

bool CommandControls::performLearnItem (int item, int commandId, juce::Component* from)
{
    // Answers false for items that are not its own, so a caller sharing the menu can handle the
    // rest.
    if (item != learnItem && item != learnHoldItem && item != cancelLearnItem)
        return false;

    // Its own item without a MIDI control is consumed but does nothing.
    if (midiControl == nullptr)
        return true;

    if (item == cancelLearnItem)
    {
        midiControl->cancelLearn();
        return true;
    }

    midiControl->learn (commandId, item == learnHoldItem);
    // Called directly so the blink starts without waiting for the change broadcast.
    learningChanged();
    watchEscape (from);
    return true;
}

juce::PopupMenu CommandControls::learnMenu (int commandId) const
{
    juce::PopupMenu menu;
    // The menu holds only the learn items, and the cancel item while this command is learning.
    addLearnItems (menu, commandId);
    return menu;
}

} // namespace K390
