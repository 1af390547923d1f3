// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RhythmerUI.h"
#include "gui/component/CommandControls.h"

#include "gui/jam/RecorderPracticeMenu.h"

#include "ChordPreViewWnd.h"
#include "gui/jam/JamImages.h"
#include "JamLogic.h"
#include "gui/jam/TimeText.h"
#include "look/Palette.h"
#include "ResImages.h"
#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "main/CommandIds.h"
#include "main/InstController.h"
#include "lib/PictureScale.h"

namespace K390
{
namespace
{
juce::Image res (const char* data, int size) { return JamImages::get (data, size); }

// Both level meters draw from this one strip.
juce::Image meterStrip() { return res (ResRhythmer::rhy_lvl_meter_png, ResRhythmer::rhy_lvl_meter_pngSize); }

using IC = InstController;
} // namespace

// Where makeCharacters places the drummer and the bassist.
const juce::Rectangle<int> RhythmerUI::drummerBounds{ 25, 19, 92, 75 };
const juce::Rectangle<int> RhythmerUI::bassistBounds{ 260, 19, 92, 75 };

/** Opens the speed trainer's menu on a right-click of the repeat switch. */
class RhythmerUI::TrainerClick : public juce::MouseListener
{
public:
    explicit TrainerClick (RhythmerUI& p) : panel (p) {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Only a popup-menu click, and only with a machine loaded.
        if (! e.mods.isPopupMenu() || panel.rhythmer == nullptr)
            return;

        // The trainer's items, then the MIDI learn of its on and off.
        auto menu = panel.getTrainerMenu();
        menu.addSeparator();
        CommandControls::get().addLearnItems (menu, CommandIds::trainerOnOff);

        // Teaching a control is tried first; any other item goes to the trainer.
        panel.showMenu (*panel.repeat, menu, [&p = panel] (int item)
        {
            if (! CommandControls::get().performLearnItem (item, CommandIds::trainerOnOff, p.repeat.get()))
                p.trainerChosen (item);
        });
    }

private:
    RhythmerUI& panel;
};

RhythmerUI::RhythmerUI (Rhythmer* r, InstController* c)
    : JamItem (c),
      rhythmer (r),
      controller (c),
      drumMeter (this, meterStrip()),
      bassMeter (this, meterStrip())
{
    using namespace ResRhythmer;
    levelFader = res (level_fader_png, level_fader_pngSize);
    drummerStill = res (drummer_still_png, drummer_still_pngSize);
    bassistStill = res (bassist_still_png, bassist_still_pngSize);

    // Builds an image button, places it, sets whether a click toggles it and shows it. The panel
    // keeps the returned pointer.
    auto button = [this] (const char* name, juce::Rectangle<int> bounds, const juce::Image& off,
                          const juce::Image& down, const juce::Image& on = {}, const juce::Image& onDown = {},
                          bool toggle = false)
    {
        auto b = JamImages::makeButton (name, off, down, on, onDown);
        b->setBounds (bounds);
        b->setClickingTogglesState (toggle);
        addAndMakeVisible (*b);
        return b;
    };

    power = button ("PowerButton", { 5, 1, 18, 18 }, res (btnpower_off_up_png, btnpower_off_up_pngSize),
                    res (btnpower_off_down_png, btnpower_off_down_pngSize),
                    res (btnpower_on_up_png, btnpower_on_up_pngSize),
                    res (btnpower_on_down_png, btnpower_on_down_pngSize), true);
    // Starts lit; the first refresh sets it from the song.
    power->setToggleState (true, juce::dontSendNotification);
    power->setTooltip ("Rhythm machine on or off");

    songName.setBounds (125, 4, 130, 15);
    songName.setEditable (false);
    songName.setJustificationType (juce::Justification::centred);
    songName.setFont (Palette::font (12.5f, Palette::Weight::semibold));
    songName.setColour (juce::Label::textColourId, Palette::textPrimary);
    songName.setMinimumHorizontalScale (0.8f);
    songName.setTooltip ("Choose a song");
    songName.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The label cannot be edited; the panel takes its clicks in mouseUp to open the song menu.
    songName.addMouseListener (this, false);
    addAndMakeVisible (songName);

    tempo.setBounds (283, 5, 36, 15);
    tempo.addListener (this);
    addAndMakeVisible (tempo);

    tempoSlider.setBounds (225, 6, 90, 10);
    tempoSlider.addListener (this);
    // Hidden until mouseMove finds the pointer over the tempo area while stopped.
    addChildComponent (tempoSlider);

    chord.setBounds (129, 25, 131, 35);
    // The strip reports its timer ticks and double clicks back to this panel.
    chord.setListener (this);
    addAndMakeVisible (chord);

    repeat = button ("RepeatButton", { 233, 60, 19, 13 }, res (loop_off_png, loop_off_pngSize),
                     res (loop_off_png, loop_off_pngSize), res (loop_on_png, loop_on_pngSize),
                     res (loop_on_png, loop_on_pngSize), true);
    repeat->setTooltip ("Repeat the song (right-click: the speed trainer)");
    trainerClick = std::make_unique<TrainerClick> (*this);
    // The listener lives in trainerClick. The destructor detaches it first, before that member is
    // destroyed.
    repeat->addMouseListener (trainerClick.get(), false);

    bbt.setBounds (140, 64, 36, 10);
    addAndMakeVisible (bbt);
    time.setBounds (178, 64, 60, 10);
    addAndMakeVisible (time);
    drumMeter.setBounds (8, 70, 12, 48);
    addAndMakeVisible (drumMeter);
    bassMeter.setBounds (354, 70, 12, 48);
    addAndMakeVisible (bassMeter);

    locate = std::make_unique<LocateBar> (res (locate_knob_png, locate_knob_pngSize), this, this);
    locate->setBounds (128, 79, 123, 17);
    addAndMakeVisible (*locate);

    countIn.setBounds (27, 94, 46, 15);
    countIn.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    countIn.setTooltip ("Count-in before recording");
    addAndMakeVisible (countIn);

    key.setBounds (312, 94, 36, 15);
    key.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    key.setTooltip ("Key of the bass");
    addAndMakeVisible (key);

    prevBar = button ("PrevBarButton", { 139, 100, 21, 20 }, res (btnrew_off_png, btnrew_off_pngSize),
                      res (btnrew_on_png, btnrew_on_pngSize));
    prevBar->setTooltip ("Previous bar");
    play = button ("PlayButton", { 165, 100, 21, 20 }, res (btnplay_off_png, btnplay_off_pngSize),
                   res (btnplay_off_png, btnplay_off_pngSize), res (btnpause_png, btnpause_pngSize),
                   res (btnpause_png, btnpause_pngSize), true);
    play->setTooltip ("Play");
    stop = button ("StopButton", { 191, 100, 21, 20 }, res (btnstop_off_png, btnstop_off_pngSize),
                   res (btnstop_on_png, btnstop_on_pngSize));
    stop->setTooltip ("Stop and return to the start");
    nextBar = button ("NextBarButton", { 217, 100, 21, 20 }, res (btnff_off_png, btnff_off_pngSize),
                      res (btnff_on_png, btnff_on_pngSize));
    nextBar->setTooltip ("Next bar");

    const auto knob = res (lvl_knob_png, lvl_knob_pngSize);
    drumLevel = std::make_unique<SliderEx> ("DrumLevel", knob, this);
    drumLevel->setMaximum (100);
    drumLevel->setBounds (67, 104, 45, 12);
    addAndMakeVisible (*drumLevel);
    bassLevel = std::make_unique<SliderEx> ("BassLevel", knob, this);
    bassLevel->setMaximum (100);
    bassLevel->setBounds (256, 104, 45, 12);
    addAndMakeVisible (*bassLevel);

    const auto spOn = res (sp_on_png, sp_on_pngSize), spOff = res (sp_off_png, sp_off_pngSize);
    drumMute = button ("MuteButton", { 112, 104, 11, 12 }, spOn, spOn, spOff, spOff, true);
    drumMute->setTooltip ("Mute the drums");
    bassMute = button ("MuteButton", { 302, 104, 11, 12 }, spOn, spOn, spOff, spOff, true);
    bassMute->setTooltip ("Mute the bass");

    for (auto* b : { &drumKit, &bassVoice })
    {
        b->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00bbbbff));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x004444ff));
        b->setColour (juce::TextButton::textColourOffId, Palette::textPrimary);
        b->setColour (juce::TextButton::textColourOnId, Palette::textPrimary);
        // Both buttons share voiceLook; the destructor clears it before the member goes.
        b->setLookAndFeel (&voiceLook);
        addAndMakeVisible (*b);
    }

    drumKit.setBounds (24, 105, 44, 15);
    drumKit.setTooltip ("Drum kit");
    bassVoice.setBounds (312, 105, 44, 15);
    bassVoice.setTooltip ("Bass voice");

    if (rhythmer != nullptr)
        key.setButtonText (JamLogic::keyName (rhythmer->getSongRoot()));

    connectButtons();

    // A foot switch or a MIDI controller can be taught to press these (right-click; the repeat
    // switch's menu teaches the speed trainer), and they light up when one does.
    auto& commands = CommandControls::get();
    commands.attach (*play, CommandIds::playStop);
    commands.attach (*stop, CommandIds::returnToZero);
    commands.attach (countIn, CommandIds::countIn);
    commands.add (*repeat, CommandIds::trainerOnOff);

    // Builds the chord strip for the loaded song before any timer runs.
    SongLoadCallback();
    startComponentTimers();
    // Starts at the idle interval; StartUpdating moves the panel to refreshMs.
    startTimer (idleRefreshMs);
    setImages (res (rhythm_skin_min_png, rhythm_skin_min_pngSize),
               res (rhythm_skin_normal_png, rhythm_skin_normal_pngSize));

    if (controller != nullptr)
        controller->RequestMessage (new InstContRepaintUI (RepaintAll));

    // The characters are made but not started.
    makeCharacters (false);
}

RhythmerUI::~RhythmerUI()
{
    // Detaches the listener and the look and feel, and stops every timer, before members are
    // destroyed.
    repeat->removeMouseListener (trainerClick.get());
    drumKit.setLookAndFeel (nullptr);
    bassVoice.setLookAndFeel (nullptr);
    stopTimer();
    stopComponentTimers();
    deleteCharacters();
}

//==============================================================================
bool RhythmerUI::isOn() const { return rhythmer != nullptr && rhythmer->getSong().onOff != 0; }

int RhythmerUI::transportState() const
{
    const auto* st = rhythmer != nullptr ? rhythmer->getCurrentState() : nullptr;
    // No machine or no state reads as stopped.
    return st != nullptr ? st->getState() : PlayState::Stopped;
}

juce::int64 RhythmerUI::position() const
{
    const auto* st = rhythmer != nullptr ? rhythmer->getCurrentState() : nullptr;
    return st != nullptr ? (juce::int64) st->getPosition() : 0;
}

juce::int64 RhythmerUI::songLength() const { return rhythmer != nullptr ? (juce::int64) rhythmer->getSongLength() : 0; }

// The bar starts, with the song's end last, as the chord strip's last rebuild computed them.
std::vector<juce::int64> RhythmerUI::barPositions() const { return chord.getBarSamples(); }

void RhythmerUI::writeSetting()
{
    if (rhythmer == nullptr || controller == nullptr)
        return;

    AppSetting* settings = nullptr;
    // Writes only when a project is open.
    controller->DirectCall (IC::GetAppSetting, 0, 0, 0, &settings);

    if (settings != nullptr && settings->CurrentProject.isNotEmpty())
        rhythmer->writeSetting (settings->CurrentProject);
}

void RhythmerUI::rebuildChords()
{
    if (rhythmer == nullptr)
        return;

    // Samples per beat must be set before the grid is built, because bar starts are turned into
    // samples with it.
    chord.setBeatToSample (JamLogic::rhythmRate, rhythmer->getSong().bpm);
    chord.setEndPoint (songLength());
    chord.CreateChordProgress (rhythmer->getSong().dispChord, rhythmer->getPatternList());
}

void RhythmerUI::SongLoadCallback()
{
    if (rhythmer == nullptr)
        return;

    // Set before the rebuild so that the labels come out in the bass's key.
    chord.setTransposition (rhythmer->getBassTransposition());
    rebuildChords();

    for (auto* c : { drummer.get(), bassist.get() })
        if (c != nullptr)
            c->songChanged();
    // Runs after the rebuild because it reads the new end.
    chord.resetScrollBar();
    chord.repaint();
}

//==============================================================================
void RhythmerUI::UpdateAndDrawReq()
{
    if (rhythmer == nullptr)
        return;

    const auto& song = rhythmer->getSong();
    const int s = transportState();
    const auto p = position(), L = songLength();
    const bool on = isOn();
    const bool repeating = song.repeat == 1;

    // 1. Name and tempo.
    songName.setText ("[  " + song.songName + "  ]", juce::dontSendNotification);

    // Leaves the field alone while it is being typed in.
    if (! tempo.isBeingEdited())
        tempo.setText (juce::String (song.bpm), juce::dontSendNotification);

    // 2. Locate bar.
    locate->setMaximum (L);

    // Does not move the knob out from under a drag.
    if (! locate->isDragging())
        locate->setValue (JamLogic::locateValue (p, L, repeating));

    // 3. Mutes.
    drumMute->setToggleState (song.rhythmMute != 0, juce::sendNotificationSync);
    bassMute->setToggleState (song.bassMute != 0, juce::sendNotificationSync);

    // 4. Texts.
    countIn.setButtonText (JamLogic::countInText (rhythmer->GetPreCnt()));
    // Shows the key the bass plays in: the song root plus the transposition.
    key.setButtonText (JamLogic::keyName (rhythmer->getSongRoot() + rhythmer->getBassTransposition()));
    bassVoice.setButtonText (rhythmer->getBassProgsName (song.bassVoice));
    drumKit.setButtonText (rhythmer->getDrumKitName (song.rhythmVoice));

    // 5. Play toggle and levels.
    play->setToggleState (s != PlayState::Stopped, juce::dontSendNotification);

    if (! bassLevel->isDragging())
        bassLevel->setValue (song.bassLv);

    if (! drumLevel->isDragging())
        drumLevel->setValue (song.rhythmLv);

    // 6. Meters rest while stopped.
    if (s == PlayState::Stopped)
    {
        // While stopped, meterUpdate feeds nothing, so the meters are zeroed here.
        drumMeter.setMeter (0.0f);
        bassMeter.setMeter (0.0f);
    }

    // 7. Repeat and power.
    repeat->setToggleState (repeating, juce::dontSendNotification);
    power->setToggleState (on, juce::dontSendNotification);

    // 8. Enabling.
    const bool stopped = s == PlayState::Stopped;
    // Power and closing are only allowed while stopped.
    power->setEnabled (stopped);
    getCloseButton().setEnabled (stopped);

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &tempo, &chord, play.get(), stop.get(), prevBar.get(), nextBar.get(), drumMute.get(), bassMute.get(),
             &drumKit, &bassVoice, &key, drumLevel.get(), bassLevel.get(), &bbt, &time })
        c->setEnabled (on);

    for (auto* c : { drummer.get(), bassist.get() })
        if (c != nullptr)
            c->setEnabled (on);

    locate->setEnabled (on);
    // Repeat and count-in need the power on and the transport stopped.
    repeat->setEnabled (on && stopped);
    countIn.setEnabled (on && stopped);

    // The panel's own drawing (the captions) follows power and transport; every control repaints
    // itself when what it shows changes.
    if (on != drawnOn || stopped != drawnStopped)
    {
        drawnOn = on;
        drawnStopped = stopped;
        repaint();
    }
}

void RhythmerUI::timerCallback()
{
    if (rhythmer == nullptr)
        return;

    drumMeter.setMeter (rhythmer->getDrumPeak());
    bassMeter.setMeter (rhythmer->getBassPeak());
    // The peaks are set first, then the full refresh runs.
    UpdateAndDrawReq();
}

void RhythmerUI::meterUpdate (RhyLvMeter* meter)
{
    // The meters take their peaks; the panel's own timer refreshes the rest.
    if (rhythmer == nullptr || transportState() == PlayState::Stopped)
        return;

    // Picks the peak by which meter asked.
    meter->setMeter (meter == &drumMeter ? rhythmer->getDrumPeak() : rhythmer->getBassPeak());
}

void RhythmerUI::playTimeUpdate()
{
    if (! isOn())
        return;

    time.setTime ((int) hundredthsOf (position(), JamLogic::rhythmRate));
}

void RhythmerUI::playBBTUpdate()
{
    if (! isOn())
        return;

    const auto [bar, beat] = JamLogic::parseBarBeat (rhythmer->getMeasureAndBeat());
    bbt.setBBT (bar, beat);
}

void RhythmerUI::locateBarUpdate()
{
    if (! isOn())
        return;

    const auto p = position(), L = songLength();
    // Without a controller the count is 0, so a song without repeat stops at its end.
    const int recorders = controller != nullptr ? controller->DirectCall (IC::GetRecorderCount, 0, 0, 0, nullptr) : 0;
    const auto r = JamLogic::locateRefresh (p, L, rhythmer->getSong().repeat == 1, recorders);

    if (! r)
        return;

    // Stopping happens even during a drag; only the knob is left alone.
    if (r->stopAndZero)
    {
        rhythmer->Stop();
        rhythmer->Zero();
    }

    if (! locate->isDragging())
    {
        // The pass is kept for the release of a drag and stays frozen while dragging, so a release
        // lands in the pass the drag began in.
        loopCount = r->loopCount;
        locate->setValue (r->value);
    }
}

void RhythmerUI::ChordProgressUpdate()
{
    const auto L = songLength();

    // Also avoids a modulo by 0 below.
    if (! isOn() || L == 0)
        return;

    const auto p = position();
    // Example: p = 2500 of L = 1000 with repeat gives 500. Without repeat, setLocate clamps p to
    // the end.
    chord.setLocate (rhythmer->getSong().repeat == 1 ? p % L : p);
}

void RhythmerUI::CreatedChordPreview()
{
    if (rhythmer == nullptr)
        return;

    const auto& song = rhythmer->getSong();
    chord.CreateChordPreViewWnd (song.songName, rhythmer->getBassTransposition(), song.bpm);

    // The now open viewer is given the tempo the transport reports.
    if (auto* viewer = chord.getViewer())
        viewer->setTempo (rhythmer->getCurrentState()->getTempo());
}

//==============================================================================
void RhythmerUI::sliderValueChanged (SliderEx* slider)
{
    if (rhythmer == nullptr)
        return;

    if (slider == drumLevel.get())
        rhythmer->setDrumLv ((int) slider->getValue());
    else if (slider == bassLevel.get())
        rhythmer->setBassLv ((int) slider->getValue());
}

void RhythmerUI::getToolTipVal (SliderEx* slider, juce::String& text)
{
    if (rhythmer == nullptr)
        return;

    if (slider == drumLevel.get())
        text = rhythmer->getDrumLvdB() + " dB";
    else if (slider == bassLevel.get())
        text = rhythmer->getBassLvdB() + " dB";
    else if (slider == locate.get())
    {
        // While dragging, shows the bar and beat under the knob; otherwise, those of the play
        // position.
        const auto where = locate->isDragging() ? rhythmer->transMeasureAndBeat ((juce::uint32) locate->getValue())
                                                : rhythmer->getMeasureAndBeat();
        const auto [bar, beat] = JamLogic::parseBarBeat (where);
        // Shown from 1: bar 0 beat 2 reads "01-03".
        text = juce::String::formatted ("%02d-%02d", bar + 1, beat + 1);
    }
}

void RhythmerUI::sliderValueHadChanged (SliderEx* slider)
{
    if (rhythmer == nullptr)
        return;

    if (slider == locate.get())
    {
        const int s = transportState();
        // The jump happens while stopped; play resumes only if it was playing, so a pause stays
        // paused.
        rhythmer->Stop();
        const auto target =
            JamLogic::locateTarget (locate->getValue(), loopCount, songLength(), rhythmer->getSong().repeat == 1);
        // Limited to the engine's unsigned 32-bit range.
        rhythmer->Jump ((juce::uint32) juce::jlimit<juce::int64> (0, 0xffffffff, target));

        if (s == PlayState::Playing)
            rhythmer->Start();
    }
    else
        writeSetting();
}

void RhythmerUI::labelTextChanged (juce::Label* label)
{
    if (label != &tempo || rhythmer == nullptr)
        return;

    // Refused while the transport runs.
    const auto t = JamLogic::parseTempo (tempo.getText(), transportState() == PlayState::Stopped);

    if (t)
    {
        rhythmer->SetBPM (*t);
        rebuildChords();
        writeSetting();
    }

    // Rewritten either way, so rejected text reverts to the current tempo.
    tempo.setText (juce::String (rhythmer->getSong().bpm), juce::dontSendNotification);
}

void RhythmerUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &tempoSlider || rhythmer == nullptr || transportState() != PlayState::Stopped)
        return;

    rhythmer->SetBPM ((int) tempoSlider.getValue());
    tempo.setText (juce::String (rhythmer->getSong().bpm), juce::dontSendNotification);
    rebuildChords();
}

void RhythmerUI::sliderDragEnded (juce::Slider* slider)
{
    // Saves once at the end of a drag, not on every step.
    if (slider == &tempoSlider)
        writeSetting();
}

void RhythmerUI::mouseUp (const juce::MouseEvent& e)
{
    // Left click only; mouseWasClicked leaves out drags.
    if (e.eventComponent == &songName && e.mouseWasClicked() && ! e.mods.isPopupMenu())
        showMenu (songName, getSongMenu(), [this] (int item) { songChosen (item); });
}

juce::PopupMenu RhythmerUI::getSongMenu()
{
    juce::PopupMenu menu;
    // Item n opens songChoices[n - 1], so the list is rebuilt with each menu.
    songChoices.clear();

    if (rhythmer == nullptr || controller == nullptr)
        return menu;

    // The library by folder, each folder's songs by name, with their tempo.
    std::vector<const Song*> songs;

    for (auto* song : controller->getSongManager().getList())
        if (song != nullptr && song->filePath.isNotEmpty())
            songs.push_back (song);

    auto folderOf = [] (const Song* s) { return juce::File (s->filePath).getParentDirectory().getFileName(); };
    // Stable, by folder, then by name, both in natural order.
    std::stable_sort (songs.begin(), songs.end(), [&] (const Song* a, const Song* b)
    {
        const int byFolder = folderOf (a).compareNatural (folderOf (b));
        return byFolder != 0 ? byFolder < 0 : a->GetName().compareNatural (b->GetName()) < 0;
    });

    const bool stopped = transportState() == PlayState::Stopped;
    menu.addSectionHeader (stopped ? juce::String ("Songs") : juce::String ("Songs (stop to change the song)"));

    if (songs.empty())
    {
        // Item -1 is disabled, so it is never chosen.
        menu.addItem (-1, "No songs in the library", false);
        return menu;
    }

    const auto& current = rhythmer->getSong().songName;
    juce::PopupMenu folder;
    // The sort keeps each folder's songs together; a submenu is closed each time the folder
    // changes.
    juce::String folderName = folderOf (songs.front());

    for (const auto* song : songs)
    {
        if (folderOf (song) != folderName)
        {
            menu.addSubMenu (folderName, folder);
            folder = {};
            folderName = folderOf (song);
        }

        songChoices.add (song->filePath);
        // Items are disabled while playing; the current song is ticked by its name.
        folder.addItem (songChoices.size(), song->GetName() + "   " + juce::String (song->bpm) + " BPM", stopped,
                        song->GetName() == current);
    }

    menu.addSubMenu (folderName, folder);
    return menu;
}

void RhythmerUI::songChosen (int item)
{
    // Takes 1 ... size only, so a dismissed menu (0) does nothing.
    if (controller == nullptr || ! juce::isPositiveAndNotGreaterThan (item, songChoices.size()))
        return;

    auto path = songChoices[item - 1];

    // Loads only while stopped, and marks the snapshot edited only when ReadSong returned
    // non-zero.
    if (transportState() == PlayState::Stopped && controller->DirectCall (IC::ReadSong, 0, 0, 0, &path) != 0)
        controller->DirectCall (IC::SetEditedSnapshot, 0, 0, 0, nullptr);
}

void RhythmerUI::mouseMove (const juce::MouseEvent& e)
{
    if (e.x >= 260 && e.x <= 283 && e.y >= 6 && e.y <= 15 && isOn() && transportState() == PlayState::Stopped)
    {
        tempoSlider.setValue (rhythmer->getSong().bpm, juce::dontSendNotification);
        tempoSlider.setVisible (true);
        tempoSlider.toFront (false);
    }
}

//==============================================================================
void RhythmerUI::skipBy (const std::function<std::optional<juce::int64> (juce::int64)>& skipFrom)
{
    // The skip is computed from the stopped position, and play resumes only if it was not stopped.
    const int s = transportState();
    rhythmer->Stop();
    const auto skip = skipFrom (position());

    // Nothing matched: the transport stays stopped.
    if (! skip)
        return;

    rhythmer->Skip (
        (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), *skip));

    if (s != PlayState::Stopped)
        rhythmer->Start();
}

void RhythmerUI::connectButtons()
{
    // Each button acts on the loaded machine; without one it does nothing.
    auto onClick = [this] (juce::Button& button, std::function<void()> act)
    {
        // Every button checks the machine at click time, since engineWillClose can clear it later.
        button.onClick = [this, act = std::move (act)]
        {
            if (rhythmer != nullptr)
                act();
        };
    };

    onClick (*power, [this] { powerClicked(); });
    onClick (*play, [this]
    {
        if (play->getToggleState())
            rhythmer->Start();
        else
            rhythmer->Stop();
    });
    onClick (*stop, [this]
    {
        // Set without notification, so play's own onClick does not run.
        play->setToggleState (false, juce::dontSendNotification);
        rhythmer->Stop();
        rhythmer->Zero();
    });
    onClick (*repeat, [this]
    {
        rhythmer->setRepeat (repeat->getToggleState());
        writeSetting();
    });
    onClick (*drumMute, [this]
    {
        // Acts only on a real change, since the refresh's synced toggle also lands here.
        if ((rhythmer->getSong().rhythmMute != 0) != drumMute->getToggleState())
        {
            rhythmer->setDrumMute (drumMute->getToggleState());
            writeSetting();
        }
    });
    onClick (*bassMute, [this]
    {
        if ((rhythmer->getSong().bassMute != 0) != bassMute->getToggleState())
        {
            rhythmer->setBassMute (bassMute->getToggleState());
            writeSetting();
        }
    });
    onClick (*nextBar, [this]
    {
        // A song of length 0 has no bars to skip.
        if (const auto L = songLength(); L != 0)
            skipBy ([this, L] (juce::int64 p) { return JamLogic::nextBarSkip (barPositions(), p, L); });
    });
    onClick (*prevBar, [this]
    {
        if (const auto L = songLength(); L != 0)
            skipBy ([this, L] (juce::int64 p) { return JamLogic::previousBarSkip (barPositions(), p, L); });
    });
    onClick (countIn, [this] { showMenu (countIn, getCountInMenu(), [this] (int item) { countInChosen (item); }); });
    onClick (key, [this] { showMenu (key, getKeyMenu(), [this] (int item) { keyChosen (item); }); });
    onClick (bassVoice, [this] { showMenu (bassVoice, getBassVoiceMenu(), [this] (int item) { bassVoiceChosen (item); }); });
    onClick (drumKit, [this] { showMenu (drumKit, getDrumKitMenu(), [this] (int item) { drumKitChosen (item); }); });
}

//==============================================================================
bool RhythmerUI::performTransport (int id)
{
    using Ids = CommandIds;

    if (rhythmer == nullptr || ! isOn())
        return false;

    switch (id)
    {
        case Ids::playStop: return clickIfEnabled (*play);
        case Ids::returnToZero: return clickIfEnabled (*stop);

        case Ids::slower:
        // Steps of 5 bpm, limited and applied only while stopped by setTempo.
        case Ids::faster: return setTempo (rhythmer->getSong().bpm + (id == Ids::faster ? 5 : -5));

        case Ids::tapTempo:
            // A tap counts as handled even before a run yields a tempo.
            if (const auto bpm = tapTempo.tap (juce::Time::getMillisecondCounterHiRes()))
                setTempo (*bpm);

            return true;

        case Ids::countIn:
        {
            const int now = rhythmer->GetPreCnt();

            if (now != 0)
                lastCountIn = now;

            // Toggles between off and the last count-in. When off, SP (-1) restores item 1 and n
            // restores item n + 2. Example: a last count-in of 4 is item 6, setting 4.
            countInChosen (now != 0 ? 2 : (lastCountIn == -1 ? 1 : lastCountIn + 2));
            return true;
        }

        case Ids::trainerOnOff:
            trainerChosen (RecorderPracticeMenu::trainerOnOff);
            return true;

        default:
            return false;
    }
}

bool RhythmerUI::setTempo (int bpm)
{
    // The tempo changes while the transport is stopped, as typing it does.
    if (transportState() != PlayState::Stopped)
        return false;

    // Limited to 40 ... 250.
    bpm = juce::jlimit (JamLogic::minTempo, JamLogic::maxTempo, bpm);

    // Unchanged tempos skip the rebuild and the save; the text is refreshed anyway.
    if (bpm != rhythmer->getSong().bpm)
    {
        rhythmer->SetBPM (bpm);
        rebuildChords();
        writeSetting();
    }

    tempo.setText (juce::String (rhythmer->getSong().bpm), juce::dontSendNotification);
    return true;
}

void RhythmerUI::powerClicked()
{
    const bool on = power->getToggleState();
    rhythmer->setOnOff (on);

    for (auto* c : { drummer.get(), bassist.get() })
        if (c != nullptr)
            on ? c->start() : c->stop();

    repaint();
    writeSetting();
}

void RhythmerUI::foldClicked()
{
    // The characters live only while the panel is unfolded.
    if (rhythmer != nullptr)
    {
        // Decided before the base class toggles: an expanded panel is about to fold.
        if (getFoldState() == Expanded)
            deleteCharacters();
        else
            createCharacters();
    }

    JamItem::foldClicked();
}

juce::PopupMenu RhythmerUI::getTrainerMenu() const
{
    juce::PopupMenu menu;

    if (rhythmer == nullptr)
        return menu;

    const auto& trainer = rhythmer->getTrainer();
    menu.addSectionHeader (trainer.getSettings().on
                               ? "Speed trainer: now " + juce::String (trainer.getSpeed()) + " % of the tempo"
                               : juce::String ("Speed trainer (while the song repeats)"));
    RecorderPracticeMenu::addTrainerItems (menu, trainer.getSettings());
    return menu;
}

void RhythmerUI::trainerChosen (int item)
{
    if (rhythmer == nullptr)
        return;

    auto settings = rhythmer->getTrainer().getSettings();

    if (RecorderPracticeMenu::changeTrainer (settings, item))
        rhythmer->setTrainer (settings);
}

void RhythmerUI::showMenu (juce::Component& at, juce::PopupMenu menu, std::function<void (int)> chosen)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&at),
                        [safe = juce::Component::SafePointer<RhythmerUI> (this), chosen] (int item)
                        {
                            // A dismissed menu still calls chosen with item 0, which every chooser
                            // ignores.
                            if (safe != nullptr)
                                chosen (item);
                        });
}

juce::PopupMenu RhythmerUI::getCountInMenu() const
{
    juce::PopupMenu menu;
    const int current = rhythmer != nullptr ? rhythmer->GetPreCnt() : 0;
    // Item ids: 1 is SP (-1), 2 is OFF (0), and 3 ... 10 are counts 1 ... 8.
    menu.addItem (1, "SP", true, current == -1);
    menu.addItem (2, "OFF", true, current == 0);

    for (int n = 1; n <= 8; ++n)
        menu.addItem (n + 2, juce::String (n), true, current == n);

    return menu;
}

void RhythmerUI::countInChosen (int item)
{
    if (rhythmer == nullptr)
        return;

    if (item >= 1 && item <= 10)
    {
        // Example: item 1 gives -1, item 2 gives 0 and item 5 gives 3.
        const int setting = item == 1 ? -1 : item - 2;
        rhythmer->SetPreCnt (setting);
        countIn.setButtonText (JamLogic::countInText (setting));
    }

    // Chosen or not, the Tool Set keeps the count-in as it now is.
    if (controller != nullptr)
    {
        // The project's copy is set from the machine and the snapshot marked edited, even when
        // nothing was chosen.
        controller->getProject().PreCount = rhythmer->GetPreCnt();
        controller->DirectCall (IC::SetEditedSnapshot, 0, 0, 0, nullptr);
    }
}

juce::PopupMenu RhythmerUI::popupOf (const JamLogic::ChoiceMenu& choices)
{
    juce::PopupMenu menu;

    for (int item = 1; item <= choices.names.size(); ++item)
        menu.addItem (item, choices.names[item - 1], true, choices.ticked == item);

    return menu;
}

JamLogic::MenuRange RhythmerUI::bassVoices() const
{
    // Cut to what the instrument has. Example: 8 programs give 8 items.
    return JamLogic::bassVoiceRange.upTo (rhythmer != nullptr ? rhythmer->getNumBassPrograms() : 0);
}

JamLogic::MenuRange RhythmerUI::drumKits() const
{
    return JamLogic::drumKitRange.upTo (rhythmer != nullptr ? rhythmer->getNumDrumKits() : 0);
}

juce::PopupMenu RhythmerUI::getKeyMenu() const
{
    if (rhythmer == nullptr)
        return {};

    return popupOf (JamLogic::keyMenu (rhythmer->getSongRoot(), rhythmer->getBassTransposition()));
}

void RhythmerUI::keyChosen (int item)
{
    // Item 1 is -6, item 7 is 0 and item 13 is +6; anything else is no value.
    const auto transposition = JamLogic::keyRange.valueOf (item);

    if (rhythmer == nullptr || ! transposition.has_value())
        return;

    // The rhythm machine swaps the transposition in under the transport lock and silences the
    // bass notes held at the old key there, so the audio thread never sees half a change.
    rhythmer->setRootChord (*transposition);
    // The chord labels follow the bass's key.
    chord.setTransposition (*transposition);
    rebuildChords();
    chord.repaint();
    key.setButtonText (JamLogic::keyName (rhythmer->getSongRoot() + rhythmer->getBassTransposition()));
    writeSetting();
}

juce::PopupMenu RhythmerUI::getBassVoiceMenu() const
{
    if (rhythmer == nullptr)
        return {};

    return popupOf (JamLogic::choiceMenu (bassVoices(), rhythmer->getSong().bassVoice,
                                          [this] (int program) { return rhythmer->getBassProgsName (program); }));
}

void RhythmerUI::bassVoiceChosen (int item)
{
    const auto program = bassVoices().valueOf (item);

    if (rhythmer == nullptr || ! program.has_value())
        return;

    rhythmer->setBassVoice (*program);
    bassVoice.setButtonText (rhythmer->getBassProgsName (*program));
    writeSetting();
}

juce::PopupMenu RhythmerUI::getDrumKitMenu() const
{
    if (rhythmer == nullptr)
        return {};

    return popupOf (JamLogic::choiceMenu (drumKits(), rhythmer->getSong().rhythmVoice,
                                          [this] (int kit) { return rhythmer->getDrumKitName (kit); }));
}

void RhythmerUI::drumKitChosen (int item)
{
    const auto kit = drumKits().valueOf (item);

    if (rhythmer == nullptr || ! kit.has_value())
        return;

    rhythmer->setRhythmVoice (*kit);
    drumKit.setButtonText (rhythmer->getDrumKitName (*kit));
    writeSetting();
}

//==============================================================================
void RhythmerUI::paint (juce::Graphics& g)
{
    JamItem::paint (g);

    const bool on = isOn();
    const bool stopped = transportState() == PlayState::Stopped;

    g.setColour (Palette::textPrimary);
    g.setFont (Palette::font (12.5f, Palette::Weight::semibold));
    g.drawText (title, 30, 3, 93, 15, juce::Justification::centredLeft, true);

    if (isFolded())
        return;

    K390::PictureScale::drawAt (g, levelFader, 67, 104);
    K390::PictureScale::drawAt (g, levelFader, 256, 104);

    // Silk-screened captions: lit while their control can be used.
    g.setFont (Palette::font (10.0f, Palette::Weight::bold));
    g.setColour (on ? Palette::textSecondary : Palette::textDisabled);
    g.drawText ("Key", 316, 96, 22, 10, juce::Justification::centredLeft, false);
    g.setColour (on && stopped ? Palette::textSecondary : Palette::textDisabled);
    g.drawText ("Count", 26, 96, 30, 10, juce::Justification::centredLeft, false);
    g.setColour (on ? Palette::textSecondary : Palette::textDisabled);
    g.drawText ("BPM:", 256, 6, 26, 14, juce::Justification::centredRight, false);
}

//==============================================================================
void RhythmerUI::createCharacters() { makeCharacters (true); }

bool RhythmerUI::stageIsOn() const { return controller != nullptr && controller->getSettings().Character; }

void RhythmerUI::makeCharacters (bool andStart)
{
    auto* settings = controller != nullptr ? &controller->getSettings() : nullptr;
    // The choice is fixed when a character is made; Update2D3D rebuilds the characters when it
    // changes.
    const bool withGL = stageIsOn();

    // A click on a still picture while the stage is off turns the stage on.
    auto hookStill = [this] (PlayerProxy& stage)
    {
        // Asked again at each click, not at creation.
        stage.getDummy().isStageOn = [this] { return stageIsOn(); };
        stage.getDummy().onClick = [this]
        {
            if (controller != nullptr)
                controller->toggleStage();
        };
    };

    // Each character is made only when missing, so repeated calls add nothing.
    if (drummer == nullptr)
    {
        drummer = std::make_unique<Drummer> (rhythmer, settings, withGL, drummerStill);
        drummer->setBounds (drummerBounds);
        hookStill (*drummer);
        addAndMakeVisible (*drummer);

        if (andStart)
            drummer->start();
    }

    if (bassist == nullptr)
    {
        bassist = std::make_unique<Bassist> (rhythmer, settings, withGL, bassistStill);
        bassist->setBounds (bassistBounds);
        hookStill (*bassist);
        addAndMakeVisible (*bassist);

        if (andStart)
            bassist->start();
    }
}

void RhythmerUI::deleteCharacters()
{
    // Goes through the owning pointers so that removeCharacter can reset them.
    for (auto* c : { &drummer, &bassist })
        if (*c != nullptr)
        {
            (*c)->stop();
            removeCharacter (*c);
        }
}

void RhythmerUI::removeCharacter (std::unique_ptr<StageCharacter>& character)
{
    // The OpenGL view closes while it is still on the window (see Player::leaveWindow()).
    character->stopRendering();
    removeChildComponent (character.get());
    character.reset();
}

void RhythmerUI::startComponentTimers()
{
    for (juce::Timer* t :
         std::initializer_list<juce::Timer*>{ &time, &bbt, &chord, locate.get(), &drumMeter, &bassMeter })
        t->startTimer (refreshMs);
}

void RhythmerUI::stopComponentTimers()
{
    for (juce::Timer* t :
         std::initializer_list<juce::Timer*>{ &time, &bbt, &chord, locate.get(), &drumMeter, &bassMeter })
        t->stopTimer();
}

void RhythmerUI::StartUpdating()
{
    if (! isRefreshing())
    {
        startComponentTimers();
        startTimer (refreshMs);
    }

    for (auto* c : { drummer.get(), bassist.get() })
        if (c != nullptr)
            c->start();
}

void RhythmerUI::StopUpdating()
{
    if (isTimerRunning())
    {
        stopComponentTimers();
        stopTimer();
    }

    for (auto* c : { drummer.get(), bassist.get() })
        if (c != nullptr)
            c->stop();
}

void RhythmerUI::moved()
{
    // The characters exist only while the panel sits at y 0 or below it and is not folded.
    if (getY() < 0 || getFoldState() == Folded)
        deleteCharacters();
    else
        createCharacters();
}

void RhythmerUI::Update2D3D()
{
    // Remembered so the refresh can be restored afterwards.
    const bool wasRefreshing = isTimerRunning();

    if (wasRefreshing)
        StopUpdating();

    for (auto* c : { &drummer, &bassist })
        if (*c != nullptr)
            removeCharacter (*c);

    // Rebuilt only when expanded, now with the current stage setting.
    if (getFoldState() == Expanded)
        createCharacters();

    if (wasRefreshing)
        StartUpdating();
}

void RhythmerUI::engineWillClose()
{
    stopTimer();
    stopComponentTimers();
    deleteCharacters();
    // Every handler returns early on a null machine from here on.
    rhythmer = nullptr;
}

bool RhythmerUI::jamItemClose()
{
    if (rhythmer == nullptr || controller == nullptr)
        return false;

    // Count-in is turned off before the item goes.
    Synchronizer::getInstance()->getState().setCountInEnabled (false);
    rhythmer->SetPreCnt (0);

    // A failed removal leaves the characters and reports false.
    if (controller->DirectCall (IC::RemoveJamItem, PlayableItem::RhythmMachine, 0, 0, nullptr) == 0)
        return false;

    deleteCharacters();
    return true;
}

} // namespace K390
