// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ABPoints.h"

#include "gui/jam/SliderEx.h"
#include "gui/component/ToolTipEx.h"
#include "gui/jam/JamImages.h"
#include "audio/Synchronizer.h"
#include "ResImages.h"
#include "lib/PictureScale.h"

namespace
{
// Knob centres stay knobMargin pixels inside each end. A press takes a knob within pickRadius of
// its centre, a plain drag maps over the width minus dragMargin at each end, and captions are
// captionPitch pixels apart.
constexpr int knobMargin = 5, pickRadius = 18, dragMargin = 9, captionPitch = 13;
} // namespace

ABPoints::ABPoints (const juce::String& name, const juce::Image& knob, juce::Colour fill, ABPointsListener* l)
    : juce::Component (name),
      listener (l),
      knobImage (knob),
      fillColour (fill)
{
    setWantsKeyboardFocus (true);
    snapper = [] (juce::int64 v) { return K390::Synchronizer::getInstance()->snapToBeat (v); };
}

// The points are limited, then swapped if they arrive reversed: (300, 100) becomes A 100 and B
// 300. Neither snap nor minimumSpan applies here.
void ABPoints::setPosition (juce::int64 a, juce::int64 b)
{
    a = juce::jlimit<juce::int64> (0, maximum, a);
    b = juce::jlimit<juce::int64> (0, maximum, b);

    if (a > b)
        std::swap (a, b);

    if (a != pointA || b != pointB)
    {
        const auto drawn = drawnKnobs();
        pointA = a;
        pointB = b;
        repaintIfMovedFrom (drawn);
    }
}

// Since both points were already at least 0 with A <= B, taking the smaller of each point and the
// new maximum keeps A <= B.
void ABPoints::setMaximum (juce::int64 newMaximum)
{
    newMaximum = juce::jmax<juce::int64> (0, newMaximum);

    if (newMaximum == maximum)
        return;

    const auto drawn = drawnKnobs();
    maximum = newMaximum;
    pointA = juce::jmin (pointA, maximum);
    pointB = juce::jmin (pointB, maximum);
    repaintIfMovedFrom (drawn);
}

std::pair<int, int> ABPoints::drawnKnobs() const noexcept
{
    return { knobCentre (getWidth(), pointA, maximum), knobCentre (getWidth(), pointB, maximum) };
}

void ABPoints::repaintIfMovedFrom (std::pair<int, int> drawn)
{
    // The knobs fix everything drawn (the span and the captions between them).
    if (drawnKnobs() != drawn)
        repaint();
}

// The fill's alpha depends on isEnabled, so a change always needs a repaint.
void ABPoints::enablementChanged() { repaint(); }

// For example, with width 210 and maximum 4095, point 2048 gives 200 x 2048 / 4096 + 5 = 105. The
// result is kept between the margins, and a width below 10 puts every centre at 5.
int ABPoints::knobCentre (int width, juce::int64 point, juce::int64 max) noexcept
{
    const juce::int64 travel = juce::jmax (0, width - 2 * knobMargin);
    const int c =
        (int) (travel * juce::jmax<juce::int64> (0, point) / (juce::jmax<juce::int64> (0, max) + 1)) + knobMargin;
    return juce::jlimit (knobMargin, juce::jmax (knobMargin, width - knobMargin), c);
}

// For example, width 210 and maximum 4095 give a travel of 192, and x 105 gives 96 x 4095 / 192 =
// 2047. Presses within 9 pixels of the left end give 0.
juce::int64 ABPoints::dragValue (int x, int width, juce::int64 max) noexcept
{
    const juce::int64 travel = width - 2 * dragMargin;

    if (travel <= 0)
        return 0;

    return juce::jlimit<juce::int64> (0, max, (juce::int64) (x - dragMargin) * max / travel);
}

// With centres 100 and 110, x 104 takes A (4 against 6), and x 105 takes B (5 against 5).
int ABPoints::pick (int x, int centreA, int centreB) noexcept
{
    const int da = std::abs (x - centreA), db = std::abs (x - centreB);

    if (da > pickRadius && db > pickRadius)
        return None;

    return db <= da ? B : A;
}

void ABPoints::paint (juce::Graphics& g)
{
    const int ca = knobCentre (getWidth(), pointA, maximum);
    const int cb = knobCentre (getWidth(), pointB, maximum);

    g.setColour (fillColour.withAlpha (isEnabled() ? 0.9f : 0.4f));
    // The span runs from A's centre to B's, so it has zero width when both sit on the same pixel.
    g.fillRoundedRectangle ((float) ca, 1.0f, (float) (cb - ca), (float) getHeight() - 2.0f, 1.5f);

    // As many captions as fit between the knobs, centred, 13 pixels apart.
    const int span = cb - ca - knobImage.getWidth();
    // The gap loses one knob width. For example, with centres 50 and 150, a knob of 10 and four
    // captions, 90 / 13 = 6 would fit, so all four are drawn.
    const int fit = juce::jmin (captions.size(), juce::jmax (0, span / captionPitch));

    if (fit > 0)
    {
        // In that example the first caption is at 100 - 26 + 3 = 77, and the others follow at 90,
        // 103 and 116.
        const int first = (ca + cb) / 2 - (fit * captionPitch) / 2 + (captionPitch - 7) / 2;

        for (int i = 0; i < fit; ++i)
            K390::PictureScale::drawAt (g, captions[i], first + i * captionPitch,
                                        (getHeight() - captions[i].getHeight()) / 2);
    }

    const int kw = knobImage.getWidth(), ky = (getHeight() - knobImage.getHeight()) / 2;
    // Knobs are drawn last, centred on their points, so they cover the span's ends and any caption
    // under them.
    K390::PictureScale::drawAt (g, knobImage, ca - kw / 2, ky);
    K390::PictureScale::drawAt (g, knobImage, cb - kw / 2, ky);
}

void ABPoints::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || ! isEnabled())
        return;

    held = pick (e.x, knobCentre (getWidth(), pointA, maximum), knobCentre (getWidth(), pointB, maximum));

    // A press away from both knobs does nothing; the bar has no jump-on-click.
    if (held == None)
        return;

    // The knob taken last stays the one the arrow keys move after release.
    lastHeld = held;
    dragging = true;
    fine = e.mods.isShiftDown();
    dragStartValue = held == A ? pointA : pointB;
    dragStartX = e.x;
    showTip (e);
}

void ABPoints::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    if (e.mods.isShiftDown() != fine)
    {
        fine = e.mods.isShiftDown();
        dragStartValue = held == A ? pointA : pointB;
        dragStartX = e.x;
    }

    // The result is limited, then snapped and limited again. moveHeld then keeps the knobs in
    // order.
    auto v = fine ? dragStartValue + (juce::int64) (e.x - dragStartX) / SliderEx::fineDivisor (maximum)
                  : dragValue (e.x, getWidth(), maximum);
    v = juce::jlimit<juce::int64> (0, maximum, v);

    if (snap && snapper)
        v = juce::jlimit<juce::int64> (0, maximum, snapper (v));

    // moveHeld tells the listener only of real changes, while the tip follows every drag event.
    moveHeld (v);
    showTip (e);
}

void ABPoints::mouseUp (const juce::MouseEvent&)
{
    // The tip is hidden only after a real drag, and only if it already exists. lastHeld survives
    // the release.
    if (auto* tip = ToolTipEx::getInstanceWithoutCreating(); tip != nullptr && dragging)
        tip->hide();

    dragging = false;
    held = None;
}

bool ABPoints::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    // The keys use SliderEx's step but do not snap. Before any press, lastHeld is B, so the arrows
    // move B.
    const auto step = SliderEx::keyStep (sampleRate);
    const auto current = lastHeld == A ? pointA : pointB;
    const int savedHeld = held;
    // moveHeld acts on held, so it briefly points at the last knob taken. It is restored
    // afterwards so a drag in progress keeps its knob.
    held = lastHeld;

    if (key.isKeyCode (juce::KeyPress::leftKey))
        moveHeld (juce::jlimit<juce::int64> (0, maximum, current - step));
    else if (key.isKeyCode (juce::KeyPress::rightKey))
        moveHeld (juce::jlimit<juce::int64> (0, maximum, current + step));
    else
    {
        held = savedHeld;
        return false;
    }

    held = savedHeld;
    return true;
}

void ABPoints::moveHeld (juce::int64 v)
{
    // A never passes B: the held knob stops at the other one, or the least span before it.
    const auto span = minimumSpan ? juce::jmax<juce::int64> (0, minimumSpan()) : 0;

    // minimumSpan is asked on every move, and a negative answer counts as 0. For example, with B
    // at 1000 and a span of 100, dragging A to 950 stops it at 900. If B minus the span is
    // negative, A stays at 0.
    if (held == A)
        v = juce::jmax<juce::int64> (0, juce::jmin (v, pointB - span));
    else
        v = juce::jmin (maximum, juce::jmax (v, pointA + span));

    auto& point = held == A ? pointA : pointB;

    if (point == v)
        return;

    point = v;
    // Unlike setPosition, every real move repaints without checking pixels.
    repaint();

    if (listener != nullptr)
        listener->ABPointsChanged (this);
}

// The listener's text is shown at the pointer even when it is empty.
void ABPoints::showTip (const juce::MouseEvent& e)
{
    if (listener == nullptr || ! isShowing())
        return;

    juce::String text;
    listener->getToolTipVal (this, text);
    auto* tip = ToolTipEx::getInstance();
    tip->setStr (text);
    const auto at = e.getScreenPosition();
    tip->position (at.x, at.y);
    tip->show();
}

//==============================================================================
const juce::Colour ABPointsPIO::fill{ 105, 50, 7 };
// paint replaces this alpha with 0.9, or 0.4 while disabled.
const juce::Colour ABPointsLoop::fill{ 0xff1f4f7a };

ABPointsPIO::ABPointsPIO (const juce::Image& knob, ABPointsListener* l) : ABPoints ("PunchBar", knob, fill, l)
{
    using namespace ResRecorder;
    // Captions are drawn left to right in this order.
    setCaptions ({ JamImages::get (cap_r_png, cap_r_pngSize), JamImages::get (cap_e_png, cap_e_pngSize),
                   JamImages::get (cap_c_png, cap_c_pngSize) });
}

ABPointsLoop::ABPointsLoop (const juce::Image& knob, ABPointsListener* l) : ABPoints ("LoopBar", knob, fill, l)
{
    using namespace ResRecorder;
    const auto o = JamImages::get (cap_o_png, cap_o_pngSize);
    // The same image is loaded once and used as both middle captions.
    setCaptions ({ JamImages::get (cap_l_png, cap_l_pngSize), o, o, JamImages::get (cap_p_png, cap_p_pngSize) });
}
