// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ChordProgress.h"
#include "gui/jam/JamItem.h"
#include "JamLogic.h"
#include "RhythmerWidgets.h"
#include "gui/component/CommandControls.h"
#include "gui/component/EditButton.h"
#include "gui/stage/Characters.h"

#include <memory>

namespace K390
{
class InstController;
class Rhythmer;

/** The rhythm machine's panel, the first of the jam section ("Drummer&Bassist"): power, the
    transport (play, stop, previous and next bar, the locate bar), tempo, count-in, key, drum kit
    and bass voice, levels and mutes, song repeat, the song's name, its position as time and as
    bar and beat, two level meters, the chord strip and the drummer's and bassist's places.

    It reads the rhythm machine's song (message-thread data) and its position, state and peaks
    (atomics the audio thread publishes); it never takes g_cLocateLock. Changes go through the
    rhythm machine's setters, which hand the audio thread what it reads under that lock. After
    each change the song is written into the Tool Set folder as the machine's setting. The panel
    refreshes every 100 ms while it is on screen; a refresh repaints only what changed. Message
    thread only.
*/
class RhythmerUI : public JamItem,
                   public juce::Timer,
                   public SliderExListener,
                   public juce::Label::Listener,
                   public ChordProgressListener,
                   public LocateBarListener,
                   public PlayTimeListener,
                   public PlayBBTListener,
                   public RhyLvMeterListener,
                   public juce::Slider::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RhythmerUI>;

    static constexpr int refreshMs = 100, idleRefreshMs = 200;
    static constexpr const char* title = "Drummer&Bassist";

    RhythmerUI (Rhythmer* rhythmer, InstController* controller);
    ~RhythmerUI() override;

    //==============================================================================
    // JamItem
    bool jamItemClose() override;
    void engineWillClose() override;
    void UpdateAndDrawReq() override;
    void StopUpdating() override;
    void StartUpdating() override;
    void leaveWindow() override { deleteCharacters(); }
    void foldClicked() override;
    void settingLoaded() override { SongLoadCallback(); }
    bool performTransport (int commandId) override;

    /** The rhythm machine read a song: the chord strip follows it. */
    void SongLoadCallback();

    /** The "Drummer & Bassist" command: the characters are made again. */
    void Update2D3D();

    //==============================================================================
    // Menus: their items, and what choosing one does (item ids from 1; 0 = dismissed).
    juce::PopupMenu getCountInMenu() const;
    void countInChosen (int item);
    juce::PopupMenu getKeyMenu() const;
    void keyChosen (int item);
    juce::PopupMenu getBassVoiceMenu() const;
    void bassVoiceChosen (int item);
    juce::PopupMenu getDrumKitMenu() const;
    void drumKitChosen (int item);

    //==============================================================================
    // Listeners
    void timerCallback() override;
    void sliderValueChanged (SliderEx* slider) override;
    void getToolTipVal (SliderEx* slider, juce::String& text) override;
    void sliderValueHadChanged (SliderEx* slider) override;
    void labelTextChanged (juce::Label* label) override;
    void ChordProgressUpdate() override;
    void CreatedChordPreview() override;
    void locateBarUpdate() override;
    void playTimeUpdate() override;
    void playBBTUpdate() override;
    void meterUpdate (RhyLvMeter* meter) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    void paint (juce::Graphics& g) override;
    void moved() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The song library by folder, opened by a click on the song's name; choosing loads it. */
    juce::PopupMenu getSongMenu();
    void songChosen (int item);
    void resized() override {}

    //==============================================================================
    // The controls, for the jam section and tests.
    juce::DrawableButton& getPowerButton() noexcept { return *power; }
    juce::DrawableButton& getPlayButton() noexcept { return *play; }
    juce::DrawableButton& getStopButton() noexcept { return *stop; }
    juce::DrawableButton& getPrevButton() noexcept { return *prevBar; }
    juce::DrawableButton& getNextButton() noexcept { return *nextBar; }
    juce::DrawableButton& getRepeatButton() noexcept { return *repeat; }
    juce::DrawableButton& getDrumMuteButton() noexcept { return *drumMute; }
    juce::DrawableButton& getBassMuteButton() noexcept { return *bassMute; }
    juce::Label& getSongName() noexcept { return songName; }
    LabelRhythmer& getTempoLabel() noexcept { return tempo; }
    RhyUISlider& getTempoSlider() noexcept { return tempoSlider; }
    EditButton& getCountInButton() noexcept { return countIn; }
    EditButton& getKeyButton() noexcept { return key; }
    juce::TextButton& getDrumKitButton() noexcept { return drumKit; }
    juce::TextButton& getBassVoiceButton() noexcept { return bassVoice; }
    LocateBar& getLocateBar() noexcept { return *locate; }
    SliderEx& getDrumLevel() noexcept { return *drumLevel; }
    SliderEx& getBassLevel() noexcept { return *bassLevel; }
    ChordProgress& getChordStrip() noexcept { return chord; }
    PlayBBT& getBBT() noexcept { return bbt; }
    PlayTime& getPlayTime() noexcept { return time; }
    RhyLvMeter& getDrumMeter() noexcept { return drumMeter; }
    RhyLvMeter& getBassMeter() noexcept { return bassMeter; }
    StageCharacter* getDrummer() const noexcept { return drummer.get(); }
    StageCharacter* getBassist() const noexcept { return bassist.get(); }
    bool isRefreshing() const noexcept { return isTimerRunning() && getTimerInterval() == refreshMs; }
    Rhythmer* getRhythmer() const noexcept { return rhythmer; }

    /** The bounds of the characters' places. */
    static const juce::Rectangle<int> drummerBounds, bassistBounds;

    /** The speed trainer's menu, opened by a right-click on the repeat switch. */
    juce::PopupMenu getTrainerMenu() const;
    void trainerChosen (int item);

private:
    /** Gives each button what a click does (the fold and close buttons are the item's). */
    void connectButtons();
    void powerClicked();

    class TrainerClick;
    std::unique_ptr<TrainerClick> trainerClick;

    void writeSetting();
    void rebuildChords();
    bool setTempo (int bpm);
    void createCharacters();
    void makeCharacters (bool andStart);
    bool stageIsOn() const;
    void deleteCharacters();
    void removeCharacter (std::unique_ptr<StageCharacter>& character);
    void startComponentTimers();
    void stopComponentTimers();
    bool isOn() const;
    int transportState() const;
    juce::int64 position() const;
    juce::int64 songLength() const;
    std::vector<juce::int64> barPositions() const;
    void skipBy (const std::function<std::optional<juce::int64> (juce::int64)>& skipFrom);
    void showMenu (juce::Component& at, juce::PopupMenu menu, std::function<void (int)> chosen);

    /** The pop-up menu of `choices`: item n named names[n - 1], the ticked one ticked. */
    static juce::PopupMenu popupOf (const JamLogic::ChoiceMenu& choices);

    /** The bass programs and drum kits the menus offer: the named ranges, cut to what the
        instrument has (empty without it). */
    JamLogic::MenuRange bassVoices() const;
    JamLogic::MenuRange drumKits() const;

    Rhythmer* rhythmer;
    InstController* controller;
    VoiceButtonLook voiceLook;

    std::unique_ptr<juce::DrawableButton> power, repeat, prevBar, play, stop, nextBar, drumMute, bassMute;
    juce::Label songName{ "SongName", {} };
    LabelRhythmer tempo;
    RhyUISlider tempoSlider;
    ChordProgress chord;
    PlayBBT bbt{ this };
    PlayTime time{ this };
    RhyLvMeter drumMeter, bassMeter;
    std::unique_ptr<LocateBar> locate;
    LeftClickButton<EditButton> countIn{ "PreCount" };
    EditButton key{ "RootChord" };
    std::unique_ptr<SliderEx> drumLevel, bassLevel;
    juce::TextButton drumKit{ "DrumKit" }, bassVoice{ "BassVoice" };
    std::unique_ptr<StageCharacter> drummer, bassist;
    juce::Image levelFader, drummerStill, bassistStill;

    juce::int64 loopCount = 0;
    JamLogic::TapTempo tapTempo;
    juce::StringArray songChoices; // the song menu's files, item n at n - 1
    int lastCountIn = 1; // what the count-in key turns back on

    /** What the panel's own drawing last showed: power on, transport stopped. */
    bool drawnOn = false, drawnStopped = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RhythmerUI)
};

} // namespace K390
