// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "TunerLib.h"

#include <memory>
#include <vector>

namespace K390
{

/** A tuning mode of the tuner: which note or string a pitch belongs to, and where it falls on
    the 21 LEDs.

    Every operation takes `cents`: the detected pitch in cents from A4, as
    TunerLib::ConvertFreqToCent() gives it (reference and half tuning already applied). A pitch
    is first rounded to a semitone (halfway counts as the upper one), then assigned.
*/
class QelJuce_Tuner_ModeBase
{
public:
    virtual ~QelJuce_Tuner_ModeBase() = default;

    /** The LED for `cents`: `centre` (10) within 2.5 cents of the target, one LED per 5 cents
        away, 0 and 20 at the ends (50 cents flat or sharp and beyond); -1 for a pitch with no
        target. */
    virtual int GetLedPos (float cents, int centre);

    /** The string `cents` is assigned to, 0 for the first (highest) string; -1 for none. */
    virtual int Get7SegNumber (float cents);

    /** The name shown, e.g. "Drop D". */
    virtual juce::String GetName() = 0;

    /** Whether the display shows the string number (string modes) or the note (chromatic). */
    virtual bool IsDrawStringNumber() { return true; }

    /** The target `cents` are measured against (cents from A4): the nearest semitone, or the
        assigned string's note. False when there is none. */
    virtual bool GetTargetCents (float cents, float& target);

    /** The semitone `cents` round to, counted from A4. */
    static int nearestSemitone (float cents) noexcept;

    /** The LED for a deviation of `cents` from the target (see GetLedPos). */
    static int ledForDeviation (float deviation, int centre) noexcept;

    static constexpr int numLeds = 21;
    static constexpr int centreLed = 10;
};

//==============================================================================
/** Any semitone is the target; no strings. */
class QelJuce_Tuner_Mode_Chromatic : public QelJuce_Tuner_ModeBase
{
public:
    int GetLedPos (float cents, int centre) override;
    juce::String GetName() override { return "Chromatic"; }
    bool IsDrawStringNumber() override { return false; }
    bool GetTargetCents (float cents, float& target) override;
};

/** A tuning of strings: each string's note, and which semitones go to which string. */
class QelJuce_Tuner_StringMode : public QelJuce_Tuner_ModeBase
{
public:
    /** One range of the assignment: semitones (from A4) from `lowest` up to the next range's
        start go to string `string`. */
    struct Range
    {
        int lowest;
        int string;
    };

    /** `strings`: the strings' notes in semitones from A4, the first (highest) string first.
        `ranges`: in rising order; the first covers everything below the second. */
    QelJuce_Tuner_StringMode (juce::String name, std::vector<int> strings, std::vector<Range> ranges);

    int GetLedPos (float cents, int centre) override;
    int Get7SegNumber (float cents) override;
    juce::String GetName() override { return name; }
    bool GetTargetCents (float cents, float& target) override;

    int getNumStrings() const noexcept { return (int) strings.size(); }

    /** String `index`'s note, as the tuner names it. */
    TunerScale getStringNote (int index) const noexcept;

private:
    juce::String name;
    std::vector<int> strings;
    std::vector<Range> ranges;
};

/** Seven-string guitar: E4 B3 G3 D3 A2 E2 B1. */
class QelJuce_Tuner_Mode_Guitor : public QelJuce_Tuner_StringMode
{
public:
    QelJuce_Tuner_Mode_Guitor();
};

/** Five-string bass: G2 D2 A1 E1 B0. */
class QelJuce_Tuner_Mode_Bass : public QelJuce_Tuner_StringMode
{
public:
    QelJuce_Tuner_Mode_Bass();
};

/** E4 B3 G3 D3 A2 D2. F#2 and G2, which the dropped string's range does not reach, go to the
    nearer A2 string. */
class QelJuce_Tuner_Mode_DropD : public QelJuce_Tuner_StringMode
{
public:
    QelJuce_Tuner_Mode_DropD();
};

/** E4 C#4 A3 E3 A2 E2. */
class QelJuce_Tuner_Mode_OpenA : public QelJuce_Tuner_StringMode
{
public:
    QelJuce_Tuner_Mode_OpenA();
};

/** D4 B3 G3 D3 G2 D2. */
class QelJuce_Tuner_Mode_OpenG : public QelJuce_Tuner_StringMode
{
public:
    QelJuce_Tuner_Mode_OpenG();
};

/** E4 B3 G#3 E3 B2 E2. */
class QelJuce_Tuner_Mode_OpenE : public QelJuce_Tuner_StringMode
{
public:
    QelJuce_Tuner_Mode_OpenE();
};

/** D4 A3 F#3 D3 A2 D2. */
class QelJuce_Tuner_Mode_OpenD : public QelJuce_Tuner_StringMode
{
public:
    QelJuce_Tuner_Mode_OpenD();
};

/** D4 A3 G3 D3 A2 D2. */
class QelJuce_Tuner_Mode_DADGAD : public QelJuce_Tuner_StringMode
{
public:
    QelJuce_Tuner_Mode_DADGAD();
};

//==============================================================================
/** One place in the ring of modes. */
struct QelJuce_Tuner_ModeLink
{
    QelJuce_Tuner_ModeBase* mode = nullptr;
    QelJuce_Tuner_ModeLink* previous = nullptr;
    QelJuce_Tuner_ModeLink* next = nullptr;
};

/** The nine modes, in their order (Chromatic, Guitar, Bass, Drop D, Open A, Open G, Open E,
    Open D, DADGAD), linked in a ring; owns them. Chromatic is current at first. */
class TunerModeRing
{
public:
    TunerModeRing();

    QelJuce_Tuner_ModeBase& current() const noexcept { return *link->mode; }

    /** Moves to the next mode (true) or the previous one (false); the ends wrap round. */
    void move (bool toNext) noexcept { link = toNext ? link->next : link->previous; }

    static constexpr int numModes = 9;
    QelJuce_Tuner_ModeBase& getMode (int index) const noexcept { return *modes[(size_t) index]; }

    /** The mode whose name is `name` (case and spaces ignored), or null. */
    QelJuce_Tuner_ModeBase* find (const juce::String& name) const;

private:
    std::vector<std::unique_ptr<QelJuce_Tuner_ModeBase>> modes;
    std::vector<QelJuce_Tuner_ModeLink> links;
    QelJuce_Tuner_ModeLink* link = nullptr;

    JUCE_DECLARE_NON_COPYABLE (TunerModeRing)
};

} // namespace K390
