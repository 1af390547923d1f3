// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

// What the fuzz targets share: a silent log (the parsers log every refusal; the fuzzer does not
// need to hear them) and a private scratch folder for inputs that must be files.

#include <juce_core/juce_core.h>

namespace FuzzSupport
{
struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** Routes the log to a silent logger, once per process. */
inline void silenceLog()
{
    static QuietLogger quiet;
    static const bool set = []
    {
        juce::Logger::setCurrentLogger (&quiet);
        return true;
    }();
    (void) set;
}

/** A folder of its own, removed when the process ends. */
struct WorkFolder
{
    explicit WorkFolder (const juce::String& prefix) : folder (juce::File::createTempFile (prefix))
    {
        folder.createDirectory();
    }

    ~WorkFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};
} // namespace FuzzSupport
