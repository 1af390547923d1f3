// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "UiScale.h"

#include <cmath>
#include <cstdlib>

namespace K390::UiScale
{
namespace
{
/** A short, printable rendering of an outside text for a warning. */
juce::String quoted (const juce::String& text)
{
    // The text is cut to 24 characters. The ellipsis below is added only when the trimmed text was
    // longer than that.
    auto shown = text.trim().substring (0, 24);

    for (int i = 0; i < shown.length(); ++i)
        if (shown[i] < 32 || shown[i] == 127)
            shown = shown.replaceSection (i, 1, "?");

    return "'" + shown + (text.trim().length() > 24 ? "...'" : "'");
}
} // namespace

std::optional<double> parse (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Texts longer than 32 characters are refused before strtod sees them.
    if (trimmed.isEmpty() || trimmed.length() > 32)
        return std::nullopt;

    // strtod reads "nan", "inf" and hexadecimal too: only plain decimals are scales.
    if (! trimmed.containsOnly ("0123456789.+-") || ! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);

    // strtod must consume the whole text. Texts such as "1.2.3" or "+-2" pass the character filter
    // but stop early, so they are refused here.
    if (end == nullptr || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

juce::String toText (double value)
{
    // Two decimals, then trailing zeros and a bare point are dropped. For example, 2.50 becomes
    // "2.5" and 10.00 becomes "10".
    return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String optionError (const juce::String& text)
{
    return "--scale needs a number from 1 to 4, not " + quoted (text);
}

Choice choose (const Inputs& inputs)
{
    Choice choice;

    const auto clampNamed = [&choice] (const juce::String& name, double value)
    {
        const double clamped = juce::jlimit (minimum, maximum, value);

        // Only a value actually changed by clamping warns. For example, 8 is clamped to 4 with a
        // warning.
        if (clamped != value)
            choice.warnings.add (name + " " + toText (value) + " is outside 1-4: using " + toText (clamped));

        return clamped;
    };

    const auto fromText = [&] (const juce::String& name, const juce::String& text)
    {
        // A blank text counts as not given, so it produces no warning.
        if (text.trim().isEmpty())
            return false;

        if (const auto value = parse (text))
        {
            choice.scale = clampNamed (name, *value);
            choice.source = name;
            return true;
        }

        choice.warnings.add (name + " " + quoted (text) + " is not a number: ignored");
        return false;
    };

    // An unusable --scale text falls through to the next input after its warning.
    if (fromText ("--scale", inputs.option))
        return choice;

    // Zero means not set, and non-finite values are skipped silently. A negative saved value is
    // clamped to 1 with a warning.
    if (inputs.savedSetting != 0.0 && std::isfinite (inputs.savedSetting))
    {
        choice.scale = clampNamed ("the saved Scale", inputs.savedSetting);
        choice.source = "setting";
        return choice;
    }

    // GDK_SCALE is read only when QEL_SCALE is blank or not a number.
    if (fromText ("QEL_SCALE", inputs.qelScale) || fromText ("GDK_SCALE", inputs.gdkScale))
        return choice;

    // An unknown or non-finite display scale falls back to the minimum of 1.
    choice.scale = std::isfinite (inputs.display) && inputs.display > 0.0
                       ? juce::jlimit (minimum, maximum, inputs.display)
                       : minimum;
    choice.source = "display";
    return choice;
}
} // namespace K390::UiScale
