// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Test runner for tests with windows: the test thread is the message thread, and X errors are
// ignored as the application does (JUCE installs its own handler only in a standalone app, and a
// bare X server without a window manager lacks the properties JUCE asks about).

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
int ignoreXIOError (Display*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    XSetIOErrorHandler (ignoreXIOError);

    // A window manager makes WM_STATE before any window appears, and JUCE reads a window's
    // iconified state only through an atom that existed when it started. This connection stays
    // open so that the server keeps the atom.
    auto* display = XOpenDisplay (nullptr);

    if (display != nullptr)
        XInternAtom (display, "WM_STATE", False);

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    if (display != nullptr)
        XCloseDisplay (display);

    return result;
}
