// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QelTest
{

/** Sets the iconified state of `window`'s X11 window as a window manager does (its WM_STATE
    property), without unmapping it. Under Xvfb there is no window manager to do it. */
void setWindowManagerIconic (juce::Component& window, bool iconic);

} // namespace QelTest
