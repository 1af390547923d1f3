// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The MIDI control: learning a foot switch or a controller, turning its messages into the
// transport's commands (tap and hold), the ports it listens to, and what a flood does.

#include "audio/MidiMain.h"
#include "lib/AppSetting.h"
#include "main/CommandIds.h"
#include "main/MidiControl.h"
#include "support/AppRig.h"
#include "support/FakeMidiControlPorts.h"
#include "support/MidiBytes.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace K390;
using QelTest::FakeMidiControlPorts;
using Ids = CommandIds;

namespace
{
// The MIDI control reads time only through setClock(&fakeClock), so a test moves time by storing
// into fakeNow. It is a global, so each Rig resets it.
std::atomic<juce::uint32> fakeNow{ 1000 };
juce::uint32 fakeClock() { return fakeNow.load(); }

// The port every Rig plugs in by default and that play() sends from unless told otherwise.
constexpr const char* footSwitch = "FS MIDI 1";

juce::MidiMessage noteOn (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}
juce::MidiMessage noteOff (int note) { return juce::MidiMessage::noteOff (1, note); }
juce::MidiMessage cc (int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}
juce::MidiMessage program (int number) { return juce::MidiMessage::programChange (1, number); }

/** A MIDI control over a map of its own, with a foot switch's port present, the test's clock, and
    the commands it carries out recorded. Unless a test runs the message loop, its timer does not
    run: each tick is the test's drain(). */
struct Rig
{
    // Ports are plugged before the control is made, so they are already present when it first
    // looks for them.
    explicit Rig (juce::StringArray present = { footSwitch })
    {
        for (const auto& name : present)
            ports->plug (name);

        fakeNow = 1000;
        // The fake ports share one State with the test through the shared_ptr. Plugging, sending
        // and isOpen checks in a test act on the same ports the control sees.
        midi = std::make_unique<MidiControl> (map, std::make_unique<FakeMidiControlPorts> (ports), "P4v");
        midi->setClock (&fakeClock);
        midi->onCommand = [this] (int id) { invoked.push_back (id); };
    }

    /** Sends `message` from the foot switch at `ms` and runs a tick then; answers what it invoked. */
    std::vector<int> play (const juce::MidiMessage& message, juce::uint32 ms, const juce::String& port = footSwitch)
    {
        // The clock is set before sending, so the message and the tick that drains it both happen
        // at `ms`.
        fakeNow = ms;
        EXPECT_TRUE (ports->send (port, message)) << port;
        return tick();
    }

    std::vector<int> tick()
    {
        // Cleared first, so the answer holds only what this one drain invoked.
        invoked.clear();
        midi->drain();
        return invoked;
    }

    /** Teaches `command` (as tap or hold) with `messages`, each a tick of its own. */
    void learn (int command, bool hold, const std::vector<juce::MidiMessage>& messages, juce::uint32 ms = 100)
    {
        // Each message is sent 10 ms after the last, starting at ms + 10 (110, 120 with the
        // default). This is well before the 1000 ms and later times the tests play at.
        midi->learn (command, hold);

        for (const auto& m : messages)
            play (m, ms += 10);
    }

    MidiControlMap map;
    std::shared_ptr<FakeMidiControlPorts::State> ports = std::make_shared<FakeMidiControlPorts::State>();
    std::unique_ptr<MidiControl> midi;
    std::vector<int> invoked;
};

using Fired = std::vector<int>;
} // namespace

//==============================================================================
TEST (MidiLearn, TheNextLearnableMessageIsMappedAndTriggersItsCommand)
{
    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> learn;
        bool toggle;
        std::vector<juce::MidiMessage> play;
        // One list per message in `play`: what that message alone makes the control invoke.
        std::vector<Fired> expected; // per message played
    };

    const int rec = Ids::record;
    // The first case traced: the note on 60 is learnt and the note off is ignored. Playing then
    // fires on note on 60 only, not on its note off, note 61 or a velocity 0 note on. The
    // threshold cases show that 64 counts as a press and 63 does not.
    const Case cases[] = {
        { "a note acts on its note on",
          { noteOn (60), noteOff (60) },
          false,
          { noteOn (60), noteOff (60), noteOn (61), noteOn (60, 0), noteOn (60) },
          { { rec }, {}, {}, {}, { rec } } },
        { "a note on of velocity 0 is a note off, not learnt",
          { noteOn (60, 0), noteOn (62) },
          false,
          { noteOn (60), noteOn (62) },
          { {}, { rec } } },
        { "a note on another channel is another message",
          { noteOn (60) },
          false,
          { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) },
          { {} } },
        { "a momentary controller acts on press only",
          { cc (64, 127), cc (64, 0) },
          false,
          { cc (64, 127), cc (64, 0), cc (64, 100), cc (64, 63) },
          { { rec }, {}, { rec }, {} } },
        { "a controller under the threshold is not learnt",
          { cc (64, 63), cc (65, 64), cc (65, 0) },
          false,
          { cc (64, 127), cc (65, 127) },
          { {}, { rec } } },
        { "a toggle controller acts on every change and not on repeats",
          { cc (80, 127), cc (80, 0) },
          true,
          { cc (80, 127), cc (80, 127), cc (80, 0), cc (80, 0), cc (80, 127) },
          { { rec }, {}, { rec }, {}, { rec } } },
        { "a program change acts each time",
          { program (5) },
          false,
          { program (5), program (6), program (5) },
          { { rec }, {}, { rec } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.learn (rec, false, c.learn);
        // Learning ends with the first learnable message; later learn messages, such as the note
        // off, only reach the new mapping.
        EXPECT_EQ (rig.midi->getLearningCommand(), 0);
        ASSERT_EQ (rig.map.getMappings().size(), 1u);
        EXPECT_EQ (rig.map.getMappings()[0].trigger.port, footSwitch);

        // Index 0 is the single mapping this case just learnt.
        if (c.toggle)
            rig.midi->setToggle (0, true);

        // Played 50 ms apart from 1000 ms: message 0 at 1000, message 1 at 1050, and so on.
        for (size_t i = 0; i < c.play.size(); ++i)
            EXPECT_EQ (rig.play (c.play[i], 1000 + 50 * (juce::uint32) i), c.expected[i]) << "message " << i;
    }
}

TEST (MidiLearn, ATapCarriesOutTheFirstActionAndAHoldOfSixHundredMillisecondsTheSecond)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage press, release;
        juce::uint32 heldMs;
        // When false, the press and release are sent and then drained together in one tick.
        bool tickWhileHeld; // a tick comes after 600 ms while the switch is still down
        Fired atRelease, whileHeld;
    };

    const int tap = Ids::playStop, hold = Ids::returnToZero;
    // Traced with holdMs at 600: a release at 599 ms is a tap, and at 600 ms it is a hold. When a
    // tick comes while the switch is down, the hold fires at down + 600 and the release then
    // invokes nothing.
    const Case cases[] = {
        { "note tapped", noteOn (40), noteOff (40), 120, false, { tap }, {} },
        { "note released just before the hold", noteOn (40), noteOff (40), 599, false, { tap }, {} },
        { "note held, both messages in one tick", noteOn (40), noteOff (40), 600, false, { hold }, {} },
        { "note held, the hold seen while down", noteOn (40), noteOff (40), 900, true, {}, { hold } },
        { "note off as a velocity 0 note on", noteOn (40), noteOn (40, 0), 200, false, { tap }, {} },
        { "controller tapped", cc (64, 127), cc (64, 0), 80, false, { tap }, {} },
        { "controller held", cc (64, 127), cc (64, 0), 1500, true, {}, { hold } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.learn (tap, false, { c.press, c.release });
        // Teaching the same press again with hold = true adds the hold command to the existing
        // mapping rather than making a second one.
        rig.learn (hold, true, { c.press, c.release });
        ASSERT_EQ (rig.map.getMappings().size(), 1u);
        EXPECT_EQ (rig.map.getMappings()[0].tapCommand, tap);
        EXPECT_EQ (rig.map.getMappings()[0].holdCommand, hold);

        const juce::uint32 down = 5000;
        fakeNow = down;
        // No tick here: the press stays queued, so the non-ticking cases see both messages in the
        // release's tick.
        rig.ports->send (footSwitch, c.press);

        if (c.tickWhileHeld)
        {
            EXPECT_EQ (rig.tick(), Fired{}) << "the press alone does nothing yet";
            fakeNow = down + MidiControlMap::holdMs - 1;
            EXPECT_EQ (rig.tick(), Fired{});
            fakeNow = down + MidiControlMap::holdMs;
            EXPECT_EQ (rig.tick(), c.whileHeld);
        }

        EXPECT_EQ (rig.play (c.release, down + c.heldMs), c.atRelease);
    }
}

TEST (MidiLearn, AProgramChangeCannotLearnAHoldAndAHoldIsNotLearntOnAToggle)
{
    Rig rig;
    // A program change has no release, so it cannot be held. The learn stays pending and nothing
    // is mapped.
    rig.learn (Ids::faster, true, { program (3) });
    EXPECT_EQ (rig.midi->getLearningCommand(), Ids::faster) << "still waiting for a switch that can be held";
    EXPECT_TRUE (rig.map.isEmpty());

    rig.midi->cancelLearn();
    rig.learn (Ids::slower, false, { cc (70, 127), cc (70, 0) });
    rig.midi->setToggle (0, true);
    // A hold taught onto a toggle switch turns the toggle off.
    rig.learn (Ids::faster, true, { cc (70, 127) });
    EXPECT_FALSE (rig.map.getMappings()[0].toggle) << "teaching a hold makes the switch momentary again";
    EXPECT_EQ (rig.map.getMappings()[0].holdCommand, Ids::faster);
}

TEST (MidiLearn, RemovingAnActionLeavesTheOtherAndRemovingBothForgetsTheSwitch)
{
    Rig rig;
    rig.learn (Ids::playStop, false, { noteOn (50), noteOff (50) });
    rig.learn (Ids::record, true, { noteOn (50), noteOff (50) });

    // Removing the hold leaves the tap. Without a hold to wait for, the tap fires on the press and
    // the release does nothing.
    rig.midi->removeAction (0, true);
    ASSERT_EQ (rig.map.getMappings().size(), 1u);
    EXPECT_EQ (rig.play (noteOn (50), 2000), Fired{ Ids::playStop }) << "without a hold a press acts at once";
    EXPECT_EQ (rig.play (noteOff (50), 3000), Fired{});

    // With both actions gone the whole mapping is removed, and the note no longer invokes
    // anything.
    rig.midi->removeAction (0, false);
    EXPECT_TRUE (rig.map.isEmpty());
    EXPECT_EQ (rig.play (noteOn (50), 4000), Fired{});
}

TEST (MidiLearn, ALearnCanBeCancelledAndOnlyTransportCommandsAreCarriedOut)
{
    Rig rig;
    rig.midi->learn (Ids::tapTempo, false);
    rig.midi->cancelLearn();
    // After the cancel, the note is neither learnt nor carried out.
    EXPECT_EQ (rig.play (noteOn (30), 100), Fired{});
    EXPECT_TRUE (rig.map.isEmpty());

    // A settings file can name any command: only the transport's are carried out.
    rig.learn (Ids::exit, false, { noteOn (31) });
    // Even when taught, a command outside the transport's invokes nothing.
    EXPECT_EQ (rig.play (noteOn (31), 500), Fired{});
}

TEST (MidiLearn, ThePedalsEditingTrafficIsNeverLearntButItsOtherMessagesAre)
{
    // Locals are destroyed in reverse order, so the pedal, made first, is destroyed after the Rig
    // and its MIDI control.
    MidiMain pedal (nullptr); // made first: it outlives the MIDI control that listens to it
    Rig rig ({ footSwitch, "P4v MIDI 1" });
    // From here the pedal's incoming messages reach the control, which uses the port name "P4v"
    // given to its constructor.
    rig.midi->listenToPedal (&pedal);

    EXPECT_FALSE (rig.ports->isOpen ("P4v MIDI 1")) << "the pedal's port belongs to the connection code";
    EXPECT_TRUE (rig.ports->isOpen (footSwitch));

    rig.midi->learn (Ids::loopOnOff, false);

    // The pedal's parameter change, identity reply and edit buffer request; a foot switch's
    // system-exclusive message too.
    pedal.handleIncomingMidiMessage (nullptr, QelTest::sysEx ("52 00 4B 31 02 03 40"));
    pedal.handleIncomingMidiMessage (nullptr, QelTest::sysEx ("7E 00 06 02 52 4B 00 00 00 31 2E 32 00"));
    pedal.handleIncomingMidiMessage (nullptr, QelTest::sysEx ("52 00 4B 29"));
    rig.ports->send (footSwitch, QelTest::sysEx ("7D 01 02"));
    // One tick drains all four messages; the learn is still waiting afterwards.
    rig.tick();
    EXPECT_EQ (rig.midi->getLearningCommand(), Ids::loopOnOff);
    EXPECT_TRUE (rig.map.isEmpty());

    // A program change a player sends from the pedal is learnt, from the pedal's port.
    pedal.handleIncomingMidiMessage (nullptr, program (9));
    rig.tick();
    ASSERT_EQ (rig.map.getMappings().size(), 1u);
    EXPECT_EQ (rig.map.getMappings()[0].trigger.port, "P4v");

    pedal.handleIncomingMidiMessage (nullptr, program (9));
    EXPECT_EQ (rig.tick(), Fired{ Ids::loopOnOff });
    // The program change from the foot switch's port matches no mapping: a trigger includes its
    // port.
    EXPECT_EQ (rig.play (program (9), 3000), Fired{}) << "the same message from another port is another switch";
}

TEST (MidiLearn, AMappingForOnePortComesBeforeOneForAnyPort)
{
    Rig rig ({ footSwitch, "Keys MIDI 1" });
    rig.learn (Ids::playStop, false, { noteOn (60) });

    // A mapping for any port, as a settings file may hold.
    juce::XmlElement settings ("Setting");
    // An unrelated child comes first, so read must find the MidiControl element by its tag, not by
    // position.
    settings.addChildElement (new juce::XmlElement ("Other"));
    auto* control = settings.createNewChildElement (MidiControlMap::tag);
    auto* any = control->createNewChildElement (MidiControlMap::mapTag);
    any->setAttribute ("port", "");
    any->setAttribute ("kind", "note");
    any->setAttribute ("channel", 1);
    any->setAttribute ("number", 60);
    any->setAttribute ("tap", Ids::record);
    // write puts the learnt mapping into `control` beside the hand-made one. read then loads both
    // from the whole settings element.
    rig.map.write (*control);
    rig.map.read (settings);
    ASSERT_EQ (rig.map.getMappings().size(), 2u);

    // Both mappings match a note 60 on channel 1. The foot switch's own mapping wins there, and
    // the other port falls back to the empty-port one.
    EXPECT_EQ (rig.play (noteOn (60), 2000), Fired{ Ids::playStop });
    EXPECT_EQ (rig.play (noteOn (60), 2100, "Keys MIDI 1"), Fired{ Ids::record });
}

//==============================================================================
TEST (MidiControlPorts, APortPluggedInLaterIsOpenedByTheRescanAndAVanishedOneClosed)
{
    Rig rig (juce::StringArray{});
    EXPECT_TRUE (rig.midi->getOpenPorts().isEmpty());

    rig.ports->plug ("Later MIDI 1");

    // The MIDI control's own timer finds it (every MidiControl::rescanMs).
    EXPECT_TRUE (
        QelTest::AppRig::waitFor ([&] { return rig.ports->isOpen ("Later MIDI 1"); }, 4 * MidiControl::rescanMs));
    EXPECT_EQ (rig.midi->getOpenPorts(), juce::StringArray ("Later MIDI 1"));
    // `opens` counts open calls, so exactly one open was made for the new port.
    EXPECT_EQ (rig.ports->opens, 1);

    rig.midi->learn (Ids::nextLoop, false);
    // The pending learn takes this controller press, so the mapping names the later port.
    rig.play (cc (20, 127), 10, "Later MIDI 1");
    EXPECT_EQ (rig.map.getMappings()[0].trigger.port, "Later MIDI 1");

    rig.ports->unplug ("Later MIDI 1");
    // Called directly rather than waiting on the timer.
    rig.midi->rescanPorts();
    EXPECT_FALSE (rig.ports->isOpen ("Later MIDI 1"));
    EXPECT_TRUE (rig.midi->getOpenPorts().isEmpty());

    // Plugged in again: opened again, and its mapping works as before.
    rig.ports->plug ("Later MIDI 1");
    rig.midi->rescanPorts();
    // The second open is the reopen after the port came back.
    EXPECT_EQ (rig.ports->opens, 2);
    // The value 0 is a release and invokes nothing; the following press fires. The mapping is kept
    // by port name across the close and reopen.
    EXPECT_EQ (rig.play (cc (20, 0), 3000, "Later MIDI 1"), Fired{});
    EXPECT_EQ (rig.play (cc (20, 127), 3100, "Later MIDI 1"), Fired{ Ids::nextLoop });
}

TEST (MidiControlFlood, ATickActsOnABoundedShareAndDropsTheRestWithACountInTheLog)
{
    Rig rig;
    rig.learn (Ids::tapTempo, false, { noteOn (36) });
    QelTest::LogCapture log;

    const int flood = 10000;

    for (int i = 0; i < flood; ++i)
        rig.ports->send (footSwitch, i % 2 == 0 ? noteOn (36) : noteOff (36));

    fakeNow = 5000;
    // The tick acts on at most maxPerDrain messages and drops the rest. Among the messages it
    // handles, the many note ons still invoke the command only once.
    EXPECT_EQ (rig.tick(), Fired{ Ids::tapTempo }) << "a command at most once a tick";
    EXPECT_EQ (rig.midi->getDroppedCount(), flood - MidiControl::maxPerDrain);
    // The dropped messages are taken off the queue as well, and the log gets a single line with
    // their count.
    EXPECT_EQ (rig.midi->getPortQueue().waiting(), 0);
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains (juce::String (flood - MidiControl::maxPerDrain) + " MIDI messages"))
        << log.lines[0];

    // The next messages are acted on as usual.
    EXPECT_EQ (rig.play (noteOn (36), 5100), Fired{ Ids::tapTempo });
}

//==============================================================================
TEST (MidiControlSettings, MappingsSurviveARestartAndAToolSetChange)
{
    QelTest::AppRig rig;
    rig.folders.createUserFolders();
    // The port is plugged before start, so it is present when the app first looks for ports.
    rig.backend.controlPorts->plug (footSwitch);
    rig.start();

    auto& midi = rig.controller->midiControl();
    std::vector<int> invoked;
    midi.onCommand = [&invoked] (int id) { invoked.push_back (id); };
    midi.learn (Ids::record, false);
    rig.backend.controlPorts->send (footSwitch, cc (64, 127));
    // In the running app the control drains on its own timer, so the test waits instead of calling
    // drain().
    ASSERT_TRUE (rig.waitFor ([&] { return ! midi.getMap().isEmpty(); }));
    // The release is not waited for.
    rig.backend.controlPorts->send (footSwitch, cc (64, 0));

    // Written at once, not only at exit.
    EXPECT_TRUE (rig.settingFile().loadFileAsString().contains ("<MidiControl>"));

    // Another Tool Set: the mapping stays and acts.
    rig.controller->toolSets().newToolSet();
    // After the new Tool Set, the same press still invokes record.
    rig.backend.controlPorts->send (footSwitch, cc (64, 127));
    ASSERT_TRUE (rig.waitFor ([&] { return ! invoked.empty(); }));
    EXPECT_EQ (invoked, Fired{ Ids::record });

    // A restart reads it back from the settings file.
    rig.stop();
    // A fresh start has only the settings file to read the mapping from.
    rig.start();
    const auto& back = rig.controller->midiControl().getMap().getMappings();
    ASSERT_EQ (back.size(), 1u);
    EXPECT_EQ (back[0].trigger.port, footSwitch);
    EXPECT_EQ (back[0].trigger.kind, MidiTrigger::Kind::controller);
    EXPECT_EQ (back[0].trigger.number, 64);
    EXPECT_EQ (back[0].tapCommand, Ids::record);
}
