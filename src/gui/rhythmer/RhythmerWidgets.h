// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "gui/jam/SliderEx.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The rhythm panel's small read-outs and entries. Each read-out polls its listener from its own
    100 ms timer (started and stopped by the panel) and repaints only when what it shows changes.
    Message thread only. */

class PlayBBTListener
{
public:
    virtual ~PlayBBTListener() = default;
    virtual void playBBTUpdate() = 0;
};

class PlayTimeListener
{
public:
    virtual ~PlayTimeListener() = default;
    virtual void playTimeUpdate() = 0;
};

class RhyLvMeter;

class RhyLvMeterListener
{
public:
    virtual ~RhyLvMeterListener() = default;
    virtual void meterUpdate (RhyLvMeter* meter) = 0;
};

/** Bar and beat, shown from 1: "1-1". */
class PlayBBT : public juce::Component, public juce::Timer
{
public:
    explicit PlayBBT (PlayBBTListener* listener);
    void setBBT (int bar, int beat);
    juce::String getText() const;
    void paint (juce::Graphics& g) override;
    void enablementChanged() override { repaint(); }
    void timerCallback() override { listener->playBBTUpdate(); }

private:
    PlayBBTListener* listener;
    int bar = 0, beat = 0;
};

/** Minutes and seconds: "1m8s". */
class PlayTime : public juce::Component, public juce::Timer
{
public:
    explicit PlayTime (PlayTimeListener* listener);
    /** The time shown, in hundredths of a second. */
    void setTime (int hundredths);
    int getTime() const noexcept { return hundredths; }
    void paint (juce::Graphics& g) override;
    void enablementChanged() override { repaint(); }
    void timerCallback() override { listener->playTimeUpdate(); }

private:
    PlayTimeListener* listener;
    int hundredths = 0;
};

/** A vertical level meter of eight segments (-56 ... 0 dB), lit from the bottom. */
class RhyLvMeter : public juce::Component, public juce::Timer
{
public:
    RhyLvMeter (RhyLvMeterListener* listener, const juce::Image& strip);
    /** The level in decibels; repaints when the lit segments change. */
    void setMeter (float newLevel);
    float getMeter() const noexcept { return level; }
    static int dBToHeight (float level) noexcept;
    void paint (juce::Graphics& g) override;
    void timerCallback() override { listener->meterUpdate (this); }

private:
    RhyLvMeterListener* listener;
    juce::Image strip;
    float level = 0.0f;
};

class LocateBarListener
{
public:
    virtual ~LocateBarListener() = default;
    virtual void locateBarUpdate() = 0;
};

/** The song position slider of the rhythm panel. */
class LocateBar : public SliderEx, public juce::Timer
{
public:
    LocateBar (const juce::Image& knob, SliderExListener* sliderListener, LocateBarListener* listener);
    void timerCallback() override { barListener->locateBarUpdate(); }

private:
    LocateBarListener* barListener;
};

/** The tempo field: edited after a single or double click, three digits at most. */
class LabelRhythmer : public juce::Label
{
public:
    LabelRhythmer();

protected:
    juce::TextEditor* createEditorComponent() override;

    /** The field takes the keyboard focus once the window is active (a click that activates the
        window opens the field before the display has given the window the focus). */
    void editorShown (juce::TextEditor* editor) override;
};

/** The tempo slider that appears over the tempo field; hidden when the mouse leaves it. A press
    without Shift drags plainly, a drag with Shift by velocity. */
class RhyUISlider : public juce::Slider
{
public:
    RhyUISlider();
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
};

/** The look of the rhythm panel's voice and kit buttons: their text in small type with a menu
    mark, on a faint well that lights when the mouse is over it. */
class VoiceButtonLook : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};
