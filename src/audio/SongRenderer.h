// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace K390
{

/** Renders a rhythm song offline to a 16-bit, 44.1 kHz stereo WAV file through the rhythm
    machine and its instrument, driving the transport exactly as the audio callback does (one
    block at a time under g_cLocateLock, the sample clock advanced after each block).

    Used by qel-render-song. Message thread (the instrument is created there). While it renders,
    the process's transport is driven by the renderer: not for use inside the running application.
*/
class SongRenderer
{
public:
    struct Options
    {
        /** Bars to render; 0 renders the song's full length once (repeat is ignored). */
        int bars = 0;
        /** Tempo in beats per minute; 0 keeps the song's. */
        int tempo = 0;
        /** The key to play in: a key name ("G", "F#") or a transposition in semitones ("-2"), see
            parseKey(); empty keeps the song's. */
        juce::String key;
        /** The instrument; the installed one when empty. */
        juce::File instrument;
        /** Where the song's patterns are; the user's rhythm folder (or the installed presets
            when the user has none) when empty. */
        juce::File rhythmFolder;
        /** Samples per block. */
        int blockSize = 512;
    };

    /** Renders `song` into `output` (written to a temporary file and renamed into place).
        Answers an error text, or an empty text on success. */
    static juce::String render (const juce::File& song, const juce::File& output, const Options& options,
                                juce::int64* framesWritten = nullptr);

    /** A song named by a path, or by its name ("8 Beat Rock") or file name ("Song_8beat") in
        the user's song folder or the installed presets. A non-existent file when none matches. */
    static juce::File findSong (const juce::String& nameOrPath);

    /** The key name ("C" ... "B") or a signed semitone count as a transposition from `songRoot`,
        within -6..+6; none for a text that is neither. */
    static std::optional<int> parseKey (const juce::String& text, int songRoot);
};

} // namespace K390
