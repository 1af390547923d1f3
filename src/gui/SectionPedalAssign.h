// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/PedalAssign.h"
#include "audio/MidiRecvEv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Knob;

namespace K390
{
class InstController;

/** The pedal assign strip of the main window: the patch level on a knob (with its tool tip) and
    the expression pedal's assign target as one of six LEDs, stepped by the assign button. What
    it shows and sends is PedalAssign's; this is the screen and the mouse.

    Message thread, except midiReceived() (MIDI input thread), which only stores the values and
    asks the controller for a repaint.
*/
class SectionPedalAssign : public juce::Component, private juce::Button::Listener
{
public:
    /** `controller` (not owned, may be null in tests of the screen alone). */
    explicit SectionPedalAssign (InstController* controller);
    ~SectionPedalAssign() override;

    /** A message from the pedal, passed on by the main window (MIDI input thread). */
    void midiReceived (const MidiRecvEv& ev);

    /** Takes both values from the Tool Set's edit buffer and repaints. */
    void UpdateAndDrawReq();

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    PedalAssign& getState() noexcept { return state; }
    juce::Button& getAssignButton() noexcept { return assignButton; }

    /** Where the knob takes the mouse, in the section's coordinates. */
    static inline const juce::Rectangle<int> knobArea{ 11, 13, 21, 23 };
    static inline const juce::Rectangle<int> knobBounds{ 8, 9, 32, 34 };
    static inline const juce::Point<int> ledPosition{ 5, 57 };
    static inline const juce::Point<int> buttonPosition{ 3, 107 };

private:
    void buttonClicked (juce::Button*) override;
    void showTooltip (const juce::MouseEvent& e);
    void hideTooltip();
    void setKnobFromState();

    InstController* const controller;
    PedalAssign state;
    juce::Image buttonOff, buttonOn;
    juce::Image leds[PedalAssign::numLeds + 1]; // [0]: none lit; [i + 1]: LED i lit
    juce::DrawableButton assignButton{ "Assign", juce::DrawableButton::ImageRaw };
    std::unique_ptr<Knob> knob;
    bool tooltipShown = false;
    bool dragInKnob = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionPedalAssign)
};

} // namespace K390
