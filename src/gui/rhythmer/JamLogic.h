// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

/** The arithmetic of the rhythm panel, kept apart from its components so that every rule has one
    place. Sample counts are 64-bit throughout (positions are unsigned 32-bit in the engine, and
    their sums and differences must not wrap). Pure functions: any thread. */
namespace JamLogic
{
/** Half a second at the rhythm's fixed rate: a previous-bar press within it goes one bar further
    back. */
constexpr juce::int64 previousBarGrace = 22050;

/** The rhythm's fixed rate. */
constexpr double rhythmRate = 44100.0;

/** The tempo entry's range. */
constexpr int minTempo = 40, maxTempo = 250;

/** The key names, C = 0 ... B = 11. */
juce::String keyName (int semitone);

/** A song's name as it reads transposed by `semitones`: a name ending in " in KEY" (a key of
    C ... B, with # or b, and m for minor) names the key it now plays in ("Blues in E" moved up
    five semitones is "Blues in A"); any other name stays as it is. */
juce::String transposedTitle (const juce::String& name, int semitones);

/** The skip (in samples, negative backwards) of the next-bar button at position `p` of a song of
    length `L` whose bar starts are `bars` (followed by the song's end); none when L is 0 or no
    bar holds the position. */
std::optional<juce::int64> nextBarSkip (const std::vector<juce::int64>& bars, juce::int64 p, juce::int64 L);

/** The skip of the previous-bar button: to the start of the bar, or of the bar before it when
    the press comes within the grace after a bar start; from within the grace of the song's start,
    into the last bar of the previous pass. None when L is 0 or nothing matched. */
std::optional<juce::int64> previousBarSkip (const std::vector<juce::int64>& bars, juce::int64 p, juce::int64 L);

/** Where a released locate bar sends the transport: value v of the pass `loopCount` of a
    repeating song, or v itself. */
juce::int64 locateTarget (juce::int64 v, juce::int64 loopCount, juce::int64 L, bool repeat);

/** One refresh of the locate bar. */
struct LocateRefresh
{
    juce::int64 value = 0;     // what the bar shows
    juce::int64 loopCount = 0; // the pass the position is in
    bool stopAndZero = false;  // a song without repeat ended in a jam without recorders
};

/** The locate bar at position p of a song of length L (nothing to do for L = 0). */
std::optional<LocateRefresh> locateRefresh (juce::int64 p, juce::int64 L, bool repeat, int recorderCount);

/** The locate bar's value shown by the panel's refresh: p within the pass, or p limited to L. */
juce::int64 locateValue (juce::int64 p, juce::int64 L, bool repeat);

/** A typed tempo: its value when the text is a whole number of 40 ... 250 and the transport is
    stopped; none otherwise. */
std::optional<int> parseTempo (const juce::String& text, bool transportStopped);

/** Tap tempo: taps closer together than `maxGapMs` make a run; from the fourth tap of a run on,
    each tap answers the tempo of the last three intervals (rounded, limited to minTempo ...
    maxTempo). A longer pause starts a new run. */
class TapTempo
{
public:
    static constexpr double maxGapMs = 2000.0;

    /** The tap at `nowMs` (a monotonic millisecond clock); the tempo once a run has four taps. */
    std::optional<int> tap (double nowMs);

private:
    double times[4] {};
    int count = 0;
};

/** The rhythm meter's thresholds (linear, -56 ... 0 dB) and its lit height for `level`. */
constexpr float meterThresholds[8] = { 0.0015848932f, 0.0079432819f, 0.031622775f, 0.12589253f,
                                       0.25118864f,   0.39810717f,   0.63095737f,  1.0f };
int meterSegments (float level) noexcept;
int dBToHeight (float level) noexcept;

/** The values a menu offers, one item each: item 1 stands for `first`, item n for first + n - 1. */
struct MenuRange
{
    int first = 0;
    int count = 0;

    /** The item of `value`; 0 outside the range. */
    constexpr int itemOf (int value) const noexcept
    {
        return value >= first && value < first + count ? value - first + 1 : 0;
    }

    /** The value of `item`; none outside the range (0 is a dismissed menu). */
    constexpr std::optional<int> valueOf (int item) const noexcept
    {
        return item >= 1 && item <= count ? std::optional<int> (first + item - 1) : std::nullopt;
    }

    /** The range cut to the first `available` values (what an instrument offers). */
    constexpr MenuRange upTo (int available) const noexcept { return { first, std::clamp (available, 0, count) }; }
};

/** The key menu: the bass transposed by -6 ... +6 semitones. */
constexpr MenuRange keyRange{ -6, 13 };

/** The bass voice menu: the instrument's first 12 programs. */
constexpr MenuRange bassVoiceRange{ 0, 12 };

/** The drum kit menu: the instrument's first 70 kits. */
constexpr MenuRange drumKitRange{ 0, 70 };

/** A menu's items: their names (item n is names[n - 1]) and the ticked item (0: none). */
struct ChoiceMenu
{
    juce::StringArray names;
    int ticked = 0;
};

/** The items of `range`, named by `nameOf (value)`, the one of `current` ticked. */
ChoiceMenu choiceMenu (MenuRange range, int current, const std::function<juce::String (int)>& nameOf);

/** The key menu: 13 names from the song root - 6 to the root + 6, and the ticked item (1-13; 0
    when the transposition lies outside -6 ... 6). */
using KeyMenu = ChoiceMenu;
KeyMenu keyMenu (int songRoot, int transposition);

/** The count-in's text: "SP" for -1, "OFF" for 0, else the beats. */
juce::String countInText (int setting);

/** The rhythm panel's play time, "m:ss.cc" ("1:08.25" for 6825 hundredths). */
juce::String playTimeText (int hundredths);

/** Bar and beat (both from 0) of a "bar/beat" text; 0 for what does not read. */
std::pair<int, int> parseBarBeat (const juce::String& text);

//==============================================================================
// The chord strip

/** One beat of the grid. */
struct ProgressDivision
{
    float start = 0.0f; // quarter notes from the song start
    int barStart = 0;   // 1 on the first beat of a bar
    float width = 0.0f; // quarter notes
};

/** A pattern's share of the grid: its time signature ("4/4") and its length in bars. */
struct GridPattern
{
    juce::String timeSignature;
    int bars = 0;
};

/** The grid of every pattern in order; `barSamples` receives the sample position of each bar
    start, then the song's end. A time signature that does not read (no beats, a zero or missing
    note value) adds nothing, so no width is infinite. */
std::vector<ProgressDivision> buildGrid (const std::vector<GridPattern>& patterns, double samplesPerBeat,
                                         std::vector<juce::int64>& barSamples, float& totalQuarters);

/** The chord list of a chord text: "." for a dot, or root "/" suffix (e.g. "9/m7"); tokens
    without a root are skipped. */
juce::StringArray parseChords (const juce::String& text);

/** A chord entry's display text with the transposition applied ("9/m7", 2 -> "Bm7"); "" for ".". */
juce::String chordDisplay (const juce::String& entry, int transposition);

/** Samples per beat at `bpm` and `rate`; 0 for a tempo that is not positive. */
double samplesPerBeat (double rate, int bpm) noexcept;
} // namespace JamLogic
