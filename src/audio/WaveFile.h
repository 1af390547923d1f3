// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "WavFormat.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace K390
{

/** One RIFF/WAVE file opened for reading and playing (WavStreamWriter writes them, TakeOperations
    repairs, converts and merges them).

    The header is parsed chunk by chunk ("fmt " and "data" wherever they stand, every other chunk
    stepped over by its size and pad byte). A file is recognised when it has a format and a data
    chunk; it is playable when it is 16-bit stereo PCM at 44100 Hz. The samples of a playable (or
    convertible: 8- or 16-bit PCM) file are read into memory when it is opened, so that
    processPlay() on the audio thread neither touches the disk nor allocates. Only the data chunk
    is played, and no more of it than the file holds.

    Threads: the constructor on a non-audio thread (message thread, a worker); processPlay() on the
    audio thread. A reader is immutable after construction, so any number of threads may read it.
*/
class WaveFile
{
public:
    /** Opens `file` for reading. Only regular files are opened (a link is followed): a pipe or a
        device is refused without waiting on it. */
    explicit WaveFile (const juce::File& file);
    ~WaveFile();

    /** An independent reader of the same file as `reader`, sharing its samples in memory. */
    static std::unique_ptr<WaveFile> shareReader (const WaveFile& reader);

    const juce::File& getFile() const noexcept { return file; }

    /** The file parsed as RIFF/WAVE with a format chunk and a data chunk. */
    bool isRecognised() const noexcept { return recognised; }

    /** Recognised and 16-bit stereo PCM at 44100 Hz. */
    bool isPlayable() const noexcept { return playable; }

    /** 8- or 16-bit PCM whose samples are in memory: can be converted to the working form. */
    bool isConvertible() const noexcept { return convertible; }

    /** Why the reader is not recognised ("no such file", "not a regular file", "not a WAV file"),
        empty otherwise. Only a regular file is opened: a pipe or a device is refused at once. */
    const juce::String& getOpenError() const noexcept { return openError; }

    /** Why the file could not be opened; empty when it was. */
    juce::String getFailureReason() const;

    int getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    int getBitsPerSample() const noexcept { return bitsPerSample; }

    /** Length in frames: the data chunk (as far as the file holds it) divided by the frame size. */
    juce::int64 getLength() const noexcept { return dataFrames; }

    //==============================================================================
    // Reading (audio thread allowed)

    /** Writes the file's frames for positions position ... position + count - 1 into out[0] and
        out[1] from index `offset`. Positions before 0 or past the end are left untouched, so a
        region overwrites only the frames it has. Only for playable readers. */
    void processPlay (juce::int64 position, float* const* out, int offset, int count) const noexcept;

    /** As processPlay(), for any convertible reader (8 or 16 bits, any rate; a mono file gives
        both channels the same samples). */
    void read (juce::int64 position, float* const* out, int offset, int count) const noexcept;

    /** The 16-bit value of `channel` (the last channel for a higher one) at `frame`; 0 outside the
        data or for a reader without samples. */
    int sampleAt (juce::int64 frame, int channel) const noexcept;

    //==============================================================================
    /** What stands at a path (a link is followed). */
    enum class PathKind
    {
        missing,
        regular,
        brokenLink,
        other // a folder, a pipe, a device, a socket
    };

    /** What stands at `file`, found out without opening it: opening a pipe would wait for a
        writer. `size` (may be null) receives a regular file's size in bytes. */
    static PathKind pathKind (const juce::File& file, juce::int64* size = nullptr);

    /** Whether `file` is a regular file (a link is followed), found out without opening it. */
    static bool isRegularFile (const juce::File& file, juce::int64* size = nullptr);

private:
    struct Samples;

    WaveFile (const WaveFile& reader, std::shared_ptr<const Samples> shared);

    void _init();
    bool _parse (juce::InputStream& in);

    juce::File file;
    juce::String openError;
    juce::String failureReason;
    bool recognised = false;
    bool playable = false;
    bool convertible = false;

    int formatTag = 0;
    int numChannels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    juce::int64 dataOffset = 0;
    juce::int64 dataFrames = 0;

    /** The data chunk's bytes, shared between readers of the same file. */
    std::shared_ptr<const Samples> samples;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveFile)
};

} // namespace K390
