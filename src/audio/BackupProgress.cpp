// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "BackupProgress.h"

#include "lib/MidiCodec.h"
#include "lib/PatchSet.h"
#include "lib/ThreadName.h"
#include "lib/YException.h"

#include <algorithm>
#include <chrono>
#include <cstring>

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
bool BackupProgress::startBackup (PatchSet* g) { return start (g, Mode::backup, Places::upToLimit, groupSize, {}); }

bool BackupProgress::startRestore (PatchSet* g, int l) { return start (g, Mode::restore, Places::upToLimit, l, {}); }

bool BackupProgress::startBackupOf (PatchSet* g, int place)
{
    return start (g, Mode::backup, Places::listed, groupSize, { place });
}

bool BackupProgress::startRestoreOf (PatchSet* g, int place)
{
    return start (g, Mode::restore, Places::listed, groupSize, { place });
}

bool BackupProgress::startRestoreOf (PatchSet* g, const std::vector<int>& chosen)
{
    return start (g, Mode::restore, Places::listed, groupSize, chosen);
}

bool BackupProgress::startInfo() { return start (nullptr, Mode::info, Places::upToLimit, 0, {}); }

bool BackupProgress::start (PedalRun& pedalRun, bool restoreRun)
{
    pedalRun.fromRecent = false;
    pedalRun.mismatches.clear();

    std::vector<EditBuf> recent;

    if (! restoreRun && pedalRun.group != nullptr && pedalRun.recentMs > 0
        && getRecentMemory (pedalRun.recentMs, recent))
    {
        for (size_t i = 0; i < recent.size() && i < (size_t) groupSize; ++i)
            pedalRun.group->getPatch ((int) i).patch = recent[i];

        pedalRun.fromRecent = true;
        pedalRun.pedalCount = (int) recent.size();
        pedalRun.resultLine =
            juce::String ((int) recent.size()) + " of " + juce::String ((int) recent.size()) + " patches read";
        return true;
    }

    const bool done = ! restoreRun              ? startBackup (pedalRun.group)
                      : pedalRun.places.empty() ? startRestore (pedalRun.group, pedalRun.limit)
                                                : startRestoreOf (pedalRun.group, pedalRun.places);

    pedalRun.pedalCount = pedalCount.load();
    pedalRun.resultLine = getResultLine();
    pedalRun.mismatches = mismatches;
    return done;
}

bool BackupProgress::start (PatchSet* g, Mode runMode, Places whichPlaces, int runLimit, std::vector<int> chosen)
{
    jassert (g != nullptr || runMode == Mode::info);

    if ((g == nullptr && runMode != Mode::info) || owner == nullptr)
        return false;

    if (isThreadRunning())
        waitForThreadToExit (previousRunWaitMs);

    if (! isThreadRunning())
    {
        std::sort (chosen.begin(), chosen.end());
        chosen.erase (std::unique (chosen.begin(), chosen.end()), chosen.end());

        group = g;
        mode = runMode;
        restore = runMode == Mode::restore;
        which = whichPlaces;
        limit = runLimit;
        listed = std::move (chosen);
        success = false;
        cancelled = false;
        errorText.clear();
        mismatches.clear();
        places.clear();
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

juce::String BackupProgress::getResultLine() const
{
    const juce::String of = juce::String (" of ") + juce::String (total.load());

    switch (mode)
    {
        case Mode::backup:
            return juce::String (count.load()) + of + " patches read";

        case Mode::restore:
            return readingBack.load() ? juce::String (verified.load()) + of + " verified"
                                      : juce::String (count.load()) + of + " patches written";

        case Mode::info:
        default:
            return {};
    }
}

bool BackupProgress::getRecentMemory (int maxAgeMs, std::vector<EditBuf>& patches) const
{
    const juce::ScopedLock sl (memoryLock);

    if (memoryReadAt == 0 || isThreadRunning()
        || juce::Time::getMillisecondCounter() - memoryReadAt > (juce::uint32) juce::jmax (0, maxAgeMs))
        return false;

    patches = memory;
    return true;
}

void BackupProgress::forgetMemory()
{
    const juce::ScopedLock sl (memoryLock);
    memory.clear();
    memoryReadAt = 0;
}

juce::String BackupProgress::placeName (int place)
{
    if (place < 0)
        return juce::String (place);

    return juce::String::charToString ((juce::juce_wchar) ('A' + place / 10)) + juce::String (place % 10);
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

    if (t <= 0)
        return 0.0f;

    // A restore writes its patches, then reads them back: each half is half of the bar.
    if (restore)
        return (float) (count.load() + checked.load()) / (float) (2 * t);

    return (float) count.load() / (float) t;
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

    if (success.load())
        keepReading();
    else if (restore)
        forgetMemory(); // what the pedal holds now is not known for every place
}

void BackupProgress::keepReading()
{
    if (group == nullptr || mode == Mode::info)
        return;

    const juce::ScopedLock sl (memoryLock);

    if (mode == Mode::backup && which == Places::upToLimit)
    {
        // A whole memory read: what the pedal holds, up to the group's places.
        memory.clear();

        for (int i = 0; i < total.load(); ++i)
            memory.push_back (group->getPatch (i).patch);

        memoryReadAt = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());
        return;
    }

    if (mode == Mode::restore && memoryReadAt != 0 && (int) memory.size() == juce::jmin (pedalCount.load(), groupSize))
    {
        // The places written hold the group's patches as the pedal stores them (the read-back
        // found exactly that).
        for (int place : places)
        {
            if (juce::isPositiveAndBelow (place, (int) memory.size()))
            {
                juce::uint8 image[PackedPatch::size];
                PackEditBuf (image, &group->getPatch (place).patch);
                ExpandEditBuf (image, &memory[(size_t) place]);
            }
        }
    }
    else if (mode == Mode::restore)
    {
        forgetMemory();
    }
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
    checked = 0;
    verified = 0;
    readingBack = false;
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

    // Never more than the group holds, whatever the pedal reports.
    const int available = juce::jmin (juce::jmax (0, pedalCount.load()), groupSize);

    if (which == Places::listed)
    {
        // A place the pedal does not have fails the run before anything is written.
        for (int place : listed)
        {
            if (! juce::isPositiveAndBelow (place, available))
            {
                errorText = withNumber (errNoSuchPlace, place);
                return false;
            }
        }

        places = listed;
    }
    else
    {
        const int n = juce::jlimit (0, groupSize, restore ? juce::jmin (available, limit) : available);

        for (int i = 0; i < n; ++i)
            places.push_back (i);
    }

    if (restore
        && ended (request (awaitingAck, acknowledged, shortWaitMs, [&] { call (EngineOwner::StartAllDump); }),
                  errAllDump))
        return false;

    total = (int) places.size();

    while (count.load() < total.load())
    {
        if (cancelled.load())
        {
            fail (errCanceled);
            break;
        }

        if (! transfer (places[(size_t) count.load()]))
            break;

        ++count;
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

    if (restore && errorText.isEmpty())
        readBack();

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

bool BackupProgress::readBack()
{
    // Every written patch is asked for again and compared, as the pedal stores it (the packed
    // image: fields cut to their widths, the name to eight characters), with what was sent. The
    // read-back is not cancelled: it only reads, and what it finds is what the user must know.
    readingBack = true;
    juce::StringArray differing;

    for (int place : places)
    {
        const auto w = request (patchRequested, patchReceived, patchWaitMs,
                                [&] { owner->DirectCall (EngineOwner::ReqOnePatch, place, 0, 0, nullptr); });

        if (w != Wait::arrived)
        {
            errorText = juce::String (errReadBack).replace ("%s", placeName (place));
            return false;
        }

        juce::uint8 sent[PackedPatch::size], back[PackedPatch::size];
        const auto& patch = group->getPatch (place).patch;
        PackEditBuf (sent, &patch);

        {
            const juce::ScopedLock sl (receivedLock);
            PackEditBuf (back, &received.buf);
        }

        if (std::memcmp (sent, back, sizeof (sent)) == 0)
        {
            ++verified;
        }
        else
        {
            mismatches.push_back (place);
            differing.add (placeName (place) + " \"" + patch.getName().substring (0, PackedPatch::nameLength) + "\"");
        }

        ++checked;
    }

    if (! mismatches.empty())
        errorText = juce::String (errVerify)
                        .replace ("%v", juce::String (verified.load()))
                        .replace ("%n", juce::String (total.load()))
                        .replace ("%s", differing.joinIntoString (", "));

    return mismatches.empty();
}

} // namespace K390
