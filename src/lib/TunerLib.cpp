// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TunerLib.h"

#include <cmath>

namespace K390
{

const char* TunerScale::noteName (int note) noexcept
{
    static const char* const names[] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    // Any other number, such as TunerDisplay::noSignal, names no note.
    return juce::isPositiveAndBelow (note, 12) ? names[note] : "";
}

//==============================================================================
void TunerLib::setReference (int hz) noexcept
{
    // Clamped in whole hertz before the multiplication by ten.
    setReferenceTenths (juce::jlimit (lowestReference, highestReference, hz) * 10);
}

void TunerLib::setReferenceTenths (int tenths) noexcept
{
    referenceTenths = juce::jlimit (lowestReference * 10, highestReference * 10, tenths);
}

juce::String TunerLib::getReferenceText() const
{
    // For example 4400 tenths reads "440" and 4405 reads "440.5".
    return referenceTenths % 10 == 0 ? juce::String (referenceTenths / 10)
                                     : juce::String ((double) referenceTenths / 10.0, 1);
}

std::optional<int> TunerLib::parseReference (const juce::String& text)
{
    auto t = text.trim();

    if (t.endsWithIgnoreCase ("hz"))
        t = t.dropLastCharacters (2).trim();

    // Digits with at most one decimal point, nothing else (no sign, no exponent).
    if (t.isEmpty() || t.length() > 16 || ! t.containsOnly ("0123456789.")
        || t.indexOfChar ('.') != t.lastIndexOfChar ('.') || t == ".")
        return std::nullopt;

    // Rounded to the nearest tenth, halves away from zero: "440.25" becomes 4403.
    const auto tenths = (int) std::lround (t.getDoubleValue() * 10.0);

    if (tenths < lowestReference * 10 || tenths > highestReference * 10)
        return std::nullopt;

    return tenths;
}

bool TunerLib::lowerReference() noexcept
{
    const int before = referenceTenths;
    setReferenceTenths (referenceTenths - 10);
    // Steps keep the tenth, so 440.5 goes to 439.5; at the lowest reference the clamp leaves the
    // value unchanged and the answer is false.
    return referenceTenths != before;
}

bool TunerLib::raiseReference() noexcept
{
    const int before = referenceTenths;
    setReferenceTenths (referenceTenths + 10);
    return referenceTenths != before;
}

double TunerLib::ConvertFreqToCent (float hz) const noexcept
{
    const float ratio = hz / ((float) referenceTenths / 10.0f);
    // Twelve hundred cents for each octave of the ratio to the reference, plus a semitone for each
    // halfTuning step: 880 Hz against 440 Hz is 1200 cents.
    return 1200.0 * std::log ((double) ratio) / std::log (2.0) + 100.0 * (int) halfTuning;
}

void TunerLib::GetScaleAndOctave (double cents, TunerScale& scale) noexcept
{
    // Far outside any instrument (or not a number): held to a range whose note still counts.
    const double x = std::isfinite (cents) ? juce::jlimit (-1.0e6, 1.0e6, cents) + 50.0 : 50.0;
    // Adding 50 centres each semitone on its note: cents from -50 up to just under 50 count as A,
    // and 50 starts A#.
    const int semitone = (int) std::floor (x / 100.0);
    // Keeps negative semitones in 0 ... 11: -1 becomes 11, G#.
    scale.note = ((semitone % 12) + 12) % 12;
    // The octave turns over at A: cents 0 is octave 4, and cents 1150, the lower edge of the next
    // A, gives x 1200 and octave 5.
    scale.octave = (int) std::floor (x / 1200.0) + 4;
}

} // namespace K390
