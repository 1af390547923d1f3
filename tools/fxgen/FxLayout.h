// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "FxTable.h"

/** Where each control of an effect's panel stands: the one place both the descriptor and the
    panel picture (its labels, slider tracks) are made from. */
namespace FxLayout
{
/** The frame strips and pictures shared by every panel, in the common image group. */
struct Strip
{
    const char* name; // base name; frame n is name + two digits
    int width, height, frames;
};

constexpr Strip knob{"knob", FxTable::knobSize, FxTable::knobSize, FxTable::knobFrames};
constexpr Strip ledRed{"led_r", 16, 16, 2};
constexpr Strip ledGreen{"led_g", 16, 16, 2};
constexpr Strip footSwitch{"fsw", 36, 36, 2};
constexpr Strip toggle{"tog", 16, 24, 2};
constexpr Strip timeKey{"tkey", 26, 14, 2};
constexpr Strip sliderCap{"slcap", 18, 10, 1};

/** The patch level knob of the pedal assign strip, in its own group (levelKnobGroup). */
constexpr Strip levelKnob{ "M-", 32, 34, 49 };
constexpr const char* levelKnobGroup = "Assigner";

/** The common group's name as a descriptor writes it ("Common:" + base name). */
juce::String commonName (const Strip& s);

/** One control of a panel. */
struct Ctrl
{
    int index = 0;
    int prm = 0;
    juce::String type; // the descriptor's "Type"
    Strip strip{};
    juce::Rectangle<int> bounds;
    int hitRadius = 0;      // a circular hit area around the centre, when > 0
    bool describes = false; // carries the parameter's description (the first control of it)
    FxTable::Param param;
    bool onIfNotMin = false;
    bool initWhenCommandClick = false;
    juce::String label; // silk-screened under the control
};

/** The whole panel. */
struct Panel
{
    juce::Rectangle<int> bounds, enclosure, typeChangeArea;
    int inJackX = 0, outJackX = 0;
    std::vector<Ctrl> ctrls;
};

/** The panel of `effect`. */
Panel layoutOf (const FxTable::Effect& effect);
} // namespace FxLayout
