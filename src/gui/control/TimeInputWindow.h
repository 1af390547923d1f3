// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small window in which a delay time is typed in milliseconds: a field of up to six digits
    and the unit "ms". Return confirms, Escape (or a click elsewhere) closes it without effect.

    It is modal without blocking: show() returns at once and the answer arrives through the
    callback, on the message thread, after the window has closed. Message thread only.
*/
class TimeInputWindow : public juce::Component, private juce::TextEditor::Listener
{
public:
    /** Called with the entered time in seconds when the user confirms a time above 0. */
    using Callback = std::function<void (double seconds)>;

    /** Opens the window with its top-left corner at `screenPosition`; it deletes itself when it
        closes. Answers the window (owned by the framework's modal manager). */
    static TimeInputWindow* show (juce::Point<int> screenPosition, Callback onTime);

    /** The time of a field's text, in seconds: the text read as a decimal number of
        milliseconds, divided by 1000. */
    static double secondsOf (const juce::String& text);

    ~TimeInputWindow() override;

    void paint (juce::Graphics& g) override;
    void inputAttemptWhenModal() override;

    juce::TextEditor& getField() noexcept { return field; }

    static constexpr int width = 90, height = 40;
    static constexpr int fieldWidth = 52;
    static constexpr int maxDigits = 6;

private:
    explicit TimeInputWindow (Callback onTime);

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void close (bool confirmed);

    juce::TextEditor field;
    Callback callback;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeInputWindow)
};
