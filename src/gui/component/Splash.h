// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** The window shown while the application starts: the version picture and the version text. */
class Splash : public juce::Component
{
public:
    Splash();

    /** Puts the window on the desktop, centred, on top, and paints it at once. */
    void showSplash();

    /** Waits (dispatching messages) until `minimumMs` have passed since it was shown, then hides. */
    void hideAfter (int minimumMs);

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    double shownAt = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Splash)
};

} // namespace K390
