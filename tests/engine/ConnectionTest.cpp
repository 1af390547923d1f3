// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/MidiMain.h"
#include "sim/FactoryPatches.h"
#include "support/AppRig.h"
#include "support/MidiBytes.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using IC = InstController;

namespace
{
// Expected messages are kept as the hex text that QelTest::hex produces, so whole message lists
// compare as strings; the connect sequence checked throughout is editorOn, identityRequest,
// defaultEditBuffer in that order, and editorOff is what the pedal gets at shut-down.
const juce::String editorOn = "F0 52 00 4B 50 F7";
const juce::String editorOff = "F0 52 00 4B 51 F7";
const juce::String identityRequest = "F0 7E 00 06 01 F7";
// Wraps QelTest::defaultPatchEncoded between a fixed header and the closing F7, so it matches only
// while the controller still holds the default patch at connect time.
const juce::String defaultEditBuffer = juce::String ("F0 52 00 4B 28 ") + QelTest::defaultPatchEncoded + " F7";

// Builds a StringArray from a braced list so an expected message sequence can be written inline
// and compared with EXPECT_EQ; order and duplicates are kept.
juce::StringArray list (std::initializer_list<juce::String> items)
{
    juce::StringArray out;

    for (const auto& i : items)
        out.add (i);

    return out;
}

// Lists everything the simulated pedal has received since its last clearReceived, as hex strings
// in arrival order.
juce::StringArray receivedByPedal (AppRig& rig)
{
    juce::StringArray out;

    for (const auto& m : rig.pedal.getMidi().getReceived())
        out.add (QelTest::hex (m));

    return out;
}

// Counts the UpdateProj updates recorded by the fake main view; the hot-plug test treats this
// count as proof that each device change notification was handled, one update per change.
int projectUpdates (AppRig& rig)
{
    int n = 0;

    for (const auto& c : rig.ui.view->calls)
        n += (c.what == "update" && c.value == UpdateProj) ? 1 : 0;

    return n;
}

// Copies the controller's edit buffer while holding its own lock, so a poll from the test thread
// never reads it while another thread is writing it.
EditBuf controllerEditBuf (InstController& c)
{
    const juce::ScopedLock sl (c.getProject().editBuf.getLock());
    return c.getProject().editBuf;
}

/** MIDI ports made up by a test: some can be enabled, some cannot; the output may fail to open. */
struct FakePorts : MidiPorts
{
    // Shared through a shared_ptr between the test and every FakePorts the backend makes, so the
    // test can change the port list or read what was sent after the controller owns the ports.
    struct State
    {
        std::map<juce::String, bool> canEnable; // port name -> whether enabling works
        std::set<juce::String> enabled;
        // Keeps one callback per port name; a second add for the same name replaces the first.
        std::map<juce::String, juce::MidiInputCallback*> callbacks;
        juce::String defaultOutput;
        // When false, setDefaultOutput stores an empty name, so getDefaultOutput returns null as
        // if opening the output had failed.
        bool outputOpens = true;
        juce::StringArray sent;
        // Counted down by getInputNames: while it is above zero, each call returns an empty list
        // and uses one up; e.g. 3 makes the first three searches find nothing and the fourth find
        // every port.
        int unlistedSearches = 0; // the next searches of the port list find nothing (ports come up late)
    };

    explicit FakePorts (std::shared_ptr<State> s) : state (std::move (s)) {}

    juce::StringArray getInputNames() override
    {
        juce::StringArray names;

        if (state->unlistedSearches > 0)
        {
            --state->unlistedSearches;
            return names;
        }

        // Names come from a std::map, so they are listed in sorted order whether or not they can
        // be enabled.
        for (const auto& [name, ok] : state->canEnable)
            names.add (name);

        return names;
    }

    // Disabling always succeeds, even for an unknown name; enabling adds the name only if it is
    // listed and marked true, otherwise nothing happens and the caller must check isInputEnabled.
    void setInputEnabled (const juce::String& name, bool enable) override
    {
        if (! enable)
            state->enabled.erase (name);
        else if (state->canEnable.count (name) != 0 && state->canEnable[name])
            state->enabled.insert (name);
    }

    bool isInputEnabled (const juce::String& name) override { return state->enabled.count (name) != 0; }
    void addInputCallback (const juce::String& name, juce::MidiInputCallback* cb) override { state->callbacks[name] = cb; }

    // Erases every entry that points at cb, under any port name; erase returns the next iterator,
    // which keeps the loop valid while removing.
    void removeInputCallback (juce::MidiInputCallback* cb) override
    {
        for (auto it = state->callbacks.begin(); it != state->callbacks.end();)
            it = it->second == cb ? state->callbacks.erase (it) : std::next (it);
    }

    // Leaves no output open when given an empty name, and for any name while outputOpens is false.
    void setDefaultOutput (const juce::String& name) override { state->defaultOutput = state->outputOpens ? name : juce::String(); }
    // Returns the single Output member whenever a name is set; that name is not checked against
    // the port list.
    MidiOutputPort* getDefaultOutput() override { return state->defaultOutput.isNotEmpty() ? &output : nullptr; }

    struct Output : MidiOutputPort
    {
        explicit Output (State& s) : state (s) {}
        // Records each message as hex in State::sent, so tests see what reached the output
        // whichever port name was chosen.
        void sendMessageNow (const juce::MidiMessage& m) override { state.sent.add (QelTest::hex (m)); }
        State& state;
    };

    std::shared_ptr<State> state;
    // Declared after state, so state is already initialised when this member binds to *state;
    // swapping the two would dereference an empty pointer.
    Output output { *state };
};
} // namespace

//==============================================================================
TEST (DeviceConnection, PedalReceivesEditorModeIdentityAndEditBufferAtStartAndEditorModeOffAtExit)
{
    // Runs start and stop twice, because the exit messages differ with the tuner shown: the same
    // message ReqExitBypass sends then follows editorOff.
    for (bool tunerShown : { false, true })
    {
        AppRig rig;
        rig.folders.createUserFolders();
        auto& c = rig.start();

        EXPECT_EQ (receivedByPedal (rig), list ({ editorOn, identityRequest, defaultEditBuffer }));
        EXPECT_TRUE (rig.pedal.getMidi().isEditorMode());
        EXPECT_TRUE (c.getMidiMain()->hasMidiOutput());
        // No pauses means the port search bound the pedal at its first try.
        EXPECT_TRUE (rig.backend.getPauses().empty()) << "found at the first try";
        EXPECT_TRUE (AppRig::waitFor ([&c] { return c.getMidiMain()->getVersion().text == "1.10"; }))
            << "the pedal's identity reply came back";

        c.setTunerVisible (tunerShown);
        // Cleared before stopping so that only the shut-down messages are compared.
        rig.pedal.getMidi().clearReceived();
        rig.stop();

        const auto atExit = receivedByPedal (rig);
        EXPECT_EQ (atExit, tunerShown ? list ({ editorOff, "B0 4B 00" }) : juce::StringArray (editorOff));
        EXPECT_FALSE (rig.pedal.getMidi().isEditorMode());
        // logMidiInit is written only when the port search gives up, as the PortSearch test shows,
        // so it must be absent here.
        EXPECT_FALSE (rig.logText().contains (IC::logMidiInit));
    }
}

TEST (DeviceConnection, DirectCallsReachThePedal)
{
    AppRig rig;
    rig.folders.createUserFolders();
    rig.start();
    auto& pedal = rig.pedal.getMidi();

    PrmChg change { 5, 3, 1200 };
    EditBuf buffer;
    buffer.setName ("Direct");
    buffer.setPrm (2, 1, 9);
    PatchDumpData dump;
    dump.number = 12;
    dump.buf = buffer;

    // code is the controller call, a its integer argument and p its pointer argument.
    struct Case
    {
        int code, a;
        void* p;
        const char* lastSent; // empty: checked below instead
    };

    // Run in order: StartAllDump, DumpOnePatch and SendEndOfData frame the write of patch 12, and
    // ReqExitBypass after ReqEnterBypass leaves the pedal out of bypass, which the checks after
    // the loop rely on.
    const Case cases[] = {
        { IC::SendPrmChg, 0, &change, "F0 52 00 4B 31 05 03 30 09 F7" },
        { IC::SendEditBuf, 0, &buffer, "" },
        { IC::ReqIdentity, 0, nullptr, "F0 7E 00 06 01 F7" },
        { IC::StartAllDump, 0, nullptr, "F0 52 00 4B 05 F7" },
        { IC::DumpOnePatch, 0, &dump, "" },
        { IC::SendEndOfData, 0, nullptr, "F0 52 00 4B 04 F7" },
        { IC::ReqPatchDataInfo, 0, nullptr, "F0 52 00 4B 07 F7" },
        { IC::ReqOnePatch, 200, nullptr, "F0 52 00 4B 09 48 01 F7" },
        { IC::ReqEditBuf, 0, nullptr, "F0 52 00 4B 29 F7" },
        { IC::ReqEnterBypass, 0, nullptr, "B0 4B 7F" },
        { IC::ReqExitBypass, 0, nullptr, "B0 4B 00" },
    };

    for (const auto& c : cases)
    {
        // Every one of these calls answers -1.
        EXPECT_EQ (rig.call (c.code, c.a, c.p), -1) << c.code;

        if (juce::String (c.lastSent).isNotEmpty())
        {
            EXPECT_EQ (receivedByPedal (rig).strings.getLast(), c.lastSent) << c.code;
        }

        if (c.code == IC::SendPrmChg)
        {
            EXPECT_EQ (pedal.getPrm (5, 3), 1200);
        }

        if (c.code == IC::ReqEnterBypass)
        {
            EXPECT_TRUE (pedal.isBypassed());
        }
    }

    // SendEditBuf and DumpOnePatch have no fixed expected bytes, so their effect is checked in the
    // pedal's state instead.
    EXPECT_EQ (pedal.getEditBuf(), buffer);
    EXPECT_EQ (pedal.getStoredPatch (12), buffer) << "written inside the start and end of the write";
    EXPECT_FALSE (pedal.isBypassed());
    // IsDeviceAttached answers -1 while the pedal is attached and 0 when it is not.
    EXPECT_EQ (rig.call (IC::IsDeviceAttached), -1);
}

TEST (DeviceConnection, EditsOnThePedalReachTheToolSetsEditBuffer)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    auto& pedal = rig.pedal.getMidi();

    // Polled with waitFor because messages from the pedal reach the controller's edit buffer
    // asynchronously.
    pedal.turnKnob (3, 2, 50);
    EXPECT_TRUE (AppRig::waitFor ([&c] { return controllerEditBuf (c).getPrm (3, 2) == 50; }));

    pedal.selectPatch (10);
    EXPECT_TRUE (AppRig::waitFor ([&c] { return controllerEditBuf (c) == Sim::factoryPatches()[10].buf; }))
        << "the whole patch, name included";

    // The main view hears of both after the edit buffer holds them.
    EXPECT_TRUE (AppRig::waitFor (
        [&rig]
        { return rig.ui.view->midiKinds[K390::RecvPrmChg] >= 1 && rig.ui.view->midiKinds[K390::RecvEditBuf] >= 1; }));
}

//==============================================================================
TEST (DeviceConnection, PortSearch)
{
    struct Case
    {
        const char* what;
        std::map<juce::String, bool> ports; // name -> can be enabled
        bool outputOpens;
        // An empty bound means the search should fail and leave no output.
        const char* bound; // empty: the search fails
    };

    const Case cases[] = {
        { "found by name in any letter case", { { "Midi Through Port-0", true }, { "USB p4v midi 2", true } }, true, "USB p4v midi 2" },
        { "a port that cannot be enabled is skipped", { { "A P4V dead", false }, { "B P4v MIDI 1", true } }, true, "B P4v MIDI 1" },
        { "the exact name first", { { "P4v", true }, { "P4v MIDI 1", true } }, true, "P4v" },
        { "no port of the pedal", { { "Midi Through Port-0", true } }, true, "" },
        { "no output comes up", { { "P4v MIDI 1", true } }, false, "" },
    };

    for (const auto& c : cases)
    {
        AppRig rig;
        rig.folders.createUserFolders();
        // A fresh state for each case, so enabled ports and sent messages do not carry over.
        auto state = std::make_shared<FakePorts::State>();
        state->canEnable = c.ports;
        state->outputOpens = c.outputOpens;
        // Every port object the backend makes during this rig's life works on this same state.
        rig.backend.makePorts = [state] { return std::make_unique<FakePorts> (state); };

        auto& controller = rig.start();
        const juce::String bound (c.bound);

        if (bound.isNotEmpty())
        {
            // Only the chosen port stays enabled; any other port the search enabled while trying
            // was disabled again.
            EXPECT_EQ (state->enabled, std::set<juce::String> { bound }) << c.what << ": others disabled again";
            ASSERT_EQ (state->callbacks.count (bound), 1u) << c.what;
            EXPECT_EQ (state->callbacks[bound], controller.getMidiMain());
            EXPECT_EQ (state->defaultOutput, bound);
            EXPECT_EQ (state->sent, list ({ editorOn, identityRequest, defaultEditBuffer })) << c.what;
            EXPECT_TRUE (rig.backend.getPauses().empty());
            EXPECT_FALSE (rig.logText().contains (IC::logMidiInit));
        }
        else
        {
            EXPECT_FALSE (controller.getMidiMain()->hasMidiOutput()) << c.what;
            EXPECT_TRUE (state->sent.isEmpty());
            // A failed search makes ten tries with nine 200 ms pauses between them and logs
            // logMidiInit, yet the audio device is still opened.
            EXPECT_EQ (rig.backend.getPauses(), std::vector<int> (9, 200)) << c.what << ": ten tries, 200 ms apart";
            EXPECT_TRUE (rig.logText().contains (IC::logMidiInit)) << c.what;
            EXPECT_TRUE (DspMain::s_isConnected.load()) << "the audio is open all the same";
        }

        rig.stop();

        // Shut-down: the callback removed, the pedal's input disabled, the output closed.
        EXPECT_TRUE (state->callbacks.empty()) << c.what;
        EXPECT_TRUE (state->defaultOutput.isEmpty());

        // Ports of other devices may stay enabled; only names containing P4v, in any case, must be
        // disabled.
        for (const auto& name : state->enabled)
            EXPECT_FALSE (name.containsIgnoreCase ("P4v")) << c.what << ": " << name << " still enabled";
    }
}

//==============================================================================
TEST (DeviceConnection, HotPlugFollowsThePedal)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    // Cleared so the first step sees only what is sent after the unplug.
    rig.pedal.getMidi().clearReceived();

    struct Step
    {
        const char* what;
        std::function<void (Sim::SimPedal&)> act;
        bool attached;
        int updates; // project section updates posted so far
        std::vector<int> pauses;
        juce::StringArray pedalReceived;
    };

    // Steps run in order on the same rig, so updates are running totals, 1, 2 and 3, rather than
    // per-step counts.
    const std::vector<Step> steps = {
        { "unplugged", [] (Sim::SimPedal& p) { p.unplug(); }, false, 1, {}, {} },
        { "plugged in again", [] (Sim::SimPedal& p) { p.plug(); }, true, 2, { 1000 }, { editorOn, identityRequest, defaultEditBuffer } },
        // Another device with the pedal's identity changes nothing; the unplugging after it is
        // handled after it, so its update shows that the notification was handled.
        { "another device, then unplugged",
          [] (Sim::SimPedal& p)
          {
              p.announceOtherDevice();
              p.unplug();
          },
          false, 3, {}, {} },
    };

    for (const auto& s : steps)
    {
        rig.backend.clearPauses();
        rig.pedal.getMidi().clearReceived();
        s.act (rig.pedal);

        // Waits until the count reaches the target, then pumps 30 more so a duplicate update would
        // have time to show and fail the equality check.
        ASSERT_TRUE (AppRig::waitFor ([&] { return projectUpdates (rig) >= s.updates; })) << s.what;
        AppRig::pump (30);
        EXPECT_EQ (projectUpdates (rig), s.updates) << s.what << ": one device change each";
        EXPECT_EQ (c.isPedalAttached(), s.attached) << s.what;
        EXPECT_EQ (rig.call (IC::IsDeviceAttached), s.attached ? -1 : 0);
        EXPECT_EQ (DspMain::s_isConnected.load(), s.attached) << s.what;
        EXPECT_EQ (c.getMidiMain()->hasMidiOutput(), s.attached) << s.what;
        EXPECT_EQ (c.pedal().getAudioDeviceManager().getCurrentAudioDevice() != nullptr, s.attached) << s.what;
        EXPECT_EQ (rig.backend.getPauses(), s.pauses) << s.what;
        EXPECT_EQ (receivedByPedal (rig), s.pedalReceived) << s.what;
    }

    // step returns 0 because no audio blocks run while the pedal is unplugged.
    EXPECT_EQ (rig.step(), 0) << "no audio while unplugged";
    EXPECT_FALSE (rig.logText().contains (IC::logMidiInit));
    EXPECT_FALSE (rig.logText().contains (IC::logAudioInit));
}

// After an attach the MIDI ports may come up later than the audio device: the search's pauses
// are spent on the hot-plug watcher's thread, and the message thread only makes the tries.
TEST (DeviceConnection, AfterAnAttachTheMidiSearchPausesOnTheWatcherThreadNotTheMessageThread)
{
    struct Case
    {
        const char* what;
        int unlistedSearches;
        std::vector<int> pauses;
        bool bound;
    };

    // With 3 empty searches: the attach pause, then three 200 ms pauses between four tries, bound
    // at the fourth; with 1000: the attach pause and nine 200 ms pauses over ten tries, then
    // logMidiInit.
    const Case cases[] = {
        { "the ports come up at the fourth try", 3, { PedalLink::attachPauseMs, 200, 200, 200 }, true },
        { "the ports never come up", 1000, { PedalLink::attachPauseMs, 200, 200, 200, 200, 200, 200, 200, 200, 200 }, false },
    };

    for (const auto& c : cases)
    {
        AppRig rig;
        rig.folders.createUserFolders();
        auto state = std::make_shared<FakePorts::State>();
        state->canEnable = { { "P4v MIDI 1", true } };
        rig.backend.makePorts = [state] { return std::make_unique<FakePorts> (state); };
        // Atomic because onPause runs on whichever thread makes the pause.
        std::atomic<int> pausesOnTheMessageThread{ 0 };
        rig.backend.onPause = [&pausesOnTheMessageThread] (int, juce::WaitableEvent&)
        {
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++pausesOnTheMessageThread;
        };

        auto& controller = rig.start();
        ASSERT_TRUE (controller.getMidiMain()->hasMidiOutput()) << c.what;

        rig.pedal.unplug();
        ASSERT_TRUE (AppRig::waitFor ([&controller] { return ! controller.getMidiMain()->hasMidiOutput(); })) << c.what;
        // Set after the unplug has been handled and before the plug, so only the searches made
        // after the attach find empty lists; pauses and sent messages are cleared for the same
        // reason.
        state->unlistedSearches = c.unlistedSearches;
        state->sent.clear();
        rig.backend.clearPauses();
        rig.pedal.plug();

        ASSERT_TRUE (AppRig::waitFor (
            [&]
            {
                // Done once the pauses match and the audio is up and the search has either bound a
                // port or logged its failure.
                return rig.backend.getPauses() == c.pauses && DspMain::s_isConnected.load()
                       && (controller.getMidiMain()->hasMidiOutput() || rig.logText().contains (IC::logMidiInit));
            }))
            << c.what;
        AppRig::pump (30);

        EXPECT_EQ (pausesOnTheMessageThread.load(), 0) << c.what;
        EXPECT_EQ (rig.backend.getPauses(), c.pauses) << c.what;
        EXPECT_EQ (controller.getMidiMain()->hasMidiOutput(), c.bound) << c.what;
        EXPECT_EQ (state->sent, c.bound ? list ({ editorOn, identityRequest, defaultEditBuffer }) : juce::StringArray())
            << c.what;
        EXPECT_EQ (rig.logText().contains (IC::logMidiInit), ! c.bound) << c.what;
        EXPECT_TRUE (DspMain::s_isConnected.load()) << c.what << ": the audio came up with the first try";
        rig.stop();
    }
}

TEST (DeviceConnection, APedalPluggedInDuringStartUpIsConnected)
{
    AppRig rig;
    rig.folders.createUserFolders();
    // Unplugged before start so the start-up presence test finds no pedal.
    rig.pedal.unplug();

    // After the presence test, before the watcher exists: no notification reaches anyone.
    rig.ui.onCreateMainView = [&rig] (K390::InstController&) { rig.pedal.plug(); };
    auto& c = rig.start();

    ASSERT_TRUE (AppRig::waitFor ([&c] { return DspMain::s_isConnected.load() && c.getMidiMain()->hasMidiOutput(); }));
    EXPECT_TRUE (c.isPedalAttached());
    EXPECT_EQ (receivedByPedal (rig), list ({ editorOn, identityRequest, defaultEditBuffer }));
    // The connection is still made, after a single attach pause.
    EXPECT_EQ (rig.backend.getPauses(), std::vector<int> { PedalLink::attachPauseMs });
}

TEST (DeviceConnection, AConnectionStillQueuedAtExitIsDropped)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();

    // Unplugged and plugged again: the watcher hands both changes to the message thread, which
    // does not run them before the application quits.
    juce::WaitableEvent attachPaused;
    // Signals once the watcher has reached the attach pause, which shows the plug is being
    // handled.
    rig.backend.onPause = [&attachPaused] (int ms, juce::WaitableEvent&)
    {
        if (ms == PedalLink::attachPauseMs)
            attachPaused.signal();
    };

    rig.pedal.unplug();

    // Waits up to about a second, 500 times 2 ms, for the unplug to be noticed.
    for (int i = 0; i < 500 && c.isPedalAttached(); ++i)
        juce::Thread::sleep (2);

    rig.pedal.plug();
    ASSERT_TRUE (attachPaused.wait (5000));
    // Gives the watcher a moment to hand the attach to the message thread before stopping.
    juce::Thread::sleep (20);
    rig.pedal.getMidi().clearReceived();

    rig.stop();
    // Pumps after stop so anything still queued gets its chance to run; the checks below show the
    // queued connection sent nothing.
    AppRig::pump (50);

    EXPECT_FALSE (receivedByPedal (rig).contains (editorOn));
    EXPECT_FALSE (rig.pedal.getMidi().isEditorMode());
}

TEST (DeviceConnection, ShutDownEndsThePauseAfterAnAttachAtOnce)
{
    AppRig rig;
    rig.folders.createUserFolders();
    // Holds the attach pause until its wake-up event is signalled, for up to 60 s, so shut-down
    // has to end it.
    rig.backend.onPause = [] (int ms, juce::WaitableEvent& wakeUp)
    {
        if (ms == PedalLink::attachPauseMs)
            wakeUp.wait (60000); // far longer than the watcher is waited for
    };

    rig.pedal.unplug();
    rig.start();
    rig.pedal.plug();
    ASSERT_TRUE (AppRig::waitFor ([&rig] { return rig.backend.getPauses() == std::vector<int> { PedalLink::attachPauseMs }; }));

    rig.stop();

    // These log texts would show that the watcher thread was not done in time.
    EXPECT_FALSE (rig.logText().contains ("still connecting")) << "the watcher ended within its time";
    EXPECT_FALSE (rig.logText().contains ("killing thread"));
    EXPECT_TRUE (rig.pedal.getMidi().getReceived().empty()) << "no connection was made after shut-down began";
}

//==============================================================================
namespace
{
// Counts non-hidden entries in a folder; used on /proc, where each fd or task entry is one
// descriptor or thread.
int countEntries (const char* folder)
{
    return juce::File (folder).getNumberOfChildFiles (
        juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
}

// Reads each thread's name from the comm file in its /proc/self/task entry.
juce::StringArray threadNames()
{
    juce::StringArray names;

    for (const auto& task :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        names.add (task.getFile().getChildFile ("comm").loadFileAsString().trim());

    return names;
}
} // namespace

TEST (DeviceConnection, AHundredReplugsLeaveNoThreadOrDescriptorBehindAndThreadsAreNamed)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();

    auto replug = [&rig, &c]
    {
        rig.pedal.unplug();
        ASSERT_TRUE (
            AppRig::waitFor ([&c] { return !DspMain::s_isConnected.load() && !c.getMidiMain()->hasMidiOutput(); }));
        rig.pedal.plug();
        ASSERT_TRUE (
            AppRig::waitFor ([&c] { return DspMain::s_isConnected.load() && c.getMidiMain()->hasMidiOutput(); }));
    };

    // Counts are taken after one full cycle, so anything created once and kept for later is
    // already in the baseline.
    replug(); // the first cycle may start what the framework keeps for later
    const int descriptors = countEntries ("/proc/self/fd");
    const int threads = countEntries ("/proc/self/task");

    for (int i = 0; i < 100; ++i)
        replug();

    // No growth (a thread that was still finishing its own work at the first count, such as the
    // module loader's scan, may have ended since).
    AppRig::pump (50);
    // Less-or-equal rather than equal, since a thread counted at the baseline may have finished
    // since.
    EXPECT_LE (countEntries ("/proc/self/fd"), descriptors);
    EXPECT_LE (countEntries ("/proc/self/task"), threads);

    // Each of the application's threads shows its own short name to the system.
    const auto names = threadNames();
    EXPECT_TRUE (names.contains ("qel-hotplug")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("qel-sim-midi")) << names.joinIntoString (", ");
}
