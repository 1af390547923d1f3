// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include <functional>

class SliderEx;

/** Told by a SliderEx: while its value changes, for the tool tip's text, and when a change is
    complete (release, click or key). */
class SliderExListener
{
public:
    virtual ~SliderExListener() = default;
    virtual void sliderValueChanged (SliderEx* slider) = 0;
    virtual void getToolTipVal (SliderEx* slider, juce::String& text) = 0;
    virtual void sliderValueHadChanged (SliderEx* slider) = 0;
};

/** A horizontal slider drawn as a knob picture over its track, for values 0 ... maximum (sample
    positions, levels). The value sits at x = (width - knob width) x value / (maximum + 1).

    Mouse (left button): a press on the knob (within 4 pixels) drags it; a press elsewhere jumps
    there when jump-on-click is set. Dragging with Shift is fine: one step per k pixels, k the
    smallest power of two with maximum x k >= 300. Values snap when snap is set. With the
    keyboard flag the arrow keys move it by a hundredth of the sample rate. The tool tip shows the
    listener's text while the value changes. All arithmetic is 64-bit; a slider no wider than its
    knob keeps its value. Setting the value or the maximum repaints only when the knob moves.
    Message thread only.
*/
class SliderEx : public juce::Component
{
public:
    /** `listener` (not owned; may be null) must outlive the slider. */
    SliderEx (const juce::String& name, const juce::Image& knob, SliderExListener* listener);

    void setMaximum (juce::int64 newMaximum);
    juce::int64 getMaximum() const noexcept { return maximum; }

    /** Sets the value (limited to 0 ... maximum) without telling the listener. */
    void setValue (juce::int64 newValue);
    juce::int64 getValue() const noexcept { return value; }

    bool snap = false;
    bool jumpOnClick = true;
    bool keyboard = false;

    /** What Ctrl+click puts back (none: Ctrl+click is an ordinary click). */
    std::optional<juce::int64> defaultValue;

    /** One mouse wheel notch's step (0: the wheel goes on to the panel, which scrolls). */
    juce::int64 wheelStep = 1;

    /** The sample rate the arrow keys step by (0: 44100). */
    double sampleRate = 0.0;

    /** How a value snaps (default: to the shared transport's beats). */
    std::function<juce::int64 (juce::int64)> snapper;

    bool isDragging() const noexcept { return dragging; }

    //==============================================================================
    // The arithmetic, for the panels and tests.

    /** The knob's left edge for `value`. */
    static int knobX (int width, int knobWidth, juce::int64 value, juce::int64 maximum) noexcept;
    /** The value a click at `x` jumps to, limited to 0 ... maximum. */
    static juce::int64 jumpValue (int x, int width, int knobWidth, juce::int64 maximum) noexcept;
    /** The value of a plain drag at `x`, limited. */
    static juce::int64 dragValue (int x, int width, int knobWidth, juce::int64 maximum) noexcept;
    /** The pixels per step of a fine (Shift) drag. */
    static juce::int64 fineDivisor (juce::int64 maximum) noexcept;
    /** One arrow key's step at `rate`. */
    static juce::int64 keyStep (double rate) noexcept;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    /** Tells the listener that the value changed, and shows the tool tip. */
    void notifyChanged();
    void notifyDone();
    juce::int64 limitAndSnap (juce::int64 v) const;

    SliderExListener* listener;

private:
    void showTip (const juce::MouseEvent* e);
    int drawnKnobX() const noexcept;
    void repaintIfMovedFrom (int drawnAt);

    juce::Image knobImage;
    juce::int64 maximum = 100;
    juce::int64 value = 0;
    bool dragging = false;
    bool fine = false;
    juce::int64 dragStartValue = 0;
    int dragStartX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderEx)
};

/** The recorder's position slider: a SliderEx over the jam's length (4096 at first), driven by
    the keyboard as well. */
class RecLocateSlider : public SliderEx
{
public:
    RecLocateSlider (const juce::Image& knob, SliderExListener* listener);

    static constexpr juce::int64 initialMaximum = 4096;
};
