// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/PedalSession.h"
#include "audio/RestorePreview.h"
#include "lib/PatchSet.h"
#include "sim/FactoryPatches.h"
#include "sim/SimBackend.h"
#include "support/AppRig.h"
#include "support/MidiBytes.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace K390;
using Request = Sim::SimPedalMidi::Request;

namespace
{
// Runs the backup worker against a simulated pedal over its MIDI ports and checks what is read,
// written, read back and reported. PedalLinkRig connects a PedalSession to a SimBackend and waits
// for the version answer, then clears the simulator's log so each run is counted alone. The
// session's progress runner polls the worker until it ends and can cancel through onPoll.
// Simulator fault setters make the pedal silent, slow, erroring or corrupt, and each fault must
// end the run with its own text, shown after boxText. RestorePreview is tested alone, then as the
// chooser of places to restore.
constexpr const char* boxText = "Error occurred during backup/restore process.";

// These are compared with the byte at sysex data index 3 of each message the worker sends.
constexpr juce::uint8 onePatchRequest = 0x09, storedPatch = 0x08, endOfData = 0x04, startOfWrite = 0x05;

/** The backup worker talking to the simulated pedal through its ports, as qel-pedal does. The
    progress runner polls the worker like the progress window and calls `onPoll` each time (a test
    cancels from there, as a user closing the window would). */
struct PedalLinkRig
{
    // Waits through at most 2000 one-millisecond sleeps for the version text.
    PedalLinkRig()
    {
        EXPECT_TRUE (session.connect());

        // Connecting asks the pedal who it is: its answer must not pass for the answer to a run's
        // own request.
        for (int i = 0; i < 2000 && session.getMidi().getVersion().text.isEmpty(); ++i)
            juce::Thread::sleep (1);

        EXPECT_FALSE (session.getMidi().getVersion().text.isEmpty());
        // Clears the identity exchange from the simulator's log so sentOf and lastSent count only
        // the run that follows.
        sim().clearReceived();
    }

    Sim::SimPedalMidi& sim() { return pedal.getMidi(); }
    BackupProgress& worker() { return session.getWorker(); }

    /** A group whose patch i is named "G<i>" with module 1 parameter 2 = i % 16. */
    static void fillGroup (PatchSet& group)
    {
        for (int i = 0; i < PatchSet::numPatches; ++i)
        {
            auto& p = group.getPatch (i).patch;
            p.setName ("G" + juce::String (i));
            p.setPrm (1, 0, 1);
            p.setPrm (1, 2, i % 16);
        }
    }

    /** The sent messages of one kind of the pedal's own (function byte). */
    int sentOf (juce::uint8 function)
    {
        int n = 0;

        for (const auto& m : sim().getReceived())
            if (m.isSysEx() && m.getSysExDataSize() > 3 && m.getSysExData()[3] == function)
                ++n;

        return n;
    }

    /** How many one-patch requests followed the end of the write (-1 when it was not sent). */
    int messagesAfterTheEndOfTheWrite()
    {
        int after = -1;

        for (const auto& m : sim().getReceived())
        {
            const juce::uint8 function = m.isSysEx() && m.getSysExDataSize() > 3 ? m.getSysExData()[3] : 0;

            if (function == endOfData)
                after = 0;
            else if (after >= 0 && function == onePatchRequest)
                ++after;
            else if (after >= 0)
                return -2; // anything else after the end of the write
        }

        return after;
    }

    juce::String lastSent()
    {
        const auto sent = sim().getReceived();
        // Empty when nothing was sent; otherwise the hex of the last message, in the form "F0 52
        // 00 4B 04 F7".
        return sent.empty() ? juce::String() : QelTest::hex (sent.back());
    }

    Sim::SimPedal pedal{ Sim::SimPedal::AudioClock::stepped };
    Sim::SimBackend backend{ pedal };
    std::function<void()> onPoll;
    int polls = 0;
    // The runner loops until the listener reports the end. Each pass counts a poll, reads the
    // percentage (clamped, then discarded), calls onPoll if set and sleeps 1 ms.
    PedalSession session{ backend, [this] (ProgressWindowListener& l)
                          {
                              while (! l.isProgressEnd())
                              {
                                  ++polls;
                                  juce::jlimit (0.0f, 1.0f, l.getCurrentPercentage());

                                  if (onPoll)
                                      onPoll();

                                  juce::Thread::sleep (1);
                              }
                          } };
};

} // namespace

//==============================================================================
TEST (BackupRestore, BackupReadsAsManyPatchesAsThePedalHoldsUpToTheGroupsHundred)
{
    // The group holds 100 places, so a 120-patch memory reads 100 while getPedalCount still
    // reports 120. An empty memory reads none.
    for (int memory : { 0, 3, 120 })
    {
        SCOPED_TRACE (memory);
        PedalLinkRig link;
        QelTest::ScriptedDialogs dialogs;
        link.sim().setMemorySize (memory);

        for (int i = 0; i < memory; ++i)
        {
            EditBuf p;
            p.setName ("M" + juce::String (i));
            // A distinct parameter value per place shows which stored patch each read came from.
            p.setPrm (6, 3, 300 + i);
            link.sim().setStoredPatch (i, p);
        }

        PatchSet group;
        group.New();
        ASSERT_TRUE (link.worker().startBackup (&group));

        const int expected = juce::jmin (memory, 100);
        EXPECT_EQ (link.worker().getCount(), expected);
        EXPECT_EQ (link.worker().getPedalCount(), memory);
        EXPECT_EQ (link.sentOf (onePatchRequest), expected);
        EXPECT_EQ (link.worker().getResultLine(),
                   juce::String (expected) + " of " + juce::String (expected) + " patches read");
        EXPECT_TRUE (link.worker().getErrorText().isEmpty());
        EXPECT_TRUE (dialogs.asked.empty());

        // Places past what was read must keep a default EditBuf.
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ (group.getPatch (i).patch, i < expected ? link.sim().getStoredPatch (i) : EditBuf()) << i;
    }
}

TEST (BackupRestore, RestoreWritesTheGroupUpToThePedalsSizeAndTheLimitThenEndsTheWrite)
{
    struct Case
    {
        int memory, limit, written;
    };

    // Traced cases: memory 120 with limit 250 writes 100, because the group holds 100; memory 100
    // with limit 40 writes 40; an empty memory writes nothing.
    for (const auto& c : { Case{ 0, 100, 0 }, Case{ 3, 100, 3 }, Case{ 120, 100, 100 }, Case{ 120, 250, 100 },
                           Case{ 100, 40, 40 }, Case{ 50, 100, 50 } })
    {
        SCOPED_TRACE (juce::String (c.memory) + " patches, limit " + juce::String (c.limit));
        PedalLinkRig link;
        link.sim().setMemorySize (c.memory);
        const auto before = link.sim().getStoredPatch (c.memory - 1);

        PatchSet group;
        PedalLinkRig::fillGroup (group);
        ASSERT_TRUE (link.worker().startRestore (&group, c.limit));

        EXPECT_EQ (link.sentOf (storedPatch), c.written);
        EXPECT_EQ (link.sim().getWrittenLog().size(), (size_t) c.written);
        // After the end-of-data message there must be exactly one read-back request per written
        // patch and nothing else.
        EXPECT_EQ (link.messagesAfterTheEndOfTheWrite(), c.written)
            << "the write ends with the end-of-data message, then each written patch is read back";
        EXPECT_EQ (link.worker().getResultLine(),
                   juce::String (c.written) + " of " + juce::String (c.written) + " verified");

        for (int i = 0; i < c.written; ++i)
            EXPECT_EQ (link.sim().getStoredPatch (i), group.getPatch (i).patch) << i;

        if (c.written < c.memory)
        {
            EXPECT_EQ (link.sim().getStoredPatch (c.memory - 1), before) << "places past the limit are not touched";
        }
    }
}

TEST (BackupRestore, EveryFaultEndsTheRunWithItsOwnText)
{
    struct Case
    {
        const char* what;
        bool restore;
        // Applied to the simulator before the run starts.
        std::function<void (Sim::SimPedalMidi&)> fault;
        const char* text;
        int transferred;     // patches done when the run ended
        const char* logLine; // a line the log must hold, or empty
        // True only where the write had begun, so the end-of-write message went out.
        bool endOfDataSent;
    };

    // For example, an answer limit of 10 lets ten patches through before the run fails, so
    // transferred is 10. The silent end-of-write case comes after all 100 were written.
    const Case cases[] = {
        { "silent pedal, backup", false, [] (auto& s) { s.setSilent (Request::identity, true); },
          BackupProgress::errIdentity, 0, "", false },
        { "silent pedal, restore", true, [] (auto& s) { s.setSilent (Request::identity, true); },
          BackupProgress::errIdentity, 0, "", false },
        { "no patch count", false, [] (auto& s) { s.setSilent (Request::patchCount, true); },
          BackupProgress::errPatchInfo, 0, "", false },
        { "write not acknowledged", true, [] (auto& s) { s.setSilent (Request::startWrite, true); },
          BackupProgress::errAllDump, 0, "", false },
        { "error code while writing", true, [] (auto& s) { s.setErrorCode (Request::writePatch, 3); },
          BackupProgress::errDumpPatch, 0, "MIDI error no3", true },
        { "corrupted check byte", false, [] (auto& s) { s.setCorruptCheckByte (true); },
          BackupProgress::errRequestPatch, 0, "MIDI error no8", false },
        { "stops answering during a backup", false, [] (auto& s) { s.setAnswerLimit (Request::onePatch, 10); },
          BackupProgress::errRequestPatch, 10, "", false },
        { "stops answering during a restore", true, [] (auto& s) { s.setAnswerLimit (Request::writePatch, 10); },
          BackupProgress::errDumpPatch, 10, "", true },
        { "end of the write not acknowledged", true, [] (auto& s) { s.setSilent (Request::endWrite, true); },
          BackupProgress::errEndOfData, 100, "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PedalLinkRig link;
        QelTest::ScriptedDialogs dialogs;
        QelTest::LogCapture log;
        c.fault (link.sim());

        const auto memoryBefore = link.sim().getStoredPatch (50);
        PatchSet group;
        PedalLinkRig::fillGroup (group);
        const auto groupBefore = group.getPatch (50).patch;

        EXPECT_FALSE (c.restore ? link.worker().startRestore (&group, 100) : link.worker().startBackup (&group));
        EXPECT_EQ (link.worker().getErrorText(), c.text);
        // Exactly one dialog error must appear: boxText followed directly by the run's own text.
        EXPECT_EQ (dialogs.errors(), juce::StringArray (juce::String (boxText) + c.text));
        EXPECT_EQ (link.worker().getCount(), c.transferred);

        if (juce::String (c.logLine).isNotEmpty())
        {
            EXPECT_TRUE (log.lines.contains (c.logLine)) << log.lines.joinIntoString ("|");
        }

        EXPECT_EQ (link.sentOf (endOfData) > 0, c.endOfDataSent);

        // What was not transferred is untouched on both sides.
        if (c.transferred < 50)
        {
            EXPECT_EQ (link.sim().getStoredPatch (50), memoryBefore);
            EXPECT_EQ (group.getPatch (50).patch, groupBefore);
        }
    }
}

TEST (BackupRestore, ACancelEndsAtOnceAndARestoreStillEndsItsWrite)
{
    for (bool restore : { false, true })
    {
        SCOPED_TRACE (restore ? "restore" : "backup");
        PedalLinkRig link;
        QelTest::ScriptedDialogs dialogs;

        // Answers slow enough for the poll to catch the run part of the way through.
        link.sim().setReplyDelay (Request::onePatch, 2);
        link.sim().setReplyDelay (Request::writePatch, 2);
        // Cancels once five patches are done, so the count must land between 5 and 99.
        link.onPoll = [&link]
        {
            if (link.worker().getCount() >= 5)
                link.worker().cancelProgressWindow();
        };

        PatchSet group;
        PedalLinkRig::fillGroup (group);
        EXPECT_FALSE (restore ? link.worker().startRestore (&group, 100) : link.worker().startBackup (&group));
        EXPECT_EQ (link.worker().getErrorText(), BackupProgress::errCanceled);
        EXPECT_GE (link.worker().getCount(), 5);
        EXPECT_LT (link.worker().getCount(), 100);
        // Only a restore must finish with the end-of-write message, whose function byte 04 is
        // endOfData, even after the cancel. A backup never sends it.
        EXPECT_EQ (link.lastSent() == "F0 52 00 4B 04 F7", restore);
    }

    // A pedal that does not answer the write's end replaces the cancel by its own time-out.
    PedalLinkRig link;
    QelTest::ScriptedDialogs dialogs;
    link.sim().setSilent (Request::endWrite, true);
    link.sim().setReplyDelay (Request::writePatch, 2);
    link.onPoll = [&link]
    {
        if (link.worker().getCount() >= 1)
            link.worker().cancelProgressWindow();
    };
    PatchSet group;
    // The group is empty and only the first write is waited for before cancelling. The silent end
    // of the write then gives errEndOfData rather than errCanceled.
    EXPECT_FALSE (link.worker().startRestore (&group, 100));
    EXPECT_EQ (link.worker().getErrorText(), BackupProgress::errEndOfData);
}

TEST (BackupRestore, EachRunStartsWithoutTheLastOnesOutcome)
{
    PedalLinkRig link;
    QelTest::ScriptedDialogs dialogs;
    PatchSet group;

    ASSERT_TRUE (link.worker().startBackup (&group));
    link.sim().setSilent (Request::identity, true);
    EXPECT_FALSE (link.worker().startRestore (&group, 100));
    // Only the failed restore adds a dialog; the successful backup before it shows none.
    EXPECT_EQ (dialogs.errors().size(), 1);

    // After the faults are cleared the next run succeeds with empty error text, so the failure's
    // text is not carried over.
    link.sim().clearFaults();
    EXPECT_TRUE (link.worker().startRestore (&group, 100));
    EXPECT_TRUE (link.worker().getErrorText().isEmpty());
}

TEST (BackupRestore, SinglePlacesAndTheInfoRun)
{
    PedalLinkRig link;
    QelTest::ScriptedDialogs dialogs;
    link.sim().setMemorySize (20);

    PatchSet group;
    // Reads place 7 alone; place 6 of the group stays default.
    ASSERT_TRUE (link.worker().startBackupOf (&group, 7));
    EXPECT_EQ (group.getPatch (7).patch, link.sim().getStoredPatch (7));
    EXPECT_EQ (group.getPatch (6).patch, EditBuf());

    group.getPatch (12).patch.setName ("Put");
    group.getPatch (12).patch.setPrm (7, 3, 21);
    const auto neighbour = link.sim().getStoredPatch (13);
    // Writes place 12 alone: place 13 on the pedal is unchanged, and only one stored-patch message
    // is sent.
    ASSERT_TRUE (link.worker().startRestoreOf (&group, 12));
    EXPECT_EQ (link.sim().getStoredPatch (12), group.getPatch (12).patch);
    EXPECT_EQ (link.sim().getStoredPatch (13), neighbour);
    EXPECT_EQ (link.sentOf (storedPatch), 1);

    // With 20 places numbered 0 to 19, place 20 is past the end, and the run fails with the text
    // below.
    EXPECT_FALSE (link.worker().startBackupOf (&group, 20));
    EXPECT_EQ (link.worker().getErrorText(), "\nThe pedal has no patch number 20.");

    // The info run fills in the pedal's patch count and version without reading patches into a
    // group.
    ASSERT_TRUE (link.worker().startInfo());
    EXPECT_EQ (link.worker().getPedalCount(), 20);
    EXPECT_FALSE (link.session.getMidi().getVersion().text.isEmpty());
}

TEST (BackupRestore, ARestoreReadsEveryWrittenPatchBackAndNamesThoseThatDiffer)
{
    PedalLinkRig link;
    QelTest::ScriptedDialogs dialogs;

    // The pedal acknowledges the write of place 37 but stores something else there: only reading
    // it back shows it. Every written patch is still read back.
    link.sim().setCorruptWriteOf (37);
    PatchSet group;
    PedalLinkRig::fillGroup (group);
    EXPECT_FALSE (link.worker().startRestore (&group, 100));

    // Like every run text, it starts with a newline, then gives the verified count and the
    // differing place with its group name.
    const juce::String expected ("\n99 of 100 verified; read back differently: D7 \"G37\".");
    EXPECT_EQ (link.worker().getErrorText(), expected);
    EXPECT_EQ (dialogs.errors(), juce::StringArray (juce::String (boxText) + expected));
    // The run fails yet still wrote all 100 places and read all 100 back; only place 37 is
    // reported.
    EXPECT_EQ (link.worker().getMismatches(), std::vector<int>{ 37 });
    EXPECT_EQ (link.worker().getVerifiedCount(), 99);
    EXPECT_EQ (link.worker().getResultLine(), "99 of 100 verified");
    EXPECT_EQ (link.sim().getWrittenLog().size(), 100u);
    EXPECT_EQ (link.messagesAfterTheEndOfTheWrite(), 100);

    // What is compared is the patch as the pedal stores it: a parameter that never travels and a
    // name past its eight characters are no mismatch.
    link.sim().setCorruptWriteOf ({});
    group.getPatch (5).patch.setPrm (1, 6, 77);
    group.getPatch (5).patch.setName ("LONGNAME beyond");
    dialogs.asked.clear();
    ASSERT_TRUE (link.worker().startRestore (&group, 100));
    EXPECT_EQ (link.worker().getResultLine(), "100 of 100 verified");
    EXPECT_TRUE (link.worker().getMismatches().empty());

    // A pedal that does not answer the read-back fails the run, naming the place.
    link.sim().setAnswerLimit (Request::onePatch, 2);
    // An answer limit of 2 lets the first two read-backs through, so the third, of place 12,
    // fails, and the text names that place.
    EXPECT_FALSE (link.worker().startRestoreOf (&group, std::vector<int>{ 10, 11, 12 }));
    EXPECT_EQ (link.worker().getErrorText(), "\nNo respondence when reading back patch B2.");
}

TEST (BackupRestore, ARestoreOfChosenPlacesWritesThoseAndNoOther)
{
    PedalLinkRig link;
    QelTest::ScriptedDialogs dialogs;
    link.sim().setMemorySize (20);
    const auto untouched = link.sim().getStoredPatch (4);

    PatchSet group;
    PedalLinkRig::fillGroup (group);
    link.sim().clearWrittenLog();
    // Places are sorted and duplicates dropped: 17, 3, 9, 3 become writes of 3, 9 and 17.
    ASSERT_TRUE (link.worker().startRestoreOf (&group, std::vector<int>{ 17, 3, 9, 3 }));
    EXPECT_EQ (link.sim().getWrittenLog(), (std::vector<int>{ 3, 9, 17 }));
    EXPECT_EQ (link.sentOf (onePatchRequest), 3) << "only the written places are read back";
    EXPECT_EQ (link.worker().getResultLine(), "3 of 3 verified");
    EXPECT_EQ (link.sim().getStoredPatch (9), group.getPatch (9).patch);
    EXPECT_EQ (link.sim().getStoredPatch (4), untouched);

    // A place the pedal does not have fails the run before anything is written.
    link.sim().clearReceived();
    link.sim().clearWrittenLog();
    // Place 25 is past the 20-place memory, so the run fails before any write or start-of-write
    // message.
    EXPECT_FALSE (link.worker().startRestoreOf (&group, std::vector<int>{ 2, 25 }));
    EXPECT_EQ (link.worker().getErrorText(), "\nThe pedal has no patch number 25.");
    EXPECT_TRUE (link.sim().getWrittenLog().empty());
    EXPECT_EQ (link.sentOf (startOfWrite), 0) << "the write was never started";
}

TEST (BackupRestore, AWholeReadingOfTheMemoryAnswersForAWhileAndFollowsLaterRestores)
{
    PedalLinkRig link;
    QelTest::ScriptedDialogs dialogs;

    PatchSet read;
    PedalRun backup;
    backup.group = &read;
    // A reading younger than 60000 ms may answer a later backup instead of the pedal.
    backup.recentMs = 60000;
    ASSERT_TRUE (link.worker().start (backup, false));
    EXPECT_FALSE (backup.fromRecent) << "nothing was read yet";
    EXPECT_EQ (backup.resultLine, "100 of 100 patches read");
    EXPECT_EQ (backup.pedalCount, 100);

    // Asked again while it is recent: answered without a message to the pedal.
    link.sim().clearReceived();
    PatchSet again;
    // The run is reassigned with a fresh group. It is answered from the recent reading, with no
    // message to the pedal.
    ASSERT_TRUE (link.worker().start (backup = PedalRun{ &again, {}, 100, 60000 }, false));
    EXPECT_TRUE (backup.fromRecent);
    EXPECT_TRUE (link.sim().getReceived().empty());

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (again.getPatch (i).patch, read.getPatch (i).patch) << i;

    // A verified restore brings it up to date; one that failed makes it forgotten.
    PatchSet group;
    PedalLinkRig::fillGroup (group);
    // A restore of place 4 only.
    PedalRun restore{ &group, { 4 } };
    ASSERT_TRUE (link.worker().start (restore, true));
    EXPECT_EQ (restore.resultLine, "1 of 1 verified");
    std::vector<EditBuf> memory;
    // After the verified restore, the remembered reading holds the patch now stored at place 4.
    ASSERT_TRUE (link.worker().getRecentMemory (60000, memory));
    EXPECT_EQ (memory[4], link.sim().getStoredPatch (4));
    EXPECT_FALSE (link.worker().getRecentMemory (0, memory)) << "no reading is recent enough for 0 ms";

    // The pedal corrupts the write of place 5, so the restore fails, and the remembered reading is
    // dropped.
    link.sim().setCorruptWriteOf (5);
    restore = PedalRun{ &group, { 5 } };
    EXPECT_FALSE (link.worker().start (restore, true));
    EXPECT_EQ (restore.mismatches, std::vector<int>{ 5 });
    EXPECT_FALSE (link.worker().getRecentMemory (60000, memory));
}

TEST (RestorePreview, ListsThePlacesARestoreWouldChangeWithBothNames)
{
    PatchSet group;
    PedalLinkRig::fillGroup (group);
    EditBuf empty;
    empty.New();

    // A pedal memory identical to the group, which each case then alters.
    std::vector<EditBuf> same;

    for (int i = 0; i < 100; ++i)
        same.push_back (group.getPatch (i).patch);

    struct Case
    {
        const char* what;
        std::function<void (std::vector<EditBuf>& pedal, PatchSet& g)> change;
        int limit;
        std::vector<int> places;
    };

    // With limit 40, place 60 is ignored. With the pedal cut to 20 places, nothing differs and
    // only 20 places would be written.
    const Case cases[] = {
        { "the pedal holds the group", [] (auto&, auto&) {}, 100, {} },
        { "three places changed",
          [] (auto& pedal, auto&)
          {
              pedal[3].setPrm (6, 3, 200);
              pedal[50].setPrm (2, 0, 1);
              pedal[99].setPrm (7, 2, 9);
          },
          100,
          { 3, 50, 99 } },
        { "a name alone", [] (auto& pedal, auto&) { pedal[12].setName ("Lead"); }, 100, { 12 } },
        { "what the pedal cannot hold",
          [] (auto& pedal, auto& g)
          {
              pedal[12].setPrm (1, 6, 5);
              pedal[13].setName ("LONGNAME on the pedal");
              g.getPatch (13).patch.setName ("LONGNAME in the group");
          },
          100,
          {} },
        { "empty places on either side",
          [&empty] (auto& pedal, auto& g)
          {
              pedal[7] = empty;
              g.getPatch (8).patch = empty;
          },
          100,
          { 7, 8 } },
        { "places past the group's count", [] (auto& pedal, auto&) { pedal[60].setPrm (5, 2, 1); }, 40, {} },
        { "a pedal holding fewer patches", [] (auto& pedal, auto&) { pedal.resize (20); }, 100, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto pedal = same;
        PatchSet g;
        PedalLinkRig::fillGroup (g);
        c.change (pedal, g);

        const auto preview = RestorePreview::compare (pedal, g, c.limit);
        EXPECT_EQ (preview.changedPlaces(), c.places);
        // placesToWrite is the smaller of the pedal's size and the limit: 100 and 40 give 40, and
        // 20 and 100 give 20.
        EXPECT_EQ (preview.placesToWrite, juce::jmin ((int) pedal.size(), c.limit));
        EXPECT_EQ (preview.isIdentical(), c.places.empty());
    }

    // The names on both sides, and which side is empty.
    auto pedal = same;
    pedal[12].setName ("Lead");
    pedal[7] = empty;
    group.getPatch (8).patch = empty;
    const auto preview = RestorePreview::compare (pedal, group, 100);
    // Rows are ordered by place: 7 is empty on the pedal, 8 is empty in the group, and 12 has
    // differing names.
    ASSERT_EQ (preview.rows.size(), 3u);
    EXPECT_EQ (preview.rows[0].place, 7);
    EXPECT_TRUE (preview.rows[0].pedalEmpty);
    EXPECT_FALSE (preview.rows[0].groupEmpty);
    EXPECT_EQ (preview.rows[0].groupName, "G7");
    EXPECT_TRUE (preview.rows[1].groupEmpty);
    EXPECT_EQ (preview.rows[1].pedalName, "G8");
    EXPECT_EQ (preview.rows[2].pedalName, "Lead");
    EXPECT_EQ (preview.rows[2].groupName, "G12");
}

TEST (RestorePreview, RestoringOnlyTheChangedPlacesWritesExactlyThose)
{
    PedalLinkRig link;
    QelTest::ScriptedDialogs dialogs;

    PatchSet read;
    ASSERT_TRUE (link.worker().startBackup (&read));
    std::vector<EditBuf> memory;

    for (int i = 0; i < 100; ++i)
        memory.push_back (read.getPatch (i).patch);

    // The group is the pedal's memory with three places changed.
    PatchSet group;

    for (int i = 0; i < 100; ++i)
        group.getPatch (i).patch = read.getPatch (i).patch;

    group.getPatch (2).patch.setName ("Mine");
    group.getPatch (41).patch.setPrm (6, 3, 123);
    // 1 − value turns 0 into 1 and 1 into 0, so place 97 differs in that parameter alone.
    group.getPatch (97).patch.setPrm (1, 0, 1 - group.getPatch (97).patch.getPrm (1, 0));

    const auto preview = RestorePreview::compare (memory, group, group.count);
    ASSERT_EQ (preview.changedPlaces(), (std::vector<int>{ 2, 41, 97 }));

    link.sim().clearWrittenLog();
    // The restore must write exactly the places the preview found changed.
    ASSERT_TRUE (link.worker().startRestoreOf (&group, preview.changedPlaces()));
    EXPECT_EQ (link.sim().getWrittenLog(), preview.changedPlaces());

    // After the restore, the whole memory matches the group as the pedal stores it.
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE (RestorePreview::sameOnPedal (link.sim().getStoredPatch (i), group.getPatch (i).patch)) << i;
}

//==============================================================================
TEST (BackupRestore, TheControllerRunsThemWithTheAudioDetached)
{
    QelTest::AppRig rig;
    QelTest::ScriptedDialogs dialogs;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    // The engine must have processed two audio steps before the controller is used.
    ASSERT_EQ (rig.step (2), 2);

    PatchManager* library = nullptr;
    // The controller call returns -1 on success, as here, and 0 on failure, as at the end.
    EXPECT_EQ (rig.call (InstController::GetPatchManager, 0, &library), -1);
    EXPECT_EQ (library, &c.getPatchManager());

    std::vector<juce::int64> blocksDuringRun;
    // During a run, each progress poll advances the audio by one step and records how many blocks
    // the engine processed in it. Zero means the audio is detached.
    rig.ui.onProgress = [&] (ProgressWindowListener&)
    {
        const auto before = c.getDspMain()->getBlocksProcessed();
        rig.step (1);
        blocksDuringRun.push_back (c.getDspMain()->getBlocksProcessed() - before);
    };

    // Slow enough answers that the progress is polled during the run.
    rig.pedal.getMidi().setReplyDelay (Request::onePatch, 2);

    PatchSet group;
    group.New();
    EXPECT_EQ (rig.call (InstController::StartBackup, 0, &group), -1);
    EXPECT_EQ (group.getPatch (99).patch, rig.pedal.getMidi().getStoredPatch (99));

    PedalLinkRig::fillGroup (group);
    // A restore limited to 60 writes places 0 to 59; place 60 keeps the pedal's own patch.
    EXPECT_EQ (rig.call (InstController::StartRestore, 60, &group), -1);
    EXPECT_EQ (rig.pedal.getMidi().getStoredPatch (59), group.getPatch (59).patch);
    EXPECT_NE (rig.pedal.getMidi().getStoredPatch (60), group.getPatch (60).patch);

    ASSERT_FALSE (blocksDuringRun.empty());

    for (auto blocks : blocksDuringRun)
        EXPECT_EQ (blocks, 0) << "no audio is processed during a run";

    // Afterwards the engine is back in the callback.
    const auto before = c.getDspMain()->getBlocksProcessed();
    rig.step (1);
    // After the run, one step processes exactly one block again.
    EXPECT_EQ (c.getDspMain()->getBlocksProcessed() - before, 1);

    rig.pedal.getMidi().setSilent (Request::identity, true);
    // With the pedal silent, the backup call returns 0 and shows the identity error in one dialog.
    EXPECT_EQ (rig.call (InstController::StartBackup, 0, &group), 0);
    EXPECT_EQ (dialogs.errors(), juce::StringArray (juce::String (boxText) + BackupProgress::errIdentity));
}
