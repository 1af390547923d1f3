// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MidiRecvEv.h"
#include "lib/EngineOwner.h"
#include "lib/ProgressWindowListener.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

namespace K390
{
class PatchSet;

/** A backup or restore as the librarian asks for it, and what came of it: the payload of the
    direct calls StartBackup and StartRestore when their `b` argument is PedalRun::tag (otherwise
    their payload is the group alone). Message thread. */
struct PedalRun
{
    /** The `b` argument that marks the payload as a PedalRun. */
    static constexpr int tag = 0x4B52554E;

    /** The group read into (backup) or written from (restore); not owned. */
    PatchSet* group = nullptr;

    /** Restore: the places to write, in any order (empty: every place up to `limit`). */
    std::vector<int> places;
    /** Restore without places: the most patches to write. */
    int limit = 100;

    /** Backup: a reading of the whole memory at most this many milliseconds old may answer
        instead of the pedal (0: the pedal is read now). */
    int recentMs = 0;

    // What came of it.
    /** The backup was answered from a recent reading; the pedal was not asked. */
    bool fromRecent = false;
    /** How many patches the pedal holds (-1 when it did not say). */
    int pedalCount = -1;
    /** "100 of 100 patches read", "100 of 100 verified" (see BackupProgress::getResultLine()). */
    juce::String resultLine;
    /** Restore: the places whose patch read back differently from the group. */
    std::vector<int> mismatches;
};

/** Backup and restore of the pedal's patch memory: a worker thread ("ProgressThread") that drives
    the pedal's request-and-answer sequence through its owner's direct calls and waits for each
    answer, which the MIDI input thread hands over through midiReceived().

    A backup reads the pedal's patches into a group, a restore writes a group's patches into the
    pedal (between the start and the end of a whole-memory write) and then reads every written
    patch back and compares it, as the pedal stores it, with the group's: a patch that reads back
    differently fails the run with the places named. Each request has its own time-out and error
    text; the run ends at the first time-out, leaving what was transferred so far. A cancel (the
    progress window closed) ends the run at the next patch with "Process canceled."; a cancelled
    restore still sends the end of the write.

    The worker remembers the last complete reading of the pedal's memory (a whole backup, brought
    up to date by the read-back of later restores), so that a caller that only needs to know what
    the pedal holds need not read it again at once (PedalRun::recentMs).

    Threads: start*() run on the message thread; they start the worker, let the progress runner
    show the progress (the message loop keeps running) and join the worker before they report the
    outcome. midiReceived() runs on the MIDI input thread and only moves the state forward from
    the value the worker waits for. The shared state is atomic; the patch received is handed over
    under a short lock. Time-outs are measured on a steady clock.
*/
class BackupProgress : private juce::Thread, public ProgressWindowListener
{
public:
    /** Shows the progress of a run (polling the listener) and returns when the run has ended or
        the user closed the window. Called on the message thread. */
    using ProgressRunner = std::function<void (ProgressWindowListener&)>;

    /** `owner` (not owned) carries every message to the pedal; it and `runner` must outlive this
        object. */
    BackupProgress (EngineOwner* owner, ProgressRunner runner);
    ~BackupProgress() override;

    /** Reads the pedal's patches (at most the group's 100) into `group`'s places from 0. Shows the
        error box when the run failed; answers whether it succeeded. */
    bool startBackup (PatchSet* group);

    /** Writes `group`'s places from 0 into the pedal: as many as the pedal holds, at most `limit`
        (and at most the group's 100). Error box and answer as startBackup(). */
    bool startRestore (PatchSet* group, int limit);

    /** As startBackup() and startRestore(), for the one place `place` (0 = the first patch). A
        place the pedal does not have fails the run. */
    bool startBackupOf (PatchSet* group, int place);
    bool startRestoreOf (PatchSet* group, int place);

    /** Writes the group's patches at `places` (sorted, duplicates dropped) and no other. A place
        the pedal does not have fails the run before anything is written. */
    bool startRestoreOf (PatchSet* group, const std::vector<int>& places);

    /** The run `run` describes (a backup when `restore` is false), with its outcome written
        back into it. A backup with PedalRun::recentMs is answered from the last reading when that
        is recent enough and covers the whole memory. */
    bool start (PedalRun& run, bool restore);

    /** Only asks the pedal who it is and how many patches it holds (getPedalCount()). */
    bool startInfo();

    /** A message from the pedal (MIDI input thread): advances the state when it is the answer the
        worker waits for; an error response is logged. Does not take ownership. */
    void midiReceived (const MidiRecvEv& ev);

    //==============================================================================
    // ProgressWindowListener (any thread)

    /** Patches done ÷ patches to transfer (0 before the number is known). */
    float getCurrentPercentage() override;
    /** Asks the run to stop at the next patch. */
    void cancelProgressWindow() override;
    /** Whether the worker has finished. */
    bool isProgressEnd() override;

    //==============================================================================
    /** The outcome of the last run (valid when a start*() call has returned). */
    bool wasSuccessful() const noexcept { return success.load(); }

    /** Why the last run failed: one of the texts below (each starts with a line break), or empty. */
    const juce::String& getErrorText() const noexcept { return errorText; }

    /** The step of the sequence (see State); for tests and the benchmark. */
    int getState() const noexcept { return state.load(); }

    /** Patches transferred by the last run. */
    int getCount() const noexcept { return count.load(); }

    /** Patches the last run was to transfer. */
    int getTotal() const noexcept { return total.load(); }

    /** Written patches that read back as they were sent, in the last restore. */
    int getVerifiedCount() const noexcept { return verified.load(); }

    /** The places of the last restore whose patch read back differently, in order. Valid when a
        start*() call has returned. */
    const std::vector<int>& getMismatches() const noexcept { return mismatches; }

    /** What the last run did, in one line: "100 of 100 patches read" for a backup, "100 of 100
        verified" for a restore that read its patches back ("37 of 100 patches written" for one
        that ended before), empty for the info run. Valid when a start*() call has returned. */
    juce::String getResultLine() const;

    /** The last complete reading of the pedal's memory (its patches from place 0), when it is at
        most `maxAgeMs` old; false otherwise (and while a run is under way). Any thread. */
    bool getRecentMemory (int maxAgeMs, std::vector<EditBuf>& patches) const;

    /** Forgets the last reading (the pedal went away, or another pedal came). Any thread. */
    void forgetMemory();

    /** The pedal's name of place `place`: "A0" ... "J9" (a letter per ten, then the digit). */
    static juce::String placeName (int place);

    /** The patch count the pedal reported in the last run (-1 before it answered). */
    int getPedalCount() const noexcept { return pedalCount.load(); }

    /** The steps of a run. The MIDI input thread moves 1 to 2, 3 to 4, 5 to 6, 9 to 10 and 11
        to 12; the worker sets every other value. */
    enum State
    {
        idle = 0,
        identityRequested = 1,
        identityAnswered = 2,
        countRequested = 3,
        countKnown = 4,
        awaitingAck = 5,
        acknowledged = 6,
        awaitingAckUnused = 7,
        acknowledgedUnused = 8,
        patchRequested = 9,
        patchReceived = 10,
        endOfWriteSent = 11,
        endOfWriteAcknowledged = 12
    };

    /** Waits, in milliseconds: for the answers to the identity, count, start and end of a write,
        and for each patch. */
    static constexpr int shortWaitMs = 100;
    static constexpr int patchWaitMs = 1000;

    /** How long a start waits for an earlier run to end. */
    static constexpr int previousRunWaitMs = 1000;

    /** Patches in a group, the most a run transfers. */
    static constexpr int groupSize = 100;

    static constexpr const char* errIdentity = "\nTimeout at the identity request.";
    static constexpr const char* errPatchInfo = "\nTimeout at the patch data information request.";
    static constexpr const char* errAllDump = "\nTimeout at the all data dump notification.";
    static constexpr const char* errCanceled = "\nProcess canceled.";
    static constexpr const char* errDumpPatch = "\nNo respondence after dumping patch data.";
    static constexpr const char* errRequestPatch = "\nNo respondence after patch data dump request.";
    static constexpr const char* errEndOfData = "\nNo respondence after end of data notification.";
    /** A single place the pedal does not have ("%d": the place, from 0). */
    static constexpr const char* errNoSuchPlace = "\nThe pedal has no patch number %d.";
    /** No answer while a written patch was read back ("%s": its place, as placeName()). */
    static constexpr const char* errReadBack = "\nNo respondence when reading back patch %s.";
    /** Written patches that read back differently ("%v": verified, "%n": written, "%s": the places
        with the group's names). */
    static constexpr const char* errVerify = "\n%v of %n verified; read back differently: %s.";

    /** The log line of an error response ("%d": its code). */
    static constexpr const char* logMidiError = "MIDI error no%d";

private:
    enum class Wait
    {
        arrived,
        timedOut
    };

    enum class Mode
    {
        backup,
        restore,
        info
    };

    /** Which places a run transfers. */
    enum class Places
    {
        upToLimit, // 0 ... the smaller of the pedal's count and the limit
        listed     // the places of `listed`
    };

    bool start (PatchSet* group, Mode mode, Places which, int limit, std::vector<int> places);
    void run() override;
    bool runSequence();
    bool transfer (int place);
    bool readBack();
    void keepReading();

    /** Sets `into`, makes the request and waits until the state reaches `awaited` or `ms` pass
        (steady clock). The state is set first, so a fast answer is not lost. */
    Wait request (int into, int awaited, int ms, const std::function<void()>& send);

    void fail (const char* text);

    EngineOwner* const owner;
    const ProgressRunner runner;

    // Set by the message thread before the worker starts, read by the worker.
    PatchSet* group = nullptr;
    Mode mode = Mode::backup;
    bool restore = false;
    Places which = Places::upToLimit;
    int limit = groupSize;
    std::vector<int> listed;

    // Shared with the MIDI input thread and the progress window.
    std::atomic<int> state{ idle };
    std::atomic<int> pedalCount{ -1 };
    std::atomic<int> total{ 0 };
    std::atomic<int> count{ 0 };
    std::atomic<int> checked{ 0 };
    std::atomic<int> verified{ 0 };
    std::atomic<bool> readingBack{ false };
    std::atomic<bool> success{ false };
    std::atomic<bool> cancelled{ false };
    juce::WaitableEvent stateChanged;

    juce::CriticalSection receivedLock;
    PatchDumpData received;

    // Written by the worker, read after it has been joined.
    juce::String errorText;
    /** The places transferred by the run, in order. */
    std::vector<int> places;
    std::vector<int> mismatches;
    /** The last complete reading of the memory, and when it was taken (0: none). Written by the
        worker at the end of a run and forgotten by the message thread (the pedal went away, which
        may happen while a run's progress window pumps the message loop): under memoryLock. */
    mutable juce::CriticalSection memoryLock;
    std::vector<EditBuf> memory;
    juce::uint32 memoryReadAt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackupProgress)
};

} // namespace K390
