// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/UiScale.h"

/** Applies the window's scale at start-up, before any window or picture exists: chooses it
    (K390::UiScale) from `option` (the text after --scale, empty when absent), the saved setting,
    $QEL_SCALE, $GDK_SCALE and the scale the framework reports for the main display (which it
    derives from the desktop's setting or the display's DPI), sets the framework's global scale so
    that windows come out that many screen pixels per unit, and the picture scale
    (K390::PictureScale) so that pictures load with their sharp twins above 1. Answers the choice,
    with a line for each input that was not used as given. Message thread. */
K390::UiScale::Choice applyWindowScale (const juce::String& option);

/** Reads the Scale of the settings file without a word to the log: 0 when it is absent or
    unreadable (the controller logs what is wrong with the file when it reads it). */
double readSavedScale();
