// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "AudioFileImport.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace K390
{
class OneRecord;
class WaveFile;

/** What is done to the WAV files of a recorder's takes as a whole: repairing a recording cut
    short, bringing a file in as a take, merging two regions. Not on the audio thread. */
struct TakeOperations
{
    /** Makes `destination` a playable copy of `source`: copied unchanged when `source` is already
        a WAV file in the working form, otherwise converted by AudioFileImport (any audio file, any
        rate, width and channel count). Written beside `destination` and renamed into place. Ok,
        or why not as one line naming the file (AudioFileImport::cancelled after a cancel). */
    static juce::Result copyWaveFileAndResampleIfNeeded (const juce::File& destination, const juce::File& source,
                                                         const AudioFileImport::Progress& progress = {},
                                                         const AudioFileImport::Limits& limits = {});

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
