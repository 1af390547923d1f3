// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AlsaMessages.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace K390
{
namespace
{
std::atomic<bool> installed{ false }, sequencerNoted{ false };

/** Lines that came before there was a log: written once there is one. */
std::mutex pendingLock;
juce::StringArray pending;
constexpr int maxPending = 64;

/** Writes `line` to the log, after what waited for one; keeps it while there is no log (the
    framework would print it on stderr). */
void writeLine (const juce::String& line)
{
    const std::lock_guard<std::mutex> lock (pendingLock);

    if (juce::Logger::getCurrentLogger() == nullptr)
    {
        if (pending.size() < maxPending)
            pending.add (line);

        return;
    }

    for (const auto& waiting : pending)
        juce::Logger::writeToLog (waiting);

    pending.clear();
    juce::Logger::writeToLog (line);
}

extern "C" void onAlsaError (const char*, int, const char* function, int error, const char* format, ...)
{
    char text[1024] = {};

    if (format != nullptr)
    {
        va_list arguments;
        va_start (arguments, format);
        std::vsnprintf (text, sizeof (text), format, arguments);
        va_end (arguments);
    }

    bool aboutSequencer = false;
    const auto line = AlsaMessages::describe (function, error, juce::String::fromUTF8 (text), aboutSequencer);

    writeLine (line);

    if (aboutSequencer && ! sequencerNoted.exchange (true))
        writeLine (AlsaMessages::noSequencerText);
}
} // namespace

namespace AlsaMessages
{
void routeToLog()
{
    if (! installed.exchange (true))
        snd_lib_error_set_handler (onAlsaError);

    flushPending();
}

void flushPending()
{
    const std::lock_guard<std::mutex> lock (pendingLock);

    if (juce::Logger::getCurrentLogger() == nullptr)
        return;

    for (const auto& waiting : pending)
        juce::Logger::writeToLog (waiting);

    pending.clear();
}

juce::String describe (const char* function, int error, const juce::String& text, bool& aboutSequencer)
{
    const juce::String where (function != nullptr ? function : "");
    aboutSequencer = where.startsWith ("snd_seq") || text.contains ("/dev/snd/seq");

    auto line = "ALSA: " + (where.isNotEmpty() ? where + ": " : juce::String()) + text.trim();

    if (error != 0 && ! text.contains (std::strerror (error < 0 ? -error : error)))
        line << " (" << snd_strerror (error) << ")";

    return line;
}
} // namespace AlsaMessages

} // namespace K390
