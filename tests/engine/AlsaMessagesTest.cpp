// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The ALSA library's complaints go to the log, never to the terminal, and a machine without a
// sequencer is told once, in words, that the MIDI ports cannot be listed.

#include "platform/AlsaMessages.h"
#include "support/ScriptedDialogs.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace K390;

TEST (AlsaMessages, ALineOfTheLibraryIsWrittenForTheLogAndTheSequencerIsRecognised)
{
    const struct
    {
        const char* function;
        int error;
        const char* text;
        const char* line;
        bool aboutSequencer;
    } cases[] = {
        { "snd_seq_hw_open", -ENOENT, "open /dev/snd/seq failed: No such file or directory",
          "ALSA: snd_seq_hw_open: open /dev/snd/seq failed: No such file or directory", true },
        { "snd_seq_open_noupdate", -ENOENT, "Unknown SEQ default",
          "ALSA: snd_seq_open_noupdate: Unknown SEQ default (No such file or directory)", true },
        { "snd_config_evaluate", -ENOENT, "function snd_func_card_inum returned error: No such file or directory",
          "ALSA: snd_config_evaluate: function snd_func_card_inum returned error: No such file or directory", false },
        { nullptr, 0, "  cannot find card '0'\n", "ALSA: cannot find card '0'", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        bool aboutSequencer = ! c.aboutSequencer;
        EXPECT_EQ (AlsaMessages::describe (c.function, c.error, c.text, aboutSequencer), c.line);
        EXPECT_EQ (aboutSequencer, c.aboutSequencer);
    }
}

TEST (AlsaMessages, AMissingSequencerIsLoggedOnceAndNothingReachesStderr)
{
    if (::access ("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sequencer: the library has nothing to complain about";

    AlsaMessages::routeToLog();

    const auto openSequencer = []
    {
        snd_seq_t* seq = nullptr;

        if (snd_seq_open (&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) == 0)
            snd_seq_close (seq);
    };

    // Stderr goes to a file of its own while the sequencer is tried: once before there is a log
    // (as during a start), once after.
    char path[] = "/tmp/qel-alsa-stderr-XXXXXX";
    const int captured = ::mkstemp (path);
    ASSERT_GE (captured, 0);
    const int saved = ::dup (STDERR_FILENO);
    ::dup2 (captured, STDERR_FILENO);

    auto* previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (nullptr);
    openSequencer();
    juce::Logger::setCurrentLogger (previous);

    juce::StringArray lines;
    {
        QelTest::LogCapture log;
        AlsaMessages::flushPending();
        openSequencer();
        lines = log.lines;
    }

    ::fflush (stderr);
    ::dup2 (saved, STDERR_FILENO);
    ::close (saved);
    const auto size = ::lseek (captured, 0, SEEK_END);
    ::close (captured);
    ::unlink (path);

    EXPECT_EQ (size, 0) << "nothing on stderr";
    int said = 0, fromLibrary = 0;

    for (const auto& line : lines)
    {
        said += line == AlsaMessages::noSequencerText ? 1 : 0;
        fromLibrary += line.startsWith ("ALSA: ") ? 1 : 0;
    }

    EXPECT_EQ (said, 1) << lines.joinIntoString ("\n");
    EXPECT_GE (fromLibrary, 2) << "what came before the log waited for it:\n" << lines.joinIntoString ("\n");
}
