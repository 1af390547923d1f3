// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

/** What every installed command-line tool shares: how it reads its arguments, answers --help
    and --version, reports an error in one line on stderr and ends with one of three exit statuses. */
namespace K390::Cli
{
/** The exit statuses of every tool. */
enum ExitStatus
{
    /** It did what was asked. */
    exitDone = 0,
    /** Bad input or a run that failed: one line on stderr says why. */
    exitFailed = 1,
    /** The command line is wrong: nothing was touched. */
    exitBadUsage = 2
};

/** The arguments after the program's name, read as UTF-8 (file names included). */
juce::StringArray arguments (int argc, const char* const* argv);

/** Whether `argument` asks for the help text ("--help" or "-h"). */
bool isHelp (const juce::String& argument);

/** Whether `argument` asks for the version and licence ("--version"). */
bool isVersion (const juce::String& argument);

/** `argument` as a file: an absolute path, or a path from the working folder. */
juce::File argumentFile (const juce::String& argument);

/** One tool's voice on the terminal: its name before every error line and its usage line.
    A tool keeps one as a constant; it writes from the main thread. */
class Tool
{
public:
    /** Whether a usage error that comes with a reason repeats the usage line after it. */
    enum class UsageAfterReason
    {
        no,
        yes
    };

    /** `name` prefixes every error ("<name>: ..."); `usage` is the one-line synopsis
        ("usage: <name> ..."). Both are string literals. */
    constexpr Tool (const char* toolName, const char* usageLine, UsageAfterReason repeat) noexcept
        : name (toolName),
          usage (usageLine),
          repeatUsage (repeat)
    {
    }

    /** Writes the usage line and then `details` (as they are, line breaks included) on stdout;
        answers exitDone. */
    int help (const juce::String& details = {}) const;

    /** Writes the version text on stdout, as GNU tools do: "<name> (Qel Tools) <version>", then
        the copyright, the licence and the warranty (lib/VersionText.h); answers exitDone. */
    int version() const;

    /** Writes "<name>: message" on stderr; answers exitFailed. */
    int fail (const juce::String& message) const;

    /** Writes "<name>: message" on stderr without ending the run (a warning). */
    void warn (const juce::String& message) const;

    /** A wrong command line: the usage line alone on stderr when `reason` is empty, otherwise
        "<name>: reason" (and the usage line after it, when the tool repeats it). Answers
        exitBadUsage. */
    int badUsage (const juce::String& reason = {}) const;

private:
    const char* name;
    const char* usage;
    UsageAfterReason repeatUsage;
};

/** The log of the engine while a tool runs: nothing reaches the terminal (the tool reports what
    the user must see in its own line), and the last line is kept to name a failure's reason.
    Install it with juce::Logger::setCurrentLogger() and remove it before it goes. */
class QuietLog : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override { last = message; }

    /** The last line logged, empty before the first. */
    juce::String last;
};

} // namespace K390::Cli
