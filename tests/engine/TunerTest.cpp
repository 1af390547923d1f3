// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The tuner's model: pitches read as notes, cents and LEDs, strings assigned in every mode, the
// LED display over time, the ring of modes and the reference limits.

#include "lib/TunerDisplay.h"
#include "lib/TunerLib.h"
#include "lib/TunerModes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace K390;

namespace
{
/** Semitones from A4 of a note written as usual ("E2", "C#4"; octaves change at C). */
int semitonesOf (const juce::String& name)
{
    // Pitch classes numbered upward from C, so that the octave number in a written name changes at
    // C.
    static const std::map<juce::String, int> classes{ { "C", 0 },  { "C#", 1 }, { "D", 2 },   { "D#", 3 },
                                                      { "E", 4 },  { "F", 5 },  { "F#", 6 },  { "G", 7 },
                                                      { "G#", 8 }, { "A", 9 },  { "A#", 10 }, { "B", 11 } };
    // retainCharacters keeps only the digits, so "C#4" yields "4", and the text before the last
    // "4" is the class "C#".
    const auto pitchClass = name.upToLastOccurrenceOf (name.retainCharacters ("0123456789"), false, false);
    const int octave = name.getTrailingIntValue();
    // This is the common numbering where A4 is 69, shifted so that A4 is 0. For example, E2 gives
    // 3 * 12 + 4 - 69 = -29, and B0 gives 1 * 12 + 11 - 69 = -46.
    return (octave + 1) * 12 + classes.at (pitchClass) - 69;
}

// Equal-tempered frequency for a number of semitones from A at the given reference. For example,
// -12 gives 220 Hz and -24 gives 110 Hz.
float hzOf (int semitones, double reference = 440.0) { return (float) (reference * std::pow (2.0, semitones / 12.0)); }

// What a mode reports for one pitch: the note and octave, both counted from A, the LED, and the
// mode's string index.
struct Reading
{
    int note, octave, led, stringIndex;
};

// GetScaleAndOctave receives only the cents, so the tuner's reference and half tuning must already
// be part of the value that ConvertFreqToCent returns. The 10 passed to GetLedPos matches
// ledForDeviation, which puts an in-tune pitch on LED 10.
Reading read (QelJuce_Tuner_ModeBase& mode, const TunerLib& tuner, float hz)
{
    // Cents from A4 at the tuner's reference: 0 at the reference itself, about +19.56 for 445 Hz
    // at 440, and -2400 for 110 Hz.
    const auto cents = (float) tuner.ConvertFreqToCent (hz);
    TunerScale scale;
    TunerLib::GetScaleAndOctave (cents, scale);
    return { scale.note, scale.octave, mode.GetLedPos (cents, 10), mode.Get7SegNumber (cents) };
}
} // namespace

//==============================================================================
TEST (Tuner, PitchesReadAsNoteOctaveAndLed)
{
    // Chooses which of the two mode objects built in the loop handles a case.
    enum Mode
    {
        chromatic,
        guitar
    };

    struct Case
    {
        const char* what;
        float hz;
        int reference;
        TunerLib::TUNER_HALF_TUNING half;
        Mode mode;
        int note, octave, led, stringIndex;
    };

    // Notes from A (0 A ... 7 E ... 11 G#), octaves counted from A.
    const Case cases[] = {
        { "A4 exactly", 440.0f, 440, TunerLib::TUNER_HALF_NONE, chromatic, 0, 4, 10, 0 },
        { "+19.6 cents", 445.0f, 440, TunerLib::TUNER_HALF_NONE, chromatic, 0, 4, 14, 0 },
        { "-19.8 cents", 435.0f, 440, TunerLib::TUNER_HALF_NONE, chromatic, 0, 4, 6, 0 },
        { "+2.4 cents is still in tune", 440.61f, 440, TunerLib::TUNER_HALF_NONE, chromatic, 0, 4, 10, 0 },
        { "+2.6 cents is one LED sharp", 440.67f, 440, TunerLib::TUNER_HALF_NONE, chromatic, 0, 4, 11, 0 },
        { "49 cents flat of A is still A, far flat", 427.7f, 440, TunerLib::TUNER_HALF_NONE, chromatic, 0, 4, 0, 0 },
        { "51 cents flat of A is G#, far sharp", 427.2f, 440, TunerLib::TUNER_HALF_NONE, chromatic, 11, 3, 20, 0 },
        { "A at reference 445", 445.0f, 445, TunerLib::TUNER_HALF_NONE, chromatic, 0, 4, 10, 0 },
        { "A2 (negative cents)", 110.0f, 440, TunerLib::TUNER_HALF_NONE, chromatic, 0, 2, 10, 0 },
        { "G#2 slightly flat", hzOf (-25) * 0.995f, 440, TunerLib::TUNER_HALF_NONE, chromatic, 11, 1, 8, 0 },
        { "a semitone down: 77.8 Hz is E2 in tune", 77.8f, 440, TunerLib::TUNER_HALF_ONE, guitar, 7, 1, 10, 5 },
        { "two semitones down: 73.4 Hz is E2", 73.42f, 440, TunerLib::TUNER_HALF_TWO, guitar, 7, 1, 10, 5 },
        { "A4 in Guitar: the E4 string, far sharp", 440.0f, 440, TunerLib::TUNER_HALF_NONE, guitar, 0, 4, 20, 0 },
        { "a flat low E in Guitar", 81.5f, 440, TunerLib::TUNER_HALF_NONE, guitar, 7, 1, 6, 5 },
    };

    // Each case gets a new tuner and new modes, so one case's reference and half tuning cannot
    // carry over into the next.
    for (const auto& k : cases)
    {
        TunerLib tuner;
        tuner.setReference (k.reference);
        tuner.setHalfTuning (k.half);
        QelJuce_Tuner_Mode_Chromatic chromaticMode;
        QelJuce_Tuner_Mode_Guitor guitarMode;
        // The cast to the base reference gives both branches of the conditional the same type.
        QelJuce_Tuner_ModeBase& mode = k.mode == chromatic ? (QelJuce_Tuner_ModeBase&) chromaticMode : guitarMode;

        const auto r = read (mode, tuner, k.hz);
        EXPECT_EQ (r.note, k.note) << k.what;
        EXPECT_EQ (r.octave, k.octave) << k.what;
        EXPECT_EQ (r.led, k.led) << k.what;

        // String indexes are checked only in Guitar mode; the chromatic rows just carry 0.
        if (k.mode == guitar)
        {
            EXPECT_EQ (r.stringIndex, k.stringIndex) << k.what;
        }
    }

    // 1200 * log2(445 / 440) is about 19.56 cents. At 5 cents per LED that rounds to 4 LEDs, which
    // is why the "+19.6 cents" case expects LED 14.
    EXPECT_NEAR (TunerLib().ConvertFreqToCent (445.0f), 19.56, 0.01);
}

//==============================================================================
TEST (Tuner, EveryModeAssignsEverySemitoneFromB0ToE5ToItsString)
{
    // Each mode's strings (first string first) and the lowest note of each range, as a player
    // would write them; every semitone from B0 to E5 is checked against them.
    struct Row
    {
        const char* mode;
        // Listed first string first, so an entry's position is the index Get7SegNumber must return
        // for it.
        std::vector<const char*> strings;
        std::vector<std::pair<const char*, const char*>> rangeStarts; // from this note on: this string
    };

    const Row rows[] = {
        { "Guitar",
          { "E4", "B3", "G3", "D3", "A2", "E2", "B1" },
          { { "B0", "B1" },
            { "D2", "E2" },
            { "G2", "A2" },
            { "C3", "D3" },
            { "F3", "G3" },
            { "A3", "B3" },
            { "D4", "E4" } } },
        { "Bass",
          { "G2", "D2", "A1", "E1", "B0" },
          { { "B0", "B0" }, { "D1", "E1" }, { "G1", "A1" }, { "C2", "D2" }, { "F2", "G2" } } },
        { "Drop D",
          { "E4", "B3", "G3", "D3", "A2", "D2" },
          { { "B0", "D2" }, { "F#2", "A2" }, { "C3", "D3" }, { "F3", "G3" }, { "A3", "B3" }, { "D4", "E4" } } },
        { "Open A",
          { "E4", "C#4", "A3", "E3", "A2", "E2" },
          { { "B0", "E2" }, { "G2", "A2" }, { "D3", "E3" }, { "F#3", "A3" }, { "B3", "C#4" }, { "D#4", "E4" } } },
        { "Open G",
          { "D4", "B3", "G3", "D3", "G2", "D2" },
          { { "B0", "D2" }, { "F2", "G2" }, { "C3", "D3" }, { "F3", "G3" }, { "A3", "B3" }, { "C#4", "D4" } } },
        { "Open E",
          { "E4", "B3", "G#3", "E3", "B2", "E2" },
          { { "B0", "E2" }, { "A2", "B2" }, { "D3", "E3" }, { "F#3", "G#3" }, { "A#3", "B3" }, { "D4", "E4" } } },
        { "Open D",
          { "D4", "A3", "F#3", "D3", "A2", "D2" },
          { { "B0", "D2" }, { "F#2", "A2" }, { "C3", "D3" }, { "E3", "F#3" }, { "G#3", "A3" }, { "C4", "D4" } } },
        { "DADGAD",
          { "D4", "A3", "G3", "D3", "A2", "D2" },
          { { "B0", "D2" }, { "F#2", "A2" }, { "C3", "D3" }, { "F3", "G3" }, { "A3", "A3" }, { "C4", "D4" } } },
    };

    // Modes are looked up in the ring by name, so the ring's names must match the Row names
    // exactly.
    TunerModeRing ring;
    TunerLib tuner;

    for (const auto& row : rows)
    {
        // ASSERT stops the test here, so a missing mode is never dereferenced below.
        auto* mode = ring.find (row.mode);
        ASSERT_NE (mode, nullptr) << row.mode;
        EXPECT_EQ (mode->GetName(), row.mode);
        EXPECT_TRUE (mode->IsDrawStringNumber());

        // Covers semitones -46 (B0) to 7 (E5), which is 54 notes for each mode.
        for (int semitone = semitonesOf ("B0"); semitone <= semitonesOf ("E5"); ++semitone)
        {
            // rangeStarts are in ascending order, so the last start at or below the semitone wins.
            // For example, in Guitar E2 (-29) is past D2 (-31) but below G2 (-26), so the expected
            // string is "E2".
            const char* expectedString = nullptr;

            for (const auto& [from, string] : row.rangeStarts)
                if (semitone >= semitonesOf (from))
                    expectedString = string;

            // Slightly off the semitone, both ways, as a real string would be.
            for (const float offCents : { -20.0f, 0.0f, 20.0f })
            {
                // Moves the note's frequency offCents away by multiplying it by 2^(offCents /
                // 1200).
                const auto cents =
                    (float) tuner.ConvertFreqToCent (hzOf (semitone) * std::pow (2.0f, offCents / 1200.0f));
                const int index = mode->Get7SegNumber (cents);
                const auto what = juce::String (row.mode) + ", semitone " + juce::String (semitone) + " "
                                  + juce::String (offCents) + " cents";

                // Guards the vector index; a failing index stops the test before row.strings is
                // read.
                ASSERT_TRUE (juce::isPositiveAndBelow (index, (int) row.strings.size())) << what;
                // STREQ compares the text, not the pointers.
                EXPECT_STREQ (row.strings[(size_t) index], expectedString) << what;

                // The LEDs measure from that string's note.
                const float fromTarget = cents - 100.0f * (float) semitonesOf (expectedString);
                // The LED must follow the deviation from the assigned string, not from the nearest
                // semitone. For example, B0 in Guitar is 1200 cents below its B1 string, so the
                // LED clamps to 0.
                EXPECT_EQ (mode->GetLedPos (cents, 10), QelJuce_Tuner_ModeBase::ledForDeviation (fromTarget, 10))
                    << what;
            }
        }
    }
}

// Every chromatic note must read back to its written name through noteName and usualOctave.
TEST (Tuner, ChromaticNamesEverySemitoneFromB0ToE5WithItsOctaveCountedFromA)
{
    // Written names, octaves changing at C; the tuner counts octaves from A, so C ... G# belong
    // to the octave below the written one.
    const char* const classes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Position in this list is the tuner's note number: A is 0, E is 7 and G# is 11.
    const juce::StringArray fromA{ "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };

    TunerModeRing ring;
    // Chromatic is at position 0 of the ring, as the ring-order test also requires.
    auto& chromatic = ring.getMode (0);
    EXPECT_FALSE (chromatic.IsDrawStringNumber());
    TunerLib tuner;

    // Written octaves 0 to 5 are walked in full; names outside B0..E5 are skipped below.
    for (int written = 0; written <= 5; ++written)
    {
        for (const char* pitchClass : classes)
        {
            const auto name = juce::String (pitchClass) + juce::String (written);
            const int semitone = semitonesOf (name);

            if (semitone < semitonesOf ("B0") || semitone > semitonesOf ("E5"))
                continue;

            // startsWithChar('A') also matches A#, so A, A# and B keep their written octave. C
            // through G# read one lower; for example, C4 reads octave 3.
            const bool fromAToB = name.startsWithChar ('A') || name.startsWithChar ('B');
            const int expectedOctave = fromAToB ? written : written - 1;

            // Slightly flat and sharp still read as the same note, one way or the other of centre.
            const std::pair<float, int> offsets[] = { { -20.0f, 6 }, { 0.0f, 10 }, { 20.0f, 14 } };

            // ±20 cents is 4 LEDs at 5 cents each, so 6 and 14 either side of the centre LED 10.
            for (const auto& [offCents, led] : offsets)
            {
                const auto r = read (chromatic, tuner, hzOf (semitone) * std::pow (2.0f, offCents / 1200.0f));
                const auto what = name + " " + juce::String (offCents) + " cents";
                EXPECT_EQ (r.note, fromA.indexOf (pitchClass)) << what;
                EXPECT_EQ (r.octave, expectedOctave) << what;
                EXPECT_EQ (r.led, led) << what;

                // usualOctave must undo the count from A. For example, note 3 (C) in octave 3 must
                // give back "C4".
                TunerScale scale{ r.note, r.octave };
                EXPECT_EQ (juce::String (TunerScale::noteName (r.note)) + juce::String (scale.usualOctave()), name)
                    << what;
            }
        }
    }
}

//==============================================================================
TEST (Tuner, DeviationsMapToLedsFiveCentsApart)
{
    // Each LED covers 5 cents, so boundaries fall between 2.4 and 2.6 cents from a LED's centre:
    // -2.6 rounds to LED 9, 2.4 stays on 10. Anything beyond about ±47.5 cents clamps to LED 0 or
    // 20.
    const std::pair<float, int> cases[] = {
        { -60.0f, 0 }, { -47.6f, 0 }, { -47.4f, 1 }, { -2.6f, 9 },  { -2.4f, 10 },  { 0.0f, 10 },
        { 2.4f, 10 },  { 2.6f, 11 },  { 47.4f, 19 }, { 47.6f, 20 }, { 300.0f, 20 },
    };

    for (const auto& [deviation, led] : cases)
        EXPECT_EQ (QelJuce_Tuner_ModeBase::ledForDeviation (deviation, 10), led) << deviation << " cents";
}

//==============================================================================
class TunerDisplayTest : public ::testing::Test
{
protected:
    /** A detection in chromatic mode at `cents` from A4, at time `ms`. */
    void detect (float cents, double ms)
    {
        // At the default 440 reference in chromatic mode, the LED should be 10 plus cents / 5
        // rounded.
        display.setFreq (440.0f * std::pow (2.0f, cents / 1200.0f), chromatic, tuner, ms);
    }

    // LED indexes with any brightness left, in ascending order.
    std::vector<int> lit() const
    {
        std::vector<int> leds;

        for (int i = 0; i < TunerDisplay::numLeds; ++i)
            if (display.getBrightness (i) > 0)
                leds.push_back (i);

        return leds;
    }

    // Google Test builds a new fixture for each TEST_F, so every test starts with an empty
    // display.
    TunerLib tuner;
    QelJuce_Tuner_Mode_Chromatic chromatic;
    TunerDisplay display;
};

TEST_F (TunerDisplayTest, TheLitLedFadesOverFourUpdatesWhileTheDisplayedOneStaysLit)
{
    // Before any detection there is nothing shown and no timer running.
    EXPECT_FALSE (display.hasSignal());
    EXPECT_FALSE (display.isTicking());

    detect (0.0f, 0.0);
    EXPECT_TRUE (display.hasSignal());
    EXPECT_EQ (display.getNote(), 0);
    EXPECT_TRUE (display.isTicking()) << "a detection starts the ticks";
    EXPECT_EQ (display.getDisplayed(), 10);
    // Brightness 4 is fully lit.
    EXPECT_EQ (display.getBrightness (10), 4);

    // A jump to LED 19: LED 10 fades 4, 3, 2, 1, 0 while LED 19 stays fully lit.
    detect (45.0f, 10.0);
    // 45 cents is 9 LEDs up, far enough to jump straight there rather than walk.
    EXPECT_EQ (display.getDisplayed(), 19);
    // The old LED already loses one level at the detection itself; the ticks then take it down to
    // 0.
    EXPECT_EQ (display.getBrightness (10), 3);

    // The trailing zeros check that a dark LED stays dark on later ticks.
    const int fading[] = { 2, 1, 0, 0 };

    for (int i = 0; i < 4; ++i)
    {
        display.tick (20.0 + 25.0 * i);
        EXPECT_EQ (display.getBrightness (10), fading[i]) << "tick " << i;
        EXPECT_EQ (display.getBrightness (19), 4);
    }

    EXPECT_EQ (lit(), std::vector<int> ({ 19 }));
    // tick reports whether anything changed; once the fade is over it returns false.
    EXPECT_FALSE (display.tick (200.0)) << "nothing left to change";
}

TEST_F (TunerDisplayTest, ASmallMoveWalksOneLedPerUpdateAndALargeOneJumps)
{
    detect (0.0f, 0.0); // LED 10

    // Five LEDs up (+25 cents): one step at the detection, then one per tick.
    detect (25.0f, 1.0);
    // The target moves at once while the displayed LED walks toward it, starting one step up at
    // the detection.
    EXPECT_EQ (display.getTarget(), 15);
    EXPECT_EQ (display.getPreviousTarget(), 10);
    std::vector<int> walk{ display.getDisplayed() };

    for (int i = 0; i < 6; ++i)
    {
        display.tick (25.0 * (i + 1));
        walk.push_back (display.getDisplayed());
    }

    // Four ticks bring the display to 15, and later ticks leave it there.
    EXPECT_EQ (walk, std::vector<int> ({ 11, 12, 13, 14, 15, 15, 15 }));
    // Only the last LED passed on the walk is still fading; those before it are already dark.
    EXPECT_EQ (lit(), std::vector<int> ({ 14, 15 })) << "a trail fading behind";

    // Six LEDs down (-5 cents from +25): straight there.
    detect (-5.0f, 200.0);
    EXPECT_EQ (display.getTarget(), 9);
    EXPECT_EQ (display.getDisplayed(), 9);
    // getLedStep reports the last step given to SetLedStep.
    EXPECT_EQ (display.getLedStep(), 9) << "the arrows follow the last step set";
}

TEST_F (TunerDisplayTest, OnlyRealLedsAreTaken)
{
    detect (0.0f, 0.0);

    // Only 0..20 are LEDs; any other step is ignored and leaves both target and step at 10.
    for (const int step : { -1, 21, 22, 1000 })
    {
        display.SetLedStep (step);
        EXPECT_EQ (display.getTarget(), 10) << step;
        EXPECT_EQ (display.getLedStep(), 10) << step;
    }

    // In a string mode, a pitch far from every string still has one; the LED sits at the end.
    QelJuce_Tuner_Mode_Bass bass;
    // 1000 Hz is far above every bass string, so the LED clamps to the sharp end.
    display.setFreq (1000.0f, bass, tuner, 10.0);
    EXPECT_EQ (display.getTarget(), 20);
}

TEST_F (TunerDisplayTest, FifteenHertzOrLessClearsAtOnceAndThreeSecondsWithoutDetectionClearsToo)
{
    detect (0.0f, 0.0);

    // At 15 Hz or below, including zero and negative values, the signal is cleared on the spot.
    for (const float hz : { 15.0f, 0.0f, -3.0f })
    {
        display.setFreq (hz, chromatic, tuner, 100.0);
        EXPECT_FALSE (display.hasSignal()) << hz;
        EXPECT_EQ (display.getNote(), TunerDisplay::noSignal);
        // Restores a signal so that each value is tested starting from a live display.
        detect (0.0f, 0.0);
    }

    display.setFreq (15.01f, chromatic, tuner, 0.0);
    EXPECT_TRUE (display.hasSignal()) << "just above the floor is a pitch";

    detect (0.0f, 1000.0);

    // Ticks every 25 ms let any fading settle before the steadiness check.
    for (double t = 1025.0; t < 1200.0; t += 25.0)
        display.tick (t);

    EXPECT_FALSE (display.tick (1200.0)) << "steady: nothing to repaint";
    // 2999 ms after the 1000 ms detection the signal still holds; 4001 ms is past the 3000 ms
    // limit.
    display.tick (3999.0);
    EXPECT_TRUE (display.hasSignal());
    EXPECT_TRUE (display.isTicking());

    // Clearing returns true because the display changes and must be repainted.
    EXPECT_TRUE (display.tick (4001.0));
    EXPECT_FALSE (display.hasSignal());
    EXPECT_FALSE (display.isTicking()) << "the ticks stop";

    detect (0.0f, 5000.0);
    EXPECT_TRUE (display.hasSignal());
    EXPECT_TRUE (display.isTicking()) << "and start again with the next detection";
}

//==============================================================================
TEST (Tuner, TheModesFormARingInTheirOrder)
{
    TunerModeRing ring;
    const juce::StringArray order{ "Chromatic", "Guitar", "Bass",   "Drop D", "Open A",
                                   "Open G",    "Open E", "Open D", "DADGAD" };

    EXPECT_EQ (ring.current().GetName(), "Chromatic");
    EXPECT_FALSE (ring.current().IsDrawStringNumber());

    juce::StringArray forwards, backwards;

    // Nine forward moves visit each mode once and wrap back to Chromatic.
    for (int i = 0; i < order.size(); ++i)
    {
        forwards.add (ring.current().GetName());
        ring.move (true);
    }

    EXPECT_EQ (forwards, order);
    EXPECT_EQ (ring.current().GetName(), "Chromatic") << "nine steps round";

    // The first backward move from Chromatic wraps to DADGAD. Inserting at the front makes the
    // list read in forward order again.
    for (int i = 0; i < order.size(); ++i)
    {
        ring.move (false);
        backwards.insert (0, ring.current().GetName());
    }

    EXPECT_EQ (backwards, order);
    // Spellings that differ in case and spacing must give the same result.
    EXPECT_EQ (ring.find ("drop d"), ring.find ("DropD"));
    // An unknown name yields nullptr.
    EXPECT_EQ (ring.find ("Ukulele"), nullptr);
}

TEST (Tuner, TheReferenceStaysWithin435And445)
{
    TunerLib tuner;
    EXPECT_EQ (tuner.getReference(), 440);

    int lowered = 0, raised = 0;

    // Lowering stops at 435, five whole hertz below the default 440.
    while (tuner.lowerReference())
        ++lowered;

    EXPECT_EQ (lowered, 5);
    EXPECT_EQ (tuner.getReference(), 435);
    EXPECT_FALSE (tuner.lowerReference()) << "at 435 the lower button changes nothing";
    EXPECT_EQ (tuner.getReference(), 435);

    while (tuner.raiseReference())
        ++raised;

    // From 435, ten raises reach 445, where the next raise returns false.
    EXPECT_EQ (raised, 10);
    EXPECT_EQ (tuner.getReference(), 445);
    EXPECT_FALSE (tuner.raiseReference());

    // setReference clamps values outside 435..445 rather than rejecting them.
    tuner.setReference (500);
    EXPECT_EQ (tuner.getReference(), 445);
}
