// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include "Temporaries.h"

#include <functional>
#include <vector>

namespace K390
{

/** Why `file` cannot be read as a file: "no such file", "is a directory", "is a FIFO (named
    pipe)", ... Ok for a regular file (a symbolic link counts as what it points to). It is never
    opened, so a pipe or a device cannot make the caller wait. */
juce::Result checkInputFile (const juce::File& file);

/** A file that is written whole or not at all, and never written over anything but a file.

    Every file the command-line tools write, and every document the application saves (through
    Utilities::writeFileAtomically), goes through it:

    - a target that exists and is not a regular file (a directory, a FIFO, a character or block
      device, a socket; a symbolic link counts as what it points to) is refused: it is never
      opened, removed or replaced;
    - the content goes to a temporary file beside the target, created for this writer alone
      (".NAME.tmp-" and a tag of 16 hexadecimal digits: the writer's process id and 8 random
      ones, see Temporaries);
    - commit() puts the content on the disk and renames the temporary over the target, which is
      then a regular file or nothing. A symbolic link at the target is replaced by the new file, as
      mv replaces it; the file it pointed to is kept as it was;
    - anything else removes the temporary and leaves the target as it was: a failure, the writer
      destroyed without commit(), and (after removeTemporariesOnSignal()) SIGINT, SIGTERM or SIGHUP.

    The target is checked when the writer is made and again just before the rename. One thread
    uses a writer; writers on different threads are independent.
*/
class OutputFile
{
public:
    /** Why nothing may be written at `target` (with the kind of thing that is there), or Ok for a
        regular file or nothing. Does not open it. */
    static juce::Result checkTarget (const juce::File& target);

    /** The same for a folder that files are to be written into: Ok for a folder or nothing,
        otherwise what is there instead ("is a file, not a folder", "is a FIFO (named pipe)"). */
    static juce::Result checkFolder (const juce::File& folder);

    /** Checks `target` and creates an empty temporary file beside it; see getStatus(). The
        target's folder must exist. */
    explicit OutputFile (const juce::File& target);

    /** Removes the temporary (and the files given to removeAlso()) unless committed. */
    ~OutputFile();

    /** Ok when the temporary is ready to be written; otherwise why not ("is a directory",
        "cannot create a file beside it: Permission denied"). */
    const juce::Result& getStatus() const noexcept { return status; }

    const juce::File& getTarget() const noexcept { return target; }

    /** The file to write the content to. Writers may reopen or replace it by name. */
    const juce::File& getTemporary() const noexcept { return temporary; }

    /** Also removes `file` (a file of its own that a writer makes beside the temporary) when this
        writer is not committed or the process is stopped by a signal. */
    void removeAlso (const juce::File& file);

    /** Puts the temporary's content on the disk and renames it over the target (checked once
        more). On failure the temporary is removed, the target is left as it was, and the result
        says why. */
    juce::Result commit();

    /** Why writing to the temporary failed, asked of its file system by writing to it once more:
        the system's text for the error ("No space left on device"), or an empty text when that
        write succeeds. For a writer that does not report the reason itself; spoils the
        temporary's content, so only for a write that has failed. */
    juce::String describeWriteFailure() const;

    /** Writes the temporary through a buffered stream of `bufferSize` bytes, the content coming
        from `write` (false when it could not be made), and commits it. Ok, or why not:
        contentNotMade when `write` answered false and the disk took what it was given. A stream
        that stored less than it was given (a full disk) is a failure with the disk's reason. */
    juce::Result writeAndCommit (const std::function<bool (juce::OutputStream&)>& write, size_t bufferSize = 16384);

    /** Writes `target` in one step, as writeAndCommit() does; the target's folder is created
        when it is missing. */
    static juce::Result write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                               size_t bufferSize = 16384);

    /** As write(), for an XML document with the standard declaration in UTF-8. */
    static juce::Result writeXml (const juce::File& target, const juce::XmlElement& root);

    /** Makes SIGINT, SIGTERM and SIGHUP remove every temporary of an uncommitted writer (and
        every other registered temporary: Temporaries::removeOnSignal()), then end the process as
        the signal would have. For command-line tools, before their first writer; the application
        quits through its own path instead. */
    static void removeTemporariesOnSignal();

    /** write()'s answer when the content could not be made (the writer says why). */
    static constexpr const char* contentNotMade = "its content could not be made";

    /** What follows the target's name in a temporary's name (".NAME.tmp-XXXXXXXXXXXXXXXX"). */
    static constexpr const char* temporaryInfix = ".tmp-";

private:
    void removeTemporaries();

    juce::File target, temporary;
    juce::Result status = juce::Result::ok();
    juce::Array<juce::File> companions;
    std::vector<Temporaries::Registration> registrations;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputFile)
};

} // namespace K390
