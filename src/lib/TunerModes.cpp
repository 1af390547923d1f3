// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TunerModes.h"

#include <cmath>

namespace K390
{
namespace
{
/** Pitch classes from C, for writing notes as they are usually written. */
enum PitchClass
{
    // Pitch classes are numbered from C, so n() can add one to a MIDI-style octave base: n (A, 4)
    // = 5 * 12 + 9 - 69 = 0, and n (E, 2) = 3 * 12 + 4 - 69 = -29.
    C = 0,
    Cs,
    D,
    Ds,
    E,
    F,
    Fs,
    G,
    Gs,
    A,
    As,
    B
};

/** Semitones from A4 of a note written with its usual octave (changing at C): E2 is n (E, 2). */
constexpr int n (PitchClass pc, int octave) { return (octave + 1) * 12 + pc - 69; }

/** Lower than any semitone a pitch rounds to: the start of each mode's lowest range. */
constexpr int belowEverything = -(1 << 20);
} // namespace

int QelJuce_Tuner_ModeBase::GetLedPos (float, int) { return 0; }

int QelJuce_Tuner_ModeBase::Get7SegNumber (float) { return 0; }

// The base has no target, so every pitch counts as unassigned unless a subclass overrides this.
bool QelJuce_Tuner_ModeBase::GetTargetCents (float, float&) { return false; }

int QelJuce_Tuner_ModeBase::nearestSemitone (float cents) noexcept
{
    // A non-finite pitch counts as 0 cents, and clamping to ±1e6 keeps the quotient, at most about
    // ±10000, within int.
    const double x = std::isfinite (cents) ? juce::jlimit (-1.0e6, 1.0e6, (double) cents) : 0.0;
    // floor rather than truncation keeps rounding the same below A4. For example, 49.9 gives 0, 50
    // gives 1, -50 gives 0 (halfway goes up), and -50.1 gives -1.
    return (int) std::floor ((x + 50.0) / 100.0);
}

int QelJuce_Tuner_ModeBase::ledForDeviation (float deviation, int centre) noexcept
{
    // This shifts the -50 ... +50 cent deviation onto 0 ... 100.
    const double d = (double) deviation + 50.0;
    int led;

    // Written as a negation so that NaN also lands on LED 0. Without it, NaN would fall through to
    // the floor below. Below 2.5 means flatter than -47.5 cents.
    if (! (d >= 2.5))
        led = 0;
    else if (d >= 97.5)
        led = 2 * centreLed;
    else
        led = (int) std::floor ((d - 2.5) / 5.0) + 1;

    // This moves the result so that centreLed falls on the caller's `centre`. With a centre of 10
    // the LEDs stay 0 ... 20.
    return led + centre - centreLed;
}

//==============================================================================
int QelJuce_Tuner_Mode_Chromatic::GetLedPos (float cents, int centre)
{
    float target = 0.0f;
    // The chromatic target always exists, so the return value can be ignored and the deviation
    // stays within about ±50 cents.
    GetTargetCents (cents, target);
    return ledForDeviation (cents - target, centre);
}

bool QelJuce_Tuner_Mode_Chromatic::GetTargetCents (float cents, float& target)
{
    // For example, 130 cents rounds to semitone 1, so the target is 100. The deviation of 30 gives
    // d = 80 and LED 16.
    target = 100.0f * (float) nearestSemitone (cents);
    return true;
}

//==============================================================================
QelJuce_Tuner_StringMode::QelJuce_Tuner_StringMode (juce::String modeName, std::vector<int> notes,
                                                    std::vector<Range> assignment)
    : name (std::move (modeName)),
      strings (std::move (notes)),
      ranges (std::move (assignment))
{
    // With no ranges, Get7SegNumber would always return -1, and no pitch would get a target.
    jassert (! ranges.empty());
}

int QelJuce_Tuner_StringMode::Get7SegNumber (float cents)
{
    const int semitone = nearestSemitone (cents);
    int string = -1;

    // This needs `ranges` in rising order: the last range whose start is at or below the semitone
    // wins. belowEverything lies below every semitone nearestSemitone can return, so the first
    // range always matches. For example, on the guitar -1000 cents gives semitone -10, which is at
    // least n (A, 3) = -12 but below n (D, 4) = -7. That is string 1 (B3).
    for (const auto& r : ranges)
        if (semitone >= r.lowest)
            string = r.string;

    return string;
}

bool QelJuce_Tuner_StringMode::GetTargetCents (float cents, float& target)
{
    const int string = Get7SegNumber (cents);

    // This rejects both -1 and a range that names a string past the end of `strings`.
    if (! juce::isPositiveAndBelow (string, (int) strings.size()))
        return false;

    target = 100.0f * (float) strings[(size_t) string];
    return true;
}

int QelJuce_Tuner_StringMode::GetLedPos (float cents, int centre)
{
    float target = 0.0f;

    // With no string, -1 means no LED is lit.
    if (! GetTargetCents (cents, target))
        return -1;

    return ledForDeviation (cents - target, centre);
}

TunerScale QelJuce_Tuner_StringMode::getStringNote (int index) const noexcept
{
    TunerScale scale;

    // An index out of range leaves the default scale, A4.
    if (juce::isPositiveAndBelow (index, (int) strings.size()))
        TunerLib::GetScaleAndOctave (100.0 * strings[(size_t) index], scale);

    return scale;
}

//==============================================================================
QelJuce_Tuner_Mode_Guitor::QelJuce_Tuner_Mode_Guitor()
    : QelJuce_Tuner_StringMode ("Guitar", { n (E, 4), n (B, 3), n (G, 3), n (D, 3), n (A, 2), n (E, 2), n (B, 1) },
                                { { belowEverything, 6 },
                                  { n (D, 2), 5 },
                                  { n (G, 2), 4 },
                                  { n (C, 3), 3 },
                                  { n (F, 3), 2 },
                                  { n (A, 3), 1 },
                                  { n (D, 4), 0 } })
{
}

// Each boundary lies between neighbouring strings. For example, n (D, 1) = -43 sits between B0
// (-46) and E1 (-41), so semitone -44 goes to the nearer B0.
QelJuce_Tuner_Mode_Bass::QelJuce_Tuner_Mode_Bass()
    : QelJuce_Tuner_StringMode (
        "Bass", { n (G, 2), n (D, 2), n (A, 1), n (E, 1), n (B, 0) },
        { { belowEverything, 4 }, { n (D, 1), 3 }, { n (G, 1), 2 }, { n (C, 2), 1 }, { n (F, 2), 0 } })
{
}

QelJuce_Tuner_Mode_DropD::QelJuce_Tuner_Mode_DropD()
    : QelJuce_Tuner_StringMode ("Drop D", { n (E, 4), n (B, 3), n (G, 3), n (D, 3), n (A, 2), n (D, 2) },
                                { { belowEverything, 5 },
                                  { n (Fs, 2), 4 }, // F#2 and G2 too: the A2 string is nearer
                                  { n (C, 3), 3 },
                                  { n (F, 3), 2 },
                                  { n (A, 3), 1 },
                                  { n (D, 4), 0 } })
{
}

QelJuce_Tuner_Mode_OpenA::QelJuce_Tuner_Mode_OpenA()
    : QelJuce_Tuner_StringMode ("Open A", { n (E, 4), n (Cs, 4), n (A, 3), n (E, 3), n (A, 2), n (E, 2) },
                                { { belowEverything, 5 },
                                  { n (G, 2), 4 },
                                  { n (D, 3), 3 },
                                  { n (Fs, 3), 2 },
                                  { n (B, 3), 1 },
                                  { n (Ds, 4), 0 } })
{
}

QelJuce_Tuner_Mode_OpenG::QelJuce_Tuner_Mode_OpenG()
    : QelJuce_Tuner_StringMode ("Open G", { n (D, 4), n (B, 3), n (G, 3), n (D, 3), n (G, 2), n (D, 2) },
                                { { belowEverything, 5 },
                                  { n (F, 2), 4 },
                                  { n (C, 3), 3 },
                                  { n (F, 3), 2 },
                                  { n (A, 3), 1 },
                                  { n (Cs, 4), 0 } })
{
}

QelJuce_Tuner_Mode_OpenE::QelJuce_Tuner_Mode_OpenE()
    : QelJuce_Tuner_StringMode ("Open E", { n (E, 4), n (B, 3), n (Gs, 3), n (E, 3), n (B, 2), n (E, 2) },
                                { { belowEverything, 5 },
                                  { n (A, 2), 4 },
                                  { n (D, 3), 3 },
                                  { n (Fs, 3), 2 },
                                  { n (As, 3), 1 },
                                  { n (D, 4), 0 } })
{
}

QelJuce_Tuner_Mode_OpenD::QelJuce_Tuner_Mode_OpenD()
    : QelJuce_Tuner_StringMode ("Open D", { n (D, 4), n (A, 3), n (Fs, 3), n (D, 3), n (A, 2), n (D, 2) },
                                { { belowEverything, 5 },
                                  { n (Fs, 2), 4 },
                                  { n (C, 3), 3 },
                                  { n (E, 3), 2 },
                                  { n (Gs, 3), 1 },
                                  { n (C, 4), 0 } })
{
}

QelJuce_Tuner_Mode_DADGAD::QelJuce_Tuner_Mode_DADGAD()
    : QelJuce_Tuner_StringMode ("DADGAD", { n (D, 4), n (A, 3), n (G, 3), n (D, 3), n (A, 2), n (D, 2) },
                                { { belowEverything, 5 },
                                  { n (Fs, 2), 4 },
                                  { n (C, 3), 3 },
                                  { n (F, 3), 2 },
                                  { n (A, 3), 1 },
                                  { n (C, 4), 0 } })
{
}

//==============================================================================
TunerModeRing::TunerModeRing()
{
    // Push order fixes the index getMode() uses and the order of the ring. It must stay at
    // numModes (9) entries.
    modes.push_back (std::make_unique<QelJuce_Tuner_Mode_Chromatic>());
    modes.push_back (std::make_unique<QelJuce_Tuner_Mode_Guitor>());
    modes.push_back (std::make_unique<QelJuce_Tuner_Mode_Bass>());
    modes.push_back (std::make_unique<QelJuce_Tuner_Mode_DropD>());
    modes.push_back (std::make_unique<QelJuce_Tuner_Mode_OpenA>());
    modes.push_back (std::make_unique<QelJuce_Tuner_Mode_OpenG>());
    modes.push_back (std::make_unique<QelJuce_Tuner_Mode_OpenE>());
    modes.push_back (std::make_unique<QelJuce_Tuner_Mode_OpenD>());
    modes.push_back (std::make_unique<QelJuce_Tuner_Mode_DADGAD>());

    // The links are sized once, before their addresses are taken. A later resize could move them
    // and leave previous and next dangling.
    links.resize (modes.size());

    for (size_t i = 0; i < links.size(); ++i)
    {
        links[i].mode = modes[i].get();
        // Adding size - 1 rather than subtracting 1 avoids unsigned wrap at i = 0, so Chromatic's
        // previous mode is DADGAD.
        links[i].previous = &links[(i + links.size() - 1) % links.size()];
        links[i].next = &links[(i + 1) % links.size()];
    }

    link = &links.front();
}

QelJuce_Tuner_ModeBase* TunerModeRing::find (const juce::String& name) const
{
    // This drops spaces and tabs and ignores case, so "dropd", "Drop D" and "DROP  D" all find the
    // same mode. The first match wins.
    auto squeezed = [] (const juce::String& s) { return s.removeCharacters (" \t").toLowerCase(); };

    for (const auto& m : modes)
        if (squeezed (m->GetName()) == squeezed (name))
            return m.get();

    return nullptr;
}

} // namespace K390
