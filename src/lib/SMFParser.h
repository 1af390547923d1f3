// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Note.h"

#include <vector>

/** The bytes of one Standard MIDI file, read whole. Only a regular file of at most maxFileSize
    bytes is read: a pipe, a device or a larger file is refused without reading it. */
class SMFLoader
{
public:
    /** The largest file read (patterns and count-ins are a few kilobytes). */
    static constexpr int maxFileSize = 4 * 1024 * 1024;

    SMFLoader() = default;
    virtual ~SMFLoader() = default;

    /** Reads the whole file, replacing earlier contents; answers the number of bytes: 0 for a
        missing or empty file, and for a file that is refused (getRefusal() then says why). */
    int ReadFile (const juce::String& path);

    /** Takes `size` bytes from memory instead of a file (same size limit). */
    int setData (const void* data, size_t size);

    /** Why the last file or data was refused (not a regular file, too large, unreadable); empty
        when it was read, or was simply missing. */
    const juce::String& getRefusal() const noexcept { return refusal; }

    /** The byte at `pos`, or -1 outside the loaded bytes. */
    int MessageOut (int pos) const noexcept;

    int getFileSize() const noexcept { return (int) bytes.size(); }

private:
    std::vector<juce::uint8> bytes;
    juce::String refusal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SMFLoader)
};

/** Reads a format-0 Standard MIDI file into a flat list of note events.

    Only the first track is read, only note on and note off events are kept, followed by an end
    marker at the end of the track; every other event is stepped over. Times are tempo-free (see
    Note). Every read stays inside the loaded bytes, and what one pattern may hold is bounded
    (maxNotes, maxNotesAtOnce, maxBeats), so a file can neither fill the memory nor the audio
    thread's blocks. A failure writes one line to the log, the message below with the file and the
    reason, and makes executeParse() answer false. One parser may load and parse several files in
    turn. Any thread that may log (the message thread in the application).
*/
class SMFParser
{
public:
    static constexpr const char* errorChunkHeader = "ChankHeader is Error";
    static constexpr const char* errorFormat = "SMF Format Error";
    static constexpr const char* errorEndOfTrack = "End of Track is None";
    static constexpr const char* errorLoading = "SMFLoading Error";
    static constexpr const char* errorDivision = "SMF Division Error";
    static constexpr const char* errorData = "SMF Data Error";
    static constexpr const char* errorLimit = "SMF Limit Error";

    /** The most note events (ons and offs) one file may hold: a busy pattern of eight bars has a
        few thousand. */
    static constexpr int maxNotes = 16384;

    /** The most note events at one time (a chord, its releases and the drums together). */
    static constexpr int maxNotesAtOnce = 128;

    /** The latest time an event may have, in quarter notes: as long as the longest pattern
        (RhythmPattern::maxBars of RhythmPattern::maxBeatsPerBar). */
    static constexpr int maxBeats = 4096;

    SMFParser();
    virtual ~SMFParser();

    /** Reads the file; remembers `path` even when reading fails. A refused file (a pipe, a
        device, too large) fails the next executeParse() with errorLoading. */
    void loadSMF (const juce::String& path);

    /** Parses bytes from memory (fuzzing, tests). */
    void loadData (const void* data, size_t size);

    /** Appends the loaded file's notes and the end marker to `notes` (never clears it); true when
        the end of the track was reached. Notes appended before a failure stay in `notes`. */
    bool executeParse (juce::OwnedArray<Note>& notes);

    const juce::String& getFilePath() const noexcept { return filePath; }

    /** The message of the last failure, empty after a success. */
    const juce::String& getLastError() const noexcept { return lastError; }

    /** What the last failure was about, in words ("more than 256 notes at one time"); empty when
        the message says it all. */
    const juce::String& getLastReason() const noexcept { return lastReason; }

private:
    bool fail (const char* message, const juce::String& reason = {});

    std::unique_ptr<SMFLoader> loader;
    juce::String filePath, lastError, lastReason;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SMFParser)
};
