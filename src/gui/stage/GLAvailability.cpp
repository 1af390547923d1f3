// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Kept apart from the framework's OpenGL header, which refuses to be included after GL/gl.h.
#include "GLAvailability.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace K390::GLAvailability
{
namespace
{
bool probe()
{
    // A null name opens the display named by the DISPLAY environment variable. Without a display,
    // the probe answers no.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int errorBase = 0, eventBase = 0;
    bool found = false;

    // Without the GLX extension, no configuration is asked for.
    if (glXQueryExtension (display, &errorBase, &eventBase))
    {
        const int attributes[] = { GLX_RENDER_TYPE,
                                   GLX_RGBA_BIT,
                                   GLX_DOUBLEBUFFER,
                                   True,
                                   GLX_RED_SIZE,
                                   8,
                                   GLX_GREEN_SIZE,
                                   8,
                                   GLX_BLUE_SIZE,
                                   8,
                                   GLX_ALPHA_SIZE,
                                   8,
                                   GLX_DEPTH_SIZE,
                                   16,
                                   None };
        int count = 0;
        // The attribute list is pairs of attribute and value ended by None. Any matching
        // configuration counts.
        auto* configs = glXChooseFBConfig (display, DefaultScreen (display), attributes, &count);
        found = configs != nullptr && count > 0;

        // The list returned by glXChooseFBConfig is freed with XFree.
        if (configs != nullptr)
            XFree (configs);
    }

    XCloseDisplay (display);
    return found;
}
} // namespace

bool hasStageConfig()
{
    // Because this is a function-local static, the probe runs once, on the first call, and its
    // answer is kept for later calls.
    static const bool available = probe();
    return available;
}
} // namespace K390::GLAvailability
