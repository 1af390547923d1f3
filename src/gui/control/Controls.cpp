// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Controls.h"

#include "TimeInputWindow.h"

//==============================================================================
void CtrlDragReference::start (const CtrlMouseEvent& e, int v)
{
    value = v;
    y = e.position.y;
    // Both fine and shift take the Shift state now; shift is what shiftChanged compares against,
    // so a Shift change mid-drag restarts the reference from the current value and height.
    fine = e.isShiftDown();
    shift = fine;
    active = true;
}

bool CtrlDragReference::shiftChanged (const CtrlMouseEvent& e, int v)
{
    if (e.isShiftDown() == shift)
        return false;

    // Taking the reference again from the current value keeps the value from jumping when the step
    // size switches between fine and coarse; the caller then ignores this event.
    start (e, v);
    return true;
}

int CtrlDragReference::fineStep (int dy, int maximum)
{
    constexpr int fineTravel = 300;
    int k = 1;

    // k doubles until k × maximum reaches 300 pixels of travel: maximum 100 gives k = 4 (400 ≥
    // 300), so 8 pixels up is a step of 2. The 64-bit product avoids overflow; a maximum of 0
    // leaves k = 1.
    while (maximum > 0 && (juce::int64) k * maximum < fineTravel)
        k *= 2;

    return dy / k;
}

//==============================================================================
void Knob::mouseDown (const CtrlMouseEvent& e)
{
    // Cleared first so a drag after a rejected press (not editable, or a Command-click reset) does
    // nothing.
    drag.active = false;

    if (!getEditable() || resetOnCommandClick (e))
        return;

    drag.start (e, getVal());
}

void Knob::mouseDrag (const CtrlMouseEvent& e)
{
    if (!getEditable() || !drag.active || drag.shiftChanged (e, getVal()))
        return;

    // Screen y grows downward, so dragging up gives a positive dy and raises the value.
    const int dy = drag.y - e.position.y;
    const int step =
        drag.fine ? CtrlDragReference::fineStep (dy, getMax()) : CtrlDragReference::coarseStep (dy, getMax());
    // The step is added to the value at the reference, not the last value, so the result depends
    // only on total travel since the press or the last Shift change.
    const int newValue = juce::jlimit (0, juce::jmax (0, getMax()), drag.value + step);

    // The listener is told only when the clamped value actually moved.
    if (newValue != getVal())
    {
        setVal (newValue);
        notifyEdited();
    }
}

void Knob::mouseUp (const CtrlMouseEvent&) { drag.active = false; }

//==============================================================================
int Led::getGrVal() const
{
    // With this flag the LED is lit for any non-zero value whatever the frame maximum; otherwise
    // the base class scales the value to a frame.
    if (onIfNotMinimum)
        return getVal() != 0 ? 1 : 0;

    return CtrlBase::getGrVal();
}

//==============================================================================
void FootSW::mouseDown (const CtrlMouseEvent&)
{
    if (getEditable())
        pressed = true;
}

void FootSW::mouseUp (const CtrlMouseEvent& e)
{
    if (getEditable() && releasedOver (e, pressed))
    {
        // Toggles between 0 and 1; any other non-zero value becomes 0.
        setVal (getVal() == 0 ? 1 : 0);
        notifyEdited();
    }
}

//==============================================================================
void ImgKey::mouseDown (const CtrlMouseEvent& e)
{
    armed = false;

    if (!getEditable() || resetOnCommandClick (e))
        return;

    armed = true;
}

void ImgKey::mouseUp (const CtrlMouseEvent& e)
{
    // No editable check is needed here: armed is set only by an editable press, so releasedOver
    // answers false otherwise.
    if (releasedOver (e, armed))
    {
        setVal (clickedValue());
        notifyEdited();
    }
}

//==============================================================================
void YTap::mouseDown (const CtrlMouseEvent& e)
{
    // A tap happens on the press, not the release, and only when the press lands on the control's
    // hit area; the release just clears the pressed frame.
    if (!getEditable() || !hitTest (e.position.x, e.position.y))
        return;

    pressed = true;
    notifyTapped();
}

void YTap::mouseUp (const CtrlMouseEvent&) { pressed = false; }

//==============================================================================
void IncKey::mouseDown (const CtrlMouseEvent&)
{
    if (getEditable())
        pressed = true;
}

void IncKey::mouseUp (const CtrlMouseEvent& e)
{
    if (!releasedOver (e, pressed))
        return;

    // Wraps rather than clamps: with maximum 5 and step 1, 5 goes to 0; with step -1, 0 goes to 5.
    // A larger step lands on the opposite end, not past it: 4 + 2 gives 0, not 1.
    int next = getVal() + step;

    if (next < 0)
        next = getMax();
    else if (next > getMax())
        next = 0;

    setVal (next);
    notifyEdited();
}

//==============================================================================
TimeInputBtn::TimeInputBtn (const juce::String& key, const juce::String& image, int ctrlIndex, int prmIndex,
                            int initialValue)
    : CtrlBase (kindTimeInput, key, image, ctrlIndex, prmIndex, initialValue),
      self (std::make_shared<TimeInputBtn*> (this))
{
    setGrMax (defaultFrameMax());
}

// Clearing the shared pointer lets a time window that outlives this control see that its target is
// gone.
TimeInputBtn::~TimeInputBtn() { *self = nullptr; }

void TimeInputBtn::mouseDown (const CtrlMouseEvent&)
{
    if (getEditable())
        pressed = true;
}

void TimeInputBtn::mouseUp (const CtrlMouseEvent& e)
{
    if (!releasedOver (e, pressed))
        return;

    // The callback holds only a weak reference, so an open window neither keeps the pointer alive
    // nor calls into a deleted control; both the lock and the inner pointer must be non-null.
    std::weak_ptr<TimeInputBtn*> target = self;
    TimeInputWindow::show (e.screenPosition,
                           [target] (double seconds)
                           {
                               if (auto alive = target.lock(); alive != nullptr && *alive != nullptr)
                                   (*alive)->timeEntered (seconds);
                           });
}

void TimeInputBtn::timeEntered (double seconds)
{
    // Times of zero or less are dropped, as is any time when no listener is set.
    if (seconds > 0.0 && getListener() != nullptr)
        getListener()->setTime (this, seconds);
}
