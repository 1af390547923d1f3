// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RecorderUI.h"
#include "gui/component/CommandControls.h"

#include "main/CommandIds.h"

#include "gui/component/KeyboardFocus.h"
#include "look/Palette.h"
#include "ResImages.h"
#include "audio/DspMain.h"
#include "audio/Recorder.h"
#include "audio/Synchronizer.h"
#include "main/JamControl.h"
#include "gui/jam/JamImages.h"
#include "lib/AppInfo.h"
#include "lib/Dialogs.h"
#include "lib/YException.h"
#include "main/CommandIds.h"
#include "main/InstController.h"

namespace K390
{
namespace
{
using IC = InstController;
using JamImages::get;

juce::Font readoutFont() { return Palette::font (12.0f, Palette::Weight::semibold); }
} // namespace

//==============================================================================
const char* const LabelRecorder::allowedCharacters =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&'()+,-.;=@[]^_`{}~ ";

LabelRecorder::LabelRecorder() : juce::Label ("RecorderName", {})
{
    // Editing opens on a double-click, not a single click, and losing focus keeps the typed text
    // rather than discarding it.
    setEditable (false, true, false);
    setFont (Palette::font (12.5f, Palette::Weight::semibold));
    setColour (juce::Label::textColourId, Palette::textPrimary);
    setJustificationType (juce::Justification::centredLeft);
    setMinimumHorizontalScale (0.8f);
    setTooltip ("Double-click to rename");
}

void LabelRecorder::editorShown (juce::TextEditor* editor)
{
    // The editor can arrive as null, so it is checked before being handed to focusWhenShown.
    if (editor != nullptr)
        K390::focusWhenShown (*editor);
}

juce::TextEditor* LabelRecorder::createEditorComponent()
{
    // The label takes ownership of the returned editor. The input restrictions drop any typed or
    // pasted character outside allowedCharacters and cap the length at maxLength.
    auto* editor = new juce::TextEditor ("RecorderNameEditor");
    editor->setFont (Palette::font (12.0f));
    editor->setInputRestrictions (maxLength, allowedCharacters);
    editor->setColour (juce::TextEditor::textColourId, Palette::textPrimary);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    editor->setIndents (1, 0);
    editor->setBorder ({});
    return editor;
}

//==============================================================================
RecorderUI::RecorderUI (Recorder* r, InstController* c) : JamItem (c), recorder (r), controller (c)
{
    // Builds, places and shows one image button. The `on` image is passed for both on slots, and a
    // tooltip is set only when one is given.
    auto button = [this] (const char* buttonName, juce::Rectangle<int> bounds, const juce::Image& off,
                          const juce::Image& down, const juce::Image& on = {}, bool toggle = false,
                          const char* tip = nullptr)
    {
        auto b = JamImages::makeButton (buttonName, off, down, on, on);
        b->setBounds (bounds);
        b->setClickingTogglesState (toggle);

        if (tip != nullptr)
            b->setTooltip (tip);

        addAndMakeVisible (*b);
        return b;
    };

    {
        using namespace ResRhythmer;
        power = button ("Power", { 5, 1, 18, 18 }, get (btnpower_off_up_png, btnpower_off_up_pngSize),
                        get (btnpower_off_down_png, btnpower_off_down_pngSize),
                        get (btnpower_on_up_png, btnpower_on_up_pngSize), true, "Track on or off");
        // Play lights with the pause image while toggled on; its off and down images are the same.
        play = button ("Play", { 165, 66, 21, 20 }, get (btnplay_off_png, btnplay_off_pngSize),
                       get (btnplay_off_png, btnplay_off_pngSize), get (btnpause_png, btnpause_pngSize), true, "Play");
        stop = button ("Stop", { 191, 66, 21, 20 }, get (btnstop_off_png, btnstop_off_pngSize),
                       get (btnstop_on_png, btnstop_on_pngSize), {}, false, "Stop and return to the start");
        const auto spOn = get (sp_on_png, sp_on_pngSize), spOff = get (sp_off_png, sp_off_pngSize);
        // Mute's toggled-on state shows the sp_off image, so a muted track shows the speaker off.
        mute = button ("Mute", { 321, 74, 11, 12 }, spOn, spOn, spOff, true, "Mute the track");
    }

    using namespace ResRecorder;
    newButton = button ("New", { 94, 2, 18, 17 }, get (btnnew_off_png, btnnew_off_pngSize),
                        get (btnnew_on_png, btnnew_on_pngSize), {}, false, "New take: clear the track");
    openButton = button ("Open", { 112, 2, 18, 17 }, get (btnopen_off_png, btnopen_off_pngSize),
                         get (btnopen_on_png, btnopen_on_pngSize), {}, false, "Import a WAV file as the take");
    undo = button ("TakePrev", { 263, 5, 12, 13 }, get (take_prev_off_png, take_prev_off_pngSize),
                   get (take_prev_on_png, take_prev_on_pngSize), {}, false, "Previous take (undo)");
    redo = button ("TakeNext", { 303, 5, 12, 13 }, get (take_next_off_png, take_next_off_pngSize),
                   get (take_next_on_png, take_next_on_pngSize), {}, false, "Next take (redo)");
    rec = button ("Rec", { 139, 66, 21, 20 }, get (btnrec_off_png, btnrec_off_pngSize),
                  get (btnrec_off_png, btnrec_off_pngSize), get (btnrec_on_png, btnrec_on_pngSize), true, "Record");
    snapButton =
        button ("Snap", { 347, 19, 19, 13 }, get (snap_off_png, snap_off_pngSize), get (snap_off_png, snap_off_pngSize),
                get (snap_on_png, snap_on_pngSize), true, "Snap to the rhythm's beats");
    punchButton =
        button ("PIO", { 347, 33, 19, 13 }, get (pio_off_png, pio_off_pngSize), get (pio_off_png, pio_off_pngSize),
                get (pio_on_png, pio_on_pngSize), true, "Punch in and out");
    loopButton = button ("Loop", { 347, 45, 19, 13 }, get (loopsw_off_png, loopsw_off_pngSize),
                         get (loopsw_off_png, loopsw_off_pngSize), get (loopsw_on_png, loopsw_on_pngSize), true,
                         "Loop from A to B");

    // A foot switch or a MIDI controller can be taught to press these (right-click), and they
    // light up when one does.
    auto& commands = CommandControls::get();
    // Play, stop, Rec and loop get command bindings; the other buttons do not.
    commands.attach (*play, CommandIds::playStop);
    commands.attach (*stop, CommandIds::returnToZero);
    commands.attach (*rec, CommandIds::record);
    commands.attach (*loopButton, CommandIds::loopOnOff);

    // The title row, left to right: name, new and open, the LOOPS menu with the trainer's speed,
    // the transposition, then the take buttons.
    name.setBounds (30, 5, 62, 13);
    // Renames reach labelTextChanged through this listener.
    name.addListener (this);
    addAndMakeVisible (name);

    pitch.setBounds (200, 5, 61, 13);
    // Each pitch change goes straight to the recorder and is saved with the setting. Without a
    // recorder it is ignored.
    pitch.onChange = [this] (int cents)
    {
        if (recorder == nullptr)
            return;

        recorder->setPitch (cents);
        writeSetting();
    };
    addAndMakeVisible (pitch);

    for (auto* label : { &positionLabel, &lengthLabel })
    {
        label->setFont (readoutFont());
        label->setJustificationType (juce::Justification::centred);
        // The readouts let clicks through to whatever lies under them.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    positionLabel.setColour (juce::Label::textColourId, Palette::accent);
    lengthLabel.setColour (juce::Label::textColourId, Palette::textSecondary);
    positionLabel.setBounds (19, 28, 48, 12);
    lengthLabel.setBounds (67, 28, 56, 12);
    // A rate of 0 falls back to 44100 inside timeText, so the position starts as 0:00.00 before
    // any recorder state is read.
    positionLabel.setText (RecorderLogic::timeText (0, 0.0), juce::dontSendNotification);

    level = std::make_unique<SliderEx> ("Level", get (level_knob_png, level_knob_pngSize), this);
    level->setMaximum (100);
    level->setBounds (279, 76, 39, 10);
    speed = std::make_unique<SliderEx> ("Speed", get (small_knob_png, small_knob_pngSize), this);
    speed->setMaximum (RecorderLogic::speedSteps);
    // Double-clicking back to the default puts the slider on the top step, which is normal speed.
    speed->defaultValue = RecorderLogic::speedSteps;
    speed->setBounds (244, 66, 49, 8);
    pan = std::make_unique<SliderEx> ("Pan", get (small_knob_png, small_knob_pngSize), this);
    pan->setMaximum (100);
    // Level and pan defaults come from a default-constructed RecorderStatus, so they match what a
    // fresh recorder holds.
    pan->defaultValue = RecorderStatus{}.pan;
    level->defaultValue = RecorderStatus{}.level;
    pan->setBounds (314, 66, 50, 8);
    locate = std::make_unique<RecLocateSlider> (get (locate_knob_png, locate_knob_pngSize), this);
    locate->setBounds (137, 17, 212, 18);
    // The knob's width is passed on to the waveform view in updatePractice, together with the
    // slider range.
    locateKnobWidth = get (locate_knob_png, locate_knob_pngSize).getWidth();

    // Behind the slider (added first), taking no clicks.
    waveformView = std::make_unique<TakeWaveformView>();
    // The view shares the locate slider's bounds, so the waveform lies exactly under the knob's
    // track.
    waveformView->setBounds (locate->getBounds());
    addAndMakeVisible (*waveformView);

    practiceButton.setTooltip ("Named loops and the speed trainer");
    practiceButton.setBounds (134, 4, 36, 14);
    practiceButton.onClick = [this] { showPracticeMenu(); };
    addAndMakeVisible (practiceButton);
    trainerLabel.setFont (Palette::font (11.0f, Palette::Weight::semibold));
    trainerLabel.setJustificationType (juce::Justification::centred);
    trainerLabel.setColour (juce::Label::textColourId, Palette::accent);
    trainerLabel.setInterceptsMouseClicks (false, false);
    trainerLabel.setTooltip ("The speed trainer's speed");
    trainerLabel.setBounds (171, 4, 28, 14);
    trainerLabel.setMinimumHorizontalScale (0.8f);
    addAndMakeVisible (trainerLabel);
    speedLabel.setFont (Palette::font (10.0f, Palette::Weight::semibold));
    speedLabel.setJustificationType (juce::Justification::centred);
    speedLabel.setColour (juce::Label::textColourId, Palette::textSecondary);
    speedLabel.setInterceptsMouseClicks (false, false);
    speedLabel.setBorderSize ({});
    speedLabel.setBounds (214, 75, 44, 11); // under SPEED, clear of LEVEL
    addAndMakeVisible (speedLabel);
    punchBar = std::make_unique<ABPointsPIO> (get (pio_knob_png, pio_knob_pngSize), this);
    punchBar->setBounds (137, 37, 212, 9);
    loopBar = std::make_unique<ABPointsLoop> (get (loop_knob_png, loop_knob_pngSize), this);
    loopBar->setBounds (137, 49, 212, 9);

    // Snap goes to the take's own beats when it has a grid, to the rhythm machine's otherwise.
    const auto snapToBeats = [this] (juce::int64 v)
    {
        // The take's own grid wins whenever it has beats. Only an empty grid falls back to the
        // Synchronizer's rhythm beats.
        if (recorder != nullptr && ! recorder->getBeatGrid().isEmpty())
            return recorder->getBeatGrid().snap (v);

        return Synchronizer::getInstance()->snapToBeat (v);
    };
    locate->snapper = snapToBeats;
    punchBar->snapper = loopBar->snapper = snapToBeats;

    // A loop is at least a beat of the take's grid long, or 100 ms without one.
    loopBar->minimumSpan = [this]
    {
        const auto beat = recorder != nullptr ? recorder->getBeatGrid().beatLength() : 0;
        // Example: at 48000 Hz without a grid the minimum loop is 4800 samples.
        return beat > 0 ? beat : (juce::int64) (0.1 * (sampleRate() > 0 ? sampleRate() : 44100.0));
    };

    // These are added after the waveform view, so they sit above it.
    for (juce::Component* s :
         std::initializer_list<juce::Component*>{ level.get(), speed.get(), pan.get(), locate.get() })
        addAndMakeVisible (s);

    // The bars start hidden; UpdateAndDrawReq and onPunch/onLoop show them only while their range
    // is on.
    addChildComponent (*punchBar);
    addChildComponent (*loopBar);

    // Without a recorder the display is built with no analyser.
    display = std::make_unique<GraEQ> (recorder != nullptr ? &recorder->getAnalyser() : nullptr);
    display->setTopLeftPosition (16, 41);
    addAndMakeVisible (*display);

    setImages (get (recorder_skin_min_png, recorder_skin_min_pngSize),
               get (recorder_skin_normal_png, recorder_skin_normal_pngSize));
    // The buttons are wired before the first refresh, so the panel shows the recorder's status as
    // soon as it is built.
    connectButtons();
    UpdateAndDrawReq();
}

void RecorderUI::connectButtons()
{
    // Each button acts on the loaded recorder, and the panel shows the result at once; without
    // a recorder it does nothing.
    auto onClick = [this] (juce::Button& button, std::function<void()> act)
    {
        // A button's own toggle has already flipped by the time onClick runs, so each action reads
        // the new state.
        button.onClick = [this, act = std::move (act)]
        {
            if (recorder == nullptr)
                return;

            act();
            UpdateAndDrawReq();
        };
    };

    onClick (*power, [this] { onPower(); });
    onClick (*newButton, [this]
    {
        recorder->clearRec();
        writeSetting();
    });
    onClick (*openButton, [this] { importWav(); });
    onClick (*undo, [this]
    {
        recorder->Undo();
        writeSetting();
    });
    onClick (*redo, [this]
    {
        recorder->Redo();
        writeSetting();
    });
    onClick (*rec, [this] { onRecord(); });
    onClick (*play, [this]
    {
        // The toggle already holds the new state: on means start, off means stop.
        if (play->getToggleState())
            recorder->Start();
        else
            recorder->Stop();
    });
    onClick (*stop, [this]
    {
        // The play toggle is cleared without a notification, so play's own handler does not run
        // and stop the recorder a second time.
        play->setToggleState (false, juce::dontSendNotification);
        recorder->Stop();
        recorder->Zero();
    });
    onClick (*snapButton, [this]
    {
        recorder->setSnap (snapButton->getToggleState());
        // The snap state is copied onto all three sliders, so locate, punch and loop snap
        // together.
        locate->snap = punchBar->snap = loopBar->snap = snapButton->getToggleState();
        writeSetting();
    });
    onClick (*punchButton, [this] { onPunch(); });
    onClick (*loopButton, [this] { onLoop(); });
    onClick (*mute, [this]
    {
        recorder->setMute (mute->getToggleState());
        writeSetting();
    });
}

void RecorderUI::foldClicked()
{
    // Refreshes the panel before the fold is applied, so it shows current values. Without a
    // recorder the refresh is skipped.
    if (recorder != nullptr)
        UpdateAndDrawReq();

    JamItem::foldClicked();
}

RecorderUI::~RecorderUI()
{
    // Both updaters are stopped before the members go away, so no refresh runs on a half-destroyed
    // panel.
    refresh.stop();
    display->stop();
}

//==============================================================================
double RecorderUI::sampleRate() const { return DspMain::s_sampleRate.load(); }

int RecorderUI::transportState() const
{
    const auto* st = recorder != nullptr ? recorder->getCurrentState() : nullptr;
    // No recorder or no current state reads as stopped, and position() reads 0 in the same case.
    return st != nullptr ? st->getState() : PlayState::Stopped;
}

juce::int64 RecorderUI::position() const
{
    const auto* st = recorder != nullptr ? recorder->getCurrentState() : nullptr;
    return st != nullptr ? (juce::int64) st->getPosition() : 0;
}

bool RecorderUI::hasRhythmMachine() const
{
    // Any nonzero answer from the controller means a rhythm machine is present. Without a
    // controller there is none.
    return controller != nullptr && controller->DirectCall (IC::HasRhythmMachine, 0, 0, 0, nullptr) != 0;
}

void RecorderUI::writeSetting()
{
    // Nothing is written until the recorder has a data folder.
    if (recorder == nullptr || recorder->getDataFolder().isEmpty())
        return;

    // The Tool Set folder is the data folder's parent.
    recorder->writeSetting (juce::File (recorder->getDataFolder()).getParentDirectory().getFullPathName());
}

void RecorderUI::showError (const juce::String& text) { Utilities::YMessageBox (text, true); }

//==============================================================================
void RecorderUI::UpdateAndDrawReq()
{
    if (recorder == nullptr)
        return;

    const auto rate = sampleRate();
    const auto p = position();

    // mode is the one left by the last applyEnables. While Off, the position readout keeps its
    // last value.
    if (mode != RecorderLogic::Off)
        positionLabel.setText (RecorderLogic::timeText (p, rate), juce::dontSendNotification);

    // Three ticks of four refresh everything; the fourth only the position. Each control
    // repaints itself when what it shows changes, so a panel where nothing changes draws nothing.
    if ((++tick & 3) == 0)
        return;

    const auto& status = recorder->getStatus();

    // 1. Power, name, take length.
    power->setToggleState (status.on, juce::dontSendNotification);

    // A name being edited is not overwritten, so typing is not lost on a refresh.
    if (! name.isBeingEdited())
        name.setText (status.name, juce::dontSendNotification);

    lengthLabel.setText ("(" + RecorderLogic::timeText (recorder->getSongLength(), rate) + ")",
                         juce::dontSendNotification);

    // 2. The sliders' range.
    juce::int64 longest = 0;

    if (controller != nullptr)
        controller->DirectCall (IC::GetLongestSong, 0, 0, 0, &longest);

    range = RecorderLogic::sliderRange (longest, rate, p);

    // The knob is not moved while the user drags it, nor while the panel is Off.
    if (! locate->isDragging() && mode != RecorderLogic::Off)
    {
        // The slider's values run from 0 to range - 1.
        locate->setMaximum (range - 1);
        locate->setValue (p);
    }

    locate->sampleRate = punchBar->sampleRate = loopBar->sampleRate = rate;

    // 3. Snap needs beats: the take's own grid, or else the rhythm machine's.
    const bool takeBeats = ! recorder->getBeatGrid().isEmpty();

    // Snap is switched off when there are no beats to snap to, neither the take's nor a rhythm
    // machine's.
    if (! hasRhythmMachine() && ! takeBeats && status.snap)
        recorder->setSnap (false);

    snapButton->setToggleState (status.snap, juce::dontSendNotification);
    locate->snap = punchBar->snap = loopBar->snap = status.snap;

    // 4. Punch and loop.
    punchButton->setToggleState (status.punch.on, juce::dontSendNotification);
    punchBar->setVisible (status.punch.on);

    // A bar being dragged keeps the user's points until the drag is released.
    if (! punchBar->isDragging())
    {
        punchBar->setMaximum (range - 1);
        punchBar->setPosition (status.punch.start, status.punch.end);
    }

    loopButton->setToggleState (status.loop.on, juce::dontSendNotification);
    loopBar->setVisible (status.loop.on);

    if (! loopBar->isDragging())
    {
        loopBar->setMaximum (range - 1);
        loopBar->setPosition (status.loop.start, status.loop.end);
    }

    // 5. Transport, recording and the track's values.
    play->setToggleState (transportState() != PlayState::Stopped, juce::dontSendNotification);
    // Rec lights for any state other than Idle, so armed counts as well as recording.
    rec->setToggleState (recorder->getRecordingState() != Recorder::Idle, juce::dontSendNotification);

    if (! level->isDragging())
        level->setValue (status.level);

    if (! pan->isDragging())
        pan->setValue (status.pan);

    mute->setToggleState (status.mute, juce::dontSendNotification);

    if (! speed->isDragging())
        speed->setValue (RecorderLogic::stepForSpeed (status.speed));

    speedLabel.setText (RecorderLogic::speedText (status.speed), juce::dontSendNotification);
    // A slowed speed shows in the accent colour, so the reduced speed stands out.
    speedLabel.setColour (juce::Label::textColourId, RecorderLogic::isNormalSpeed (status.speed)
                                                         ? Palette::textSecondary
                                                         : Palette::accent);

    pitch.setCents (status.pitch);

    // 6-7. History, mode and enables.
    applyEnables();
    // This runs after `range` is set above, which the waveform update reads.
    updatePractice();
}

void RecorderUI::updatePractice()
{
    // Callers have already checked the recorder. The waveform is redrawn against the same range as
    // the sliders.
    waveformView->update (recorder->getStatus().currentTake, range, locateKnobWidth);
    waveformView->setBeatGrid (recorder->getBeatGrid());

    // The trainer's speed while it runs, the take's tempo otherwise.
    const auto& trainer = recorder->getTrainer();
    const auto& grid = recorder->getBeatGrid();
    const bool practising = recorder->isPractising();
    // Three cases: the trainer's speed as "NN %" while practising, nothing without a grid, and
    // otherwise the tempo rounded, so 119.6 bpm shows "120".
    trainerLabel.setText (practising       ? juce::String (trainer.getSpeed()) + " %"
                          : grid.isEmpty() ? juce::String()
                                           : juce::String (juce::roundToInt (grid.getBpm())),
                          juce::dontSendNotification);
    trainerLabel.setColour (juce::Label::textColourId, practising ? Palette::accent : Palette::textSecondary);
    trainerLabel.setTooltip (practising ? "The speed trainer's speed" : "The take's tempo: " + grid.tempoText());
    // The practice button is greyed only when the panel is Off.
    practiceButton.setEnabled (mode != RecorderLogic::Off);
}

void RecorderUI::showPracticeMenu()
{
    if (recorder == nullptr)
        return;

    // The menu answers asynchronously, so the panel may be gone by then. The SafePointer catches
    // that, and id 0 (dismissed) does nothing.
    juce::Component::SafePointer<RecorderUI> safe (this);
    RecorderPracticeMenu::build (*recorder).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&practiceButton),
        [safe] (int id)
        {
            if (safe != nullptr && safe->recorder != nullptr && id != 0)
            {
                // Menu actions receive the current position, and the panel refreshes at once.
                RecorderPracticeMenu::perform (*safe->recorder, id, safe->askName, safe->position());
                safe->UpdateAndDrawReq();
            }
        });
}

void RecorderUI::applyEnables()
{
    const int s = transportState();
    // mode is stored only here and in speedChanged, and other methods read it.
    mode = RecorderLogic::panelMode (power->getToggleState(), s);
    const auto& status = recorder->getStatus();

    // The history always holds the current take; one more is something to go back to.
    const auto e = RecorderLogic::enablesFor (mode, recorder->getRecordingState() == Recorder::Recording, status.speed,
                                              hasRhythmMachine(), s == PlayState::Stopped, recorder->getNumUndo() > 1,
                                              recorder->getNumRedo() > 0);

    power->setEnabled (e.power);
    newButton->setEnabled (e.newOpen);
    openButton->setEnabled (e.newOpen);
    undo->setEnabled (e.undo);
    redo->setEnabled (e.redo);

    for (juce::Component* c : std::initializer_list<juce::Component*>{ mute.get(), level.get(), pan.get(), locate.get(),
                                                                       play.get(), stop.get() })
        c->setEnabled (e.transport);

    speed->setEnabled (e.speed);
    pitch.setEnabled (e.speed);
    // Rec also needs pitch 0. The refusal tooltip below gives the reason whenever either condition
    // greys it.
    rec->setEnabled (e.record && status.pitch == 0); // a transposed track, like a slowed one, does not record
    const auto refusal = RecorderLogic::recordRefusal (status.speed, status.pitch);
    rec->setTooltip (refusal.isNotEmpty() ? refusal : juce::String ("Record"));
    // A take grid can enable snap only when ranges are enabled, which happens only while stopped.
    // While playing, snap needs the rhythm machine.
    snapButton->setEnabled (e.snap || (e.ranges && ! recorder->getBeatGrid().isEmpty()));

    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ punchButton.get(), loopButton.get(), punchBar.get(), loopBar.get() })
        c->setEnabled (e.ranges);

    // The close button follows the same enables, so closing is refused while starting or playing.
    getCloseButton().setEnabled (e.close);
    name.setEnabled (mode != RecorderLogic::Off);
    display->setEnabled (mode != RecorderLogic::Off);
}

void RecorderUI::StartUpdating()
{
    // A second start while running is skipped, so the timer and display are not restarted.
    if (! refresh.isRunning())
    {
        refresh.start();
        display->start();
    }
}

void RecorderUI::StopUpdating()
{
    refresh.stop();
    display->stop();
}

void RecorderUI::engineWillClose()
{
    StopUpdating();
    // Once the recorder is cleared, every handler that checks it returns early.
    recorder = nullptr;
}

bool RecorderUI::jamItemClose()
{
    // Without a recorder or controller the panel refuses to close.
    if (recorder == nullptr || controller == nullptr)
        return false;

    // Asks first when the recorder holds a take: the next save moves it to the trash.
    return controller->jam().closeRecorder (recorder->getIndex());
}

//==============================================================================
void RecorderUI::setRecordToggle (bool on) { rec->setToggleState (on, juce::dontSendNotification); }

void RecorderUI::onPower()
{
    // The toggle has already flipped, so its state is the one asked for.
    recorder->setOn (power->getToggleState());
    writeSetting();
}

void RecorderUI::onRecord()
{
    const bool arm = rec->getToggleState();

    if (controller != nullptr)
    {
        // The controller offers to save a Tool Set that has no folder for the recording yet.
        const Recorder::Ptr keep (recorder);
        // The controller decides the result: the Rec toggle shows what recPressed answers, not
        // what was clicked. `keep` holds the recorder for the length of the call.
        setRecordToggle (controller->jam().recPressed (*recorder, arm));
        return;
    }

    try
    {
        // Without a controller the recorder is armed directly. A YException unlights Rec and shows
        // its dialog.
        recorder->RecPressed (arm);
    }
    catch (const YException& e)
    {
        setRecordToggle (false);
        e.showErrorDialog();
        return;
    }

    // The toggle follows the recorder's real state, in case arming did not take.
    setRecordToggle (recorder->getRecordingState() != Recorder::Idle);
}

void RecorderUI::onPunch()
{
    // Only turning the range on touches its points; turning it off keeps them.
    auto range = recorder->getStatus().punch;
    range.on = punchButton->getToggleState();

    if (range.on)
    {
        juce::int64 start = range.start, end = range.end;
        // Example: with a range of 3,880,000, locate's maximum is 3,879,999, so an empty punch
        // opens as 0 to 3,879,998.
        RecorderLogic::openEmptyRange (start, end, locate->getMaximum());
        range.start = (juce::uint32) start;
        range.end = (juce::uint32) juce::jmin<juce::int64> (end, 0xffffffff);
    }

    recorder->setPunchRange (range);
    punchBar->setVisible (range.on);
    punchBar->setPosition (range.start, range.end);
    writeSetting();
}

void RecorderUI::onLoop()
{
    auto range = recorder->getStatus().loop;
    range.on = loopButton->getToggleState();

    if (range.on)
    {
        juce::int64 start = range.start, end = range.end;
        RecorderLogic::openEmptyRange (start, end, locate->getMaximum());
        range.start = (juce::uint32) start;
        range.end = (juce::uint32) juce::jmin<juce::int64> (end, 0xffffffff);
    }

    // The panel claims the loop before setting its range.
    recorder->setLoopOwner (true);
    recorder->setLoopRange (range);

    if (range.on && controller != nullptr)
        controller->DirectCall (IC::RecorderExcludingControl, 0, 0, 0, static_cast<PlayableItem*> (recorder));

    // The points go to the streamer after the new range is set, so it plays the range just stored.
    recorder->SetLoopPointToStreamer();
    loopBar->setVisible (range.on);
    loopBar->setPosition (range.start, range.end);
    writeSetting();
}

void RecorderUI::speedChanged()
{
    // `from` is the stored speed and `to` the one the slider now asks for.
    const int from = recorder->getStatus().speed;
    const int to = RecorderLogic::speedForStep ((int) speed->getValue());

    // A step to the same speed, or between 0 and 100, is no change at all.
    if (from == to || (RecorderLogic::isNormalSpeed (from) && RecorderLogic::isNormalSpeed (to)))
        return;

    // mode is recomputed here, since the last refresh may be behind the transport.
    mode = RecorderLogic::panelMode (power->getToggleState(), transportState());

    if (! RecorderLogic::speedChangeAllowed (from, to, mode))
    {
        // Example: moving from 100 % to 70 % while playing is refused, and the slider springs back
        // to the top step.
        speed->setValue (RecorderLogic::stepForSpeed (from));
        return;
    }

    // Any speed change ends an armed or running recording first.
    setRecordToggle (false);

    if (recorder->getRecordingState() != Recorder::Idle)
        recorder->RecPressed (false);

    const bool crossing = RecorderLogic::isNormalSpeed (from) != RecorderLogic::isNormalSpeed (to);
    const auto at = position();

    // Crossing between normal and slowed (allowed only while stopped) stops the recorder and then
    // jumps back to the saved position after the change. Changes within slowed speeds keep
    // playing.
    if (crossing)
        recorder->Stop();

    recorder->setSpeed (to);

    if (crossing)
        recorder->Jump ((juce::uint32) at);

    writeSetting();
}

//==============================================================================
bool RecorderUI::performTransport (int id)
{
    using Ids = CommandIds;

    // The return value says whether the command was handled. Without a recorder none is.
    if (recorder == nullptr)
        return false;

    switch (id)
    {
        case Ids::playStop: return clickIfEnabled (*play);
        case Ids::returnToZero: return clickIfEnabled (*stop);
        case Ids::record: return clickIfEnabled (*rec);
        case Ids::loopOnOff: return clickIfEnabled (*loopButton);

        case Ids::setLoopStart:
        case Ids::setLoopEnd:
            // Loop points can be set by key only when the loop button itself is enabled.
            if (! loopButton->isEnabled())
                return false;

            setLoopPointHere (id == Ids::setLoopEnd);
            return true;

        // When named loops step, the return value is true even if the recorder refuses the choice.
        case Ids::previousLoop: return loopButton->isEnabled() && stepNamedLoop (-1);
        case Ids::nextLoop: return loopButton->isEnabled() && stepNamedLoop (1);

        case Ids::slower:
        case Ids::faster:
        {
            if (! speed->isEnabled())
                return false;

            // Example: at 100 % the step is 10, so faster gives 11, outside 0 to 10, and nothing
            // changes. Slower gives step 9, which is 95 %.
            const int step = RecorderLogic::stepForSpeed (recorder->getStatus().speed) + (id == Ids::faster ? 1 : -1);

            if (! juce::isPositiveAndNotGreaterThan (step, RecorderLogic::speedSteps))
                return true; // at the end of the range: taken, nothing to do

            speed->setValue (step);
            // The new step is applied through the same path a slider move takes, refusals
            // included.
            speedChanged();
            UpdateAndDrawReq();
            return true;
        }

        case Ids::countIn:
        case Ids::trainerOnOff:
            // Count-in and the trainer are refused only when the panel is Off.
            if (mode == RecorderLogic::Off)
                return false;

            RecorderPracticeMenu::perform (*recorder,
                                           id == Ids::countIn ? RecorderPracticeMenu::passCountIn
                                                              : RecorderPracticeMenu::trainerOnOff,
                                           askName);
            UpdateAndDrawReq();
            return true;

        default:
            return false;
    }
}

void RecorderUI::setLoopPointHere (bool end)
{
    auto range = recorder->getStatus().loop;
    // The position is clamped into the 32-bit range the loop points use.
    const auto here = (juce::uint32) juce::jlimit<juce::int64> (0, 0xffffffff, position());

    if (end)
    {
        range.end = here;

        // An end set at or before the start sends the start back to 0.
        if (range.end <= range.start)
            range.start = 0;
    }
    else
    {
        range.start = here;

        if (range.end <= range.start)
            range.end = (juce::uint32) juce::jlimit<juce::int64> (here + 1, 0xffffffff, locate->getMaximum());
    }

    // The range is stored before onLoop runs below, because onLoop rereads these points from the
    // status.
    recorder->setLoopRange (range);

    // A point set by key turns the loop on, as the button would, so that it shows and plays.
    if (range.on)
    {
        recorder->SetLoopPointToStreamer();
        loopBar->setPosition (range.start, range.end);
        writeSetting();
    }
    else
    {
        loopButton->setToggleState (true, juce::dontSendNotification);
        onLoop();
    }

    UpdateAndDrawReq();
}

bool RecorderUI::stepNamedLoop (int direction)
{
    const auto& loops = recorder->getNamedLoops();

    if (loops.empty())
        return false;

    const auto& current = recorder->getStatus().loop;
    int index = -1;

    // A named loop matches only while the loop is on and both points are equal. With duplicates
    // the last match wins.
    for (int i = 0; i < (int) loops.size(); ++i)
        if (current.on && loops[(size_t) i].start == current.start && loops[(size_t) i].end == current.end)
            index = i;

    const int count = (int) loops.size();
    // With no match, forward goes to the first loop and back to the last. Otherwise the index
    // wraps: index 0 of 3 stepping back gives (0 - 1 + 3) % 3 = 2.
    const int next = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;

    if (recorder->chooseNamedLoop (next)) // writes the setting itself
        UpdateAndDrawReq();

    return true;
}

void RecorderUI::importWav()
{
    AppSetting* settings = nullptr;

    if (controller != nullptr)
        controller->DirectCall (IC::GetAppSetting, 0, 0, 0, &settings);

    // The project folder must be named and also exist as a directory before the dialog opens.
    const bool haveFolder = settings != nullptr && settings->CurrentProject.isNotEmpty()
                            && juce::File (settings->CurrentProject).isDirectory();

    if (! haveFolder)
    {
        YExceptionProjectFolderNeeded().showErrorDialog();
        return;
    }

    const auto start = juce::File (AppInfo::getProjectPath (false)).getChildFile ("Default").getChildFile ("take.wav");
    juce::String chosen;

    // The dialog offers the same extensions a drop accepts, and starts in the project's Default
    // folder.
    if (Utilities::SFileDialogOpen (start.getFullPathName(), RecorderImport::extensions, chosen, this))
        importAudioFile (juce::File (chosen));
}

bool RecorderUI::importAudioFile (const juce::File& file)
{
    if (recorder == nullptr)
        return false;

    juce::Result imported = juce::Result::ok();

    try
    {
        // importInto may throw a YException when the recorder has no folder yet. Its own dialog is
        // shown instead of a message box.
        imported = RecorderImport::importInto (*recorder, file, runImport, this);
    }
    catch (const YException& e)
    {
        e.showErrorDialog();
        return false;
    }

    if (imported.failed())
    {
        // A cancel is silent. Other refusals are logged with the full path and shown, their
        // message already naming the file.
        if (imported.getErrorMessage() != AudioFileImport::cancelled)
        {
            juce::Logger::writeToLog ("Refused to import " + file.getFullPathName() + ": " + imported.getErrorMessage());
            showError ("Cannot import " + imported.getErrorMessage() + ".");
        }

        return false;
    }

    // A new take starts with default-constructed punch and loop ranges, and the setting is written
    // with them.
    recorder->setPunchRange ({});
    recorder->setLoopRange ({});
    writeSetting();

    if (controller != nullptr)
        controller->RequestMessage (new InstContUpdateUI (UpdateJam));

    return true;
}

bool RecorderUI::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only a single file with an audio extension is taken; its contents are checked later by the
    // import's probe.
    return recorder != nullptr && files.size() == 1 && RecorderImport::hasAudioExtension (files[0]);
}

void RecorderUI::fileDragEnter (const juce::StringArray&, int, int)
{
    // dropHover drives the outline drawn in paintOverChildren.
    dropHover = true;
    repaint();
}

void RecorderUI::fileDragExit (const juce::StringArray&)
{
    dropHover = false;
    repaint();
}

void RecorderUI::filesDropped (const juce::StringArray& files, int, int)
{
    dropHover = false;
    repaint();

    // Drops of more than one file only clear the highlight.
    if (files.size() != 1)
        return;

    // After the drop has returned to the file manager: the import shows its own windows.
    juce::Component::SafePointer<RecorderUI> self (this);
    const juce::File file (files[0]);
    // The file is captured by value, and the SafePointer skips the import if the panel is deleted
    // before the call runs.
    juce::MessageManager::callAsync ([self, file]
                                     {
                                         if (self != nullptr)
                                             self->importAudioFile (file);
                                     });
}

//==============================================================================
void RecorderUI::sliderValueChanged (SliderEx* slider)
{
    if (recorder == nullptr)
        return;

    if (slider == level.get())
        recorder->setLevel ((int) slider->getValue());
    else if (slider == pan.get())
        recorder->setBalance ((int) slider->getValue());
    else if (slider == speed.get())
        speedChanged();
}

void RecorderUI::getToolTipVal (SliderEx* slider, juce::String& text)
{
    if (recorder == nullptr)
        return;

    if (slider == level.get())
        text = recorder->getLeveldB() + " dB";
    else if (slider == speed.get())
        text = RecorderLogic::speedText (RecorderLogic::speedForStep ((int) speed->getValue()));
    else if (slider == pan.get())
        text = juce::String ((int) pan->getValue() - 50);
    else if (slider == locate.get())
        text = RecorderLogic::timeText (locate->isDragging() ? locate->getValue() : position(), sampleRate());
}

void RecorderUI::sliderValueHadChanged (SliderEx* slider)
{
    if (recorder == nullptr)
        return;

    if (slider == locate.get())
    {
        // Seeking stops the transport, jumps to the clamped value and restarts only if it was
        // playing.
        const bool wasPlaying = transportState() != PlayState::Stopped;
        recorder->Stop();
        recorder->Jump ((juce::uint32) juce::jlimit<juce::int64> (0, 0xffffffff, locate->getValue()));

        if (wasPlaying)
            recorder->Start();
    }
    else if (slider == level.get() || slider == pan.get())
        writeSetting();
}

void RecorderUI::ABPointsChanged (ABPoints* bar)
{
    if (recorder == nullptr)
        return;

    // The bar values are clamped into the 32-bit range the recorder's points use.
    auto limited = [] (juce::int64 v) { return (juce::uint32) juce::jlimit<juce::int64> (0, 0xffffffff, v); };

    if (bar == punchBar.get())
    {
        auto range = recorder->getStatus().punch;
        range.start = limited (bar->getA());
        range.end = limited (bar->getB());
        recorder->setPunchRange (range);
    }
    else if (bar == loopBar.get())
    {
        auto range = recorder->getStatus().loop;
        range.start = limited (bar->getA());
        range.end = limited (bar->getB());
        // A loop dragged on the bar claims the loop and reaches the streamer at once, as onLoop
        // does.
        recorder->setLoopOwner (true);
        recorder->setLoopRange (range);
        recorder->SetLoopPointToStreamer();
    }

    // The setting is written for any bar that reports.
    writeSetting();
}

void RecorderUI::getToolTipVal (ABPoints* bar, juce::String& text)
{
    // Example: the tooltip reads "0:06.41-0:12.00", start then end.
    text =
        RecorderLogic::timeText (bar->getA(), sampleRate()) + "-" + RecorderLogic::timeText (bar->getB(), sampleRate());
}

void RecorderUI::labelTextChanged (juce::Label* label)
{
    if (label != &name || recorder == nullptr)
        return;

    const auto text = name.getText().trim();

    // A name trimmed to nothing is refused, and the old name is put back without a notification.
    if (text.isEmpty())
    {
        name.setText (recorder->getStatus().name, juce::dontSendNotification);
        return;
    }

    recorder->setName (text);
    writeSetting();
}

juce::DrawableButton& RecorderUI::getButton (const juce::String& buttonName)
{
    // Looks up one of the twelve buttons by its name.
    for (auto* b : { power.get(), newButton.get(), openButton.get(), undo.get(), redo.get(), rec.get(), play.get(),
                     stop.get(), snapButton.get(), punchButton.get(), loopButton.get(), mute.get() })
        if (b->getName() == buttonName)
            return *b;

    // An unknown name asserts in debug builds and answers the power button.
    jassertfalse;
    return *power;
}

void RecorderUI::paint (juce::Graphics& g)
{
    JamItem::paint (g);
}

void RecorderUI::paintOverChildren (juce::Graphics& g)
{
    // A file held over the panel: an outline in the accent colour says it will be taken.
    if (dropHover)
    {
        // Painted over the children, so the sliders and display do not hide the outline.
        g.setColour (Palette::accent);
        g.drawRect (getLocalBounds(), 2);
    }
}

} // namespace K390
