// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace K390
{

/** A recorder's transposition on its panel: the offset as text ("Pitch 0", "Pitch +5",
    "Pitch -3 +25c"), and a click on it opens a menu of semitones (-12 ... +12) with a submenu of
    cents (-50 ... +50 in steps of 5). Choosing an entry calls onChange with the new offset in
    cents. Message thread only. */
class PitchReadout : public juce::Label
{
public:
    PitchReadout();

    /** Shows `cents` (without calling onChange). */
    void setCents (int cents);
    int getCents() const noexcept { return cents; }

    /** The text shown for `cents`. */
    static juce::String textFor (int cents);

    /** Called with the offset chosen from the menu. */
    std::function<void (int)> onChange;

    void mouseUp (const juce::MouseEvent& e) override;

private:
    void choose (int newCents);

    int cents = 0;
};

} // namespace K390
