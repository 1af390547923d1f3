// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "CtrlBase.h"

#include <memory>

/** The reference of a vertical drag: the value and pointer height at the press (or at the last
    change of the Shift key), and whether the drag is fine. Shared by knobs and sliders. */
struct CtrlDragReference
{
    /** Starts a drag at `e` from `value`; fine while Shift is held. */
    void start (const CtrlMouseEvent& e, int value);

    /** True (and the reference taken again from `value` and `e`) when Shift was pressed or
        released since the last event: that event only re-references. */
    bool shiftChanged (const CtrlMouseEvent& e, int value);

    /** The fine-mode step for a drag of `dy` pixels up: dy ÷ k with k the smallest power of two
        for which k × maximum ≥ 300 (k = 1 for a maximum of 0). */
    static int fineStep (int dy, int maximum);

    /** The coarse step: the whole range over 150 pixels. */
    static int coarseStep (int dy, int maximum) { return (int) ((juce::int64) dy * maximum / 150); }

    int value = 0;
    int y = 0;
    bool fine = false;
    bool shift = false;
    bool active = false;
};

/** A rotary knob ("Knob"): 49 frames; dragged vertically, the whole range over 150 pixels, or
    finely with Shift; Command-click resets an initable knob. */
class Knob : public CtrlBase
{
public:
    Knob (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue)
        : CtrlBase (kindKnob, key, image, ctrlIndex, prmIndex, initialValue)
    {
        setGrMax (defaultFrameMax());
    }

    void mouseDown (const CtrlMouseEvent& e) override;
    void mouseDrag (const CtrlMouseEvent& e) override;
    void mouseUp (const CtrlMouseEvent& e) override;
    int defaultFrameMax() const override { return 48; }

    static constexpr int numFrames = 49;

private:
    CtrlDragReference drag;
};

/** An LED ("Led"): off and on frames, lit by the value (or whenever the value is not 0). */
class Led : public CtrlBase
{
public:
    Led (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue,
         bool onIfNotMin)
        : CtrlBase (kindLed, key, image, ctrlIndex, prmIndex, initialValue),
          onIfNotMinimum (onIfNotMin)
    {
        setGrMax (defaultFrameMax());
        setEditable (false);
    }

    int getGrVal() const override;

private:
    const bool onIfNotMinimum;
};

/** A foot switch ("PushKey"): released and pressed frames; a click toggles the value between 0
    and 1. */
class FootSW : public CtrlBase
{
public:
    FootSW (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue)
        : CtrlBase (kindFootSW, key, image, ctrlIndex, prmIndex, initialValue)
    {
        setGrMax (defaultFrameMax());
    }

    int getGrVal() const override { return pressed ? 1 : 0; }
    void mouseDown (const CtrlMouseEvent& e) override;
    void mouseUp (const CtrlMouseEvent& e) override;
};

/** A picture chosen by the value ("ImgPrm"), without mouse behaviour. */
class ImgPrm : public CtrlBase
{
public:
    ImgPrm (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue)
        : CtrlBase (kindImgPrm, key, image, ctrlIndex, prmIndex, initialValue)
    {
        setEditable (false);
    }

    /** One frame per value. */
    int defaultFrameMax() const override { return getMax(); }
};

/** A key that steps through the values ("ImgKey"): a click goes to the next value, after the
    maximum back to 0; Command-click resets an initable key. */
class ImgKey : public CtrlBase
{
public:
    ImgKey (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue)
        : ImgKey (kindImgPrm, key, image, ctrlIndex, prmIndex, initialValue)
    {
    }

    void mouseDown (const CtrlMouseEvent& e) override;
    void mouseUp (const CtrlMouseEvent& e) override;
    int defaultFrameMax() const override { return getMax(); }

protected:
    ImgKey (int kind, const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue)
        : CtrlBase (kind, key, image, ctrlIndex, prmIndex, initialValue)
    {
    }

    /** The value a click on an armed key sets. */
    virtual int clickedValue() const { return getVal() + 1 > getMax() ? 0 : getVal() + 1; }

private:
    bool armed = false;
};

/** An LED standing for one value of its parameter ("LedT"): lit when the value is its toggle
    value. */
class ToggleLed : public CtrlBase
{
public:
    ToggleLed (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue,
               int toggleValue)
        : CtrlBase (kindToggle, key, image, ctrlIndex, prmIndex, initialValue),
          toggle (toggleValue)
    {
        setGrMax (defaultFrameMax());
        setEditable (false);
    }

    int getGrVal() const override { return getVal() == toggle ? 1 : 0; }
    virtual void setToggleVal (int v) { toggle = v; }
    virtual int getToggleVal() const { return toggle; }

private:
    int toggle;
};

/** One of a group of radio buttons on one parameter ("Toggle"): a click selects its toggle
    value. */
class ToggleSW : public ImgKey
{
public:
    ToggleSW (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue,
              int toggleValue)
        : ImgKey (kindToggle, key, image, ctrlIndex, prmIndex, initialValue),
          toggle (toggleValue)
    {
        setGrMax (defaultFrameMax());
    }

    int getGrVal() const override { return getVal() == toggle ? 1 : 0; }
    int defaultFrameMax() const override { return 1; }
    int getToggleVal() const { return toggle; }

protected:
    int clickedValue() const override { return toggle; }

private:
    const int toggle;
};

/** A tap-tempo key ("Tap"): pressing it taps. */
class YTap : public CtrlBase
{
public:
    YTap (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue)
        : CtrlBase (kindTap, key, image, ctrlIndex, prmIndex, initialValue)
    {
        setGrMax (defaultFrameMax());
    }

    int getGrVal() const override { return pressed ? 1 : 0; }
    void mouseDown (const CtrlMouseEvent& e) override;
    void mouseUp (const CtrlMouseEvent& e) override;
};

/** A key that adds its delta to the value ("IncKey"), wrapping below 0 to the maximum and above
    the maximum to 0. */
class IncKey : public CtrlBase
{
public:
    IncKey (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue,
            int delta)
        : CtrlBase (kindIncKey, key, image, ctrlIndex, prmIndex, initialValue),
          step (delta)
    {
        setGrMax (defaultFrameMax());
    }

    int getGrVal() const override { return pressed ? 1 : 0; }
    void mouseDown (const CtrlMouseEvent& e) override;
    void mouseUp (const CtrlMouseEvent& e) override;
    int getDelta() const noexcept { return step; }

private:
    const int step;
};

/** A key that opens the time entry window ("NInputKey"); a time entered there (in milliseconds)
    reaches the listener as seconds. */
class TimeInputBtn : public CtrlBase
{
public:
    TimeInputBtn (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue);
    ~TimeInputBtn() override;

    int getGrVal() const override { return pressed ? 1 : 0; }
    void mouseDown (const CtrlMouseEvent& e) override;
    void mouseUp (const CtrlMouseEvent& e) override;

    /** Reports an entered time (the window's answer): `seconds` > 0 reaches the listener. Safe
        to call after the control is gone (through the window's callback). */
    void timeEntered (double seconds);

private:
    /** Cleared when the control is deleted, so a window still open does not call it. */
    std::shared_ptr<TimeInputBtn*> self;
};
