// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TimeInputWindow.h"

#include "gui/component/KeyboardFocus.h"

namespace
{
const juce::Colour unitColour (255, 155, 0);
constexpr float unitFontHeight = 15.0f;
const juce::Rectangle<int> unitArea (58, 2, 21, 35);
} // namespace

TimeInputWindow* TimeInputWindow::show (juce::Point<int> screenPosition, Callback onTime)
{
    // The window is created with new and placed straight on the desktop; enterModalState is told
    // to delete it when dismissed, so the modal manager owns it from then on.
    auto* window = new TimeInputWindow (std::move (onTime));
    window->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    window->setTopLeftPosition (screenPosition);
    window->setAlwaysOnTop (true);
    window->setVisible (true);
    window->toFront (true);

    // The SafePointer lets the callback check whether the window still exists before reading its
    // field.
    juce::Component::SafePointer<TimeInputWindow> safe (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe] (int result)
                                 {
                                     // Focus goes back to the main window on every close,
                                     // confirmed or not.
                                     K390::giveFocusBackToMainWindow();

                                     // Result 1 comes from Return, 0 from Escape or a click
                                     // outside; only a confirmed, positive time reaches the
                                     // callback.
                                     if (result != 0 && safe != nullptr && safe->callback)
                                     {
                                         const double seconds = secondsOf (safe->field.getText());

                                         if (seconds > 0.0)
                                             safe->callback (seconds);
                                     }
                                 }),
                             true);
    K390::focusWhenShown (window->field);
    return window;
}

double TimeInputWindow::secondsOf (const juce::String& text)
{
    // The text is whole milliseconds: "250" gives 0.25 seconds; empty or blank text gives 0, which
    // the caller discards.
    return (double) text.trim().getLargeIntValue() / 1000.0;
}

TimeInputWindow::TimeInputWindow (Callback onTime)
    : callback (std::move (onTime))
{
    setSize (width, height);
    setOpaque (true);
    // The window itself does not take keyboard focus; the text field does.
    setWantsKeyboardFocus (false);

    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    field.setScrollbarsShown (false);
    field.setCaretVisible (true);
    field.setSelectAllWhenFocused (true);
    // Only digits are accepted, up to maxDigits of them, so the parsed time is never negative or
    // fractional.
    field.setInputRestrictions (maxDigits, "0123456789");
    field.setJustification (juce::Justification::centredRight);
    field.setFont (juce::Font (18.0f));
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    field.setColour (juce::TextEditor::textColourId, unitColour);
    field.setColour (juce::CaretComponent::caretColourId, unitColour);
    field.setColour (juce::TextEditor::highlightColourId, unitColour.withAlpha (0.4f));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    field.setBounds (0, 0, fieldWidth, height);
    field.addListener (this);
    addAndMakeVisible (field);
}

// Unregisters this window from the field it listened to.
TimeInputWindow::~TimeInputWindow() { field.removeListener (this); }

void TimeInputWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (unitColour);
    g.setFont (juce::Font (unitFontHeight));
    g.drawText ("ms", unitArea, juce::Justification::centredLeft);
}

// A click outside the modal window cancels it.
void TimeInputWindow::inputAttemptWhenModal() { close (false); }

void TimeInputWindow::textEditorReturnKeyPressed (juce::TextEditor&) { close (true); }

void TimeInputWindow::textEditorEscapeKeyPressed (juce::TextEditor&) { close (false); }

void TimeInputWindow::close (bool confirmed)
{
    // Guards against a second close, such as Return followed by an outside click before the modal
    // state ends, so exitModalState runs once.
    if (closing)
        return;

    closing = true;
    exitModalState (confirmed ? 1 : 0);
}
