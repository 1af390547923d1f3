// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <sys/wait.h>

namespace QelTest
{

/** What a command-line tool run by runTool() did: its exit status (-1 when it did not exit), and
    the non-empty lines of its stdout and stderr. */
struct ToolResult
{
    int status;
    juce::StringArray out;
    juce::StringArray err;
};

/** Runs `tool` with `args` (each passed as one argument) through the shell, after `environment`
    (assignments such as "HOME='/x'", or empty), with its output captured in files of `folder`.
    The framework's version line, which its debug builds print first, is left out of stderr. */
inline ToolResult runTool (const juce::String& tool, const juce::StringArray& args, const juce::File& folder,
                           const juce::String& environment = {})
{
    folder.createDirectory();
    const auto out = folder.getChildFile ("stdout"), err = folder.getChildFile ("stderr");
    juce::String command = environment.isEmpty() ? juce::String() : "env " + environment + ' ';
    command << tool.quoted();

    for (const auto& a : args)
        command << ' ' << a.replace ("'", "'\\''").quoted ('\'');

    command << " >" << out.getFullPathName().quoted() << " 2>" << err.getFullPathName().quoted();
    const int status = std::system (command.toRawUTF8());

    ToolResult r{ WIFEXITED (status) ? WEXITSTATUS (status) : -1, {}, {} };
    r.out.addLines (out.loadFileAsString().trimEnd());
    r.err.addLines (err.loadFileAsString().trimEnd());

    for (int i = r.err.size(); --i >= 0;)
        if (r.err[i].startsWith ("JUCE v"))
            r.err.remove (i);

    r.out.removeEmptyStrings();
    r.err.removeEmptyStrings();
    return r;
}

} // namespace QelTest
