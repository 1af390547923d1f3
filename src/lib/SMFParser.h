#pragma once

#include "Note.h"

#include <vector>

/** The bytes of one Standard MIDI file, read whole. Files larger than maxFileSize are refused. */
class SMFLoader
{
public:
    /** The largest file read (patterns and count-ins are a few kilobytes). */
    static constexpr int maxFileSize = 4 * 1024 * 1024;

    SMFLoader() = default;
    virtual ~SMFLoader() = default;

    /** Reads the whole file, replacing earlier contents; answers the number of bytes (0 for a
        missing, empty or oversized file; an oversized one logs "SMFLoading Error"). */
    int ReadFile (const juce::String& path);

    /** Takes `size` bytes from memory instead of a file (same size limit). */
    int setData (const void* data, size_t size);

    /** The byte at `pos`, or -1 outside the loaded bytes. */
    int MessageOut (int pos) const noexcept;

    int getFileSize() const noexcept { return (int) bytes.size(); }

private:
    std::vector<juce::uint8> bytes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SMFLoader)
};

/** Reads a format-0 Standard MIDI file into a flat list of note events.

    Only the first track is read, only note on and note off events are kept, followed by an end
    marker at the end of the track; every other event is stepped over. Times are tempo-free (see
    Note). Every read stays inside the loaded bytes; a failure writes one of the messages below to
    the log and makes executeParse() answer false. One parser may load and parse several files in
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

    SMFParser();
    virtual ~SMFParser();

    /** Reads the file; remembers `path` even when reading fails. */
    void loadSMF (const juce::String& path);

    /** Parses bytes from memory (fuzzing, tests). */
    void loadData (const void* data, size_t size);

    /** Appends the loaded file's notes and the end marker to `notes` (never clears it); true when
        the end of the track was reached. Notes appended before a failure stay in `notes`. */
    bool executeParse (juce::OwnedArray<Note>& notes);

    const juce::String& getFilePath() const noexcept { return filePath; }

    /** The message of the last failure, empty after a success. */
    const juce::String& getLastError() const noexcept { return lastError; }

private:
    bool fail (const char* message);

    std::unique_ptr<SMFLoader> loader;
    juce::String filePath, lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SMFParser)
};
