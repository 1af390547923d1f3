// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FxLayout.h"

namespace FxLayout
{
using namespace FxTable;

// Prefixes the group name to the strip's base name, so the knob strip becomes "Common:knob".
juce::String commonName (const Strip& s) { return juce::String ("Common:") + s.name; }

namespace
{
// A two-state parameter: dspMax 1 gives steps 0 and 1, which textsOf names OFF and ON; every
// caller here passes init 1, so these start on.
Param onOffParam (int prm, const char* label, int init)
{
    Param p;
    p.prm = prm;
    p.label = label;
    p.dspMax = 1;
    p.init = init;
    p.texts = Texts::onOff;
    return p;
}

// An equaliser band of 37 steps (0 to 36); init 18 is the middle step, which the offset of -18
// places at 0 dB.
Param eqBand (int prm, const char* label)
{
    Param p;
    p.prm = prm;
    p.label = label;
    p.dspMax = 36;
    p.offset = -18;
    p.unit = "dB";
    p.init = 18;
    return p;
}

// A knob with its top-left at (x, y), sized from the knob strip; it carries the parameter's
// description and resets to its initial value on a command click.
Ctrl knobAt (int index, const Param& p, int x, int y)
{
    Ctrl c;
    c.index = index;
    c.prm = p.prm;
    c.type = "Knob";
    c.strip = knob;
    c.bounds = {x, y, knob.width, knob.height};
    // The circular hit area stays one pixel inside half the strip's width.
    c.hitRadius = knob.width / 2 - 1;
    c.describes = true;
    c.param = p;
    c.initWhenCommandClick = true;
    c.label = p.label;
    return c;
}

// Unlike a knob, the foot switch gets no silk-screened label and no command-click reset, and its
// hit circle is the full half width (18 for the 36-wide strip).
Ctrl footSwitchAt (int index, const Param& p, int x, int y)
{
    Ctrl c;
    c.index = index;
    c.prm = p.prm;
    c.type = "PushKey";
    c.strip = footSwitch;
    c.bounds = {x, y, footSwitch.width, footSwitch.height};
    c.hitRadius = footSwitch.width / 2;
    c.describes = true;
    c.param = p;
    return c;
}

// An LED carries no parameter of its own: it follows parameter prm of the control beside it, lit
// whenever that value is above its minimum.
Ctrl ledAt (int index, int prm, const Strip& strip, int x, int y)
{
    Ctrl c;
    c.index = index;
    c.prm = prm;
    c.type = "Led";
    c.strip = strip;
    c.bounds = {x, y, strip.width, strip.height};
    c.onIfNotMin = true;
    return c;
}

Ctrl toggleAt (int index, const Param& p, int x, int y, bool describes)
{
    Ctrl c;
    c.index = index;
    c.prm = p.prm;
    c.type = "ImgKey";
    c.strip = toggle;
    c.bounds = {x, y, toggle.width, toggle.height};
    c.describes = describes;
    c.param = p;
    c.label = p.label;
    return c;
}

// Only the cap comes from the strip; the height passed in is the whole track, so the bounds cover
// the track the cap slides along.
Ctrl sliderAt (int index, const Param& p, int x, int y, int height)
{
    Ctrl c;
    c.index = index;
    c.prm = p.prm;
    c.type = "Slider";
    c.strip = sliderCap;
    c.bounds = {x, y, sliderCap.width, height};
    c.describes = true;
    c.param = p;
    c.initWhenCommandClick = true;
    c.label = p.label;
    return c;
}

// The time key always drives parameter 3, the parameter of the time knob on the Echo and on the
// delays.
Ctrl timeKeyAt (int index, int x, int y)
{
    Ctrl c;
    c.index = index;
    c.prm = 3;
    c.type = "NInputKey";
    c.strip = timeKey;
    c.bounds = {x, y, timeKey.width, timeKey.height};
    return c;
}

/** The panel of `e`'s layout with its enclosure and jacks, nothing on it yet. */
Panel bareEnclosure (const Effect& e)
{
    // The enclosure is inset by enclosureInset on the left, right and top and reaches down to
    // enclosureBottom; the jacks sit on its left and right edges.
    Panel p;
    p.bounds = panelBounds (e.layout);
    const int w = p.bounds.getWidth();
    p.enclosure = {enclosureInset, enclosureInset, w - 2 * enclosureInset, enclosureBottom - enclosureInset};
    p.inJackX = enclosureInset;
    p.outJackX = w - enclosureInset;
    return p;
}

/** A pedal: knobs across the top, the name plate, an LED and the foot switch. */
Panel stompPanel (const Effect& e, int firstKnobIndex = 0)
{
    auto p = bareEnclosure (e);
    const int w = p.bounds.getWidth();
    p.typeChangeArea = {10, 55, w - 20, 16};

    const int n = (int) e.knobs.size();
    const int spacing = 48;
    // Centres the knob row 48 apart about the middle: with w 112 and two knobs, 56 - 48 / 2 gives
    // centres 32 and 80; one knob sits at 56.
    const int firstCentre = w / 2 - (n - 1) * spacing / 2;
    // Indices run on from the knobs, so control 0 is the first knob, followed by the switch, the
    // LED and, last, any time key.
    int index = firstKnobIndex;

    for (int i = 0; i < n; ++i)
        p.ctrls.push_back (knobAt (index++, e.knobs[(size_t) i], firstCentre + i * spacing - knobSize / 2, 11));

    // The foot switch and the LED both use parameter 0, the on/off, so the LED shows the switch's
    // state.
    p.ctrls.push_back (footSwitchAt (index++, onOffParam (0, "EFFECT", 1), w / 2 - footSwitch.width / 2, 88));
    p.ctrls.push_back (ledAt (index++, 0, ledRed, w / 2 - ledRed.width / 2, 72));

    if (e.timeKey)
        p.ctrls.push_back (timeKeyAt (index++, 12, 102));

    return p;
}

/** An amplifier head: tolex with the name, a faceplate with the controls. */
Panel ampPanel (const Effect& e)
{
    auto p = bareEnclosure (e);
    const int w = p.bounds.getWidth();
    p.typeChangeArea = {44, 9, w - 88, 18};

    int index = 0;
    // Only the modelled amp head gets the gain knob and AMP toggle; for the clean amp the EQ
    // toggle becomes control 0.
    const bool model = e.layout == Layout::ampHead;

    if (model)
    {
        // Control 0 is the gain, as for the drives.
        p.ctrls.push_back (knobAt (index++, e.knobs.at (0), 44, 48));
        p.ctrls.push_back (toggleAt (index++, onOffParam (0, "AMP", 1), 18, 44, true));
        p.ctrls.push_back (ledAt (index++, 0, ledRed, 18, 74));
    }

    p.ctrls.push_back (toggleAt (index++, onOffParam (1, "EQ", 1), 86, 44, true));
    p.ctrls.push_back (ledAt (index++, 1, ledGreen, 86, 74));

    const char* bands[] = {"LOW", "MID", "HIGH"};

    // Band sliders take parameters 4, 5 and 6 at x 114, 140 and 166, each with a 54-pixel track.
    for (int i = 0; i < 3; ++i)
        p.ctrls.push_back (sliderAt (index++, eqBand (4 + i, bands[i]), 114 + i * 26, 40, 54));

    return p;
}

/** The equaliser on its own: three sliders on a pedal. */
Panel eqPanel (const Effect& e)
{
    auto p = bareEnclosure (e);
    const int w = p.bounds.getWidth();
    p.typeChangeArea = {10, 64, w - 20, 14};

    const char* bands[] = {"LOW", "MID", "HIGH"};
    int index = 0;

    // Here the bands are parameters 2, 3 and 4, at x 22, 48 and 74, on shorter 42-pixel tracks.
    for (int i = 0; i < 3; ++i)
        p.ctrls.push_back (sliderAt (index++, eqBand (2 + i, bands[i]), 22 + i * 26, 10, 42));

    p.ctrls.push_back (footSwitchAt (index++, onOffParam (0, "EQ", 1), w / 2 - footSwitch.width / 2, 88));
    p.ctrls.push_back (ledAt (index++, 0, ledGreen, w - 26, 72));
    return p;
}

/** A plate without controls: only the jacks and the type-change area. */
Panel platePanel (const Effect& e, juce::Rectangle<int> typeArea)
{
    auto p = bareEnclosure (e);
    p.typeChangeArea = typeArea;
    return p;
}
} // namespace

Panel layoutOf (const Effect& e)
{
    // Stomps and the noise gate share one pedal layout; the three plates differ only in their
    // type-change area.
    switch (e.layout)
    {
        case Layout::stomp:
        case Layout::noiseGate:
            return stompPanel (e);
        case Layout::ampHead:
        case Layout::cleanAmp:
            return ampPanel (e);
        case Layout::eqPedal:
            return eqPanel (e);
        case Layout::shieldDrive:
            return platePanel (e, {10, 55, 76, 16});
        case Layout::cabinet:
            return platePanel (e, {36, 10, 80, 16});
        case Layout::shieldCabinet:
            return platePanel (e, {10, 55, 64, 16});
    }

    return {};
}

} // namespace FxLayout
