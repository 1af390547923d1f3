// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** How large the window is drawn: the number of screen pixels per pixel of the layout, chosen
    once at start-up from the first of these that is given: the "--scale F" option, the saved
    setting, the environment's QEL_SCALE and GDK_SCALE, and the scale the framework reports for
    the display. Pure functions: the caller gathers the inputs and applies the answer. */
namespace K390::UiScale
{
constexpr double minimum = 1.0;
constexpr double maximum = 4.0;

/** `text` (white space around it allowed) as a finite decimal number; nothing when it is empty,
    not a number, partly a number ("2x") or not finite ("nan", "inf"). */
std::optional<double> parse (const juce::String& text);

/** `value` written with at most two decimals and no trailing zeros ("2", "1.5"). */
juce::String toText (double value);

/** Whether a scale of `value` asks for the sharp pictures (drawn at twice their size) rather
    than the ones drawn pixel for pixel. */
inline bool wantsDoublePictures (double value) noexcept { return value > 1.0; }

/** What the start-up knows; empty texts and a savedSetting of 0 mean "not given". */
struct Inputs
{
    juce::String option;       // the text after --scale
    double savedSetting = 0.0; // the settings file's Scale, 0 when not set
    juce::String qelScale;     // $QEL_SCALE
    juce::String gdkScale;     // $GDK_SCALE
    double display = 1.0;      // the framework's scale of the main display (0 or less: unknown)
};

/** The scale to use and where it came from. */
struct Choice
{
    double scale = 1.0;

    /** "--scale", "setting", "QEL_SCALE", "GDK_SCALE" or "display". */
    juce::String source = "display";

    /** One line per input that was not used as given ("QEL_SCALE 'big' is not a number: ignored",
        "--scale 8 is outside 1-4: using 4"), in the order of the inputs; empty when all was well. */
    juce::StringArray warnings;
};

/** The first input given, clamped to minimum ... maximum. A text that is not a number is passed
    over with a warning (the next input decides); a number outside the range is clamped with a
    warning. The display's own scale is clamped without one. */
Choice choose (const Inputs& inputs);

/** The message for an option that is not a number: "--scale needs a number from 1 to 4, not 'x'". */
juce::String optionError (const juce::String& text);
} // namespace K390::UiScale
