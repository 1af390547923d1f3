#include "BackupProgress.h"

#include "../lib/PatchSet.h"
#include "../lib/ThreadName.h"
#include "../lib/YException.h"

#include <chrono>

namespace K390
{
namespace
{
juce::String withNumber (const char* text, int number)
{
    return juce::String (text).replace ("%d", juce::String (number));
}
} // namespace

BackupProgress::BackupProgress (EngineOwner* ownerToUse, ProgressRunner runnerToUse)
    : juce::Thread ("ProgressThread"),
      owner (ownerToUse),
      runner (std::move (runnerToUse))
{
    jassert (owner != nullptr);
}

BackupProgress::~BackupProgress()
{
    cancelProgressWindow();
    waitForThreadToExit (-1);
}

//==============================================================================
bool BackupProgress::startBackup (PatchSet* g) { return start (g, Mode::backup, groupSize, false); }

bool BackupProgress::startRestore (PatchSet* g, int l) { return start (g, Mode::restore, l, false); }

bool BackupProgress::startBackupOf (PatchSet* g, int place) { return start (g, Mode::backup, place, true); }

bool BackupProgress::startRestoreOf (PatchSet* g, int place) { return start (g, Mode::restore, place, true); }

bool BackupProgress::startInfo() { return start (nullptr, Mode::info, 0, false); }

bool BackupProgress::start (PatchSet* g, Mode runMode, int limitOrPlace, bool singlePlace)
{
    jassert (g != nullptr || runMode == Mode::info);

    if ((g == nullptr && runMode != Mode::info) || owner == nullptr)
        return false;

    if (isThreadRunning())
        waitForThreadToExit (previousRunWaitMs);

    if (! isThreadRunning())
    {
        group = g;
        mode = runMode;
        restore = runMode == Mode::restore;
        single = singlePlace;
        first = singlePlace ? limitOrPlace : 0;
        limit = singlePlace ? 1 : limitOrPlace;
        success = false;
        cancelled = false;
        errorText.clear();
        stateChanged.reset();
        startThread();
    }

    if (runner)
        runner (*this);

    // The outcome is read only once the worker is done with the group and the pedal: a window
    // closed early cancels the run, which then ends after the request it is waiting for.
    if (isThreadRunning())
        cancelProgressWindow();

    waitForThreadToExit (-1);

    if (! success.load())
        YExceptionBackupRestore (errorText).showErrorDialog();

    return success.load();
}

//==============================================================================
void BackupProgress::midiReceived (const MidiRecvEv& ev)
{
    if (state.load() == idle)
        return;

    const auto advance = [this] (int from, int to)
    {
        int expected = from;

        if (state.compare_exchange_strong (expected, to))
            stateChanged.signal();
    };

    switch (ev.kind)
    {
        case RecvIDReply:
            advance (identityRequested, identityAnswered);
            break;

        case RecvPatchDatInfo:
            if (state.load() == countRequested)
            {
                pedalCount = static_cast<const MidiRecvPatchDatInfo&> (ev).count;
                advance (countRequested, countKnown);
            }
            break;

        case RecvPatchDat:
            if (state.load() == patchRequested)
            {
                {
                    const juce::ScopedLock sl (receivedLock);
                    received = static_cast<const MidiRecvPatchDat&> (ev).data;
                }

                advance (patchRequested, patchReceived);
            }
            break;

        case RecvRespondence:
        {
            const int code = static_cast<const MidiRecvRespondence&> (ev).RespondenceID;

            if (code != 0)
            {
                juce::Logger::writeToLog (withNumber (logMidiError, code));
                break;
            }

            // One acknowledgement answers one request: the state is read once, so an answer to
            // a patch's write cannot also pass for the answer to the end of the write that the
            // worker may send meanwhile.
            const int current = state.load();
            const int next = current == awaitingAck         ? acknowledged
                             : current == awaitingAckUnused ? acknowledgedUnused
                             : current == endOfWriteSent    ? endOfWriteAcknowledged
                                                            : idle;

            if (next != idle)
                advance (current, next);

            break;
        }

        default:
            break;
    }
}

//==============================================================================
float BackupProgress::getCurrentPercentage()
{
    const int t = total.load();
    return t <= 0 ? 0.0f : (float) count.load() / (float) t;
}

void BackupProgress::cancelProgressWindow()
{
    cancelled = true;
    signalThreadShouldExit();
    stateChanged.signal();
}

bool BackupProgress::isProgressEnd() { return ! isThreadRunning(); }

//==============================================================================
void BackupProgress::run()
{
    setShortThreadName ("qel-backup");
    runSequence();
    success = errorText.isEmpty() && count.load() == total.load();
}

void BackupProgress::fail (const char* text) { errorText = text; }

BackupProgress::Wait BackupProgress::request (int into, int awaited, int ms, const std::function<void()>& send)
{
    using Clock = std::chrono::steady_clock;

    state = into;
    send();

    const auto deadline = Clock::now() + std::chrono::milliseconds (ms);

    // A cancel is not taken in the middle of a request: the answer to it could otherwise arrive
    // later and pass for the answer to the next one (an acknowledgement looks the same for every
    // request). The longest wait is one patch's.
    for (;;)
    {
        if (state.load() == awaited)
            return Wait::arrived;

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();

        if (left <= 0)
            return state.load() == awaited ? Wait::arrived : Wait::timedOut;

        stateChanged.wait ((int) juce::jmax ((long long) 1, (long long) left));
    }
}

bool BackupProgress::runSequence()
{
    count = 0;
    total = 0;
    pedalCount = -1;

    const auto call = [this] (int code, int a = 0, void* p = nullptr) { owner->DirectCall (code, a, 0, 0, p); };

    const auto ended = [this] (Wait w, const char* timeoutText)
    {
        if (w == Wait::arrived)
            return false;

        fail (timeoutText);
        return true;
    };

    if (ended (request (identityRequested, identityAnswered, shortWaitMs, [&] { call (EngineOwner::ReqIdentity); }),
               errIdentity))
        return false;

    if (ended (request (countRequested, countKnown, shortWaitMs, [&] { call (EngineOwner::ReqPatchDataInfo); }),
               errPatchInfo))
        return false;

    if (mode == Mode::info)
        return true;

    if (restore
        && ended (request (awaitingAck, acknowledged, shortWaitMs, [&] { call (EngineOwner::StartAllDump); }),
                  errAllDump))
        return false;

    // Never more than the group holds, whatever the pedal reports.
    const int available = juce::jmax (0, pedalCount.load());

    if (single)
    {
        if (! juce::isPositiveAndBelow (first, juce::jmin (available, groupSize)))
            errorText = withNumber (errNoSuchPlace, first);
        else
            total = 1;
    }
    else
    {
        total = juce::jlimit (0, groupSize, restore ? juce::jmin (available, limit) : available);
    }

    if (errorText.isEmpty())
    {
        while (count.load() < total.load())
        {
            if (cancelled.load())
            {
                fail (errCanceled);
                break;
            }

            if (! transfer (first + count.load()))
                break;

            ++count;
        }
    }

    // Once the pedal has accepted the start of the write it waits for its end, whatever happened
    // since: a failed or cancelled restore still ends it, so the pedal does not stay in its receive
    // mode. The failure of a patch stays the error reported; a silent end replaces a cancel.
    if (restore)
    {
        const bool transferFailed = errorText.isNotEmpty() && ! cancelled.load();
        const auto w =
            request (endOfWriteSent, endOfWriteAcknowledged, shortWaitMs, [&] { call (EngineOwner::SendEndOfData); });

        if (w != Wait::arrived && ! transferFailed)
            fail (errEndOfData);
    }

    return errorText.isEmpty();
}

bool BackupProgress::transfer (int place)
{
    auto& patch = group->getPatch (place);

    if (restore)
    {
        PatchDumpData data;
        data.number = (juce::uint16) place;
        data.buf = patch.patch;

        const auto w = request (awaitingAck, acknowledged, patchWaitMs,
                                [&] { owner->DirectCall (EngineOwner::DumpOnePatch, 0, 0, 0, &data); });

        if (w != Wait::arrived)
            fail (errDumpPatch);

        return w == Wait::arrived;
    }

    const auto w = request (patchRequested, patchReceived, patchWaitMs,
                            [&] { owner->DirectCall (EngineOwner::ReqOnePatch, place, 0, 0, nullptr); });

    if (w != Wait::arrived)
    {
        fail (errRequestPatch);
        return false;
    }

    const juce::ScopedLock sl (receivedLock);
    patch.patch = received.buf;
    return true;
}

} // namespace K390
