// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "CliTool.h"

#include "lib/VersionText.h"

#include <iostream>

namespace K390::Cli
{
// Starts at 1 so the program's name is left out; each argument is decoded as UTF-8, so a file name
// with non-ASCII letters comes through whole.
juce::StringArray arguments (int argc, const char* const* argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return args;
}

bool isHelp (const juce::String& argument) { return argument == "--help" || argument == "-h"; }

bool isVersion (const juce::String& argument) { return argument == "--version"; }

juce::File argumentFile (const juce::String& argument)
{
    // getChildFile keeps an absolute argument as it stands and resolves a relative one from the
    // working folder.
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

int Tool::help (const juce::String& details) const
{
    // Nothing is added after `details`, so its own last line break ends the output; the flush
    // sends it before the tool returns.
    std::cout << usage << "\n" << details << std::flush;
    return exitDone;
}

int Tool::version() const
{
    std::cout << VersionText::forProgram (name) << std::flush;
    return exitDone;
}

int Tool::fail (const juce::String& message) const
{
    warn (message);
    return exitFailed;
}

// std::endl ends and flushes each warning line.
void Tool::warn (const juce::String& message) const { std::cerr << name << ": " << message << std::endl; }

int Tool::badUsage (const juce::String& reason) const
{
    if (reason.isNotEmpty())
        warn (reason);

    if (reason.isEmpty() || repeatUsage == UsageAfterReason::yes)
        std::cerr << usage << std::endl;

    return exitBadUsage;
}

} // namespace K390::Cli
