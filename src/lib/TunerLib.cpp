#include "TunerLib.h"

#include <cmath>

namespace K390
{

const char* TunerScale::noteName (int note) noexcept
{
    static const char* const names[] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    return juce::isPositiveAndBelow (note, 12) ? names[note] : "";
}

//==============================================================================
void TunerLib::setReference (int hz) noexcept { reference = juce::jlimit (lowestReference, highestReference, hz); }

bool TunerLib::lowerReference() noexcept
{
    if (reference <= lowestReference)
        return false;

    --reference;
    return true;
}

bool TunerLib::raiseReference() noexcept
{
    if (reference >= highestReference)
        return false;

    ++reference;
    return true;
}

double TunerLib::ConvertFreqToCent (float hz) const noexcept
{
    const float ratio = hz / (float) reference;
    return 1200.0 * std::log ((double) ratio) / std::log (2.0) + 100.0 * (int) halfTuning;
}

void TunerLib::GetScaleAndOctave (double cents, TunerScale& scale) noexcept
{
    // Far outside any instrument (or not a number): held to a range whose note still counts.
    const double x = std::isfinite (cents) ? juce::jlimit (-1.0e6, 1.0e6, cents) + 50.0 : 50.0;
    const int semitone = (int) std::floor (x / 100.0);
    scale.note = ((semitone % 12) + 12) % 12;
    scale.octave = (int) std::floor (x / 1200.0) + 4;
}

} // namespace K390
