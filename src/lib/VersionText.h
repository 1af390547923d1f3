// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "AppInfo.h"

#include <juce_core/juce_core.h>

/** What `--version` prints, the application's and every tool's alike, in the form GNU programs
    use: the program, the package and the version on the first line, then the copyright, the
    licence and the warranty. The About window shows the same lines. */
namespace K390::VersionText
{
/** Who holds the copyright of Qel Tools. */
inline constexpr const char* copyright = "Copyright (C) 2026 The Qel Tools developers";

/** The licence in one line; the address of its text follows it on the terminal. */
inline constexpr const char* licence = "License GPLv3+: GNU GPL version 3 or later";
inline constexpr const char* licenceAddress = "<https://gnu.org/licenses/gpl.html>";

/** Two lines. */
inline constexpr const char* warranty = "This is free software: you are free to change and redistribute it.\n"
                                        "There is NO WARRANTY, to the extent permitted by law.";

/** "<program> (Qel Tools) <version>", e.g. "qel-archive (Qel Tools) 1.0.0". */
inline juce::String firstLine (const juce::String& program)
{
    return program + " (Qel Tools) " + AppInfo::getVersionInfo();
}

/** The whole text for `program`, ending with a line break. */
inline juce::String forProgram (const juce::String& program)
{
    return firstLine (program) + "\n" + copyright + "\n" + licence + " " + licenceAddress + "\n" + warranty + "\n";
}
} // namespace K390::VersionText
