// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The rhythm and recorder panels on the real engine, driven through their components with the
// simulated pedal on the stepped clock: a jam built from the add strip records the guitar between
// clicks of play, record and stop (the take holds exactly the guitar's samples); the recorder
// panel's speed slider, punch and loop toggles, snapping and enables; a Shift-drag; and a jam
// saved and opened again. The rhythm instrument is absent here, so these also show a rhythm
// machine without its instrument working silently.

#include "audio/DspLoader.h"
#include "audio/DspMain.h"
#include "audio/Recorder.h"
#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "gui/jam/RecorderPracticeMenu.h"
#include "gui/recorder/RecorderUI.h"
#include "gui/rhythmer/RhythmerUI.h"
#include "gui/SectionJam.h"
#include "main/CommandIds.h"
#include "support/AudioFixtures.h"
#include "support/GuiRig.h"
#include "support/RepaintCounter.h"
#include "support/ScriptedDialogs.h"
#include "support/SmfBytes.h"
#include "support/RhythmFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace K390;
using QelTest::AppRig;
using QelTest::GuiRig;
using IC = InstController;

namespace
{
PlayState& shared() { return Synchronizer::getInstance()->getState(); }

juce::MouseEvent mouseAt (juce::Component& c, int x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Point<float> at ((float) x, (float) c.getHeight() / 2.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
}

/** Presses at `from`, drags to `to` and releases, as the mouse would. */
void drag (juce::Component& c, int from, int to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (mouseAt (c, from, mods));
    c.mouseDrag (mouseAt (c, to, mods));
    c.mouseUp (mouseAt (c, to, mods));
}

/** Drags the knob of `s` (knob `knobWidth` wide) to where a plain drag gives `target`. */
void slideTo (SliderEx& s, juce::int64 target, int knobWidth)
{
    const juce::int64 travel = s.getWidth() - knobWidth, max = s.getMaximum();
    const int from = SliderEx::knobX (s.getWidth(), knobWidth, s.getValue(), max) + knobWidth / 2;
    const int to = (int) ((target * travel + max - 1) / max) + knobWidth / 2;
    drag (s, from, to);
}

/** The application with its main window's component, the simulated pedal (stepped clock) with a
    guitar playing, one song of one 4/4 bar at 120 BPM in the presets and no rhythm instrument,
    and an empty jam in a saved Tool Set "Jam". */
struct PanelRig
{
    PanelRig()
    {
        rig.folders.createUserFolders();
        const auto bar = QelTest::SmfBytes::file (
            { QelTest::SmfBytes::event (0, { 0x99, 36, 100 }), QelTest::SmfBytes::event (480, { 0x89, 36, 0 }),
              QelTest::SmfBytes::event (1440, { 0x99, 38, 100 }), QelTest::SmfBytes::endOfTrack() });

        for (const auto& contents : { rig.folders.contents(), rig.folders.userRoot() })
            QelTest::OneBarSong { .midi = bar, .extra = "<DispChord>E.......A.......</DispChord>" }.writeInto (contents);

        // Both modules, so that slowed playback is possible.
        for (auto name : { "Rivizadoduv.qel", "Dadori_Rovur.qel" })
            juce::File (QEL_TEST_SHARE_DIR)
                .getChildFile ("resources")
                .getChildFile (name)
                .copyFileTo (contents().getChildFile ("resources").getChildFile (name));

        rig.pedal.setLatencies (64, 64);
        guitar (rig.pedal);
        start();
    }

    ~PanelRig()
    {
        shared().StopImmediately();
        AppRig::pump (10);
    }

    static void guitar (Sim::SimPedal& pedal)
    {
        pedal.setGuitarPitches ({ 440.0, 330.0 });
        pedal.setGuitarPluckInterval (0.7);
        pedal.setGuitarLevel (0.5f);
    }

    /** Starts the application; the first time, empties the jam and saves it as "Jam". */
    void start()
    {
        rig.start();

        if (! folder().isDirectory())
        {
            while (rig.controller->DirectCall (IC::RemoveJamItem, PlayableItem::RecorderItem, 0, 0, nullptr) != 0)
            {
            }

            EXPECT_TRUE (rig.controller->toolSets().saveInto (folder().getFullPathName()));
        }

        section().UpdateAndDrawReq();
        AppRig::pump (20);
    }

    juce::File folder() const { return rig.folders.userFolder ("toolsets").getChildFile ("Jam"); }
    SectionJam& section() { return rig.main().getJamSection(); }

    void pressAdder (int x)
    {
        auto& adder = section().getAdder();
        adder.mouseDown (mouseAt (adder, x));
        AppRig::pump (30);
    }

    RhythmerUI& rhythmPanel() { return *dynamic_cast<RhythmerUI*> (section().getPanels()[0].get()); }

    RecorderUI& recorderPanel (int i)
    {
        const bool rhythm = dynamic_cast<RhythmerUI*> (section().getPanels()[0].get()) != nullptr;
        return *dynamic_cast<RecorderUI*> (section().getPanels()[i + (rhythm ? 1 : 0)].get());
    }

    Rhythmer& rhythmer() { return *rhythmPanel().getRhythmer(); }

    void click (juce::Button& b)
    {
        b.triggerClick();
        AppRig::pump (20);
    }

    /** Does `action` while another thread runs the audio blocks, as the device would: for
        transport commands that wait for the audio thread (stop, zero). The blocks stop once
        `settled`. */
    template <typename Action, typename Condition>
    void whileAudioRuns (Action action, Condition settled)
    {
        std::atomic<bool> done{ false };
        std::thread audio (
            [&]
            {
                while (! done)
                {
                    rig.pedal.stepAudio (1);
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                }
            });

        action();
        AppRig::waitFor (settled, 3000);
        done = true;
        audio.join();
        AppRig::pump (20);
    }

    template <typename Condition>
    void clickWhileAudioRuns (juce::Button& b, Condition settled)
    {
        whileAudioRuns ([&b] { b.triggerClick(); }, settled);
    }

    /** Runs audio blocks worth `seconds`, letting the panels' timers run in between. */
    void play (double seconds)
    {
        const int blocks = (int) (seconds * 44100.0 / DspMain::s_blockSize.load());

        for (int b = 0; b < blocks; ++b)
        {
            rig.pedal.stepAudio (1);

            if (b % 8 == 0)
                AppRig::pump (1);
        }
    }

    /** A jam of a rhythm machine and `recorders` recorders, added from the strip. */
    void addJam (int recorders)
    {
        pressAdder (100);

        for (int i = 0; i < recorders; ++i)
            pressAdder (300);
    }

    /** The take's region `index` of `recorder`, decoded (left channel). */
    static std::vector<float> region (Recorder& recorder, int index = 0)
    {
        const auto& take = recorder.getStatus().currentTake;
        const WaveFile reader (juce::File (recorder.getDataFolder()).getChildFile (take[index]->fileName));
        std::vector<float> left ((size_t) reader.getLength()), right ((size_t) reader.getLength());
        float* out[2] = { left.data(), right.data() };
        reader.processPlay (0, out, 0, (int) left.size());
        return left;
    }

    juce::File contents() const { return rig.folders.contents(); }

    /** The module loader looks for modules in this test's folders, and none stays loaded. */
    struct FreshLoader
    {
        FreshLoader() { DspLoader::deleteInstance(); }
        ~FreshLoader() { DspLoader::deleteInstance(); }
    } loader;

    GuiRig rig;
};
} // namespace

//==============================================================================
TEST (JamPanels, PlayRecordAndStopClickedOnThePanelsRecordTheGuitarSampleForSample)
{
    PanelRig jam;
    jam.addJam (2);
    ASSERT_EQ (jam.section().getPanels().size(), 3);
    auto& rhythmPanel = jam.rhythmPanel();
    auto& recorderPanel = jam.recorderPanel (0);
    auto& recorder = *recorderPanel.getRecorder();
    EXPECT_EQ (rhythmPanel.getSongName().getText(), "[  Eight  ]");

    // Without its instrument the rhythm machine has no voices to offer, and plays silently.
    EXPECT_FALSE (jam.rhythmer().hasDrumInstance());
    EXPECT_EQ (rhythmPanel.getBassVoiceMenu().getNumItems(), 0);
    EXPECT_EQ (rhythmPanel.getDrumKitMenu().getNumItems(), 0);

    jam.click (recorderPanel.getButton ("Rec"));
    EXPECT_EQ (recorder.getRecordingState(), Recorder::Armed);
    EXPECT_TRUE (recorderPanel.getButton ("Rec").getToggleState());

    const auto blocksBefore = jam.rig.pedal.getBlocksRendered();
    jam.click (rhythmPanel.getPlayButton());
    jam.play (2.0);
    const auto blocksPlayed = jam.rig.pedal.getBlocksRendered() - blocksBefore;
    EXPECT_EQ (recorder.getRecordingState(), Recorder::Recording);

    // The read-outs follow the transport: two seconds are bar 2, beat 1 at 120 BPM.
    AppRig::pump (150);
    EXPECT_EQ (rhythmPanel.getPlayTime().getTime() / 100, 1) << "1.99 s shows as 1 s and its hundredths";
    EXPECT_EQ (rhythmPanel.getBBT().getText(), "1-4");
    EXPECT_TRUE (rhythmPanel.getPlayButton().getToggleState());
    EXPECT_FALSE (rhythmPanel.getPowerButton().isEnabled()) << "no switching off while playing";
    EXPECT_EQ (recorderPanel.getMode(), RecorderLogic::Playing);
    EXPECT_EQ (jam.rig.pedal.getLastOutput().getMagnitude (0, 0, jam.rig.pedal.getLastOutput().getNumSamples()), 0.0f)
        << "nothing sounds while the only track records";

    // Stop: the transport halts and returns to zero, the recording becomes the take, and the
    // punch-out releases the panel's record button.
    jam.clickWhileAudioRuns (rhythmPanel.getStopButton(),
                             [] { return shared().isStopped() && shared().getPosition() == 0; });
    ASSERT_TRUE (AppRig::waitFor ([&] { return recorder.getStatus().currentTake.size() == 1; }));
    AppRig::pump (100);
    EXPECT_EQ (recorder.getRecordingState(), Recorder::Idle);
    EXPECT_FALSE (recorderPanel.getButton ("Rec").getToggleState());
    EXPECT_FALSE (rhythmPanel.getPlayButton().getToggleState());
    EXPECT_EQ (shared().getPosition(), 0u);
    EXPECT_EQ (jam.recorderPanel (1).getRecorder()->getStatus().currentTake.size(), 0u)
        << "the other track was not armed";

    // The take is the guitar as the pedal delivered it: every sample the input's at one fixed
    // offset (the device's round trip), from the transport's first block on, to the 16 bits of
    // the file.
    const auto take = PanelRig::region (recorder);
    const int blockSize = DspMain::s_blockSize.load();
    ASSERT_GT (take.size(), (size_t) blockSize);
    EXPECT_LE ((juce::int64) take.size(), (jam.rig.pedal.getBlocksRendered() - blocksBefore) * blockSize);
    EXPECT_GE ((juce::int64) take.size(), (blocksPlayed - 1) * blockSize - 128);

    Sim::SimPedal reference (Sim::SimPedal::AudioClock::stepped);
    PanelRig::guitar (reference);
    const auto rendered = (size_t) jam.rig.pedal.getBlocksRendered() * (size_t) blockSize;
    std::vector<float> input (rendered), right ((size_t) blockSize);

    for (size_t at = 0; at < rendered; at += (size_t) blockSize)
        reference.renderInput (input.data() + at, right.data(), blockSize);

    auto matches = [&] (size_t offset, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (std::abs (take[i] - input[offset + i]) > 1.0f / 32768.0f)
                return false;

        return true;
    };

    size_t offset = 0;

    while (offset + take.size() <= input.size() && ! matches (offset, 64))
        ++offset;

    ASSERT_LE (offset + take.size(), input.size()) << "the take's start is found in the guitar's input";
    EXPECT_TRUE (matches (offset, take.size())) << "at offset " << offset;
    EXPECT_GE (offset, (size_t) (blocksBefore * blockSize)) << "nothing from before play was clicked";
    EXPECT_GT (*std::max_element (take.begin(), take.end()), 0.1f);
    EXPECT_TRUE (recorderPanel.getButton ("TakePrev").isEnabled()) << "the empty take before it can come back";
}

TEST (JamPanels, TheRecorderPanelRefusesSpeedChangesAcrossNormalSpeedWhilePlaying)
{
    PanelRig jam;
    jam.addJam (1);
    auto& panel = jam.recorderPanel (0);
    auto& recorder = *panel.getRecorder();
    auto& speed = panel.getSpeedSlider();
    const int knob = 7;

    auto startPlaying = [&]
    {
        jam.click (panel.getButton ("Play"));
        jam.play (0.2);
        panel.UpdateAndDrawReq();
        panel.UpdateAndDrawReq();
        ASSERT_EQ (panel.getMode(), RecorderLogic::Playing);
        ASSERT_TRUE (speed.isEnabled());
    };
    auto stopPlaying = [&]
    { jam.clickWhileAudioRuns (panel.getButton ("Stop"), [&] { return recorder.getCurrentState()->isStopped(); }); };

    // A take of a second, recorded from the panel.
    jam.click (panel.getButton ("Rec"));
    jam.click (panel.getButton ("Play"));
    jam.play (1.0);
    stopPlaying();
    ASSERT_TRUE (AppRig::waitFor ([&] { return recorder.getStatus().currentTake.size() == 1; }));

    // Playing at normal speed: slowing down is refused, and the slider returns.
    const int normal = RecorderLogic::speedSteps, at80 = RecorderLogic::stepForSpeed (80),
              at70 = RecorderLogic::stepForSpeed (70);
    ASSERT_EQ (RecorderLogic::speedForStep (at80), 80);
    startPlaying();
    slideTo (speed, at80, knob);
    EXPECT_EQ (RecorderLogic::stepForSpeed (recorder.getStatus().speed), normal);
    EXPECT_EQ (speed.getValue(), normal);
    stopPlaying();

    // Stopped: it is allowed, and disarms the track first.
    jam.click (panel.getButton ("Rec"));
    ASSERT_EQ (recorder.getRecordingState(), Recorder::Armed);
    slideTo (speed, at80, knob);
    EXPECT_EQ (recorder.getStatus().speed, 80);
    EXPECT_EQ (recorder.getRecordingState(), Recorder::Idle);
    EXPECT_FALSE (panel.getButton ("Rec").getToggleState());
    panel.UpdateAndDrawReq();
    panel.UpdateAndDrawReq();
    EXPECT_EQ (panel.getSpeedLabel().getText(), "80 %");

    // Playing slowed: a step within the slowed speeds is taken, back to normal is refused.
    startPlaying();
    slideTo (speed, at70, knob);
    EXPECT_EQ (recorder.getStatus().speed, 70);
    slideTo (speed, normal, knob);
    EXPECT_EQ (recorder.getStatus().speed, 70);
    EXPECT_EQ (speed.getValue(), at70);
    stopPlaying();
}

TEST (JamPanels, TransportCommandsActOnThePanelTheyBelongTo)
{
    PanelRig jam;
    jam.addJam (2);
    auto& section = jam.section();
    auto& first = *jam.recorderPanel (0).getRecorder();
    auto& second = *jam.recorderPanel (1).getRecorder();
    auto& rhythmer = jam.rhythmer();
    const int tempo = rhythmer.getSong().bpm;

    // A command clicks the panel's button as the mouse would (the click arrives as a message).
    auto perform = [&] (int id)
    {
        const bool taken = section.performTransport (id);
        AppRig::pump (20);
        return taken;
    };

    // Nothing selected: speed is the rhythm machine's tempo, the loop the first recorder's.
    EXPECT_TRUE (perform (CommandIds::slower));
    EXPECT_EQ (rhythmer.getSong().bpm, tempo - 5);
    EXPECT_TRUE (perform (CommandIds::loopOnOff));
    EXPECT_TRUE (first.getStatus().loop.on);
    EXPECT_FALSE (second.getStatus().loop.on);

    // The second recorder selected (outlined): the record, loop and speed keys go to it.
    section.selectPanel (&jam.recorderPanel (1));
    EXPECT_TRUE (jam.recorderPanel (1).isSelected());
    EXPECT_FALSE (jam.recorderPanel (0).isSelected());
    EXPECT_TRUE (perform (CommandIds::slower));
    EXPECT_EQ (second.getStatus().speed, 95);
    EXPECT_EQ (rhythmer.getSong().bpm, tempo - 5) << "the tempo stays";
    EXPECT_TRUE (perform (CommandIds::faster));
    EXPECT_TRUE (RecorderLogic::isNormalSpeed (second.getStatus().speed));

    // A and B at the play position turn the loop on; B before A moves A back to the start.
    shared().Jump (44100);
    EXPECT_TRUE (perform (CommandIds::setLoopStart));
    EXPECT_TRUE (second.getStatus().loop.on);
    EXPECT_EQ (second.getStatus().loop.start, 44100u);
    EXPECT_GT (second.getStatus().loop.end, 44100u);
    shared().Jump (88200);
    EXPECT_TRUE (perform (CommandIds::setLoopEnd));
    EXPECT_EQ (second.getStatus().loop.end, 88200u);
    shared().Jump (22050);
    EXPECT_TRUE (perform (CommandIds::setLoopEnd));
    EXPECT_EQ (second.getStatus().loop.start, 0u);
    EXPECT_EQ (second.getStatus().loop.end, 22050u);

    // The named loops, in turn either way, round the list.
    EXPECT_FALSE (perform (CommandIds::nextLoop)) << "no named loops yet";
    ASSERT_EQ (second.addNamedLoop ("Intro"), 0);
    second.setLoopRange ({ 100000, 200000, true });
    ASSERT_EQ (second.addNamedLoop ("Solo"), 1);
    second.setLoopRange ({ 5, 6, true });
    const std::pair<int, juce::uint32> steps[] = { { CommandIds::nextLoop, 0 }, { CommandIds::nextLoop, 100000 },
                                                   { CommandIds::nextLoop, 0 }, { CommandIds::previousLoop, 100000 } };

    for (const auto& [command, start] : steps)
    {
        EXPECT_TRUE (section.performTransport (command));
        EXPECT_EQ (second.getStatus().loop.start, start);
    }

    // Count-in on the rhythm machine: off and back to what it was.
    rhythmer.SetPreCnt (2);
    EXPECT_TRUE (perform (CommandIds::countIn));
    EXPECT_EQ (rhythmer.GetPreCnt(), 0);
    EXPECT_TRUE (perform (CommandIds::countIn));
    EXPECT_EQ (rhythmer.GetPreCnt(), 2);

    // Play/stop is the shared transport's, from whichever panel is selected.
    EXPECT_TRUE (perform (CommandIds::playStop));
    jam.play (0.2);
    EXPECT_FALSE (shared().isStopped());
    jam.whileAudioRuns ([&] { section.performTransport (CommandIds::playStop); }, [] { return shared().isStopped(); });
    EXPECT_TRUE (shared().isStopped());

    // A panel that left the jam is no longer the selected one.
    ASSERT_TRUE (jam.rig.controller->DirectCall (IC::RemoveJamItem, PlayableItem::RecorderItem, 1, 0, nullptr) != 0);
    section.UpdateAndDrawReq();
    EXPECT_EQ (section.getSelectedPanel(), nullptr);
}

TEST (JamPanels, TheWheelStepsTheKnobsAndCtrlClickPutsTheirDefaultBack)
{
    PanelRig jam;
    jam.addJam (1);
    auto& panel = jam.recorderPanel (0);
    auto& recorder = *panel.getRecorder();
    auto& pan = panel.getPanSlider();

    auto wheel = [] (SliderEx& s, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w{};
        w.deltaY = deltaY;
        s.mouseWheelMove (mouseAt (s, s.getWidth() / 2, mods), w);
    };

    const int startPan = recorder.getStatus().pan;
    wheel (pan, 0.1f);
    wheel (pan, 0.1f);
    EXPECT_EQ (recorder.getStatus().pan, startPan + 2) << "a step a notch, up raises it";
    wheel (pan, -0.1f);
    EXPECT_EQ (recorder.getStatus().pan, startPan + 1);

    // Ctrl+click: the default again.
    pan.mouseDown (mouseAt (pan, 1, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier));
    pan.mouseUp (mouseAt (pan, 1, juce::ModifierKeys::commandModifier));
    EXPECT_EQ (recorder.getStatus().pan, *pan.defaultValue);

    // The speed knob steps 5 % a notch, under the panel's own rules (stopped: any step).
    wheel (panel.getSpeedSlider(), -0.1f);
    EXPECT_EQ (recorder.getStatus().speed, 95);

    // The take's position is never moved by the wheel.
    auto& locate = panel.getLocateSlider();
    const auto position = locate.getValue();
    wheel (locate, 0.1f);
    EXPECT_EQ (locate.getValue(), position);
}

TEST (JamPanels, TheSongNameOpensTheSongLibraryAndLoadsTheSongChosen)
{
    PanelRig jam;
    jam.addJam (0);
    auto& panel = jam.rhythmPanel();
    auto& songs = jam.rig.controller->getSongManager().getList();
    ASSERT_FALSE (songs.isEmpty());

    const auto menu = panel.getSongMenu();
    int items = 0;
    juce::String firstItem;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID > 0)
        {
            ++items;
            firstItem = firstItem.isEmpty() ? it.getItem().text : firstItem;
        }

    EXPECT_EQ (items, songs.size()) << "every song of the library, in folders";
    EXPECT_TRUE (firstItem.endsWith (" BPM")) << firstItem;

    // Loading a song the menu offers changes the rhythm machine's song and marks the Tool Set.
    jam.rig.controller->getProject().edited = false;
    panel.songChosen (1);
    AppRig::pump (20);
    EXPECT_TRUE (firstItem.startsWith (jam.rhythmer().getSong().songName));
    EXPECT_TRUE (jam.rig.controller->getProject().edited);

    panel.songChosen (items + 1); // out of range: nothing
    panel.songChosen (0);
}

TEST (JamPanels, TheRecorderPanelShowsAndSetsTheTrackTransposition)
{
    PanelRig jam;
    jam.addJam (1);
    auto& panel = jam.recorderPanel (0);
    auto& recorder = *panel.getRecorder();
    auto& pitch = panel.getPitchReadout();

    // One refresh in four updates only the position.
    auto refresh = [&panel]
    {
        panel.UpdateAndDrawReq();
        panel.UpdateAndDrawReq();
    };
    refresh();
    EXPECT_EQ (pitch.getText(), "Pitch 0");
    EXPECT_TRUE (panel.getButton ("Rec").isEnabled());

    // Set on the track (as a Tool Set opened with it): the panel shows it, and the track, which
    // does not record transposed, offers no Rec.
    recorder.setPitch (-325);
    refresh();
    EXPECT_EQ (pitch.getText(), "Pitch -3 -25c");
    EXPECT_FALSE (panel.getButton ("Rec").isEnabled());

    // Chosen on the panel: the track plays it.
    ASSERT_NE (pitch.onChange, nullptr);
    pitch.onChange (700);
    EXPECT_EQ (recorder.getStatus().pitch, 700);
    refresh();
    EXPECT_EQ (pitch.getText(), "Pitch +7");
}

TEST (JamPanels, RangeTogglesOpenAnEmptyRangeAndSnappedPointsFallOnBeats)
{
    PanelRig jam;
    jam.addJam (1);
    auto& panel = jam.recorderPanel (0);
    auto& recorder = *panel.getRecorder();
    panel.UpdateAndDrawReq();

    // Both points 0: turning punch on opens the range to the slider's end (the longest item plus
    // a minute, minus 2).
    const auto range = (juce::int64) jam.rig.controller->getDspMain()->getLongestSong() + 60 * 44100;
    jam.click (panel.getButton ("PIO"));
    EXPECT_EQ (recorder.getStatus().punch, LocateRange (0, (juce::uint32) (range - 2), true));
    EXPECT_TRUE (panel.getPunchBar().isVisible());

    // With snap on (120 BPM), the loop's end dragged near the start lands on a whole beat.
    jam.click (panel.getButton ("Snap"));
    EXPECT_TRUE (recorder.getStatus().snap);
    jam.click (panel.getButton ("Loop"));
    ASSERT_TRUE (panel.getLoopBar().isVisible());
    auto& loop = panel.getLoopBar();
    ASSERT_EQ (loop.getB(), range - 2);
    drag (loop, loop.getWidth() - 6, 11);
    const auto end = recorder.getStatus().loop.end;
    EXPECT_GT (end, 0u);
    EXPECT_EQ (end % 22050, 0u) << end;
    EXPECT_LT (end, (juce::uint32) ABPoints::dragValue (11, loop.getWidth(), loop.getMaximum()) + 1) << "snapped down";
    EXPECT_TRUE (recorder.isLoopOwner());
    EXPECT_EQ (shared().getLocateRange(), LocateRange (0, end, true)) << "the owner's loop drives the transport";

    // Without snap the same drag keeps the dragged sample.
    jam.click (panel.getButton ("Snap"));
    drag (loop, ABPoints::knobCentre (loop.getWidth(), end, loop.getMaximum()), 11);
    EXPECT_EQ (recorder.getStatus().loop.end,
               (juce::uint32) ABPoints::dragValue (11, loop.getWidth(), loop.getMaximum()));
}

TEST (JamPanels, TheRecorderPanelEnablesItsControlsByMode)
{
    PanelRig jam;
    jam.addJam (1);
    auto& panel = jam.recorderPanel (0);
    auto& recorder = *panel.getRecorder();
    auto enabled = [&panel] (const char* name) { return panel.getButton (name).isEnabled(); };

    panel.UpdateAndDrawReq();
    EXPECT_EQ (panel.getMode(), RecorderLogic::Stopped);
    EXPECT_TRUE (enabled ("Power") && enabled ("New") && enabled ("Open") && enabled ("PIO") && enabled ("Rec"));
    EXPECT_TRUE (enabled ("Snap")) << "a rhythm machine is there";
    EXPECT_FALSE (enabled ("TakePrev")) << "no history yet";
    EXPECT_TRUE (panel.getCloseButton().isEnabled());

    jam.click (panel.getButton ("Play"));
    jam.play (0.1);
    panel.UpdateAndDrawReq();
    panel.UpdateAndDrawReq();
    EXPECT_EQ (panel.getMode(), RecorderLogic::Playing);
    EXPECT_FALSE (enabled ("Power") || enabled ("New") || enabled ("PIO") || enabled ("Loop"));
    EXPECT_TRUE (enabled ("Play") && enabled ("Stop") && enabled ("Rec") && panel.getSpeedSlider().isEnabled());
    EXPECT_FALSE (panel.getCloseButton().isEnabled());

    jam.clickWhileAudioRuns (panel.getButton ("Stop"), [] { return shared().isStopped(); });
    jam.click (panel.getButton ("Power"));
    panel.UpdateAndDrawReq();
    panel.UpdateAndDrawReq();
    EXPECT_FALSE (recorder.getStatus().on);
    EXPECT_EQ (panel.getMode(), RecorderLogic::Off);
    EXPECT_TRUE (enabled ("Power"));
    EXPECT_FALSE (enabled ("Play") || enabled ("Rec") || enabled ("New") || panel.getLocateSlider().isEnabled());
    EXPECT_TRUE (panel.getCloseButton().isEnabled());
}

TEST (JamPanels, PanelsWhereNothingChangesRepaintNothingAndAChangeRepaintsThem)
{
    PanelRig jam;
    jam.addJam (1);
    auto& rhythm = jam.rhythmPanel();
    auto& recorder = jam.recorderPanel (0);

    // What the panels' timers do, a few rounds of it.
    auto refresh = [&]
    {
        for (int i = 0; i < 8; ++i)
        {
            recorder.UpdateAndDrawReq();
            recorder.getLevelDisplay().tick();
            rhythm.timerCallback();

            for (juce::Timer* t : std::initializer_list<juce::Timer*>{ &rhythm.getBBT(), &rhythm.getPlayTime(),
                                                                       &rhythm.getChordStrip(), &rhythm.getLocateBar(),
                                                                       &rhythm.getDrumMeter(), &rhythm.getBassMeter() })
                t->timerCallback();
        }
    };

    refresh(); // what the jam's set-up left to draw
    auto& recorderRepaints = QelTest::RepaintCounter::attach (recorder);
    auto& rhythmRepaints = QelTest::RepaintCounter::attach (rhythm);
    refresh();
    EXPECT_EQ (recorderRepaints.count, 0) << "a stopped jam nobody touches draws nothing";
    EXPECT_EQ (rhythmRepaints.count, 0);

    // A change made elsewhere shows at the next refresh.
    recorder.getRecorder()->setMute (true);
    jam.rhythmer().setRepeat (false);
    refresh();
    EXPECT_GT (recorderRepaints.count, 0) << "the mute button";
    EXPECT_GT (rhythmRepaints.count, 0) << "the repeat button";
    EXPECT_TRUE (recorder.getButton ("Mute").getToggleState());
    EXPECT_FALSE (rhythm.getRepeatButton().getToggleState());

    // Playing, the moving parts are drawn.
    const int beforePlaying = rhythmRepaints.count;
    jam.click (rhythm.getPlayButton());
    jam.play (1.5);
    refresh();
    EXPECT_GT (rhythmRepaints.count, beforePlaying) << "position, bar and beat, chord strip";
    jam.clickWhileAudioRuns (rhythm.getStopButton(), [] { return shared().isStopped(); });

    QelTest::RepaintCounter::detach (recorder);
    QelTest::RepaintCounter::detach (rhythm);
}

TEST (JamPanels, AShiftDragMovesOneStepPerPowerOfTwoPixels)
{
    struct Counter : SliderExListener
    {
        void sliderValueChanged (SliderEx*) override { ++changes; }
        void getToolTipVal (SliderEx*, juce::String&) override {}
        void sliderValueHadChanged (SliderEx*) override { ++done; }
        int changes = 0, done = 0;
    } listener;

    SliderEx slider ("Test", juce::Image (juce::Image::ARGB, 9, 9, true), &listener);
    slider.setBounds (0, 0, 209, 18);
    slider.setMaximum (100);
    slider.setValue (40);
    const int knob = SliderEx::knobX (209, 9, 40, 100) + 4;

    // Maximum 100: four pixels a step, so ten pixels move the value by 2.
    drag (slider, knob, knob + 10, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (slider.getValue(), 42);
    EXPECT_EQ (listener.done, 1);

    // The same drag without Shift follows the pointer.
    drag (slider, SliderEx::knobX (209, 9, 42, 100) + 4, knob + 10);
    EXPECT_EQ (slider.getValue(), SliderEx::dragValue (knob + 10, 209, 9, 100));

    // Snapped values fall through the slider's snapper.
    slider.snap = true;
    slider.snapper = [] (juce::int64 v) { return v / 10 * 10; };
    slider.mouseDown (mouseAt (slider, 150));
    EXPECT_EQ (slider.getValue() % 10, 0);
}

TEST (JamPanels, AJamSurvivesSavingAndOpeningItsToolSetAgain)
{
    PanelRig jam;
    jam.addJam (2);
    auto& rhythm = jam.rhythmPanel();

    // Tempo typed into the label, a key from the menu, count-in, a renamed track, a folded panel.
    rhythm.getTempoLabel().setText ("96", juce::sendNotificationSync);
    EXPECT_EQ (jam.rhythmer().getSong().bpm, 96);
    rhythm.keyChosen (9); // two semitones up
    EXPECT_EQ (jam.rhythmer().getBassTransposition(), 2);
    EXPECT_EQ (rhythm.getKeyButton().getButtonText(), "F#");
    rhythm.countInChosen (6); // "4"
    EXPECT_EQ (jam.rig.controller->getProject().PreCount, 4);
    jam.recorderPanel (1).getNameLabel().setText ("Solo", juce::sendNotificationSync);
    jam.click (jam.recorderPanel (0).getFoldButton());
    AppRig::pump (50);
    ASSERT_TRUE (jam.recorderPanel (0).getFoldState() == JamItem::Folded);

    ASSERT_TRUE (jam.rig.controller->toolSets().saveInto (jam.folder().getFullPathName()));

    auto check = [&jam] (const char* when)
    {
        ASSERT_EQ (jam.section().getPanels().size(), 3) << when;
        auto& r = jam.rhythmer();
        EXPECT_EQ (r.getSong().songName, "Eight") << when;
        EXPECT_EQ (r.getSong().bpm, 96) << when;
        EXPECT_EQ (r.getBassTransposition(), 2) << when;
        EXPECT_EQ (r.GetPreCnt(), 4) << when;
        jam.rhythmPanel().UpdateAndDrawReq();
        EXPECT_EQ (jam.rhythmPanel().getTempoLabel().getText(), "96") << when;
        EXPECT_EQ (jam.rhythmPanel().getKeyButton().getButtonText(), "F#") << when;
        EXPECT_EQ (jam.rhythmPanel().getCountInButton().getButtonText(), "4") << when;
        EXPECT_EQ (jam.recorderPanel (1).getRecorder()->getStatus().name, "Solo") << when;
    };

    // Opened again in the same session: the items and their panels stay, folded or not.
    ASSERT_TRUE (jam.rig.controller->toolSets().load (jam.folder().getFullPathName()));
    AppRig::pump (50);
    jam.section().UpdateAndDrawReq();
    check ("reopened");
    EXPECT_TRUE (jam.recorderPanel (0).getFoldState() == JamItem::Folded);
    EXPECT_EQ (jam.recorderPanel (1).layoutTop, 125 + 20);

    // After a restart: the same jam, its panels new and expanded.
    jam.rig.stop();
    jam.start();
    check ("after a restart");
    EXPECT_FALSE (jam.recorderPanel (0).getFoldState() == JamItem::Folded);
}

TEST (JamPanels, TheRhythmPanelFoldsItsCharactersAwayAndEndsASongWithoutRecorders)
{
    PanelRig jam;
    jam.addJam (0);
    auto& panel = jam.rhythmPanel();
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (4, 0, 378, 125));
    ASSERT_NE (panel.getDrummer(), nullptr);
    EXPECT_TRUE (panel.getDrummer()->isRunning() && panel.getBassist()->isRunning()) << "on screen, so refreshing";

    jam.click (panel.getFoldButton());
    AppRig::pump (30);
    EXPECT_EQ (panel.getHeight(), 20);
    EXPECT_EQ (panel.getDrummer(), nullptr);
    EXPECT_EQ (panel.getBassist(), nullptr);
    EXPECT_EQ (jam.section().getAdder().getY(), 20) << "the strip moved up";

    jam.click (panel.getFoldButton());
    AppRig::pump (30);
    EXPECT_EQ (panel.getHeight(), 125);
    ASSERT_NE (panel.getBassist(), nullptr);
    EXPECT_TRUE (panel.getDrummer()->isRunning() && panel.getBassist()->isRunning());

    // From here the panel's own timers stay still (the section stops its updating): a locate tick
    // that stops the transport waits for the audio thread, which on the stepped clock runs only
    // where the test says.
    jam.rig.main().stopUpdatingJamSection();
    EXPECT_FALSE (panel.getDrummer()->isRunning());

    // A tempo typed while playing is refused; the label shows the tempo again.
    jam.click (panel.getRepeatButton());
    ASSERT_EQ (jam.rhythmer().getSong().repeat, 0);
    jam.click (panel.getPlayButton());
    jam.play (0.5);
    panel.getTempoLabel().setText ("100", juce::sendNotificationSync);
    EXPECT_EQ (jam.rhythmer().getSong().bpm, 120);
    EXPECT_EQ (panel.getTempoLabel().getText(), "120");

    // The one-bar song without repeat ends after two seconds: with no recorder in the jam, the
    // next tick of the locate bar stops the transport and returns it to zero.
    jam.play (1.7);
    ASSERT_GE (shared().getPosition(), jam.rhythmer().getSongLength());
    jam.whileAudioRuns ([&panel] { panel.locateBarUpdate(); },
                        [] { return shared().isStopped() && shared().getPosition() == 0; });
    EXPECT_TRUE (shared().isStopped());
    EXPECT_EQ (shared().getPosition(), 0u);

    // With a recorder the transport goes on and the locate bar rests at the end.
    jam.pressAdder (300);
    panel.UpdateAndDrawReq();
    ASSERT_FALSE (panel.getPlayButton().getToggleState());
    jam.click (panel.getPlayButton());
    jam.play (2.2);
    panel.locateBarUpdate();
    EXPECT_FALSE (shared().isStopped());
    EXPECT_EQ (panel.getLocateBar().getValue(), (juce::int64) jam.rhythmer().getSongLength());
}

TEST (JamPanels, ClosingARecorderPanelWithATakeAsksFirst)
{
    PanelRig jam;
    QelTest::ScriptedDialogs dialogs;
    jam.pressAdder (300);
    const RecorderUI::Ptr panel (&jam.recorderPanel (0));
    auto& recorder = *panel->getRecorder();

    // No count-in (an earlier test may have left one on the shared transport).
    shared().setPreCnt (0);
    jam.click (panel->getButton ("Rec"));
    jam.click (panel->getButton ("Play"));
    jam.play (0.5);
    jam.clickWhileAudioRuns (panel->getButton ("Stop"), [&] { return recorder.getCurrentState()->isStopped(); });
    ASSERT_TRUE (AppRig::waitFor ([&] { return recorder.getStatus().currentTake.size() == 1; }));

    dialogs.answers = { 0 };
    jam.click (panel->getCloseButton());
    EXPECT_EQ (jam.rig.call (IC::GetRecorderCount), 1);
    ASSERT_EQ (dialogs.asked.size(), 1u);
    EXPECT_EQ (dialogs.asked[0].text, "Close Recorder 1 and move its takes to the trash?");

    dialogs.answers = { 1 };
    jam.click (panel->getCloseButton());
    EXPECT_EQ (jam.rig.call (IC::GetRecorderCount), 0);
}

TEST (JamPanels, RecInAToolSetNeverSavedSavesItFirstAndArms)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    QelTest::ScriptedDialogs dialogs;
    rig.start();
    auto& section = rig.main().getJamSection();
    section.UpdateAndDrawReq();
    AppRig::pump (20);
    ASSERT_EQ (section.getPanels().size(), 1) << "a new Tool Set has one recorder";
    const RecorderUI::Ptr panel (dynamic_cast<RecorderUI*> (section.getPanels()[0].get()));
    ASSERT_NE (panel, nullptr);
    auto& rec = panel->getButton ("Rec");

    // Declined: the button stays off.
    dialogs.answers = { 0 };
    rec.triggerClick();
    AppRig::pump (20);
    EXPECT_FALSE (rec.getToggleState());
    EXPECT_EQ (dialogs.asked.back().text, JamControl::notRecordedText);

    // Saved as "Friday": armed, and the project section shows the new name.
    const auto toolsets = rig.folders.userFolder ("toolsets");
    dialogs.answers = { 1 };
    dialogs.files.push_back (toolsets.getChildFile ("Friday.xml").getFullPathName());
    rec.triggerClick();
    AppRig::pump (50);
    EXPECT_TRUE (rec.getToggleState());
    EXPECT_EQ (panel->getRecorder()->getRecordingState(), Recorder::Armed);
    EXPECT_EQ (rig.controller->getSettings().CurrentProject, toolsets.getChildFile ("Friday").getFullPathName());
    EXPECT_EQ (rig.main().getProjectSection().getNameEditor().getText(), "Friday");
    shared().StopImmediately();
}

TEST (JamPanels, ImportRefusesAPipeWithoutWaitingOnIt)
{
    PanelRig jam;
    QelTest::ScriptedDialogs dialogs;
    jam.pressAdder (300);
    auto& panel = jam.recorderPanel (0);
    const auto fifo = jam.rig.folders.documents().getChildFile ("take.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Should the import wait on the pipe, a writer that comes and goes ends the wait.
    std::atomic<bool> done { false }, waited { false };
    std::thread unblock ([&]
    {
        for (int i = 0; i < 500 && ! done; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        while (! done)
        {
            if (const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
            {
                waited = true;
                ::close (fd);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    dialogs.files.push_back (fifo.getFullPathName());
    panel.importWav();
    done = true;
    unblock.join();

    EXPECT_FALSE (waited.load());
    EXPECT_EQ (dialogs.errors(), juce::StringArray ({ "Cannot import \"take.wav\": is a FIFO (named pipe)." }));
    EXPECT_EQ (panel.getRecorder()->getStatus().currentTake.size(), 0);
}

/** A jam with one recorder panel and scripted dialogs, for the import tests. */
struct OneRecorderJam
{
    PanelRig jam;
    QelTest::ScriptedDialogs dialogs;
    RecorderUI& panel = addRecorder();
    Recorder* recorder = panel.getRecorder();
    juce::File outside = jam.rig.folders.documents();

    /** The adder pressed once the dialogs are scripted: the new recorder's panel. */
    RecorderUI& addRecorder()
    {
        jam.pressAdder (300);
        return jam.recorderPanel (0);
    }
};

TEST (JamPanels, AnAudioFileChosenOrDroppedOnARecorderPanelBecomesItsTakeOnceConverted)
{
    OneRecorderJam one;
    auto& [jam, dialogs, panel, recorder, outside] = one;

    const auto flac = outside.getChildFile ("song.flac");
    ASSERT_TRUE (QelTest::AudioFixtures::write (flac, { "FLAC", SF_FORMAT_FLAC, SF_FORMAT_PCM_24 }, 48000, 2, 96000,
                                                [] (juce::int64 f, int) { return (float) std::sin ((double) f * 0.03) * 0.4f; }));
    const auto mp3 = outside.getChildFile ("riff.MP3");
    ASSERT_TRUE (QelTest::AudioFixtures::write (mp3, { "MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III }, 44100, 1, 44100,
                                                [] (juce::int64 f, int) { return (float) std::sin ((double) f * 0.05) * 0.4f; }));

    // Only one audio file at a time is taken from the file manager.
    EXPECT_TRUE (panel.isInterestedInFileDrag ({ flac.getFullPathName() }));
    EXPECT_TRUE (panel.isInterestedInFileDrag ({ mp3.getFullPathName() }));
    EXPECT_FALSE (panel.isInterestedInFileDrag ({ flac.getFullPathName(), mp3.getFullPathName() }));
    EXPECT_FALSE (panel.isInterestedInFileDrag ({ outside.getChildFile ("notes.txt").getFullPathName() }));

    const struct
    {
        const char* how;
        juce::File file;
        juce::int64 frames;
    } cases[] = {
        { "chosen in the open box", flac, 88200 },
        { "dropped on the panel", mp3, 44100 },
        { "chosen from File > Import into the selected recorder", flac, 88200 },
    };

    for (const auto& c : cases)
    {
        recorder->setLoopRange ({ 100, 2000, true });
        int conversions = 0;

        // The application's runner: the progress window over the panel while a worker converts.
        panel.runImport = [&] (const RecorderImport::Work& work, juce::Component* parent)
        {
            ++conversions;
            return RecorderImport::runWithProgressWindow (work, parent);
        };

        if (juce::String (c.how).contains ("File > Import"))
        {
            dialogs.files.push_back (c.file.getFullPathName());
            jam.section().importAudioIntoSelectedRecorder(); // none clicked: the first recorder
        }
        else if (juce::String (c.how).startsWith ("chosen"))
        {
            dialogs.files.push_back (c.file.getFullPathName());
            panel.importWav();
        }
        else
        {
            panel.filesDropped ({ c.file.getFullPathName() }, 10, 10);
            AppRig::pump (20);
        }

        EXPECT_EQ (conversions, 1) << c.how;
        EXPECT_EQ (dialogs.errors(), juce::StringArray()) << c.how;
        ASSERT_EQ (recorder->getStatus().currentTake.size(), 1) << c.how;
        EXPECT_NEAR ((double) recorder->getStatus().currentTake[0]->end, (double) c.frames, 2.0) << c.how;
        EXPECT_TRUE (recorder->getStatus().currentTake[0]->canPlay()) << c.how;
        EXPECT_EQ (recorder->getStatus().loop, LocateRange()) << c.how;
    }
}

TEST (JamPanels, ARefusedOrCancelledImportKeepsTheTakeAndLeavesNothingInTheRecordersFolder)
{
    OneRecorderJam one;
    auto& [jam, dialogs, panel, recorder, outside] = one;

    const auto first = outside.getChildFile ("first.wav");
    ASSERT_TRUE (QelTest::AudioFixtures::write (first, { "WAV", SF_FORMAT_WAV, SF_FORMAT_PCM_16 }, 44100, 2, 4410,
                                                [] (juce::int64, int) { return 0.25f; }));
    panel.runImport = [] (const RecorderImport::Work& work, juce::Component*) { return work ([] (double) { return true; }); };
    ASSERT_TRUE (panel.importAudioFile (first));
    const auto folder = juce::File (recorder->getDataFolder());
    const auto before = folder.findChildFiles (juce::File::findFiles, false, "*");

    const auto notes = outside.getChildFile ("notes.mp3");
    ASSERT_TRUE (notes.replaceWithText ("verse, chorus, verse\n"));
    const auto song = outside.getChildFile ("song.ogg");
    ASSERT_TRUE (QelTest::AudioFixtures::write (song, { "Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS }, 48000, 2, 48000 * 5,
                                                [] (juce::int64 f, int) { return (float) std::sin ((double) f * 0.02) * 0.3f; }));

    const struct
    {
        const char* what;
        juce::File file;
        bool cancel;
        juce::StringArray errors;
    } cases[] = {
        { "not audio", notes, false, { "Cannot import \"notes.mp3\": it is not an audio file." } },
        { "cancelled in the progress window", song, true, {} },
    };

    for (const auto& c : cases)
    {
        dialogs.asked.clear();
        panel.runImport = [&] (const RecorderImport::Work& work, juce::Component*)
        { return work ([&] (double fraction) { return ! (c.cancel && fraction > 0.2); }); };

        EXPECT_FALSE (panel.importAudioFile (c.file)) << c.what;
        EXPECT_EQ (dialogs.errors(), c.errors) << c.what;
        ASSERT_EQ (recorder->getStatus().currentTake.size(), 1) << c.what;
        EXPECT_EQ (recorder->getStatus().currentTake[0]->end, 4410u) << c.what;
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), before.size()) << c.what;
    }
}

TEST (JamPanels, AnImportedTakesTempoShowsInTheTitleRowAndItsBeatsSnapAndBoundTheLoop)
{
    OneRecorderJam one;
    auto& [jam, dialogs, panel, recorder, outside] = one;

    // 20 s of a groove at 126 BPM: a kick on every beat, a snare on 2 and 4, eighth-note hats.
    const auto song = jam.rig.folders.documents().getChildFile ("groove.wav");
    juce::Random noise (3);
    ASSERT_TRUE (QelTest::AudioFixtures::write (song, { "WAV", SF_FORMAT_WAV, SF_FORMAT_FLOAT }, 44100, 1, 20 * 44100,
                                                [&] (juce::int64 f, int)
                                                {
                                                    const double t = (double) f / 44100.0, beat = t * 126.0 / 60.0;
                                                    const double in = (beat - std::floor (beat)) * 60.0 / 126.0;
                                                    const double eighth = std::fmod (beat * 2.0, 1.0) * 30.0 / 126.0;
                                                    double v = 0.7 * std::exp (-in * 25.0) * std::sin (2.0 * M_PI * 60.0 * in);
                                                    v += 0.08 * std::exp (-eighth * 120.0) * (noise.nextFloat() * 2.0 - 1.0);
                                                    if ((long) std::floor (beat) % 2 == 1)
                                                        v += 0.35 * std::exp (-in * 35.0) * (noise.nextFloat() * 2.0 - 1.0);
                                                    return (float) v;
                                                }));
    panel.runImport = [] (const RecorderImport::Work& work, juce::Component*) { return work ([] (double) { return true; }); };
    ASSERT_TRUE (panel.importAudioFile (song));

    // A refresh that redraws everything (three of every four do).
    auto refresh = [&panel] { for (int i = 0; i < 4; ++i) panel.UpdateAndDrawReq(); };
    refresh();

    const auto& grid = recorder->getBeatGrid();
    ASSERT_FALSE (grid.isEmpty());
    EXPECT_NEAR (grid.getBpm(), 126.0, 126.0 * 0.02);
    EXPECT_EQ (panel.getTrainerLabel().getText(), juce::String (juce::roundToInt (grid.getBpm())));

    // Snap without a rhythm machine: the take's own beats; a loop is at least one of them long.
    EXPECT_TRUE (panel.getButton ("Snap").isEnabled());
    const juce::int64 between = grid.getBeats()[4] + grid.beatLength() / 3;
    EXPECT_EQ (panel.getLoopBar().snapper (between), grid.getBeats()[4]);
    EXPECT_EQ (panel.getLoopBar().minimumSpan(), grid.beatLength());

    // The menu's tempo items: half the tempo, then the bars a beat later.
    const auto before = grid.getBpm();
    EXPECT_TRUE (RecorderPracticeMenu::perform (*recorder, RecorderPracticeMenu::tempoHalve, panel.askName));
    EXPECT_DOUBLE_EQ (recorder->getBeatGrid().getBpm(), before / 2.0);
    EXPECT_TRUE (RecorderPracticeMenu::perform (*recorder, RecorderPracticeMenu::barLater, panel.askName));
    EXPECT_EQ (recorder->getBeatGrid().getFirstDownbeat(), 1);
    refresh();
    EXPECT_EQ (panel.getTrainerLabel().getText(), juce::String (juce::roundToInt (before / 2.0)));
}
