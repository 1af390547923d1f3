// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The librarian's small two-button chooser (backup or restore, import or export).

    The first button ends the modal state of the window holding the chooser with firstResult,
    the second with secondResult; closing the window otherwise gives neither. The pictures are
    the caller's. Message thread.
*/
class SL_ModalWindow : public juce::Component, private juce::Button::Listener
{
public:
    static constexpr int firstResult = 1000;
    static constexpr int secondResult = 2000;

    SL_ModalWindow (const juce::Image& background, const juce::Image& firstOff, const juce::Image& firstOn,
                    const juce::Image& secondOff, const juce::Image& secondOn);
    ~SL_ModalWindow() override;

    void paint (juce::Graphics& g) override;

    juce::ImageButton& getFirstButton() noexcept { return first; }
    juce::ImageButton& getSecondButton() noexcept { return second; }

    /** The result of the last button clicked, 0 before any. */
    int getResult() const noexcept { return result; }

private:
    void buttonClicked (juce::Button* b) override;

    juce::Image background;
    juce::ImageButton first, second;
    int result = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SL_ModalWindow)
};
