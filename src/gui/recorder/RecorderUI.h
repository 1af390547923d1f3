// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ABPoints.h"
#include "GraEQ.h"
#include "PitchReadout.h"
#include "gui/jam/RecorderPracticeMenu.h"
#include "RecorderImport.h"
#include "RecorderLogic.h"
#include "gui/jam/SliderEx.h"
#include "TakeWaveformView.h"
#include "gui/component/FrameTicker.h"
#include "gui/jam/JamItem.h"

#include <memory>

namespace K390
{
class InstController;
class Recorder;

/** The recorder's name field: edited after a double click, at most 32 characters of a safe set. */
class LabelRecorder : public juce::Label
{
public:
    LabelRecorder();

    static constexpr int maxLength = 32;
    static const char* const allowedCharacters;

protected:
    juce::TextEditor* createEditorComponent() override;

    /** The field takes the keyboard focus once the window is active (a click that activates the
        window opens the field before the display has given the window the focus). */
    void editorShown (juce::TextEditor* editor) override;
};

/** A recorder's panel in the jam section: power, name, new and import, undo and redo of takes,
    record, play and stop, the locate slider (with the take's waveform behind it) with the punch
    and loop bars and their toggles, snap, level, speed, transposition, pan and mute, the position
    and take length, the 15-band level display, and the practice menu (named loops, the speed
    trainer) with the trainer's speed.

    The panel changes the recorder through its setters (which hand the audio thread what it reads
    under g_cLocateLock) and writes the recorder's setting after each change. It reads the
    recorder's status on the message thread and its positions, recording state and analyser
    through atomics; it never takes g_cLocateLock. While on screen it refreshes every 60 ms (the
    level display every 120 ms), on the window's frames (FrameTicker); a refresh repaints only the
    controls whose drawing changed.
    Errors of arming and import are shown in message boxes. Message thread only.
*/
class RecorderUI : public JamItem,
                   public SliderExListener,
                   public ABPointsListener,
                   public juce::Label::Listener,
                   public juce::FileDragAndDropTarget
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RecorderUI>;

    static constexpr int refreshMs = 60;

    RecorderUI (Recorder* recorder, InstController* controller);
    ~RecorderUI() override;

    //==============================================================================
    // JamItem
    bool jamItemClose() override;
    void engineWillClose() override;
    void UpdateAndDrawReq() override;
    void StopUpdating() override;
    void StartUpdating() override;
    void foldClicked() override;

    /** The "Open" button's work: an audio file chosen through the dialog service becomes the
        take (importAudioFile()). */
    void importWav();

    /** Makes `file` (WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3 of any rate and width) the take:
        converted through runImport, the take replaced only once the file is whole. A refusal or a
        failure is one message box naming the file and the reason; a cancel says nothing. Answers
        whether the take was replaced. */
    bool importAudioFile (const juce::File& file);

    /** How a conversion runs: on a worker thread under the progress window (tests run it in place). */
    RecorderImport::Runner runImport = RecorderImport::runWithProgressWindow;

    //==============================================================================
    // A file dropped from the file manager is imported.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    void sliderValueChanged (SliderEx* slider) override;
    void getToolTipVal (SliderEx* slider, juce::String& text) override;
    void sliderValueHadChanged (SliderEx* slider) override;
    void ABPointsChanged (ABPoints* bar) override;
    void getToolTipVal (ABPoints* bar, juce::String& text) override;
    void labelTextChanged (juce::Label* label) override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    bool performTransport (int commandId) override;
    bool isRecorderPanel() const noexcept override { return true; }

    //==============================================================================
    int getMode() const noexcept { return mode; }
    juce::DrawableButton& getButton (const juce::String& name);
    SliderEx& getSpeedSlider() noexcept { return *speed; }
    PitchReadout& getPitchReadout() noexcept { return pitch; }
    SliderEx& getLevelSlider() noexcept { return *level; }
    SliderEx& getPanSlider() noexcept { return *pan; }
    RecLocateSlider& getLocateSlider() noexcept { return *locate; }
    ABPointsPIO& getPunchBar() noexcept { return *punchBar; }
    ABPointsLoop& getLoopBar() noexcept { return *loopBar; }
    GraEQ& getLevelDisplay() noexcept { return *display; }
    LabelRecorder& getNameLabel() noexcept { return name; }
    juce::Label& getPositionLabel() noexcept { return positionLabel; }
    juce::Label& getLengthLabel() noexcept { return lengthLabel; }
    bool isRefreshing() const noexcept { return refresh.isRunning(); }
    Recorder* getRecorder() const noexcept { return recorder; }
    juce::TextButton& getPracticeButton() noexcept { return practiceButton; }
    juce::Label& getTrainerLabel() noexcept { return trainerLabel; }
    juce::Label& getSpeedLabel() noexcept { return speedLabel; }
    TakeWaveformView& getWaveformView() noexcept { return *waveformView; }

    /** How the practice menu asks for a loop's name (tests answer it themselves). */
    RecorderPracticeMenu::AskName askName = RecorderPracticeMenu::askWithWindow;

private:
    /** Gives each button what a click does (the fold and close buttons are the item's). */
    void connectButtons();

    void writeSetting();
    void applyEnables();
    void setRecordToggle (bool on);
    void onPower();
    void onRecord();
    void onPunch();
    void onLoop();
    void speedChanged();
    void setLoopPointHere (bool end);
    bool stepNamedLoop (int direction);
    double sampleRate() const;
    int transportState() const;
    juce::int64 position() const;
    bool hasRhythmMachine() const;
    void showError (const juce::String& text);
    void showPracticeMenu();
    void updatePractice();

    Recorder* recorder;
    InstController* controller;

    std::unique_ptr<juce::DrawableButton> power, newButton, openButton, undo, redo, rec, play, stop, snapButton,
        punchButton, loopButton, mute;
    LabelRecorder name;
    PitchReadout pitch;
    juce::Label positionLabel{ "LabelLocate", {} }, lengthLabel{ "LabelLength", {} };
    std::unique_ptr<SliderEx> level, speed, pan;
    std::unique_ptr<RecLocateSlider> locate;
    std::unique_ptr<ABPointsPIO> punchBar;
    std::unique_ptr<ABPointsLoop> loopBar;
    std::unique_ptr<GraEQ> display;
    std::unique_ptr<TakeWaveformView> waveformView;
    juce::TextButton practiceButton{ "LOOPS" };
    juce::Label trainerLabel{ "LabelTrainer", {} };
    juce::Label speedLabel{ "LabelSpeed", {} };
    int locateKnobWidth = 0;
    bool dropHover = false;

    int mode = RecorderLogic::Stopped;
    int tick = 0;
    juce::int64 range = RecLocateSlider::initialMaximum + 1;

    FrameTicker refresh{ *this, refreshMs, [this] { UpdateAndDrawReq(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecorderUI)
};

} // namespace K390
