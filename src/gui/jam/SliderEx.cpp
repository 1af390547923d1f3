// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/jam/SliderEx.h"

#include "gui/component/ToolTipEx.h"
#include "audio/Synchronizer.h"
#include "lib/PictureScale.h"

SliderEx::SliderEx (const juce::String& name, const juce::Image& knob, SliderExListener* l)
    : juce::Component (name),
      listener (l),
      knobImage (knob)
{
    // The default snapper asks the synchronizer singleton at snap time, not at construction, and
    // limitAndSnap calls it only while snap is set.
    snapper = [] (juce::int64 v) { return K390::Synchronizer::getInstance()->snapToBeat (v); };
}

void SliderEx::setMaximum (juce::int64 newMaximum)
{
    // A negative maximum becomes 0, which leaves 0 as the only value.
    newMaximum = juce::jmax<juce::int64> (0, newMaximum);

    if (maximum != newMaximum)
    {
        // The pixel position is taken before the change, because a new maximum can move the knob
        // even when the value stays the same.
        const int drawnAt = drawnKnobX();
        maximum = newMaximum;
        value = juce::jlimit<juce::int64> (0, maximum, value);
        repaintIfMovedFrom (drawnAt);
    }
}

void SliderEx::setValue (juce::int64 newValue)
{
    newValue = juce::jlimit<juce::int64> (0, maximum, newValue);

    if (value != newValue)
    {
        const int drawnAt = drawnKnobX();
        value = newValue;
        repaintIfMovedFrom (drawnAt);
    }
}

int SliderEx::drawnKnobX() const noexcept { return knobX (getWidth(), knobImage.getWidth(), value, maximum); }

void SliderEx::repaintIfMovedFrom (int drawnAt)
{
    // The knob is all that is drawn: a change too small to move it by a pixel is not repainted.
    if (drawnKnobX() != drawnAt)
        repaint();
}

// The knob's left edge moves over width minus knob width. For example, with width 200, knob 20,
// value 50 and maximum 100: 180 x 50 / 101 = 89. At value 100 it is 178, so the knob never quite
// reaches the right end. A negative travel, value or maximum counts as 0.
int SliderEx::knobX (int width, int knobWidth, juce::int64 v, juce::int64 max) noexcept
{
    const juce::int64 travel = juce::jmax (0, width - knobWidth);
    return (int) (travel * juce::jmax<juce::int64> (0, v) / (juce::jmax<juce::int64> (0, max) + 1));
}

// The press position maps over the same travel, with maximum + 1 as in knobX. For example, x 90,
// width 200, knob 20 and maximum 100 give 90 x 101 / 180 = 50.
juce::int64 SliderEx::jumpValue (int x, int width, int knobWidth, juce::int64 max) noexcept
{
    const juce::int64 travel = width - knobWidth;

    if (travel <= 0)
        return 0;

    return juce::jlimit<juce::int64> (0, max, (juce::int64) juce::jmax (0, x) * (max + 1) / travel);
}

// The knob's centre follows the pointer: x 100 with width 200, knob 20 and maximum 100 gives (100
// - 10) x 100 / 180 = 50. Positions left of half a knob give negatives, which are limited to 0.
juce::int64 SliderEx::dragValue (int x, int width, int knobWidth, juce::int64 max) noexcept
{
    const juce::int64 travel = width - knobWidth;

    if (travel <= 0)
        return 0;

    return juce::jlimit<juce::int64> (0, max, (juce::int64) (x - knobWidth / 2) * max / travel);
}

// k doubles until maximum x k reaches 300. Maximum 100 gives 4, and 300 or more gives 1. A maximum
// of 0 runs up to the cap, 2^20.
juce::int64 SliderEx::fineDivisor (juce::int64 max) noexcept
{
    juce::int64 k = 1;

    while (max * k < 300 && k < (juce::int64 (1) << 20))
        k *= 2;

    return k;
}

// A rate of 44100 gives 441 samples and 48000 gives 480. A rate of zero or below also gives 441.
juce::int64 SliderEx::keyStep (double rate) noexcept { return rate > 0.0 ? (juce::int64) (rate / 100.0) : 441; }

juce::int64 SliderEx::limitAndSnap (juce::int64 v) const
{
    v = juce::jlimit<juce::int64> (0, maximum, v);

    // The snapped value is limited again because the snapper's result can fall outside 0 ...
    // maximum.
    if (snap && snapper)
        v = juce::jlimit<juce::int64> (0, maximum, snapper (v));

    return v;
}

void SliderEx::paint (juce::Graphics& g)
{
    if (knobImage.isValid())
        K390::PictureScale::drawAt (g, knobImage, knobX (getWidth(), knobImage.getWidth(), value, maximum),
                                    (getHeight() - knobImage.getHeight()) / 2);
}

void SliderEx::mouseDown (const juce::MouseEvent& e)
{
    // Any other button, or a disabled slider, leaves the press unhandled, and no drag starts.
    if (! e.mods.isLeftButtonDown() || ! isEnabled())
        return;

    // Ctrl+click puts the default back, as on the effects floor.
    if (e.mods.isCommandDown() && defaultValue.has_value())
    {
        const int drawnAt = drawnKnobX();
        // The default is limited but not snapped, and the listener hears of the change and its end
        // at once.
        value = juce::jlimit<juce::int64> (0, maximum, *defaultValue);
        repaintIfMovedFrom (drawnAt);
        notifyChanged();
        showTip (&e);
        notifyDone();
        return;
    }

    const int kx = knobX (getWidth(), knobImage.getWidth(), value, maximum);

    // Only the left edge was limited, so the hit zone is the knob widened by 4 pixels on each
    // side.
    if (e.x >= kx - 4 && e.x <= kx + knobImage.getWidth() + 4)
    {
        // Pressing on the knob does not change the value; only later drag events do.
        dragging = true;
        fine = e.mods.isShiftDown();
        dragStartValue = value;
        dragStartX = e.x;
        showTip (&e);
        return;
    }

    if (jumpOnClick)
    {
        // Unlike a drag, a jump repaints and notifies even when it lands on the current value, and
        // a single click counts as a complete change.
        value = limitAndSnap (jumpValue (e.x, getWidth(), knobImage.getWidth(), maximum));
        repaint();
        notifyChanged();
        showTip (&e);
        notifyDone();
    }
}

void SliderEx::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    if (e.mods.isShiftDown() != fine)
    {
        // Switching Shift restarts the drag from where the value is now.
        fine = e.mods.isShiftDown();
        dragStartValue = value;
        dragStartX = e.x;
    }

    // A fine drag is relative to where it started. For example, with maximum 100 (divisor 4), 10
    // pixels right adds 2, since the division truncates. A plain drag is absolute.
    const auto v = fine ? dragStartValue + (juce::int64) (e.x - dragStartX) / fineDivisor (maximum)
                        : dragValue (e.x, getWidth(), knobImage.getWidth(), maximum);
    const auto limited = limitAndSnap (v);

    // The listener hears only of real changes, but the tip follows every drag event.
    if (limited != value)
    {
        value = limited;
        repaint();
        notifyChanged();
    }

    showTip (&e);
}

void SliderEx::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    if (auto* tip = ToolTipEx::getInstanceWithoutCreating())
        tip->hide();
    // A drag produces exactly one done notification, here on release.
    notifyDone();
}

bool SliderEx::keyPressed (const juce::KeyPress& key)
{
    if (! keyboard || ! isEnabled())
        return false;

    const auto step = keyStep (sampleRate);

    // The keys limit the value but do not snap it. At either end the listener is still told, even
    // though the value stays the same.
    if (key.isKeyCode (juce::KeyPress::leftKey))
        value = juce::jlimit<juce::int64> (0, maximum, value - step);
    else if (key.isKeyCode (juce::KeyPress::rightKey))
        value = juce::jlimit<juce::int64> (0, maximum, value + step);
    else
        return false;

    repaint();
    notifyChanged();
    notifyDone();
    return true;
}

void SliderEx::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The larger axis decides the direction, and a horizontal delta is negated.
    const float delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;

    // Passing the event to juce::Component lets it go on to the parent, as wheelStep 0 requires.
    if (wheelStep <= 0 || ! isEnabled() || dragging || delta == 0.0f)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // One step a notch (Shift: one value); up and right raise it.
    const juce::int64 step = e.mods.isShiftDown() ? 1 : wheelStep;
    const auto target = juce::jlimit<juce::int64> (0, maximum, value + ((delta > 0.0f) != wheel.isReversed ? step : -step));

    // A step that the limits absorb changes nothing and tells no one.
    if (target == value)
        return;

    const int drawnAt = drawnKnobX();
    value = target;
    repaintIfMovedFrom (drawnAt);
    notifyChanged();
    showTip (&e);
    notifyDone();
}

void SliderEx::notifyChanged()
{
    if (listener != nullptr)
        listener->sliderValueChanged (this);
}

void SliderEx::notifyDone()
{
    if (listener != nullptr)
        listener->sliderValueHadChanged (this);
}

void SliderEx::showTip (const juce::MouseEvent* e)
{
    if (listener == nullptr || ! isShowing())
        return;

    juce::String text;
    listener->getToolTipVal (this, text);

    // With empty text the tip is neither created nor shown.
    if (text.isEmpty())
        return;

    auto* tip = ToolTipEx::getInstance();
    tip->setStr (text);
    // Without an event, the tip sits at the component's own screen position.
    const auto at = e != nullptr ? e->getScreenPosition() : getScreenPosition();
    tip->position (at.x, at.y);
    tip->show();
}

RecLocateSlider::RecLocateSlider (const juce::Image& knob, SliderExListener* l) : SliderEx ("RecLocateSlider", knob, l)
{
    setMaximum (initialMaximum);
    wheelStep = 0; // the wheel scrolls the jam, never the take's position
    keyboard = true;
    // Focus is needed for the arrow keys to reach keyPressed, which the keyboard flag enables.
    setWantsKeyboardFocus (true);
}
