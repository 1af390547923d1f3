// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace QelExercise
{

/** How many child windows of the X window `window` are mapped and viewable, on the connection
    `display` (an Xlib Display*); 0 when it cannot be asked. Kept apart from the framework's
    headers, which Xlib's macros would break. */
int viewableChildWindows (void* display, unsigned long window);

} // namespace QelExercise
