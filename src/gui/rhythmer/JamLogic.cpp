// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "JamLogic.h"

#include "gui/jam/TimeText.h"

#include <cmath>

namespace JamLogic
{
namespace
{
// Read only through keyName, which wraps the index into 0 ... 11.
const char* const keyNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

/** Root names in the order they are matched, so that "C#" wins over "C". */
const std::pair<const char*, int> rootMatchOrder[12] = { { "B", 11 }, { "A#", 10 }, { "A", 9 },  { "G#", 8 },
                                                         { "G", 7 },  { "F#", 6 },  { "F", 5 },  { "E", 4 },
                                                         { "D#", 3 }, { "D", 2 },   { "C#", 1 }, { "C", 0 } };

// Never negative: mod(-1, 12) is 11. A divisor of 0 or less gives 0.
juce::int64 mod (juce::int64 a, juce::int64 b) noexcept { return b > 0 ? ((a % b) + b) % b : 0; }
} // namespace

// Example: keyName(-2) is "A#".
juce::String keyName (int semitone) { return keyNames[mod (semitone, 12)]; }

juce::String transposedTitle (const juce::String& name, int semitones)
{
    // Uses the last " in ", so an earlier " in " inside the title is left alone.
    const int at = name.lastIndexOfIgnoreCase (" in ");

    // A shift by whole octaves keeps the title.
    if (at < 0 || semitones % 12 == 0)
        return name;

    auto key = name.substring (at + 4).trim();
    const bool minor = key.endsWithChar ('m');

    if (minor)
        key = key.dropLastCharacters (1);

    static const std::pair<const char*, int> names[] = { { "C", 0 },  { "C#", 1 }, { "Db", 1 },  { "D", 2 },
                                                         { "D#", 3 }, { "Eb", 3 }, { "E", 4 },   { "F", 5 },
                                                         { "F#", 6 }, { "Gb", 6 }, { "G", 7 },   { "G#", 8 },
                                                         { "Ab", 8 }, { "A", 9 },  { "A#", 10 }, { "Bb", 10 },
                                                         { "B", 11 } };

    // Example: "Blues in Bbm" moved up 2 is 10 + 2 = 12, wrapped to 0, giving "Blues in Cm".
    for (const auto& [text, semitone] : names)
        if (key == text)
            return name.substring (0, at + 4) + keyName (semitone + semitones) + (minor ? "m" : "");

    // A key not in the table leaves the title as it was.
    return name;
}

std::optional<juce::int64> nextBarSkip (const std::vector<juce::int64>& bars, juce::int64 p, juce::int64 L)
{
    if (L <= 0)
        return std::nullopt;

    // Only the place within one pass of the song counts.
    const auto q = mod (p, L);

    // Example: bars {0, 88200, 176400} and q = 100000 give 176400 - 100000 = 76400.
    for (size_t i = 0; i + 1 < bars.size(); ++i)
        if (bars[i] <= q && q < bars[i + 1])
            return bars[i + 1] - q;

    return std::nullopt;
}

std::optional<juce::int64> previousBarSkip (const std::vector<juce::int64>& bars, juce::int64 p, juce::int64 L)
{
    if (L <= 0)
        return std::nullopt;

    const auto q = mod (p, L);
    const size_t n = bars.size();

    for (size_t i = 0; i + 1 < n; ++i)
    {
        // The window is shifted by the grace. With the bars above, q = 100000 lies in 22050 ...
        // 110250 and returns -100000, back to bar 0; q = 120000 returns 88200 - 120000 = -31800.
        if (bars[i] + previousBarGrace < q && q <= bars[i + 1] + previousBarGrace)
            return bars[i] - q;

        // Checked at the bar at 0. Example: q = 10000 with L = 176400 returns 88200 - 176400 =
        // -88200, into the last bar of the previous pass.
        if (bars[i] == 0 && q <= previousBarGrace)
            return bars[n - 2] - L;
    }

    return std::nullopt;
}

juce::int64 locateTarget (juce::int64 v, juce::int64 loopCount, juce::int64 L, bool repeat)
{
    // Example: v = 300 in pass 2 of L = 1000 gives 2300.
    return repeat ? v + loopCount * L : v;
}

juce::int64 locateValue (juce::int64 p, juce::int64 L, bool repeat)
{
    if (L <= 0)
        return 0;

    return repeat ? mod (p, L) : juce::jmin (p, L);
}

std::optional<LocateRefresh> locateRefresh (juce::int64 p, juce::int64 L, bool repeat, int recorderCount)
{
    if (L <= 0)
        return std::nullopt;

    LocateRefresh r;

    if (repeat)
        r.value = mod (p, L);
    else if (p >= L)
    {
        // A song without repeat shows its end once past it. With no recorder running, it is
        // stopped and set back to 0.
        r.value = L;

        if (recorderCount == 0)
        {
            r.stopAndZero = true;
            r.value = 0;
        }
    }
    else
        r.value = p;

    // Worked out in every branch. Example: p = 2500 and L = 1000 give pass 2.
    r.loopCount = p / L;
    return r;
}

std::optional<int> parseTempo (const juce::String& text, bool transportStopped)
{
    const auto t = text.trim();

    // Digits only rules out signs and decimals. "039" reads 39 and then fails the range.
    if (! transportStopped || t.isEmpty() || t.length() > 3 || ! t.containsOnly ("0123456789"))
        return std::nullopt;

    const int value = t.getIntValue();
    return value >= minTempo && value <= maxTempo ? std::optional<int> (value) : std::nullopt;
}

int meterSegments (float level) noexcept
{
    int n = 0;

    // Counts the thresholds at or below the level. Example: 0.2 passes the first four, so 4
    // segments are lit.
    while (n < 8 && meterThresholds[n] <= level)
        ++n;

    return n;
}

// 6 pixels a segment plus 1: 0 gives 1, 4 gives 25 and 8 gives 49.
int dBToHeight (float level) noexcept { return 6 * meterSegments (level) + 1; }

ChoiceMenu choiceMenu (MenuRange range, int current, const std::function<juce::String (int)>& nameOf)
{
    ChoiceMenu menu;

    // Items run from 1 because 0 is a dismissed menu, so valueOf always has a value here.
    for (int item = 1; item <= range.count; ++item)
        menu.names.add (nameOf (*range.valueOf (item)));

    menu.ticked = range.itemOf (current);
    return menu;
}

KeyMenu keyMenu (int songRoot, int transposition)
{
    // Example: with song root C, item 1 is "F#" (-6), item 7 is "C" and item 13 is "F#" again.
    return choiceMenu (keyRange, transposition, [songRoot] (int semitones) { return keyName (songRoot + semitones); });
}

juce::String countInText (int setting)
{
    if (setting == -1)
        return "SP";

    return setting == 0 ? juce::String ("OFF") : juce::String (setting);
}

juce::String playTimeText (int hundredths) { return K390::timeText (hundredths); }

std::optional<int> TapTempo::tap (double nowMs)
{
    // A new run starts after a gap over 2000 ms, or when the clock has not moved forward. The four
    // times are kept in a ring.
    if (count > 0 && (nowMs - times[(count - 1) % 4] > maxGapMs || nowMs <= times[(count - 1) % 4]))
        count = 0;

    times[count % 4] = nowMs;
    ++count;

    if (count < 4)
        return std::nullopt;

    // Example: taps at 0, 500, 1000 and 1500 ms give a span of 1500 and a tempo of 180000 / 1500 =
    // 120.
    const double span = nowMs - times[(count - 4) % 4]; // three intervals
    return juce::jlimit (minTempo, maxTempo, juce::roundToInt (3.0 * 60000.0 / span));
}

std::pair<int, int> parseBarBeat (const juce::String& text)
{
    // Example: "3/2" gives {3, 2}. A text without a slash gives 0 for the beat.
    return { text.upToFirstOccurrenceOf ("/", false, false).getIntValue(),
             text.fromFirstOccurrenceOf ("/", false, false).getIntValue() };
}

//==============================================================================
double samplesPerBeat (double rate, int bpm) noexcept { return bpm > 0 ? 60.0 / (double) bpm * rate : 0.0; }

std::vector<ProgressDivision> buildGrid (const std::vector<GridPattern>& patterns, double perBeat,
                                         std::vector<juce::int64>& barSamples, float& totalQuarters)
{
    std::vector<ProgressDivision> grid;
    barSamples.clear();
    float start = 0.0f;

    for (const auto& pattern : patterns)
    {
        // Example: "4/4" passes, while "x/4" or "4" is skipped. An empty side reads 0 and fails
        // the next check.
        const auto sig = pattern.timeSignature.trim();
        const auto beatsText = sig.upToFirstOccurrenceOf ("/", false, false).trim();
        const auto valueText = sig.fromFirstOccurrenceOf ("/", false, false).trim();

        if (! sig.contains ("/") || ! beatsText.containsOnly ("0123456789") || ! valueText.containsOnly ("0123456789"))
            continue;

        const int n = beatsText.getIntValue();
        const int d = valueText.getIntValue();

        if (n <= 0 || d <= 0 || pattern.bars <= 0)
            continue;

        // The width in quarter notes: a /8 beat is 0.5 and a /4 beat is 1.
        const float width = 4.0f / (float) d;

        for (int beat = 0; beat < n * pattern.bars; ++beat)
        {
            // Example: "3/4" for 2 bars at 22050 samples per beat gives beats 0 ... 5 and bar
            // starts 0 and 66150.
            const bool barStart = beat % n == 0;
            grid.push_back ({ start, barStart ? 1 : 0, width });

            if (barStart)
                barSamples.push_back ((juce::int64) ((double) start * perBeat));

            start += width;
        }
    }

    // The song's end always comes last. With that example it is 132300; with no usable pattern,
    // barSamples is just {0}.
    barSamples.push_back ((juce::int64) ((double) start * perBeat));
    totalQuarters = start;
    return grid;
}

juce::StringArray parseChords (const juce::String& text)
{
    juce::StringArray chords;
    auto t = text.getCharPointer();
    juce::String token;

    auto flush = [&chords, &token]
    {
        if (token.isEmpty())
            return;

        // Sharps are tried before their natural. Example: "C#m" becomes "1/m" rather than "0/#m",
        // and "Am7" becomes "9/m7".
        for (const auto& [name, root] : rootMatchOrder)
            if (token.startsWith (name))
            {
                chords.add (juce::String (root) + "/" + token.substring ((int) strlen (name)));
                break;
            }

        token.clear();
    };

    while (! t.isEmpty())
    {
        const auto c = t.getAndAdvance();

        // Only dots split tokens, and each dot becomes its own "." entry. Example: "C.G" gives
        // "0/", ".", "7/"; other characters, spaces included, stay in the token.
        if (c == '.')
        {
            flush();
            chords.add (".");
        }
        else
            token += c;
    }

    flush();
    return chords;
}

juce::String chordDisplay (const juce::String& entry, int transposition)
{
    if (entry == "." || ! entry.contains ("/"))
        return {};

    const int root = entry.upToFirstOccurrenceOf ("/", false, false).getIntValue();
    // Example: "9/m7" with a transposition of 2 is 11 plus "m7", which reads "Bm7".
    return keyName (root + transposition) + entry.fromFirstOccurrenceOf ("/", false, false);
}
} // namespace JamLogic
