// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** The transport's plain keys (Space, Home, R, L, [, ], -, +, T, K ...) answered wherever the
    keyboard focus is in `window`, except while a text field is being typed into.

    The framework gives a key to the focused component first, so a knob, a list or a table would
    take Space or Home for itself. This puts a key listener in front of whichever component of
    the window has the focus (listeners are asked before the component itself) and hands the keys
    that `commands` maps to a transport command straight to that command; every other key goes on
    as before. Message thread. */
class TransportKeys : private juce::FocusChangeListener, private juce::KeyListener
{
public:
    TransportKeys (juce::Component& window, juce::ApplicationCommandManager& commands);
    ~TransportKeys() override;

    /** Whether a key now reaching `focused` is the transport's: false inside a text field. */
    static bool takesKeysFrom (const juce::Component* focused);

    /** The transport command `key` stands for; 0 for none. */
    int transportCommandFor (const juce::KeyPress& key) const;

private:
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    juce::Component& window;
    juce::ApplicationCommandManager& commands;
    juce::Component::SafePointer<juce::Component> listenedTo;
};

} // namespace K390
