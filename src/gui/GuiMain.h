#pragma once

#include "../main/MainView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SectionEditor;

namespace K390
{
class InstController;

/** The main component: one fixed 700 x 500 component that holds the sections of the application
    and hands the controller's refresh requests on to them. */
class GuiMain : public juce::Component, public MainView
{
public:
    explicit GuiMain (InstController* controller);
    ~GuiMain() override;

    void UpdateAndDraw (int updateState) override;
    void RepaintUI (int repaintState) override;
    void pitchDetected (float pitch) override;
    void updateToolTip() override;
    void midiReceived (const MidiRecvEv& ev) override;
    void stopUpdatingJamSection() override;
    void startUpdatingJamSection() override;

    void paint (juce::Graphics& g) override;

    /** Nesting depth of the requests to pause the jam section's updates. */
    int getJamUpdateStopCount() const noexcept { return jamUpdateStopCount; }

    /** The effects editor section. */
    SectionEditor* getEditor() const noexcept { return editor.get(); }

private:
    InstController* controller;
    int jamUpdateStopCount = 0;
    std::unique_ptr<SectionEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuiMain)
};

} // namespace K390
