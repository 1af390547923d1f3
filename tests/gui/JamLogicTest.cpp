// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The rules of the jam panels as tables: bars, the locate bar, tempo entry, meters, the key menu,
// the chord strip's parsing and grid, the recorder panel's modes and speed steps, the sliders'
// arithmetic, and the level display's decay over the analyser's bands.

#include "audio/FreqRes16Band.h"
#include "gui/recorder/ABPoints.h"
#include "gui/recorder/GraEQ.h"
#include "gui/recorder/RecorderLogic.h"
#include "gui/jam/SliderEx.h"
#include "gui/rhythmer/ChordPreViewWnd.h"
#include "gui/rhythmer/JamLogic.h"
#include "lib/Utilities.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JamLogic;

namespace
{
// 44100 samples per second × 60 / 120 beats per minute = 22050 samples per beat, so one 4/4 bar is
// 88200 samples.
constexpr juce::int64 beat = 22050; // 120 BPM at 44100 Hz
constexpr juce::int64 bar = 4 * beat;

/** Four bars of 4/4 at 120 BPM: the bar starts, then the song's end. */
const std::vector<juce::int64> fourBars{ 0, bar, 2 * bar, 3 * bar, 4 * bar };
// The song length, equal to the last entry of fourBars: 352800 samples.
constexpr juce::int64 L = 4 * bar;
} // namespace

// The skip is the distance forward from p, taken within the current pass. For example, L + bar +
// 10 lies bar + 10 into its pass, so the skip to bar 3 is bar − 10. From inside the last bar, the
// target is the song's end.
TEST (JamLogic, NextBarSkipsToTheNextBarStartOrTheSongEnd)
{
    const struct
    {
        juce::int64 p;
        std::optional<juce::int64> skip;
    } cases[] = {
        { 0, bar },                 // from the song's start to bar 2
        { bar + 1000, bar - 1000 }, // within bar 2
        { 3 * bar + 5, bar - 5 },   // in the last bar: to the song's end
        { L + bar + 10, bar - 10 }, // on the second pass, within its bar 2
        { 2 * bar, bar },           // exactly on a bar start
    };

    for (const auto& c : cases)
        EXPECT_EQ (nextBarSkip (fourBars, c.p, L), c.skip) << "at " << c.p;

    // An empty optional means "no skip", both for a song of length 0 and when there are no bar
    // starts to aim for.
    EXPECT_FALSE (nextBarSkip (fourBars, 100, 0)) << "a song of length 0 does nothing";
    EXPECT_FALSE (nextBarSkip ({}, 100, L)) << "no bars: nothing matches";
}

TEST (JamLogic, PreviousBarGoesOneBarFurtherWithinHalfASecond)
{
    // 0.3 s and 0.6 s at 44100 Hz.
    const juce::int64 at03 = 13230, at06 = 26460; // 0.3 s and 0.6 s

    const struct
    {
        const char* what;
        juce::int64 p;
        std::optional<juce::int64> skip;
    } cases[] = {
        { "0.3 s into bar 3: to bar 2", 2 * bar + at03, -(bar + at03) },
        { "0.6 s into bar 3: to bar 3", 2 * bar + at06, -at06 },
        { "0.3 s into bar 2: to bar 1", bar + at03, -(bar + at03) },
        { "0.3 s into the first pass: into the last bar of the one before, clamped later", at03, 3 * bar - L },
        { "0.3 s into a repeat pass: the last bar of the previous pass", L + at03, 3 * bar - L },
        { "exactly half a second into bar 2: still to bar 1", bar + previousBarGrace, -(bar + previousBarGrace) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (previousBarSkip (fourBars, c.p, L), c.skip) << c.what;

    EXPECT_FALSE (previousBarSkip (fourBars, 100, 0));
}

TEST (JamLogic, TheLocateBarFollowsThePassAndEndsASongWithoutRecorders)
{
    const struct
    {
        const char* what;
        juce::int64 p;
        bool repeat;
        int recorders;
        juce::int64 value, loopCount;
        bool stop;
    } cases[] = {
        { "repeat, third pass", 2 * L + 500, true, 0, 500, 2, false },
        { "no repeat, within", 500, false, 0, 500, 0, false },
        { "no repeat, ended, no recorder: stop and zero", L + 10, false, 0, 0, 1, true },
        { "no repeat, ended, a recorder: rest at the end", L + 10, false, 1, L, 1, false },
        { "no repeat, exactly at the end, no recorder", L, false, 0, 0, 1, true },
    };

    for (const auto& c : cases)
    {
        // Returns the slider value within the pass, the count of completed passes, and whether to
        // stop and go back to zero. A song that has ended without repeat counts one pass.
        const auto r = locateRefresh (c.p, L, c.repeat, c.recorders);
        ASSERT_TRUE (r) << c.what;
        EXPECT_EQ (r->value, c.value) << c.what;
        EXPECT_EQ (r->loopCount, c.loopCount) << c.what;
        EXPECT_EQ (r->stopAndZero, c.stop) << c.what;
    }

    // With length 0 no refresh is returned at all.
    EXPECT_FALSE (locateRefresh (1000, 0, true, 0)) << "an empty song stands still";

    // Releasing the bar in the third pass of a repeating song jumps into that pass.
    EXPECT_EQ (locateTarget (777, 2, L, true), 2 * L + 777);
    EXPECT_EQ (locateTarget (777, 2, L, false), 777);

    // Positions past 2^31 samples (13.5 hours) keep their arithmetic.
    const juce::int64 far = 0xfff00000;
    // The position is past 2^31 samples, so these results hold only if the arithmetic stays in 64
    // bits.
    EXPECT_EQ (locateValue (far, L, true), far % L);
    EXPECT_EQ (locateTarget (5, far / L, L, true), far / L * L + 5);
}

// Accepts 40 through 250 inclusive, with surrounding spaces trimmed. Empty text, text that is not
// a number, a negative number, or any entry while playing gives nothing.
TEST (JamLogic, TypedTemposAreTakenFrom40To250OnlyWhileStopped)
{
    const struct
    {
        const char* text;
        bool stopped;
        std::optional<int> tempo;
    } cases[] = {
        { "39", true, std::nullopt },   { "40", true, 40 },
        { "250", true, 250 },           { "251", true, std::nullopt },
        { "120", false, std::nullopt }, { "", true, std::nullopt },
        { "1x0", true, std::nullopt },  { "-90", true, std::nullopt },
        { " 96 ", true, 96 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseTempo (c.text, c.stopped), c.tempo) << "'" << c.text << "' stopped " << c.stopped;
}

// Tempo is 60000 divided by the mean of the last three intervals, rounded. For example, 600, 500
// and 600 ms average 566.7 ms, and 60000 / 566.7 = 105.9, which rounds to 106. Each case uses a
// fresh TapTempo, so no run carries over between cases.
TEST (JamLogic, TapTempoNeedsFourTapsInARunAndFollowsTheLastThreeIntervals)
{
    const struct
    {
        const char* what;
        std::vector<double> taps; // milliseconds
        std::optional<int> tempo; // after the last tap
    } cases[] = {
        { "three taps are not enough", { 0, 500, 1000 }, std::nullopt },
        { "four taps at 500 ms", { 0, 500, 1000, 1500 }, 120 },
        { "the last three intervals only", { 0, 1000, 1500, 2000, 2500 }, 120 },
        { "uneven taps average", { 0, 600, 1100, 1700 }, 106 },
        { "a pause starts a new run", { 0, 500, 1000, 1500, 5000, 5500, 6000 }, std::nullopt },
        { "the new run counts from its first tap", { 0, 500, 5000, 5400, 5800, 6200 }, 150 },
        { "too fast is limited", { 0, 50, 100, 150 }, JamLogic::maxTempo },
        { "too slow is limited", { 0, 1900, 3800, 5700 }, JamLogic::minTempo },
        { "a clock going back starts again", { 1000, 1500, 2000, 500 }, std::nullopt },
    };

    for (const auto& c : cases)
    {
        JamLogic::TapTempo tap;
        std::optional<int> last;

        for (double t : c.taps)
            last = tap.tap (t);

        EXPECT_EQ (last, c.tempo) << c.what;
    }
}

TEST (JamLogic, MeterHeightsLightSegmentsFromTheBottom)
{
    const struct
    {
        float level;
        int height;
    } cases[] = { { 0.0f, 1 },   { 0.0015f, 1 }, { 0.0015848932f, 7 }, { 0.2f, 25 },
                  { 0.99f, 43 }, { 1.0f, 49 },   { 3.0f, 49 },         { -1.0f, 1 } };

    for (const auto& c : cases)
        EXPECT_EQ (dBToHeight (c.level), c.height) << "level " << c.level;
}

TEST (JamLogic, TheKeyMenuListsSixSemitonesEachWayAndTicksTheTransposition)
{
    // Key 9 is A, and the menu runs six semitones below and above it. The ticked item is 7 + the
    // transposition, so 0 ticks 7, +6 ticks 13, and −6 ticks 1.
    const auto a = keyMenu (9, 0);
    EXPECT_EQ (a.names.joinIntoString (" "), "D# E F F# G G# A A# B C C# D D#");
    EXPECT_EQ (a.ticked, 7) << "A itself";

    EXPECT_EQ (keyMenu (9, 6).ticked, 13);
    EXPECT_EQ (keyName (9 + 6), "D#") << "the last item's key";

    // A song named after its key names the key it plays in once transposed.
    const struct
    {
        const char* name;
        int semitones;
        const char* shown;
    } titles[] = {
        { "Slow Blues in E", 5, "Slow Blues in A" },  { "Slow Blues in E", 0, "Slow Blues in E" },
        { "Funk in Bb", 2, "Funk in C" },             { "Ballad in Am", -2, "Ballad in Gm" },
        { "Rock in F#", 12, "Rock in F#" },           { "Shuffle", 3, "Shuffle" },
        { "Walking in the rain", 4, "Walking in the rain" },
    };

    for (const auto& t : titles)
        EXPECT_EQ (transposedTitle (t.name, t.semitones), t.shown) << t.name << " " << t.semitones;
    EXPECT_EQ (keyMenu (0, -6).ticked, 1);
    // Only transpositions from −6 to +6 have menu items; 7 ticks none, shown as 0.
    EXPECT_EQ (keyMenu (0, 7).ticked, 0) << "a transposition outside the menu ticks nothing";

    // A count-in of −1 shows "SP" and 0 shows "OFF"; any other count shows as its number.
    EXPECT_EQ (countInText (-1), "SP");
    EXPECT_EQ (countInText (0), "OFF");
    EXPECT_EQ (countInText (4), "4");
    EXPECT_EQ (playTimeText (0), "0:00.00");
    // The value counts hundredths of a second: 6825 is 68.25 s, shown as 1:08.25.
    EXPECT_EQ (playTimeText (6825), "1:08.25");
    EXPECT_EQ (parseBarBeat ("0/0"), std::make_pair (0, 0));
    EXPECT_EQ (parseBarBeat ("12/3"), std::make_pair (12, 3));
}

//==============================================================================
TEST (ChordText, TokensAreEighthsAndUnknownRootsAreSkipped)
{
    const struct
    {
        const char* text;
        const char* chords;
    } cases[] = {
        { "C.......G.......", "0/ . . . . . . . 7/ . . . . . . ." },
        { "C#m7.", "1/m7 ." },
        { "Am7", "9/m7" },
        { "Hm.C", ". 0/" }, // no root: skipped, and the dot after it moves one eighth earlier
        { "A#5.A5", "10/5 . 9/5" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseChords (c.text).joinIntoString (" "), juce::String (c.chords)) << c.text;

    // The second argument transposes the root, wrapping at twelve: 11 + 1 gives C, and 0 + 2 gives
    // D. A dot displays as nothing.
    EXPECT_EQ (chordDisplay ("0/", 2), "D");
    EXPECT_EQ (chordDisplay ("7/", 2), "A");
    EXPECT_EQ (chordDisplay ("11/m7", 1), "Cm7");
    EXPECT_EQ (chordDisplay (".", 0), "");
}

TEST (ChordGrid, PatternsLayBeatsAndBarsAndEndTheBarList)
{
    const struct
    {
        const char* what;
        std::vector<GridPattern> patterns;
        size_t divisions;
        std::vector<size_t> barStarts;
        float quarters;
    } cases[] = {
        { "4/4, 8 bars", { { "4/4", 8 } }, 32, { 0, 4, 8, 12, 16, 20, 24, 28 }, 32.0f },
        { "4/4, 4 bars", { { "4/4", 4 } }, 16, { 0, 4, 8, 12 }, 16.0f },
        { "6/8, 2 bars", { { "6/8", 2 } }, 12, { 0, 6 }, 6.0f },
        { "3/4 then 4/4", { { "3/4", 1 }, { "4/4", 1 } }, 7, { 0, 3 }, 7.0f },
        { "a zero note value adds nothing", { { "4/0", 2 }, { "4/4", 1 } }, 4, { 0 }, 4.0f },
        { "a time signature that does not read adds nothing", { { "x/y", 2 }, { "4", 2 }, { "/4", 2 } }, 0, {}, 0.0f },
    };

    for (const auto& c : cases)
    {
        std::vector<juce::int64> barSamples;
        // Set to −1 first, so a case that leaves it unwritten cannot pass by chance when 0 is
        // expected.
        float quarters = -1.0f;
        const auto grid = buildGrid (c.patterns, (double) beat, barSamples, quarters);
        ASSERT_EQ (grid.size(), c.divisions) << c.what;
        EXPECT_EQ (quarters, c.quarters) << c.what;

        std::vector<size_t> starts;

        for (size_t i = 0; i < grid.size(); ++i)
        {
            EXPECT_TRUE (std::isfinite (grid[i].width) && grid[i].width > 0.0f) << c.what;

            if (grid[i].barStart == 1)
                starts.push_back (i);
        }

        EXPECT_EQ (starts, c.barStarts) << c.what;
        // barSamples lists every bar start and then the end, which is quarters × samples per beat.
        // For example, 32 quarters × 22050 = 705600.
        ASSERT_EQ (barSamples.size(), c.barStarts.size() + 1) << c.what << ": every bar start, then the end";
        EXPECT_EQ (barSamples.back(), (juce::int64) ((double) c.quarters * (double) beat)) << c.what;
    }

    std::vector<juce::int64> bars;
    float quarters = 0.0f;
    const auto sixEight = buildGrid ({ { "6/8", 2 } }, (double) beat, bars, quarters);
    // Two bars of 6/8 make twelve eighth-note divisions of 0.5 quarters each, six quarters in all.
    EXPECT_FLOAT_EQ (sixEight[0].width, 0.5f) << "an eighth note is half a quarter";

    EXPECT_EQ (samplesPerBeat (44100.0, 120), (double) beat);
    EXPECT_EQ (samplesPerBeat (44100.0, 0), 0.0) << "tempo 0 gives no beat length, not an infinity";
}

TEST (ChordViewer, RowsGrowSmallerPastFour)
{
    // 32 divisions fill two rows and 33 need a third, so rows hold 16 divisions each. Row height ×
    // divisions is 400 in both height cases.
    EXPECT_EQ (K390::ChordPreViewWnd::rowCount (32), 2);
    EXPECT_EQ (K390::ChordPreViewWnd::rowCount (33), 3);
    EXPECT_EQ (K390::ChordPreViewWnd::rowHeight (4), 100);
    EXPECT_EQ (K390::ChordPreViewWnd::rowHeight (8), 50);
}

//==============================================================================
TEST (RecorderPanelRules, EachModeEnablesItsControls)
{
    using namespace RecorderLogic;

    // With power on, state 0 is Stopped, 4 is Playing, and 1 to 3 are Starting. With power off,
    // the state does not matter.
    EXPECT_EQ (panelMode (true, 0), Stopped);
    EXPECT_EQ (panelMode (true, 4), Playing);

    for (int s : { 1, 2, 3 })
        EXPECT_EQ (panelMode (true, s), Starting);

    EXPECT_EQ (panelMode (false, 4), Off);

    // mode, recording, speed, rhythm, stopped, undo, redo ->
    //   power newOpen undo redo transport speed record snap ranges close
    const struct
    {
        int mode;
        bool recording;
        int speed;
        bool rhythm, stopped, undo, redo;
        bool e[10];
    } cases[] = {
        { Stopped, false, 100, true, true, true, false, { 1, 1, 1, 0, 1, 1, 1, 1, 1, 1 } },
        { Stopped, false, 70, false, true, false, true, { 1, 1, 0, 1, 1, 1, 0, 0, 1, 1 } },
        { Playing, false, 0, true, false, true, true, { 0, 0, 0, 0, 1, 1, 1, 1, 0, 0 } },
        { Playing, true, 100, true, false, true, true, { 0, 0, 0, 0, 1, 0, 1, 1, 0, 0 } },
        { Playing, false, 60, false, false, true, true, { 0, 0, 0, 0, 1, 1, 0, 0, 0, 0 } },
        { Starting, false, 100, true, false, true, true, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { Off, false, 100, true, true, true, true, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { Off, false, 100, true, false, true, true, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto e = enablesFor (c.mode, c.recording, c.speed, c.rhythm, c.stopped, c.undo, c.redo);
        const bool got[10] = { e.power, e.newOpen, e.undo, e.redo,   e.transport,
                               e.speed, e.record,  e.snap, e.ranges, e.close };

        for (int k = 0; k < 10; ++k)
            EXPECT_EQ (got[k], c.e[k]) << "case " << i << ", column " << k;
    }
}

TEST (RecorderPanelRules, SpeedStepsAndTheChangesAllowedPerMode)
{
    using namespace RecorderLogic;

    // Steps of 5 points from 50 %; normal speed (0 or 100) at the top step.
    const struct
    {
        int step, speed;
    } steps[] = { { 0, 50 }, { 1, 55 }, { 4, 70 }, { 9, 95 }, { speedSteps, 100 } };

    for (const auto& c : steps)
    {
        EXPECT_EQ (speedForStep (c.step), c.speed) << c.step;
        EXPECT_EQ (stepForSpeed (c.speed), c.step) << c.speed;
    }

    // Speed 0 also means normal speed, and a speed between steps rounds down: 73 shows at step 4,
    // which is 70 %.
    EXPECT_EQ (stepForSpeed (0), speedSteps);
    EXPECT_EQ (stepForSpeed (73), 4) << "a speed between steps shows at the step below";
    EXPECT_EQ (speedForStep (speedSteps + 3), 100) << "limited";

    const struct
    {
        int from, to, mode;
        bool allowed;
    } cases[] = {
        { 100, 80, Playing, false }, // normal to slowed while playing
        { 80, 70, Playing, true },   // slowed to slowed
        { 80, 100, Playing, false }, { 100, 80, Stopped, true }, { 0, 90, Starting, false }, { 0, 100, Playing, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (speedChangeAllowed (c.from, c.to, c.mode), c.allowed)
            << c.from << " -> " << c.to << " in " << c.mode;

    EXPECT_EQ (speedText (100), "100 %");
    EXPECT_EQ (speedText (0), "100 %");
    EXPECT_EQ (speedText (80), "80 %");

    // Rec greyed says why.
    EXPECT_TRUE (recordRefusal (100, 0).isEmpty());
    EXPECT_TRUE (recordRefusal (70, 0).contains ("70 %"));
    EXPECT_TRUE (recordRefusal (0, 200).contains ("transposed"));
}

TEST (RecorderPanelRules, RangeTimesAndEmptyRanges)
{
    using namespace RecorderLogic;

    // The range is the larger of the position and the longest item plus 60 s of samples (60 ×
    // 44100 = 2646000). An unknown rate of 0 is taken as 44100 Hz.
    EXPECT_EQ (sliderRange (441000, 44100.0, 0), 441000 + 2646000) << "the longest item plus a minute";
    EXPECT_EQ (sliderRange (0, 44100.0, 5000000), 5000000) << "at least the position";
    EXPECT_EQ (sliderRange (0, 0.0, 0), 2646000) << "44100 Hz when the rate is unknown";

    juce::int64 start = 0, end = 0;
    // A range with both points at 0 is opened to the whole length, ending at length − 1. A range
    // that already has points keeps them.
    openEmptyRange (start, end, 1000);
    EXPECT_EQ (end, 999);
    start = 5, end = 10;
    openEmptyRange (start, end, 1000);
    EXPECT_EQ (end, 10) << "a range with points keeps them";

    // One time format everywhere, "m:ss.cc".
    const struct
    {
        juce::int64 samples;
        double rate;
        const char* text;
    } times[] = {
        { 0, 44100.0, "0:00.00" },
        { 282681, 44100.0, "0:06.41" }, // 6.41 s, not six minutes
        { 44100 * 61 + 441 * 25, 44100.0, "1:01.25" },
        { 48000, 48000.0, "0:01.00" },
        { 44100LL * 3600 * 2, 44100.0, "120:00.00" },
        { -5, 44100.0, "0:00.00" },
        { 44100, 0.0, "0:01.00" }, // an unknown rate counts as 44.1 kHz
    };

    for (const auto& c : times)
        EXPECT_EQ (timeText (c.samples, c.rate), c.text) << c.samples;
}

TEST (SliderArithmetic, KnobPlacesClicksDragsAndNarrowSliders)
{
    // The knob travels over the slider width minus the knob width, here 109 − 9 = 100 pixels for
    // values 0 to 99, so a value of 50 places the knob at x 50.
    EXPECT_EQ (SliderEx::knobX (109, 9, 50, 99), 50);
    EXPECT_EQ (SliderEx::jumpValue (50, 109, 9, 99), 50);
    EXPECT_EQ (SliderEx::jumpValue (500, 109, 9, 99), 99) << "limited to the maximum";
    EXPECT_EQ (SliderEx::dragValue (4, 109, 9, 99), 0);

    // A fine drag of 10 pixels on a maximum of 100 moves 10 / 4 = 2.
    EXPECT_EQ (SliderEx::fineDivisor (100), 4);
    EXPECT_EQ (SliderEx::fineDivisor (5), 64);
    EXPECT_EQ (SliderEx::fineDivisor (4096), 1);

    // Sample positions of hours: no 32-bit overflow on the way.
    const juce::int64 hours = 44100LL * 3600 * 10;
    // On 200 pixels of travel, a click at 100 lands on half of a ten-hour sample count. That count
    // is far past 32-bit range.
    EXPECT_EQ (SliderEx::jumpValue (100, 209, 9, hours), hours / 2);
    EXPECT_EQ (SliderEx::knobX (209, 9, hours / 2, hours), 99);

    // A slider no wider than its knob divides by nothing.
    EXPECT_EQ (SliderEx::jumpValue (5, 9, 9, 100), 0);
    EXPECT_EQ (SliderEx::dragValue (5, 4, 9, 100), 0);
    EXPECT_EQ (SliderEx::knobX (4, 9, 50, 100), 0);

    // The key step is 1 % of a second at the sample rate: 441 at 44100 Hz, 480 at 48000 Hz. An
    // unknown rate counts as 44100 Hz.
    EXPECT_EQ (SliderEx::keyStep (44100.0), 441);
    EXPECT_EQ (SliderEx::keyStep (0.0), 441);
    EXPECT_EQ (SliderEx::keyStep (48000.0), 480);

    // Range bars: knob centres, the nearer knob (B when both are as near), nothing far away.
    EXPECT_EQ (ABPoints::knobCentre (212, 0, 4095), 5);
    EXPECT_EQ (ABPoints::knobCentre (212, 4095, 4095), 206);
    // 50 is 10 from both A at 40 and B at 60, so B wins the tie. 45 is nearer to A, and 100 is too
    // far from either.
    EXPECT_EQ (ABPoints::pick (50, 40, 60), ABPoints::B);
    EXPECT_EQ (ABPoints::pick (45, 40, 60), ABPoints::A);
    EXPECT_EQ (ABPoints::pick (100, 40, 60), ABPoints::None);
    EXPECT_EQ (ABPoints::dragValue (5, 18, 100), 0) << "a bar no wider than its margins";

    // Snapping at 120 BPM and 44100 Hz: a point at 30000 falls to the beat at 22050.
    EXPECT_EQ (Utilities::SnappedSamplePos (30000, 120, 44100.0), 22050);
}

//==============================================================================
namespace
{
/** The analyser's published values after `blocks` blocks of `signal`. */
std::array<float, K390::FreqRes16Band::numBands> analyse (const std::function<float (int)>& signal, int blocks = 20)
{
    // Each call uses a fresh analyser, so no values remain from an earlier signal.
    K390::FreqRes16Band analyser (1.0f);
    std::vector<float> left (512), right (512);
    std::array<float, K390::FreqRes16Band::numBands> values{};
    int n = 0;

    for (int b = 0; b < blocks; ++b)
    {
        // The sample counter n runs across blocks, so the signal keeps its phase from block to
        // block. Both channels get the same samples.
        for (size_t i = 0; i < left.size(); ++i, ++n)
            left[i] = right[i] = signal (n);

        const float* channels[] = { left.data(), right.data() };
        analyser.process (channels, 0, (int) left.size());

        // Values are taken after every block, and only the last block's values are returned.
        for (int band = 0; band < K390::FreqRes16Band::numBands; ++band)
            values[(size_t) band] = analyser.takeValue (band);
    }

    return values;
}
} // namespace

TEST (LevelDisplay, DcFillsTheLowestBandAndANyquistToneTheHighest)
{
    // DC gets 200 blocks to settle. The alternating ±0.25 signal is at the Nyquist frequency.
    const auto dc = analyse ([] (int) { return 0.25f; }, 200);
    const auto top = analyse ([] (int n) { return (n & 1) ? 0.25f : -0.25f; });

    EXPECT_GT (dc[0], 0.4f) << "DC settles in the lowest band";
    EXPECT_LT (dc[14], 0.01f);
    EXPECT_GT (top[14], 0.1f) << "the alternating signal passes every low-pass stage to the top band";
    EXPECT_EQ (std::max_element (top.begin(), top.end()) - top.begin(), 14);
    EXPECT_LT (top[0], 0.01f);

    // The display keeps what it is given (above 1 counts as 1) and decays without new values.
    EXPECT_EQ (GraEQ::nextValue (0.3f, 0.8f), 0.8f);
    EXPECT_EQ (GraEQ::nextValue (0.3f, 4.0f), 1.0f);
    EXPECT_FLOAT_EQ (GraEQ::nextValue (0.5f, -1.0f), 0.45f);
    EXPECT_EQ (GraEQ::nextValue (0.0011f, -1.0f), 0.0f) << "below 0.001 it is 0";
    // Full scale and 0.25 both light all 18 lines; 0.01 lights 3.
    EXPECT_EQ (GraEQ::litLines (1.0f), 18);
    EXPECT_EQ (GraEQ::litLines (0.25f), 18);
    EXPECT_EQ (GraEQ::litLines (0.01f), 3);

    // From full scale, silence empties it in 66 ticks of 120 ms (0.9^66 < 0.001), under eight
    // seconds; the lines go dark a little earlier (a value below 1/1296 lights none).
    float shown = 1.0f;
    int ticks = 0;

    // The 1000-tick cap ends the loop even if the value never reaches 0.
    while (shown > 0.0f && ticks < 1000)
    {
        shown = GraEQ::nextValue (shown, -1.0f);
        ++ticks;
    }

    EXPECT_LT (ticks * GraEQ::tickMs, 8000);
    EXPECT_GT (ticks * GraEQ::tickMs, 7000);
}
