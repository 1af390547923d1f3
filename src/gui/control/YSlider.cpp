// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "YSlider.h"
#include "lib/PictureScale.h"

YSlider::YSlider (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex, int initialValue,
                  int sliderWidth, int sliderHeight)
    : CtrlBase (kindSlider, key, image, ctrlIndex, prmIndex, initialValue),
      slWidth (sliderWidth),
      slHeight (sliderHeight)
{
}

int YSlider::travel() const
{
    if (getMax() <= 0)
        return 0;

    // A maximum of 0 or less gives 0 and avoids dividing by zero; otherwise, e.g. height 100, knob
    // 20 and value 40 of 80 give 79 × 40 / 80 = 39 pixels.
    return (getBounds().getHeight() - slHeight - 1) * getVal() / getMax();
}

int YSlider::getGrVal() const { return travel(); }

// The second value is folded into the frame number, so it also takes part in the comparison with
// the frame drawn last.
int YLedSlider::getGrVal() const { return travel() + getSubVal() * (getMax() + 1); }

void YSlider::_prepareSliderResources()
{
    // A plain slider loads its knob once; YLedSlider reloads it on every preparation because its
    // picture follows the second value.
    if (!knob.isValid())
        knob = _getImage();
}

void YLedSlider::_prepareSliderResources() { knob = _getImage (getSubVal()); }

void YSlider::_prepareInternalGraphic()
{
    const auto size = getBounds();

    // The canvas is rebuilt only when the size changes; empty bounds leave it invalid, which the
    // check below catches.
    if (!canvas.isValid() || canvas.getWidth() != size.getWidth() || canvas.getHeight() != size.getHeight())
    {
        canvas =
            size.isEmpty() ? juce::Image() : juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);

        // In a scaled window the canvas has a sharp twin, drawn alongside it.
        if (const int f = K390::PictureScale::get(); f > 1 && canvas.isValid())
            K390::PictureScale::pair (canvas,
                                      juce::Image (juce::Image::ARGB, size.getWidth() * f, size.getHeight() * f, true));
    }

    _prepareSliderResources();

    if (!canvas.isValid() || !knob.isValid())
    {
        jassertfalse; // the slider has no canvas or no knob picture: nothing is drawn
        prepared = {};
        return;
    }

    // Knob top in canvas pixels: value 0 gives height - slHeight - 1, at the bottom, and full
    // travel brings it to 0.
    const int knobY = size.getHeight() - slHeight - travel() - 1;
    canvas.clear (canvas.getBounds());
    {
        juce::Graphics g (canvas);
        K390::PictureScale::drawAt (g, knob, 0, knobY);
    }

    if (auto twin = K390::PictureScale::sharpOf (canvas); twin.isValid())
    {
        twin.clear (twin.getBounds());
        juce::Graphics g (twin);
        // The integer ratio of the twin's width to the canvas's width is the picture scale f.
        g.addTransform (juce::AffineTransform::scale ((float) (twin.getWidth() / canvas.getWidth())));
        K390::PictureScale::drawAt (g, knob, 0, knobY);
    }

    prepared = canvas;
}

void YSlider::mouseDown (const CtrlMouseEvent& e)
{
    // Cleared first, so a non-editable slider or a Command-click reset leaves no drag for
    // mouseDrag to continue.
    drag.active = false;

    if (!getEditable() || resetOnCommandClick (e))
        return;

    drag.start (e, getVal());
}

void YSlider::mouseDrag (const CtrlMouseEvent& e)
{
    if (!getEditable() || !drag.active || drag.shiftChanged (e, getVal()))
        return;

    int newValue = getVal();

    if (drag.fine)
    {
        newValue = drag.value + CtrlDragReference::fineStep (drag.y - e.position.y, getMax());
    }
    else
    {
        const int d = getBounds().getHeight() - slHeight - 1;

        if (d <= 0)
            return;

        // Pixels above the bottom of travel, with the knob's centre under the pointer: with bounds
        // y 0, height 100 and knob 20, d is 79 and pointer y 49 gives 79 + 10 - 49 = 40.
        const int p = juce::jlimit (0, d, d + getBounds().getY() + slHeight / 2 - e.position.y);
        // Multiplied in 64 bits so that p × max cannot overflow before the division.
        newValue = (int) ((juce::int64) p * getMax() / d);
    }

    newValue = juce::jlimit (0, juce::jmax (0, getMax()), newValue);

    if (newValue != getVal())
    {
        setVal (newValue);
        notifyEdited();
    }
}

void YSlider::mouseUp (const CtrlMouseEvent&) { drag.active = false; }
