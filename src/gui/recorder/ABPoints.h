// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

class ABPoints;

/** Told by a range bar when its points changed, and asked for its tool tip text. */
class ABPointsListener
{
public:
    virtual ~ABPointsListener() = default;
    virtual void ABPointsChanged (ABPoints* bar) = 0;
    virtual void getToolTipVal (ABPoints* bar, juce::String& text) = 0;
};

/** A range bar with two knobs, A and B (A <= B), over 0 ... maximum: the recorder's punch and
    loop points. The span between the knobs is filled and captioned.

    Knob centres sit at point x (width - 10) / (maximum + 1) + 5. A press within 18 pixels of a
    knob takes the nearer one (B when both are as near); dragging moves it to (x - 9) x maximum /
    (width - 18), or finely with Shift as SliderEx does; points snap while dragging when snap is
    set; the arrow keys move the last knob taken. The listener hears of every change. All
    arithmetic is 64-bit. Setting the points or the maximum repaints only when a knob moves.
    Message thread only.
*/
class ABPoints : public juce::Component
{
public:
    enum Point
    {
        None = 0,
        A = 1,
        B = 2
    };

    ABPoints (const juce::String& name, const juce::Image& knob, juce::Colour fill, ABPointsListener* listener);

    /** Sets both points (limited to the maximum, A <= B) without telling the listener. */
    void setPosition (juce::int64 a, juce::int64 b);
    juce::int64 getA() const noexcept { return pointA; }
    juce::int64 getB() const noexcept { return pointB; }

    void setMaximum (juce::int64 newMaximum);
    juce::int64 getMaximum() const noexcept { return maximum; }

    /** The captions drawn between the knobs, one after the other. */
    void setCaptions (juce::Array<juce::Image> images) { captions = std::move (images); }

    bool snap = false;
    double sampleRate = 0.0;
    std::function<juce::int64 (juce::int64)> snapper;

    /** The least distance a dragged knob keeps from the other (none when unset): a loop never
        collapses to nothing. */
    std::function<juce::int64()> minimumSpan;

    bool isDragging() const noexcept { return dragging; }
    int getHeldPoint() const noexcept { return held; }

    /** The knob centre for `point`. */
    static int knobCentre (int width, juce::int64 point, juce::int64 maximum) noexcept;
    /** The point of a plain drag at `x`. */
    static juce::int64 dragValue (int x, int width, juce::int64 maximum) noexcept;
    /** Which knob a press at `x` takes: A, B or None. */
    static int pick (int x, int centreA, int centreB) noexcept;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The span is drawn fainter while disabled. */
    void enablementChanged() override;

private:
    std::pair<int, int> drawnKnobs() const noexcept;
    void repaintIfMovedFrom (std::pair<int, int> drawn);
    void moveHeld (juce::int64 v);
    void showTip (const juce::MouseEvent& e);

    ABPointsListener* listener;
    juce::Image knobImage;
    juce::Colour fillColour;
    juce::Array<juce::Image> captions;
    juce::int64 maximum = 4095, pointA = 0, pointB = 0;
    int held = None, lastHeld = B;
    bool dragging = false, fine = false;
    juce::int64 dragStartValue = 0;
    int dragStartX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABPoints)
};

/** The punch bar: filled rust red, captioned "REC". */
class ABPointsPIO : public ABPoints
{
public:
    ABPointsPIO (const juce::Image& knob, ABPointsListener* listener);
    static const juce::Colour fill;
};

/** The loop bar: filled blue, captioned "LOOP". */
class ABPointsLoop : public ABPoints
{
public:
    ABPointsLoop (const juce::Image& knob, ABPointsListener* listener);
    static const juce::Colour fill;
};
