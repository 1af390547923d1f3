// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/YException.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

TEST (YException, EachErrorLogsItsMessageWhenCreated)
{
    QelTest::ScriptedDialogs dialogs;
    QelTest::LogCapture log;

    // Each case pairs a way to create one error with the exact text it must both log and carry as
    // its message.
    struct Case
    {
        std::function<YException()> make;
        const char* message;
    };

    const Case cases[] = {
        { [] { return YExceptionInvalidProjData(); }, "Toolset load error." },
        { [] { return YExceptionAccessDenied(); }, "File error." },
        { [] { return YExceptionRecorderFileWrite(); }, "Recorder file error." },
        { [] { return YExceptionSongFileWrite(); }, "Rhythm file error." },
        { [] { return YExceptionProjectFolderNeeded(); }, "No toolset." },
        { [] { return YExceptionWavWrite(); }, "WAV write error." },
        { [] { return YExceptionWavWrite ("Stopped: disk full."); }, "WAV write error. Stopped: disk full." },
        { [] { return YExceptionZipImpNoSong(); }, "Rhythm import error." },
        { [] { return YExceptionZipImpNoToolSet(); }, "Toolset import error." },
        { [] { return YExceptionPatchListWrite(); }, "File error." },
        { [] { return YExceptionWavImport(); }, "WAV import error." },
        { [] { return YExceptionBackupRestore (" (no answer)"); },
          "Error occurred during backup/restore process. (no answer)" },
    };

    for (const auto& c : cases)
    {
        // Cleared per case, so the comparison sees only what this one construction logged.
        log.lines.clear();
        const auto e = c.make();
        // Exactly one log line is expected, equal to the message, so an error that logs twice or
        // adds text fails here.
        EXPECT_EQ (log.lines, juce::StringArray ({ c.message }));
        EXPECT_EQ (e.getMessage(), c.message);
    }

    // Creating and destroying all the errors above must not have asked the scripted dialogs
    // anything.
    EXPECT_TRUE (dialogs.asked.empty()) << "creating an error shows nothing";

    // The argument is appended as given, with no separator, so "abc" yields "...process.abc"; only
    // showErrorDialog reaches the dialogs.
    YExceptionBackupRestore ("abc").showErrorDialog();
    EXPECT_EQ (dialogs.errors(), juce::StringArray ({ "Error occurred during backup/restore process.abc" }));
}
