// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/component/TransportKeys.h"

#include "main/CommandIds.h"

namespace K390
{

TransportKeys::TransportKeys (juce::Component& w, juce::ApplicationCommandManager& c) : window (w), commands (c)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    window.addKeyListener (this);
    globalFocusChanged (juce::Component::getCurrentlyFocusedComponent());
}

TransportKeys::~TransportKeys()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeKeyListener (this);

    if (auto* c = listenedTo.getComponent())
        c->removeKeyListener (this);
}

bool TransportKeys::takesKeysFrom (const juce::Component* focused)
{
    // A label being edited gives the focus to its text editor, a child of the label.
    return dynamic_cast<const juce::TextEditor*> (focused) == nullptr;
}

int TransportKeys::transportCommandFor (const juce::KeyPress& key) const
{
    const auto id = commands.getKeyMappings()->findCommandForKeyPress (key);
    return CommandIds::isTransport (id) ? id : 0;
}

void TransportKeys::globalFocusChanged (juce::Component* focused)
{
    if (auto* previous = listenedTo.getComponent(); previous != nullptr && previous != &window)
        previous->removeKeyListener (this);

    listenedTo = nullptr;

    // Only components inside the window, never another window's (a dialog's fields), and not
    // the window itself, which has the listener already.
    if (focused != nullptr && focused != &window && window.isParentOf (focused) && takesKeysFrom (focused))
    {
        focused->addKeyListener (this);
        listenedTo = focused;
    }
}

bool TransportKeys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (! takesKeysFrom (origin))
        return false;

    const int id = transportCommandFor (key);

    if (id == 0)
        return false;

    commands.invokeDirectly (id, true);
    return true;
}

} // namespace K390
