#pragma once

#include "MidiRecvEv.h"
#include "../lib/EngineOwner.h"
#include "../lib/ProgressWindowListener.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace K390
{
class PatchSet;

/** Backup and restore of the pedal's patch memory: a worker thread ("ProgressThread") that drives
    the pedal's request-and-answer sequence through its owner's direct calls and waits for each
    answer, which the MIDI input thread hands over through midiReceived().

    A backup reads the pedal's patches into a group, a restore writes a group's patches into the
    pedal (between the start and the end of a whole-memory write). Each request has its own
    time-out and error text; the run ends at the first time-out, leaving what was transferred so
    far. A cancel (the progress window closed) ends the run at the next patch with "Process
    canceled."; a cancelled restore still sends the end of the write.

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

    bool start (PatchSet* group, Mode mode, int limitOrPlace, bool singlePlace);
    void run() override;
    bool runSequence();
    bool transfer (int place);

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
    bool single = false;
    int first = 0;
    int limit = groupSize;

    // Shared with the MIDI input thread and the progress window.
    std::atomic<int> state{ idle };
    std::atomic<int> pedalCount{ -1 };
    std::atomic<int> total{ 0 };
    std::atomic<int> count{ 0 };
    std::atomic<bool> success{ false };
    std::atomic<bool> cancelled{ false };
    juce::WaitableEvent stateChanged;

    juce::CriticalSection receivedLock;
    PatchDumpData received;

    // Written by the worker, read after it has been joined.
    juce::String errorText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackupProgress)
};

} // namespace K390
