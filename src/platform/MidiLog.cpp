// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MidiLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace K390
{

MidiLog::MidiLog (const juce::File& file, const juce::String& programName)
    : startMs (juce::Time::getMillisecondCounterHiRes()),
      path (file.getFullPathName()),
      program (programName)
{
    // Non-blocking, so that a pipe without a reader is refused at once instead of holding up the
    // start (appending to a regular file is not affected).
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);

    if (fd < 0)
        openError = std::strerror (errno);
}

MidiLog::~MidiLog()
{
    if (fd >= 0)
        ::close (fd);
}

juce::String MidiLog::formatLine (double seconds, bool outgoing, const juce::uint8* data, int size)
{
    juce::String line (seconds, 6);
    line << (outgoing ? " out" : " in");

    for (int i = 0; i < size; ++i)
        line << ' ' << juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2).toUpperCase();

    return line;
}

void MidiLog::write (bool outgoing, const juce::uint8* data, int size)
{
    if (fd < 0 || failed.load (std::memory_order_relaxed))
        return;

    const double seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    const auto line = formatLine (seconds, outgoing, data, size) + "\n";

    // One write per line with O_APPEND: lines from different threads never interleave, and
    // nothing waits in a buffer of ours.
    const auto* text = line.toRawUTF8();
    const auto length = strlen (text);
    size_t done = 0;

    while (done < length)
    {
        const auto written = ::write (fd, text + done, length - done);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            reportFailure (written < 0 ? errno : ENOSPC);
            return;
        }

        done += (size_t) written;
    }
}

void MidiLog::reportFailure (int error)
{
    // Only the first failing thread reports; every later write is skipped.
    if (failed.exchange (true))
        return;

    const auto message = "Stopped writing the MIDI log " + path + ": " + juce::String (std::strerror (error)) + ".";
    std::cerr << program << ": " << message << std::endl;
    juce::Logger::writeToLog (message);
}

} // namespace K390
