// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "CtrlBase.h"

#include "lib/Utilities.h"
#include "lib/PictureScale.h"

#include <utility>

CtrlBase::CtrlBase (int k, const juce::String& key, const juce::String& base, int index, int prm, int initial)
    : kind (k),
      moduleKey (key),
      imageBase (base),
      ctrlIndex (index),
      prmIndex (prm),
      initValue (initial)
{
}

CtrlBase::~CtrlBase() = default;

juce::String CtrlBase::frameName (const juce::String& base, int frame)
{
    // Frame numbers are padded to at least two digits: base "knob" with frame 7 gives "knob07";
    // 123 stays three digits.
    return base + juce::String (frame).paddedLeft ('0', 2);
}

int CtrlBase::getGrVal() const
{
    // A maximum of 0 or less would divide by zero, so frame 0 is shown.
    if (maximum <= 0)
        return 0;

    // Integer scaling truncates: with maximum 100 and 48 as frame maximum, value 50 gives frame 24
    // and value 99 gives 47; only the maximum itself reaches frame 48.
    return value * frameMax / maximum;
}

void CtrlBase::setMax (int m)
{
    maximum = m;
    // Setting the current value again clamps it into the new range.
    setVal (value);
}

void CtrlBase::setSubMax (int m) noexcept
{
    subMaximum = m;
    setSubVal (subValue);
}

bool CtrlBase::hitTest (int x, int y) const
{
    if (collisions.isEmpty())
        return bounds.contains (x, y);

    // Rectangular areas are stored relative to the panel, so they are shifted by the panel
    // position; without a listener the offset is zero.
    const auto panel = listener != nullptr ? listener->parentPos() : juce::Point<int>();

    for (const auto* c : collisions)
    {
        if (c->circle)
        {
            // Circles are centred on the control's centre, given as an offset from its rectangle's
            // top-left; 64-bit arithmetic keeps the squares from overflowing.
            const juce::int64 dx = x - (bounds.getX() + centre.x);
            const juce::int64 dy = y - (bounds.getY() + centre.y);

            if ((juce::int64) c->radius * c->radius >= dx * dx + dy * dy)
                return true;
        }
        else if (juce::Rectangle<int> (c->x, c->y, c->width, c->height).translated (panel.x, panel.y).contains (x, y))
        {
            return true;
        }
    }

    return false;
}

bool CtrlBase::updateInternal()
{
    const int frame = getGrVal();

    // The picture is rebuilt only when the frame changes, so repeated draws at the same value
    // reuse the prepared image.
    if (frame == frameCache)
        return false;

    _prepareInternalGraphic();
    frameCache = frame;
    return true;
}

void CtrlBase::_prepareInternalGraphic() { prepared = _getImage (getGrVal()); }

juce::Image CtrlBase::_getImage (int n) const { return Utilities::getImage (moduleKey, frameName (imageBase, n)); }

juce::Image CtrlBase::_getImage() const { return Utilities::getImage (moduleKey, imageBase); }

void CtrlBase::drawAll (juce::Graphics& g)
{
    updateInternal();
    const auto picture = _getInternalGraphic();

    if (picture.isValid())
    {
        // A picture of exactly the rectangle's size is drawn unscaled; any other size is stretched
        // to fill the rectangle.
        if (picture.getWidth() == bounds.getWidth() && picture.getHeight() == bounds.getHeight())
            K390::PictureScale::drawAt (g, picture, bounds.getX(), bounds.getY());
        else
            K390::PictureScale::drawWithin (g, picture, bounds.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    // Records the prepared frame even when no valid picture was drawn.
    lastDrawn = frameCache;
}

void CtrlBase::drawPartial (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto part = bounds.getIntersection (area);

    if (part.isEmpty())
        return;

    // The saved state restores the clip after drawing, so later drawing on the same context is not
    // limited to this part.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (part);
    drawAll (g);
}

bool CtrlBase::wheelBy (int notches, bool fine)
{
    if (! editable || notches == 0 || (kind != kindKnob && kind != kindSlider))
        return false;

    // The coarse step is a fiftieth of the range and at least 1: maximum 100 gives 2 per notch,
    // maximum 30 gives 1.
    const int step = fine ? 1 : juce::jmax (1, maximum / 50);
    const int newValue = juce::jlimit (0, juce::jmax (0, maximum), value + notches * step);

    if (newValue == value)
        return false;

    setVal (newValue);
    notifyEdited();
    return true;
}

bool CtrlBase::resetToInitial()
{
    // Compares against the clamped initial value, since setVal would clamp it anyway; when nothing
    // would change, the listener is not told.
    if (! editable || ! initable || value == juce::jlimit (0, juce::jmax (0, maximum), initValue))
        return false;

    setVal (initValue);
    notifyEdited();
    return true;
}

bool CtrlBase::resetOnCommandClick (const CtrlMouseEvent& e)
{
    // This notifies even when the value already equals the initial value; Knob and ImgKey check
    // editable before calling it.
    if (!e.isCommandDown() || !getInitable())
        return false;

    setVal (getInitVal());
    notifyEdited();
    return true;
}

bool CtrlBase::releasedOver (const CtrlMouseEvent& e, bool& down) const
{
    // down is cleared whether or not the release counts, so a later release cannot act on a stale
    // press.
    const bool wasDown = std::exchange (down, false);
    return wasDown && hitTest (e.position.x, e.position.y);
}

void CtrlBase::notifyEdited()
{
    if (listener != nullptr)
        listener->edited (this);
}

void CtrlBase::notifyTapped()
{
    if (listener != nullptr)
        listener->tapped (this);
}
