// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/MidiMain.h"
#include "sim/FactoryPatches.h"
#include "sim/SimMidiPorts.h"
#include "support/MidiBytes.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace K390;
using namespace K390::Sim;
using Request = SimPedalMidi::Request;

namespace
{
/** MidiMain talking to the simulated pedal through its ports, as the application does; events are
    collected as they arrive on the pedal's thread. */
struct SimLink : MidiMainListener
{
    // Enables the pedal's input port, routes it into MidiMain and makes the same port MidiMain's
    // output. Requests therefore reach the pedal, and answers come back, through the same ports
    // the application uses with hardware.
    SimLink()
    {
        ports.setInputEnabled (SimPedal::midiPortName, true);
        ports.addInputCallback (SimPedal::midiPortName, &midi);
        ports.setDefaultOutput (SimPedal::midiPortName);
        midi.setMidiOutput (ports.getDefaultOutput());
    }

    // The body runs before any member is destroyed, so MidiMain stops receiving from the ports and
    // sending to them while the ports and the pedal still exist.
    ~SimLink() override
    {
        ports.removeInputCallback (&midi);
        midi.setMidiOutput (nullptr);
    }

    // This is called on the pedal's thread. The lock guards the queue against next() on the test
    // thread. Notifying after the lock is released lets the woken waiter take the lock at once.
    void midiReceived (MidiRecvEv* ev) override
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // The unique_ptr takes ownership of ev, and the queue keeps events in arrival order.
            events.emplace_back (ev);
            // The delivering thread is recorded so a test can check that events do not arrive on
            // the test thread.
            threads.push_back (std::this_thread::get_id());
        }

        arrived.notify_all();
    }

    /** The next event, or null when none comes within `ms`. */
    std::unique_ptr<MidiRecvEv> next (int ms = 3000)
    {
        // With a predicate, wait_for returns at once if an event is already queued. It returns
        // false only when the timeout passes with the queue still empty.
        std::unique_lock<std::mutex> lock (mutex);

        if (! arrived.wait_for (lock, std::chrono::milliseconds (ms), [this] { return ! events.empty(); }))
            return {};

        auto ev = std::move (events.front());
        events.erase (events.begin());
        return ev;
    }

    template <typename Event>
    std::unique_ptr<Event> nextOf (int kind)
    {
        // An event of the wrong kind is dropped and the test is marked failed but goes on with
        // null, so callers assert on the result before using it.
        auto ev = next();

        if (ev == nullptr || ev->kind != kind)
        {
            ADD_FAILURE() << "expected kind " << kind << ", got " << (ev == nullptr ? -1 : ev->kind);
            return {};
        }

        // The static_cast relies on the caller pairing Event with the kind code it passes.
        return std::unique_ptr<Event> (static_cast<Event*> (ev.release()));
    }

    int responseCode()
    {
        auto r = nextOf<MidiRecvRespondence> (RecvRespondence);
        // Gives -1 when nothing arrives or the next event is of another kind.
        return r != nullptr ? r->RespondenceID : -1;
    }

    // Declaration order matters: ports takes the pedal and MidiMain takes this listener, so the
    // pedal is built first and destroyed last.
    SimPedal pedal { SimPedal::AudioClock::stepped };
    SimMidiPorts ports { pedal };
    MidiMain midi { this };

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::unique_ptr<MidiRecvEv>> events;
    std::vector<std::thread::id> threads;
};

EditBuf samplePatch (const juce::String& name)
{
    EditBuf b;
    b.setName (name);
    b.setPrm (0, 2, 50);
    b.setPrm (2, 1, 17);
    b.setPrm (5, 3, 1500);
    b.setPrm (8, 2, 5);
    return b;
}
} // namespace

TEST (SimPedalMidi, AnswersIdentityAndFollowsEditorModeAndBypass)
{
    SimLink link;
    // The version is set before editor mode is entered so that the identity reply carries it.
    link.pedal.getMidi().setVersion ("2.03");
    EXPECT_FALSE (link.pedal.getMidi().isEditorMode());

    // Entering editor mode brings an identity reply, which is read next before anything else.
    link.midi.enterSlaveMode();
    EXPECT_TRUE (link.pedal.getMidi().isEditorMode());
    ASSERT_NE (link.nextOf<MidiRecvIDReply> (RecvIDReply), nullptr);
    EXPECT_EQ (link.midi.getVersion().text, "2.03");
    EXPECT_NE (link.threads.front(), std::this_thread::get_id()) << "delivered on the pedal's own thread";

    link.midi.reqEnterBypass();
    EXPECT_TRUE (link.pedal.getMidi().isBypassed());
    link.midi.reqExitBypass();
    EXPECT_FALSE (link.pedal.getMidi().isBypassed());

    link.midi.exitSlaveMode();
    EXPECT_FALSE (link.pedal.getMidi().isEditorMode());

    const auto received = link.pedal.getMidi().getReceived();
    ASSERT_EQ (received.size(), 5u);
    EXPECT_EQ (QelTest::hex (received[0]), "F0 52 00 4B 50 F7");
    EXPECT_EQ (QelTest::hex (received[1]), "F0 7E 00 06 01 F7");
    EXPECT_EQ (QelTest::hex (received[4]), "F0 52 00 4B 51 F7");
}

TEST (SimPedalMidi, ParameterChangesTravelBothWaysMaskedToTheFieldWidths)
{
    SimLink link;
    auto& pedal = link.pedal.getMidi();

    struct Case
    {
        int module, param, sent, stored;
    };

    // Module 1 type is 4 bits wide, module 5 parameter 3 eleven, module 0 parameter 0 does not exist.
    for (const auto& c : { Case { 1, 1, 1000, 1000 & 15 }, Case { 5, 3, 2047, 2047 }, Case { 7, 3, 40, 40 & 31 },
                           Case { 0, 0, 5, 0 }, Case { 3, 6, 9, 0 } })
    {
        // The value is narrowed to 16 bits here and the pedal then masks it to the field width.
        // For example, 1000 sent to module 1 parameter 1 keeps 1000 & 15 = 8. Parameters that do
        // not exist store 0.
        PrmChg change { (juce::uint8) c.module, (juce::uint8) c.param, (juce::uint16) c.sent };
        link.midi.sendPrmChg (&change);
        EXPECT_EQ (pedal.getPrm (c.module, c.param), c.stored) << c.module << "." << c.param;
    }

    // A knob turned on the pedal is sent only while editor mode is on.
    pedal.turnKnob (6, 3, 300);
    // With editor mode off, the turn changes the pedal's value but sends nothing. The test waits
    // 100 ms to conclude that.
    EXPECT_EQ (link.next (100), nullptr);
    EXPECT_EQ (pedal.getPrm (6, 3), 300);

    link.midi.enterSlaveMode();
    // The identity reply caused by entering editor mode must be drained first, or nextOf below
    // would meet it instead of the parameter change.
    link.nextOf<MidiRecvIDReply> (RecvIDReply);
    pedal.turnKnob (6, 3, 1000); // 9 bits: 1000 & 511
    auto ev = link.nextOf<MidiRecvPrmChg> (RecvPrmChg);
    ASSERT_NE (ev, nullptr);
    EXPECT_EQ (ev->prmChg.module, 6);
    EXPECT_EQ (ev->prmChg.prm, 3);
    // 1000 & 511 = 488: the masked value is the one that travels back.
    EXPECT_EQ (ev->prmChg.value, 1000 & 511);
}

TEST (SimPedalMidi, EditBuffersTravelBothWays)
{
    SimLink link;
    auto& pedal = link.pedal.getMidi();
    const auto patch = samplePatch ("Sampler");

    // Writes into the pedal's edit buffer. reqEditBuf then reads it back, so equality is checked
    // in both directions.
    link.midi.sendEditBuf (&patch);
    EXPECT_EQ (pedal.getEditBuf(), patch);

    link.midi.reqEditBuf();
    auto ev = link.nextOf<MidiRecvEditBuf> (RecvEditBuf);
    ASSERT_NE (ev, nullptr);
    EXPECT_EQ (ev->buf, patch);

    // Selecting a patch on the pedal sends it while editor mode is on.
    EXPECT_TRUE (pedal.selectPatch (3));
    // Editor mode is still off, so the selection above sent nothing.
    EXPECT_EQ (link.next (100), nullptr);
    link.midi.enterSlaveMode();
    link.nextOf<MidiRecvIDReply> (RecvIDReply);
    // Slot 42 still holds its factory patch, and selecting it sends that patch as an edit buffer.
    EXPECT_TRUE (pedal.selectPatch (42));
    ev = link.nextOf<MidiRecvEditBuf> (RecvEditBuf);
    ASSERT_NE (ev, nullptr);
    EXPECT_EQ (ev->buf, factoryPatches()[42].buf);
    // 100 is one past the last slot of the 100-slot memory, so selection is refused.
    EXPECT_FALSE (pedal.selectPatch (100));
}

TEST (SimPedalMidi, ServesItsMemoryPatchByPatchWithAValidCheck)
{
    SimLink link;
    auto& pedal = link.pedal.getMidi();

    link.midi.reqPatchDataInfo();
    auto count = link.nextOf<MidiRecvPatchDatInfo> (RecvPatchDatInfo);
    ASSERT_NE (count, nullptr);
    EXPECT_EQ (count->count, 100);

    for (int number : { 0, 42, 99 })
    {
        link.midi.reqOnePatch (number);
        auto patch = link.nextOf<MidiRecvPatchDat> (RecvPatchDat);
        ASSERT_NE (patch, nullptr);
        EXPECT_EQ (patch->data.number, number);
        EXPECT_EQ (patch->data.buf, factoryPatches()[(size_t) number].buf);
    }

    // A request one past the end is answered with a response carrying errorNoSuchPatch instead of
    // patch data.
    link.midi.reqOnePatch (100);
    EXPECT_EQ (link.responseCode(), SimPedalMidi::errorNoSuchPatch);

    // A larger memory: the count and the numbers need their high byte.
    pedal.setMemorySize (300);
    pedal.setStoredPatch (250, samplePatch ("Slot250"));
    link.midi.reqPatchDataInfo();
    count = link.nextOf<MidiRecvPatchDatInfo> (RecvPatchDatInfo);
    ASSERT_NE (count, nullptr);
    EXPECT_EQ (count->count, 300);
    link.midi.reqOnePatch (250);
    auto patch = link.nextOf<MidiRecvPatchDat> (RecvPatchDat);
    ASSERT_NE (patch, nullptr);
    EXPECT_EQ (patch->data.buf.getName(), "Slot250");
}

TEST (SimPedalMidi, WholeMemoryWriteStoresPatchesAndAnswersEachStep)
{
    SimLink link;
    auto& pedal = link.pedal.getMidi();

    PatchDumpData data;
    data.number = 7;
    data.buf = samplePatch ("Written");

    // Outside the span from startAllDump to sendEndOfData, a single dump is refused with
    // errorNotWriting.
    link.midi.dumpOnePatch (&data);
    EXPECT_EQ (link.responseCode(), SimPedalMidi::errorNotWriting) << "only inside a write";

    link.midi.startAllDump();
    // Each step of a write is answered with response code 0 when it succeeds.
    EXPECT_EQ (link.responseCode(), 0);
    link.midi.dumpOnePatch (&data);
    EXPECT_EQ (link.responseCode(), 0);

    // A patch whose check byte was damaged on the way is refused.
    auto corrupt = QelTest::bytes ("52 00 4B 08 08 00 17 00 18 27 00 00 12 24 09 00 00 00 03 00 31 00 12 00 00 4E 6F 20 4E 61 "
                                   "6D 65 00 00 00 03 1F 61 36 05");
    // Sent straight through the output port rather than through MidiMain, so the bytes reach the
    // pedal exactly as given.
    link.ports.getDefaultOutput()->sendMessageNow (juce::MidiMessage::createSysExMessage (corrupt.data(), (int) corrupt.size()));
    EXPECT_EQ (link.responseCode(), SimPedalMidi::errorBadCheck);

    link.midi.sendEndOfData();
    EXPECT_EQ (link.responseCode(), 0);

    // After the write ends, slot 7 holds the written patch while the neighbouring slot keeps its
    // factory contents.
    EXPECT_EQ (pedal.getStoredPatch (7), data.buf);
    EXPECT_EQ (pedal.getStoredPatch (8), factoryPatches()[8].buf);
}

TEST (SimPedalMidi, InjectedFaults)
{
    struct Case
    {
        const char* what;
        std::function<void (SimPedalMidi&)> inject;
        std::function<void (MidiMain&)> request;
        // Both fields are read together. expectedKind -1 means no event may arrive. Otherwise
        // expectedCode is the response code for RecvRespondence or the count for RecvPatchDatInfo.
        int expectedKind; // -1: no answer
        int expectedCode;
    };

    const std::vector<Case> cases = {
        { "silent identity", [] (SimPedalMidi& p) { p.setSilent (Request::identity, true); },
          [] (MidiMain& m) { m.reqIdentity(); }, -1, 0 },
        { "error instead of the start of a write", [] (SimPedalMidi& p) { p.setErrorCode (Request::startWrite, 5); },
          [] (MidiMain& m) { m.startAllDump(); }, RecvRespondence, 5 },
        { "error instead of a patch", [] (SimPedalMidi& p) { p.setErrorCode (Request::onePatch, 6); },
          [] (MidiMain& m) { m.reqOnePatch (1); }, RecvRespondence, 6 },
        { "corrupted check byte", [] (SimPedalMidi& p) { p.setCorruptCheckByte (true); },
          [] (MidiMain& m) { m.reqOnePatch (1); }, RecvRespondence, 8 },
        { "wrong count", [] (SimPedalMidi& p) { p.setReportedCount (7); },
          [] (MidiMain& m) { m.reqPatchDataInfo(); }, RecvPatchDatInfo, 7 },
        { "unplugged by the request", [] (SimPedalMidi& p) { p.setUnplugOn (Request::endWrite); },
          [] (MidiMain& m) { m.sendEndOfData(); }, -1, 0 },
    };

    for (const auto& c : cases)
    {
        SimLink link;
        c.inject (link.pedal.getMidi());
        c.request (link.midi);
        // Cases that expect silence wait only 150 ms, since no answer should come at all. The
        // others get 3 s for the answer to arrive.
        auto ev = link.next (c.expectedKind < 0 ? 150 : 3000);

        if (c.expectedKind < 0)
        {
            EXPECT_EQ (ev, nullptr) << c.what;
            continue;
        }

        ASSERT_NE (ev, nullptr) << c.what;
        ASSERT_EQ (ev->kind, c.expectedKind) << c.what;
        // Reads whichever field belongs to the kind already checked: the response code or the
        // reported count.
        const int value = ev->kind == RecvRespondence ? static_cast<MidiRecvRespondence&> (*ev).RespondenceID
                                                      : static_cast<MidiRecvPatchDatInfo&> (*ev).count;
        EXPECT_EQ (value, c.expectedCode) << c.what;
    }

    // Unplugging by request leaves the pedal unplugged; its ports then carry nothing.
    SimLink link;
    // The pedal unplugs as soon as it receives the identity request.
    link.pedal.getMidi().setUnplugOn (Request::identity);
    link.midi.reqIdentity();
    EXPECT_FALSE (link.pedal.isPlugged());
    // Plugging in again and clearing faults does not revive this link. MidiMain still holds the
    // output of the earlier plugging, and the port's input stays disabled.
    link.pedal.plug();
    link.pedal.getMidi().clearFaults();
    link.midi.reqIdentity();
    EXPECT_EQ (link.next (150), nullptr) << "the output of the earlier plugging is dead";
    EXPECT_FALSE (link.ports.isInputEnabled (SimPedal::midiPortName));
}

TEST (SimPedalMidi, DelayedAnswersKeepTheirOrder)
{
    SimLink link;
    // Only the patch-count reply is held back, by 80 ms.
    link.pedal.getMidi().setReplyDelay (Request::patchCount, 80);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    link.midi.reqPatchDataInfo();
    link.midi.reqIdentity();

    // The identity reply, not delayed, overtakes the count.
    EXPECT_NE (link.nextOf<MidiRecvIDReply> (RecvIDReply), nullptr);
    EXPECT_NE (link.nextOf<MidiRecvPatchDatInfo> (RecvPatchDatInfo), nullptr);
    // The count arrived no sooner than its delay, measured from before the request was sent.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 80.0);
}

//==============================================================================
TEST (FactoryPatches, HundredPatchesThatFitThePedal)
{
    const auto& patches = factoryPatches();
    ASSERT_EQ (patches.size(), 100u);

    juce::StringArray names;

    for (const auto& p : patches)
    {
        // Everything survives the packed form unchanged: values fit their fields, names 8 characters.
        juce::uint8 image[PackedPatch::size];
        // Packing then expanding must give back the same patch. A value wider than its field, or a
        // name longer than 8 characters, would not survive the packed image.
        PackEditBuf (image, &p.buf);
        EditBuf back;
        ExpandEditBuf (image, &back);
        EXPECT_EQ (back, p.buf) << p.buf.getName();
        EXPECT_FALSE (p.keywords.isEmpty());
        names.add (p.buf.getName());
    }

    // removeDuplicates(false) compares with letter case, so names that differ only in case count
    // as different.
    names.removeDuplicates (false);
    EXPECT_EQ (names.size(), 100) << "every name is different";
}

TEST (FactoryPatches, TableErrorsAreFound)
{
    // The header lists the field each value column fills: m0.2 before the bar, then m1.0 and m1.1
    // after it, so each row needs 3 values. In the cases, 40 fits m0.2 but 64 does not, and 15
    // fits m1.1 but 16 and -1 do not.
    const juce::String fields = "fields: m0.2 | m1.0 m1.1\n";

    struct Case
    {
        juce::String text;
        const char* error; // empty: accepted
    };

    const Case cases[] = {
        { fields + "Clean ; clean ; 40 | 1 15\n", "" },
        { fields + "Clean ; clean ; 64 | 1 15\n", "does not fit m0.2 (line 2)" },
        { fields + "Clean ; clean ; 40 | 1 16\n", "does not fit m1.1" },
        { fields + "Clean ; clean ; 40 | 1 -1\n", "does not fit m1.1" },
        { fields + "Clean ; clean ; 40 | 1\n", "expected 3 values" },
        { fields + "Ninechars ; clean ; 40 | 1 1\n", "1 to 8 characters" },
        { "fields: m0.0\n", "unknown field m0.0" },
        { "Clean ; clean ; 1\n", "before the fields line" },
        { fields + "Clean ; 40 1 1\n", "name ; keywords ; values" },
    };

    for (const auto& c : cases)
    {
        std::vector<FactoryPatch> out;
        const auto error = parseFactoryPatchTable (c.text, out);

        // An empty expected error means the table must parse with no error at all.
        if (juce::String (c.error).isEmpty())
            EXPECT_TRUE (error.isEmpty()) << error;
        else
            EXPECT_TRUE (error.contains (c.error)) << c.text << " gave: " << error;
    }
}
