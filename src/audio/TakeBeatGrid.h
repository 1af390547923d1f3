// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace K390
{

/** The tempo and beats of a recorder's take (found by TempoAnalysis when the take is added, or set
    by hand): beat positions in frames of the take (44100 Hz), rising, with the beat that starts
    the first bar. Kept with the take in the recorder's setting as an element of its own, which
    older readers skip. Message thread (a copy may be handed to a worker). */
class TakeBeatGrid
{
public:
    static constexpr const char* tag = "BeatGrid";
    /** The most beats a grid holds: an hour at 250 BPM. */
    static constexpr int maxBeats = 15000;
    static constexpr double minBpm = 20.0, maxBpm = 500.0;
    static constexpr int beatsPerBar = 4;

    TakeBeatGrid() = default;

    /** A grid of `beats` (frames, rising) at `bpm`; the first bar starts on the first beat. */
    TakeBeatGrid (double bpm, std::vector<juce::int64> beats);

    /** Beats every 60 / bpm seconds from `first` up to `length` frames. */
    static TakeBeatGrid even (double bpm, juce::int64 first, juce::int64 length);

    bool isEmpty() const noexcept { return beats.empty() || bpm <= 0.0; }
    double getBpm() const noexcept { return bpm; }
    const std::vector<juce::int64>& getBeats() const noexcept { return beats; }

    /** The index in getBeats() of the beat that starts a bar (the first downbeat). */
    int getFirstDownbeat() const noexcept { return firstDownbeat; }

    /** Whether beat `index` starts a bar. */
    bool isDownbeat (int index) const noexcept
    {
        return index >= firstDownbeat ? (index - firstDownbeat) % beatsPerBar == 0
                                      : (firstDownbeat - index) % beatsPerBar == 0;
    }

    /** The beat nearest to `position` (position itself when the grid is empty). */
    juce::int64 snap (juce::int64 position) const noexcept;

    /** The frames of one beat at the grid's tempo (0 when empty). */
    juce::int64 beatLength() const noexcept;

    /** Half the tempo: every other beat, kept so that the first downbeat stays. */
    void halve();

    /** Twice the tempo: a beat between each two. */
    void twice();

    /** The first bar starts `beats` beats later (earlier when negative), in 0 ... beatsPerBar - 1. */
    void nudgeDownbeat (int beats) noexcept;

    /** Tap tempo: from the times (frames) of the taps, at least two, the tempo is their mean gap
        and the beats run evenly through the last tap over `length` frames. False (unchanged)
        for fewer taps or a tempo outside minBpm ... maxBpm. */
    bool tap (const std::vector<juce::int64>& taps, juce::int64 length);

    /** Reads the element written by writeTo(): bounded (maxBeats, tempo range, rising beats);
        anything else leaves the grid empty. */
    void readFrom (const juce::XmlElement* element);

    /** Adds the grid's element to `parent` (nothing when empty). */
    void writeTo (juce::XmlElement& parent) const;

    bool operator== (const TakeBeatGrid& other) const noexcept
    {
        return bpm == other.bpm && beats == other.beats && firstDownbeat == other.firstDownbeat;
    }

    /** The grid TempoAnalysis finds in a take's file (a playable WAV file); empty when it finds no
        steady beat or `cancel` is set. Any thread but the audio thread. */
    static TakeBeatGrid analyse (const juce::File& take, const std::atomic<bool>* cancel = nullptr);

    /** The tempo as the panel shows it: "126.0 BPM" (empty when there is none). */
    juce::String tempoText() const;

private:
    double bpm = 0.0;
    std::vector<juce::int64> beats;
    int firstDownbeat = 0;
};

} // namespace K390
