// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace K390
{

/** The MIDI monitor behind "--midi-log FILE": every message to and from the pedal, one line each.

    A line is "<seconds> <out|in> <bytes>", seconds since the log was opened with six decimals and
    the bytes in upper-case hexadecimal separated by single spaces:
        12.345678 out F0 52 00 4B 50 F7
    The file is opened for appending, and each line goes to it in one write as it is made, so the
    file is complete even when the application is killed. The first write that fails (a full disk,
    /dev/full) is reported on stderr and in the application's log, and the log writes nothing
    more. Any thread.
*/
class MidiLog
{
public:
    /** Opens `file` for appending; check isOpen(). `program` starts the line on stderr that
        reports a failed write ("qel-tools: Stopped writing the MIDI log ..."). */
    explicit MidiLog (const juce::File& file, const juce::String& program = "qel-tools");
    ~MidiLog();

    bool isOpen() const noexcept { return fd >= 0; }

    /** Why the file could not be opened ("Permission denied"); empty when it is open. */
    const juce::String& getOpenError() const noexcept { return openError; }

    /** Whether a write has failed, after which nothing more is written. */
    bool hasFailed() const noexcept { return failed.load(); }

    void write (bool outgoing, const juce::uint8* data, int size);

    /** The line write() makes, without its line end. */
    static juce::String formatLine (double seconds, bool outgoing, const juce::uint8* data, int size);

private:
    void reportFailure (int error);

    int fd = -1;
    const double startMs;
    const juce::String path;
    const juce::String program;
    juce::String openError;
    std::atomic<bool> failed{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLog)
};

} // namespace K390
