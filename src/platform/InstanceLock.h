// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace K390
{

/** One program per user drives the pedal and writes the user's folders at a time: the
    application, or qel-pedal.

    The lock is a pair of file locks, each on a file "qel-tools.lock":

    - in the session's runtime folder ($XDG_RUNTIME_DIR), which is gone after a reboot;
    - in the home's state folder (~/.local/state/qel-tools), which is the same for every session
      of one home, so that two sessions with different runtime folders cannot both run.

    A program holds every lock it can open and runs when it holds at least one and no other
    process holds either; when neither file can be opened it is refused with the reason (the lock
    fails closed). The holder writes "NAME PID" into each file once it holds it. A program refused
    reads the holder's name from there; a text that is not yet final (empty, half-written, or left
    by an earlier holder whose process has ended) is read again for a moment, and reported as
    unknown after that.
*/
namespace InstanceLock
{
/** The locks held by this process; released when it is destroyed (or the process ends). */
class Held
{
public:
    ~Held();

    /** The lock files held. */
    juce::StringArray getFiles() const;

private:
    friend std::unique_ptr<Held> take (const juce::String&, juce::String&, juce::String&);
    Held() = default;

    struct LockFile
    {
        int fd;
        juce::String path;
    };

    std::vector<LockFile> files;

    JUCE_DECLARE_NON_COPYABLE (Held)
};

/** Takes the lock for `holder` ("qel-tools", "qel-pedal"). Null when it cannot be taken: when
    another process holds it, its name goes to `otherHolder` (empty when not known) and `problem`
    is empty; when no lock file can be opened, `problem` says why, naming the files. Keep the
    answer for as long as the program drives the pedal. */
std::unique_ptr<Held> take (const juce::String& holder, juce::String& otherHolder, juce::String& problem);

/** The runtime folder's lock file; none when $XDG_RUNTIME_DIR is not an absolute path to a
    folder. */
juce::File runtimeLockFile();

/** The home's lock file, ~/.local/state/qel-tools/qel-tools.lock. */
juce::File homeLockFile();

constexpr const char* fileName = "qel-tools.lock";
} // namespace InstanceLock

} // namespace K390
