// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace K390
{

/** A note as the tuner names it: `note` 0 ... 11 from A (0 A, 1 A#, 2 B, 3 C, ... 11 G#) and an
    `octave` counted from A (octave 4 runs from A4 up to the G# above it). */
struct TunerScale
{
    int note = 0;
    int octave = 4;

    /** The note's name: "A", "A#", ... "G#". */
    static const char* noteName (int note) noexcept;

    /** The octave as usually written, changing at C (the low E string of a guitar is E2). */
    int usualOctave() const noexcept { return note >= 3 ? octave + 1 : octave; }
};

/** The tuner's settings: the reference pitch of A4, the half tuning and the choice of the
    strobe view.

    One lives in the controller for the whole run (the tuner section reaches it through direct
    call 40), so the section keeps its settings while it comes and goes. Not saved. Message
    thread only.
*/
class TunerLib
{
public:
    /** How far the instrument is tuned down: none, one semitone (shown as a flat) or two. */
    enum TUNER_HALF_TUNING
    {
        TUNER_HALF_NONE = 0,
        TUNER_HALF_ONE = 1,
        TUNER_HALF_TWO = 2
    };

    TunerLib() = default;
    virtual ~TunerLib() = default;

    static constexpr int defaultReference = 440;
    static constexpr int lowestReference = 435;
    static constexpr int highestReference = 445;

    /** The frequency of A4 in whole Hz (rounded), 435 ... 445. */
    int getReference() const noexcept { return (referenceTenths + 5) / 10; }

    /** Sets the reference, limited to 435 ... 445. */
    void setReference (int hz) noexcept;

    /** The frequency of A4 in tenths of a hertz, 4350 ... 4450. */
    int getReferenceTenths() const noexcept { return referenceTenths; }

    /** Sets the reference in tenths of a hertz, limited to 4350 ... 4450. */
    void setReferenceTenths (int tenths) noexcept;

    /** The reference as shown and typed: "440", "440.5". */
    juce::String getReferenceText() const;

    /** A reference typed by the user ("440.5", "441", "440.5 Hz"), rounded to 0.1 Hz, in tenths
        of a hertz; nothing when the text is not a number or lies outside 435.0 ... 445.0. */
    static std::optional<int> parseReference (const juce::String& text);

    /** One hertz lower (not below 435); false when it did not change. */
    bool lowerReference() noexcept;

    /** One hertz higher (not above 445); false when it did not change. */
    bool raiseReference() noexcept;

    /** Whether the tuner shows the strobe view in place of the LEDs. */
    bool isStrobeShown() const noexcept { return strobeShown; }
    void setStrobeShown (bool shown) noexcept { strobeShown = shown; }

    TUNER_HALF_TUNING getHalfTuning() const noexcept { return halfTuning; }
    void setHalfTuning (TUNER_HALF_TUNING h) noexcept { halfTuning = h; }

    /** Cents of `hz` from A4 at the reference, counted as if the instrument were tuned to
        concert pitch: 100 more for one semitone down, 200 more for two. The ratio is taken in
        32-bit floats, the logarithm in 64 bits. */
    double ConvertFreqToCent (float hz) const noexcept;

    /** The note and octave `cents` (from A4) round to; halfway between two notes counts as the
        upper one. */
    static void GetScaleAndOctave (double cents, TunerScale& scale) noexcept;

private:
    int referenceTenths = defaultReference * 10;
    TUNER_HALF_TUNING halfTuning = TUNER_HALF_NONE;
    bool strobeShown = false;

    JUCE_LEAK_DETECTOR (TunerLib)
};

} // namespace K390
