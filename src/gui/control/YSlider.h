// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Controls.h"

/** A vertical slider ("Slider"): a knob picture of SlWidth × SlHeight moved along a canvas of the
    control's size, value 0 at the bottom. A drag moves the knob's centre to the pointer (finely
    with Shift, as a knob); Command-click resets an initable slider. */
class YSlider : public CtrlBase
{
public:
    YSlider (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue,
             int sliderWidth, int sliderHeight);

    /** The knob's travel from the bottom, in pixels. */
    int getGrVal() const override;

    void mouseDown (const CtrlMouseEvent& e) override;
    void mouseDrag (const CtrlMouseEvent& e) override;
    void mouseUp (const CtrlMouseEvent& e) override;

    int getSlWidth() const noexcept { return slWidth; }
    int getSlHeight() const noexcept { return slHeight; }

protected:
    void _prepareInternalGraphic() override;

    /** Loads the knob picture (once for a plain slider). */
    virtual void _prepareSliderResources();

    /** The travel of the knob for the current value. */
    int travel() const;

    juce::Image canvas;
    juce::Image knob;

private:
    CtrlDragReference drag;
    const int slWidth, slHeight;
};

/** A slider whose knob picture is chosen by a second parameter ("LedSlider"): knob frame n shows
    second value n. */
class YLedSlider : public YSlider
{
public:
    using YSlider::YSlider;

    int getGrVal() const override;

protected:
    void _prepareSliderResources() override;
};
