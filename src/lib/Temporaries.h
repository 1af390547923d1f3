// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{
class Trash;

/** The files and folders the programs make for a moment (a file being written, a package being
    unpacked, a copy on its way into the user folders) and what becomes of them when a program is
    stopped, or killed.

    - Each is named with a tag of 16 hexadecimal digits: the process id of its maker (8 digits),
      then 8 random ones, so that a later run can tell whether its maker still runs.
    - While it exists it is registered (Registration). After removeOnSignal(), SIGINT, SIGTERM and
      SIGHUP remove every registered file and folder (folders with all they hold, links never
      followed) and then end the process as the signal would have. The removal is done in the
      signal handler with calls that are safe there, so it works whatever the program is doing.
    - What a kill -9 or a crash leaves is swept by sweep() at the next start: the temporaries of
      this naming that are older than a day and whose maker no longer runs. Those that could hold
      a user's data (a Tool Set set aside during an import, a copy on its way in) go to the trash;
      half-written files and unpacking folders are removed.
*/
namespace Temporaries
{
/** A new tag: this process's id as 8 hexadecimal digits, then 8 random ones. */
juce::String newTag();

/** The process id a tag of 16 hexadecimal digits begins with; 0 for any other text. */
int makerOf (const juce::String& tag);

/** Keeps a temporary file or folder registered for removal by a signal for as long as it lives
    (or until release()). Registering never fails the work: when the table is full or the path too
    long, that temporary is left to its owner and to sweep(). Any thread. */
class Registration
{
public:
    Registration() = default;
    explicit Registration (const juce::File& temporary);
    ~Registration() { release(); }

    Registration (Registration&& other) noexcept : slot (other.slot) { other.slot = -1; }
    Registration& operator= (Registration&& other) noexcept;

    /** Registers `temporary` in place of what was registered. */
    void reset (const juce::File& temporary);

    /** The temporary is no longer one (it was renamed into place, or removed): a signal leaves it. */
    void release();

private:
    int slot = -1;

    JUCE_DECLARE_NON_COPYABLE (Registration)
};

/** Makes SIGINT, SIGTERM and SIGHUP remove every registered temporary, then end the process as
    the signal would have. For command-line tools, before their first temporary; the application
    quits through its own path instead. */
void removeOnSignal();

/** Whether the signal handlers are installed. */
bool removedOnSignal();

/** What a sweep did. */
struct SweepReport
{
    int removed = 0, trashed = 0;
    /** One line for each temporary that could not be removed or trashed, with the reason. */
    juce::StringArray problems;
};

/** Sweeps `folders` (and their sub-folders, a few levels deep, links not followed) for temporaries
    of this naming, owned by this user, that were last changed more than `minimumAge` before `now`
    and whose maker no longer runs: removed, or moved to `trash` when they could hold user data (when `trash` cannot
    take one, it stays and the report says so). Each is logged. */
SweepReport sweep (const juce::Array<juce::File>& folders, Trash& trash, juce::Time now = juce::Time::getCurrentTime(),
                   juce::RelativeTime minimumAge = juce::RelativeTime::days (1));

/** The folders the programs make temporaries in: the system's temporary folder (for unpacking
    folders only) and the user's Qel Tools folder. */
juce::Array<juce::File> ownFolders();

/** sweep() over ownFolders() into the user's desktop trash: what the application and the tools
    that write the user folders call at start-up, once they hold the per-user lock. */
SweepReport sweepOwnFolders();

/** The prefix of every private unpacking or packing folder in the system's temporary folder. */
constexpr const char* workFolderPrefix = "Qel Tools Temporary-";

/** Makes a folder only this user can enter, under a name no other process has, in the system's
    temporary folder: workFolderPrefix, a tag, and 6 more random characters. */
juce::File makeWorkFolder (juce::Result& status);
} // namespace Temporaries

} // namespace K390
