// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "WindowManagerState.h"

// After the framework's headers: Xlib's macros (None, Status ...) would clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace QelTest
{

void setWindowManagerIconic (juce::Component& window, bool iconic)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    const auto handle = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const Atom state = XInternAtom (display, "WM_STATE", False);
    const long value[2] = { iconic ? IconicState : NormalState, 0 };
    XChangeProperty (display, handle, state, state, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (value),
                     2);
    XSync (display, False);
    XCloseDisplay (display);
}

} // namespace QelTest
