// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

/** An error the user must see. Creating one writes its message to the log; showErrorDialog()
    shows it in the error message box. Message thread. */
class YException
{
public:
    explicit YException (const juce::String& message);
    virtual ~YException() = default;

    const juce::String& getMessage() const noexcept { return message; }

    /** Shows the message in the error message box. */
    void showErrorDialog() const;

private:
    juce::String message;
};

/** A kind of error with a fixed message; with a `detail` (the file and the reason), the detail
    follows the message on a line of its own. */
#define QEL_DECLARE_EXCEPTION(Name, fixedText)                                                                         \
    class Name : public YException                                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        static constexpr const char* text = fixedText;                                                                 \
        Name() : YException (text) {}                                                                                  \
        explicit Name (const juce::String& detail) : YException (juce::String (text) + "\n" + detail) {}               \
    };

QEL_DECLARE_EXCEPTION (YExceptionInvalidProjData, "Toolset load error.")
QEL_DECLARE_EXCEPTION (YExceptionAccessDenied, "File error.")
QEL_DECLARE_EXCEPTION (YExceptionRecorderFileWrite, "Recorder file error.")
QEL_DECLARE_EXCEPTION (YExceptionSongFileWrite, "Rhythm file error.")
QEL_DECLARE_EXCEPTION (YExceptionProjectFolderNeeded, "No toolset.")
QEL_DECLARE_EXCEPTION (YExceptionZipImpNoSong, "Rhythm import error.")
QEL_DECLARE_EXCEPTION (YExceptionZipImpNoToolSet, "Toolset import error.")
QEL_DECLARE_EXCEPTION (YExceptionPatchListWrite, "File error.")
QEL_DECLARE_EXCEPTION (YExceptionWavImport, "WAV import error.")

#undef QEL_DECLARE_EXCEPTION

/** A WAV file (a recording, a mixdown) could not be written. `detail`, when given, follows the
    fixed message after a space: what happened and where the audio that was kept lies. */
class YExceptionWavWrite : public YException
{
public:
    YExceptionWavWrite() : YException (text) {}
    explicit YExceptionWavWrite (const juce::String& detail) : YException (text + juce::String (" ") + detail) {}

    static constexpr const char* text = "WAV write error.";
};

/** A backup or restore failed; `detail` follows the fixed message directly. */
class YExceptionBackupRestore : public YException
{
public:
    explicit YExceptionBackupRestore (const juce::String& detail)
        : YException ("Error occurred during backup/restore process." + detail)
    {
    }
};
