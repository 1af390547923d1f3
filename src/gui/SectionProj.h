// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "component/DesktopLauncher.h"
#include "component/LvMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace K390
{
class InstController;

/** The project section at the top right of the main window: the Tool Set's name, the New, Open,
    Save and folder buttons, the master level slider and the input and output meters, and the
    pedal icon, lit while the pedal is attached.

    Editing the name: Return ends the edit, Escape puts the Tool Set's name back; when the editor
    loses the focus with a changed name, the Tool Set takes it and the edit is recorded for undo.
    Message thread only.
*/
class SectionProj : public juce::Component,
                    public LvMeterListener,
                    private juce::TextEditor::Listener,
                    private juce::Slider::Listener,
                    private juce::Button::Listener
{
public:
    explicit SectionProj (InstController* controller);
    ~SectionProj() override;

    /** The name, the master level and the pedal icon follow the model; then a repaint. */
    void UpdateAndDrawReq();

    /** The input meter reads the input peaks, the output meter the output peaks. */
    int getValue (LvMeter* meter, int channel) override;

    /** Starts or stops both meters' polling (stopped while the window cannot be seen). */
    void setMetersPolling (bool shouldPoll);

    /** The master level in decibels, as the slider's tool tip shows it. */
    juce::String getToolTipVal();

    void paint (juce::Graphics& g) override;

    /** Opens the folder in the file manager (tests replace its launch). */
    DesktopLauncher desktop;

    /** The folder the folder button shows: the current Tool Set's, or the user Tool Set folder
        when there is none. */
    juce::File getFolderToReveal() const;

    /** Opens `folder` in the desktop's file browser (xdg-open). */
    bool revealInFileBrowser (const juce::File& folder);

    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::Slider& getMasterSlider() noexcept { return *masterSlider; }
    LvMeter& getInputMeter() noexcept { return inputMeter; }
    LvMeter& getOutputMeter() noexcept { return outputMeter; }
    juce::Button& getFolderButton() noexcept { return folderButton; }
    bool showsPedalAttached() const noexcept { return pedalAttached; }

private:
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    /** Ends the name edit: no selection, and the focus goes to the section. */
    void endNameEdit();

    InstController* controller;

    juce::TextEditor nameEditor{"ProjectName"};
    juce::ImageButton newButton{"ProjectNew"}, loadButton{"ProjectLoad"}, saveButton{"ProjectSave"},
        folderButton{"ProjectFolder"};
    std::unique_ptr<juce::Slider> masterSlider;
    LvMeter inputMeter{this}, outputMeter{this};

    juce::Image pedalOn, pedalOff;
    bool pedalAttached = false;

    std::unique_ptr<juce::LookAndFeel> sliderLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionProj)
};

} // namespace K390
