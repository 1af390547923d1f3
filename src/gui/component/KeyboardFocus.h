// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace K390
{

/** Gives `target` the keyboard focus as soon as its window is on screen and active, then runs
    `then` (to select a proposed name, say).

    A window that has just been shown is not viewable yet, and under a window manager it is not
    the active window yet either. The framework's grabKeyboardFocus() asks the display for the
    focus only while the window can take it, and otherwise leaves the focus where it was: the
    first keystrokes of a dialog went to the window behind it. This asks the window manager to
    activate the window and takes the focus once the display has given it, looking every 20 ms
    for up to two seconds. Message thread. */
void focusWhenShown (juce::Component& target, std::function<void()> then = {});

/** Until `window` goes, keys that reach it while `target` does not have the keyboard focus are
    passed to `target` (a dialog's name field, or its message box content). The framework gives a
    key to the focused component, or, while a dialog is modal, to the dialog's window when the
    focus is still outside it: without this, what the user typed before the focus arrived in the
    field was lost. Message thread. */
void forwardKeysWhileUnfocused (juce::Component& window, juce::Component& target);

/** A dialog has closed: the application's main window takes the keyboard focus back, with the
    component that had it before (without a window manager nobody else gives it back, and the
    shortcuts went nowhere). Message thread. */
void giveFocusBackToMainWindow();

/** Places `window` (a dialog about to be shown) centred on the application's main window, kept
    inside the screen that window is on; centred on the screen when there is no main window. */
void centreOnMainWindow (juce::Component& window);

} // namespace K390
