// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace K390
{

/** What a source file holds, as read from its header. */
struct AudioSourceInfo
{
    int sampleRate = 0;
    int channels = 0;
    /** Frames as the header declares them (an MP3 without a LAME/Xing header: an estimate). */
    juce::int64 frames = 0;
    /** libsndfile's major and minor format codes (SF_FORMAT_...). */
    int majorFormat = 0;
    int subFormat = 0;

    double seconds() const noexcept { return sampleRate > 0 ? (double) frames / sampleRate : 0.0; }
    /** Frames of the source's duration at `rate`, rounded to a frame. */
    juce::int64 framesAt (int rate) const noexcept;
};

/** What a conversion may use; the defaults are the application's. */
struct AudioImportLimits
{
    double maxSeconds = 60.0 * 60.0;
    /** Bytes free where the take is written; below zero: asked of the destination's disk. */
    juce::int64 freeBytes = -1;
};

/** Turns any audio file the system's libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3, of
    any rate, width and channel count) into a take in the recorders' working form: 16-bit stereo
    PCM WAV at 44100 Hz.

    - A mono file is spread to both channels; a file of more than two channels is mixed down (see
      mixToStereo()).
    - Another rate is converted by libsoxr at its very-high-quality setting; the result holds the
      exact conversion's length (the source's duration at 44100 Hz, rounded to a frame).
    - Samples that do not already lie on the 16-bit grid (a wider or floating-point source, or one
      converted or mixed) get TPDF dither of one step peak when they are rounded to 16 bits; a
      16-bit or 8-bit source at 44100 Hz in one or two channels is copied sample for sample.
    - MP3 decoding drops the encoder's delay and padding that the file's LAME/Xing header names
      (the decoder reads it in gapless mode).

    A file is refused before anything is written when it is not a regular file, not audio, holds no
    sound, is longer than maxMinutes, or needs more room than the destination's disk has free; one
    that turns out cut short while it is decoded is refused then. The result is written to a
    temporary beside the destination and renamed into place only when it is whole (OutputFile), so a
    failure or a cancel leaves nothing behind.

    Any thread but the audio thread; one conversion per call, calls on different threads are
    independent.
*/
struct AudioFileImport
{
    /** The longest source a take is made from. */
    static constexpr int maxMinutes = 60;

    using SourceInfo = AudioSourceInfo;
    using Limits = AudioImportLimits;

    /** Called on the converting thread with the fraction done (0 to 1); answering false cancels. */
    using Progress = std::function<bool (double fraction)>;

    /** The answer of a cancelled conversion (nothing was written). */
    static constexpr const char* cancelled = "cancelled";

    /** Reads `source`'s header and checks it against `limits` (without the room on the disk).
        Fails with the reason alone ("it is not an audio file", "it is longer than 60 minutes
        (2:00:00)"). Never opens anything but a regular file. */
    static juce::Result probe (const juce::File& source, SourceInfo& info, const Limits& limits = {});

    /** Converts `source` into `destination` (see the class). Ok, or why not as one line naming the
        file: `"song.mp3": it is not an audio file`; a cancel answers cancelled alone. */
    static juce::Result convert (const juce::File& source, const juce::File& destination,
                                 const Progress& progress = {}, const Limits& limits = {});

    /** Interleaved frames of `channels` channels mixed into a stereo pair, `frames` of them, from
        `in` to `out` (2 * frames values): one channel to both sides; two unchanged; more: the
        first to the left, the second to the right and every other to both at -3 dB, scaled so
        that nothing can clip (full scale on every channel stays full scale). */
    static void mixToStereo (const float* in, int channels, float* out, int frames) noexcept;

    /** Reads a whole audio file as libsndfile decodes it (float, interleaved), for analysis and the
        tools: at most `maxSeconds` of it. Fails with the reason alone. */
    static juce::Result readWhole (const juce::File& source, std::vector<float>& interleaved, SourceInfo& info,
                                   double maxSeconds = maxMinutes * 60.0);
};

} // namespace K390
