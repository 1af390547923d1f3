// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace K390
{
class OneRecord;
class WaveFile;

/** What is done to the WAV files of a recorder's takes as a whole: repairing a recording cut
    short, converting a file to the working form, merging two regions. Not on the audio thread. */
struct TakeOperations
{
    /** Makes `destination` a playable copy of `source`: copied unchanged when `source` is already
        playable, converted by resample() when it is 8- or 16-bit PCM of another rate or channel
        count. False when `source` is not recognised or not convertible, or writing fails. */
    static bool copyWaveFileAndResampleIfNeeded (const juce::File& destination, const juce::File& source);

    /** Writes the (convertible) `reader`'s file to `destination` as 16-bit stereo 44100 Hz, by
        linear interpolation, in whole seconds (the last second padded with silence). The file is
        written beside `destination` and renamed into place. False on any failure. */
    static bool resample (const WaveFile& reader, const juce::File& destination);

    /** Puts right the header of a recording cut short (the program was killed while it recorded):
        a file in the layout WavStreamWriter writes gets the sizes of the whole frames it holds,
        however stale its header was, and loses a trailing part frame. `frames` receives that
        count. Fails (changing nothing) for anything else: not a regular file, another layout. */
    static juce::Result repairInterruptedRecording (const juce::File& recording, juce::int64& frames);

    /** Merges two regions of a take into one new file `destination`: the region from the earlier
        start to the later end, `second` written over `first` where they overlap, with 10 ms
        linear fades at the joins (see the arrangement table in TakeOperations.cpp). Both records
        need playable readers. Answers the merged record with its reader, or null on failure
        (nothing is left behind then). */
    static std::unique_ptr<OneRecord> mergeWavAndCreateRecord (const juce::File& destination, const OneRecord& first,
                                                               const OneRecord& second);
};

} // namespace K390
