// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TakeBeatGrid.h"

#include "TempoAnalysis.h"
#include "WavFormat.h"
#include "WaveFile.h"

#include <algorithm>
#include <cmath>

namespace K390
{
namespace
{
constexpr const char* bpmAttribute = "bpm";
constexpr const char* downbeatAttribute = "downbeat";
} // namespace

// The negated range test also rejects a NaN tempo. Any failure leaves bpm 0 and no beats, which
// isEmpty() reports.
TakeBeatGrid::TakeBeatGrid (double tempo, std::vector<juce::int64> positions) : bpm (tempo), beats (std::move (positions))
{
    if (! (bpm >= minBpm && bpm <= maxBpm) || beats.size() > (size_t) maxBeats
        || ! std::is_sorted (beats.begin(), beats.end()))
    {
        bpm = 0.0;
        beats.clear();
    }
}

TakeBeatGrid TakeBeatGrid::even (double bpm, juce::int64 first, juce::int64 length)
{
    if (! (bpm >= minBpm && bpm <= maxBpm) || length <= 0)
        return {};

    // Frames per beat, e.g. 60 * 44100 / 120 = 22050.
    const double step = 60.0 * WavFormat::sampleRate / bpm;
    double start = (double) first;

    // Back to the earliest beat in the take.
    start -= std::floor (start / step) * step;
    // The start was moved back by whole steps. Example: first 50000, step 22050, floor(2.27) = 2,
    // so start = 5900. A negative first of -10000 gives floor(-0.45) = -1, so start = 12050.
    std::vector<juce::int64> beats;

    // Each beat is rounded to the nearest frame. The loop stops at the take's length or at
    // maxBeats.
    for (double at = start; at < (double) length && beats.size() < (size_t) maxBeats; at += step)
        beats.push_back ((juce::int64) std::llround (at));

    TakeBeatGrid grid (bpm, std::move (beats));

    // The bar still starts on the beat at `first`.
    if (! grid.beats.empty())
    {
        // The index of the beat at `first`: (50000 - 5900) / 22050 rounds to 2, giving
        // firstDownbeat 2. The double modulo keeps it within 0 to 3.
        const auto index = (int) std::llround (((double) first - start) / step);
        grid.firstDownbeat = ((index % beatsPerBar) + beatsPerBar) % beatsPerBar;
    }

    return grid;
}

juce::int64 TakeBeatGrid::snap (juce::int64 position) const noexcept
{
    if (beats.empty())
        return position;

    // Finds the first beat at or after `position`. Positions past the last beat snap to it, and
    // those before the first beat snap to the first. A tie goes to the earlier beat: beats 100 and
    // 200 with position 150 give 100.
    const auto after = std::lower_bound (beats.begin(), beats.end(), position);

    if (after == beats.end())
        return beats.back();

    if (after == beats.begin())
        return *after;

    const auto before = after - 1;
    return position - *before <= *after - position ? *before : *after;
}

juce::int64 TakeBeatGrid::beatLength() const noexcept
{
    return bpm > 0.0 ? (juce::int64) std::llround (60.0 * WavFormat::sampleRate / bpm) : 0;
}

void TakeBeatGrid::halve()
{
    if (isEmpty() || bpm / 2.0 < minBpm)
        return;

    // The beats of the same parity as the first downbeat stay, so every bar still starts on one.
    std::vector<juce::int64> kept;

    // Starting at the downbeat's parity keeps it. For firstDownbeat 3, indices 1, 3, 5 and so on
    // stay, and old index 3 becomes 1, matching 3 / 2.
    for (size_t i = (size_t) (firstDownbeat % 2); i < beats.size(); i += 2)
        kept.push_back (beats[i]);

    firstDownbeat = (firstDownbeat / 2) % beatsPerBar;
    beats = std::move (kept);
    bpm /= 2.0;
}

void TakeBeatGrid::twice()
{
    // The test bounds the size at 2n, while the result holds 2n - 1 beats.
    if (isEmpty() || bpm * 2.0 > maxBpm || beats.size() * 2 > (size_t) maxBeats)
        return;

    std::vector<juce::int64> more;

    for (size_t i = 0; i < beats.size(); ++i)
    {
        more.push_back (beats[i]);

        // Inserts the integer midpoint of each pair. The last beat gets none.
        if (i + 1 < beats.size())
            more.push_back ((beats[i] + beats[i + 1]) / 2);
    }

    // Old index d becomes 2d. For d 3 that is 6, stored as 6 % 4 = 2, which names the same bars.
    firstDownbeat = (firstDownbeat * 2) % beatsPerBar;
    beats = std::move (more);
    bpm *= 2.0;
}

void TakeBeatGrid::nudgeDownbeat (int by) noexcept
{
    // Wraps negatives too: firstDownbeat 0 moved by -1 gives (-1 + 4) % 4 = 3.
    firstDownbeat = (((firstDownbeat + by) % beatsPerBar) + beatsPerBar) % beatsPerBar;
}

bool TakeBeatGrid::tap (const std::vector<juce::int64>& taps, juce::int64 length)
{
    // The last check rejects taps that all fall on one frame, which would make the gap zero.
    if (taps.size() < 2 || ! std::is_sorted (taps.begin(), taps.end()) || taps.back() <= taps.front())
        return false;

    // The mean gap is the span over the number of intervals. Taps at 0, 22050 and 44100 give a gap
    // of 22050, which is 120 BPM.
    const double gap = (double) (taps.back() - taps.front()) / (double) (taps.size() - 1);
    const double tempo = 60.0 * WavFormat::sampleRate / gap;

    if (tempo < minBpm || tempo > maxBpm)
        return false;

    // The grid is anchored on the last tap, which becomes the downbeat. A length of 0 or less
    // yields an empty grid and false.
    auto grid = even (tempo, taps.back(), length);

    if (grid.isEmpty())
        return false;

    *this = std::move (grid);
    return true;
}

void TakeBeatGrid::readFrom (const juce::XmlElement* element)
{
    *this = {};

    if (element == nullptr)
        return;

    const double tempo = element->getDoubleAttribute (bpmAttribute, 0.0);
    const int downbeat = element->getIntAttribute (downbeatAttribute, 0);
    // Resetting first means every early return below leaves the grid empty.
    const auto text = element->getAllSubText();

    // Bounded before it is split: a beat is at most 11 digits and a blank.
    if (text.length() > maxBeats * 12 || downbeat < 0 || downbeat >= beatsPerBar)
        return;

    std::vector<juce::int64> positions;

    for (const auto& token : juce::StringArray::fromTokens (text, " \t\r\n", ""))
    {
        if (token.isEmpty())
            continue;

        // Signs and other characters are refused, and 11 digits always fit in an int64. One bad
        // token empties the whole grid.
        if (! token.containsOnly ("0123456789") || token.length() > 11)
            return;

        positions.push_back (token.getLargeIntValue());
    }

    // The constructor checks the tempo range, the beat count and the rising order.
    TakeBeatGrid grid (tempo, std::move (positions));

    if (! grid.isEmpty())
        grid.firstDownbeat = downbeat;

    *this = std::move (grid);
}

void TakeBeatGrid::writeTo (juce::XmlElement& parent) const
{
    if (isEmpty())
        return;

    auto* e = parent.createNewChildElement (tag);
    // The tempo is stored to three decimals, so a reread grid may differ slightly from this one.
    e->setAttribute (bpmAttribute, juce::String (bpm, 3));
    e->setAttribute (downbeatAttribute, firstDownbeat);
    juce::String text;
    text.preallocateBytes (beats.size() * 8);

    for (size_t i = 0; i < beats.size(); ++i)
        text << (i == 0 ? "" : " ") << juce::String (beats[i]);

    e->addTextElement (text);
}

TakeBeatGrid TakeBeatGrid::analyse (const juce::File& take, const std::atomic<bool>* cancel)
{
    const WaveFile reader (take);

    if (! reader.isPlayable() || reader.getLength() <= 0)
        return {};

    // Both channels mixed, a minute at a time.
    const auto length = reader.getLength();
    // The whole take is mixed into one mono buffer, read in blocks of 44100 frames through two
    // reusable channel buffers.
    std::vector<float> mono ((size_t) length);
    std::vector<float> left (44100), right (44100);
    float* out[2] = { left.data(), right.data() };

    for (juce::int64 at = 0; at < length; at += 44100)
    {
        const int n = (int) std::min<juce::int64> (44100, length - at);
        reader.processPlay (at, out, 0, n);

        for (int i = 0; i < n; ++i)
            mono[(size_t) (at + i)] = 0.5f * (left[(size_t) i] + right[(size_t) i]);
    }

    const auto found = TempoAnalysis::analyse (mono.data(), mono.size(), WavFormat::sampleRate, cancel);

    if (! found.found())
        return {};

    std::vector<juce::int64> positions;

    // Beat times in seconds become frames, clamped at 0.
    for (const auto t : found.beats)
        positions.push_back (std::max<juce::int64> (0, (juce::int64) std::llround (t * WavFormat::sampleRate)));

    return TakeBeatGrid (found.bpm, std::move (positions));
}

juce::String TakeBeatGrid::tempoText() const
{
    // The tempo is shown to one decimal.
    return isEmpty() ? juce::String() : juce::String (bpm, 1) + " BPM";
}

} // namespace K390
