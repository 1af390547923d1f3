// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "XWindows.h"

#include <X11/Xlib.h>

namespace QelExercise
{

// Counts the direct children of `window` that are mapped and viewable, not deeper descendants.
int viewableChildWindows (void* displayToUse, unsigned long window)
{
    auto* display = static_cast<Display*> (displayToUse);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // A null display or a failed tree query counts as zero windows.
    if (display == nullptr || XQueryTree (display, (::Window) window, &root, &parent, &children, &count) == 0)
        return 0;

    int viewable = 0;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;

        // A child whose attributes cannot be read is not counted.
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            ++viewable;
    }

    // The children list comes from Xlib and must be freed with XFree.
    if (children != nullptr)
        XFree (children);

    return viewable;
}

} // namespace QelExercise
