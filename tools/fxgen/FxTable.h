// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The one table the effect content is generated from: the catalogue "Module.xml", every
    effect's descriptor "EfxType.xml" and its pictures come from these rows, so that names,
    sizes and frame counts cannot drift apart. */
namespace FxTable
{
/** How an effect's panel is laid out and drawn. */
enum class Layout
{
    stomp,         // a pedal: knobs, LED, foot switch
    noiseGate,     // a narrow pedal with one knob
    ampHead,       // an amplifier model: on switch, gain, EQ switch and three EQ sliders
    cleanAmp,      // the clean amplifier shown without an amp model: EQ only
    shieldDrive,   // the drive's place while an amp model is used
    cabinet,       // a speaker cabinet, no controls
    shieldCabinet, // the cabinet's place with no cabinet
    eqPedal        // the equaliser on its own (not on the floor)
};

/** Value texts of a parameter ("PrmTable"). */
enum class Texts
{
    none,
    onOff,
    delayTime,   // 10 ms steps up to 99, then the pedal's long times in seconds (1.00, 1.09, 1.19, ...)
    reverseTime, // 10 ms steps up to 90, then 1.0, 1.1, ... seconds
    interval     // harmony intervals
};

/** One parameter of an effect as its controls show it. */
struct Param
{
    int prm = 0;
    juce::String label; // silk-screened under the control, and the tool tip's name
    int dspMax = 1;     // highest step
    int offset = 0;     // added to the step for display
    juce::String unit;
    int init = 0; // initial step
    Texts texts = Texts::none;
};

/** One entry of the catalogue. An empty key is an unused place (the amplifiers' list holds one
    at every drive that is not an amp model). */
struct Effect
{
    juce::String key, name;
    bool modeling = false;
    Layout layout = Layout::stomp;
    juce::Colour colour;
    /** The knobs (stomp, noise gate) in the order of their control index: the first is control
        0. */
    std::vector<Param> knobs;
    /** A key for typing the delay time (parameter 3) in milliseconds. */
    bool timeKey = false;
    /** Speakers drawn on a cabinet. */
    int speakers = 0;
};

/** One category of "Module.xml". */
struct Category
{
    juce::String tag;
    std::vector<Effect> entries;
};

/** The nine categories, in the catalogue's order. */
const std::vector<Category>& categories();

/** The effects with a descriptor of their own: every non-empty key once, and the fixed keys
    ("shieldDrive", "UltraClean", "EQ", "ShieldCabinet"). */
std::vector<Effect> effectsWithDescriptors();

/** The value texts of a parameter: one per step 0 ... dspMax (empty for Texts::none). */
juce::StringArray textsOf (const Param& p);

/** Panel size of a layout. */
juce::Rectangle<int> panelBounds (Layout layout);

/** Geometry shared by the descriptors and the pictures. */
constexpr int panelHeight = 136;
constexpr int enclosureInset = 4;
constexpr int enclosureBottom = 128;
constexpr int jackY = 28;
constexpr int knobSize = 30;
constexpr int knobFrames = 49;
} // namespace FxTable
