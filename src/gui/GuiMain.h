// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "main/MainView.h"
#include "FirstStartHint.h"
#include "PedalNotice.h"
#include "SectionProj.h"
#include "SectionTab.h"
#include "component/DesktopLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class SectionEditor;

namespace K390
{
class AppCommands;
class CompareOverlay;
class MidiControlWindow;
class SectionLibrarian;
class SectionJam;
class SectionPedalAssign;
}

/** The application's command manager: created by the main window for its lifetime (tests make
    their own). Null while there is none. */
extern juce::ApplicationCommandManager* g_pcCommandManager;

namespace K390
{
class InstController;

/** The main component: one fixed 700 x 500 component holding the sections of the application
    (MainLayout gives their places). It hands the controller's refresh requests, the pedal's
    messages and the tuner's pitches on to the sections, serves as the menu bar model and is the
    command target that forwards every command to the controller.

    Message thread only, except midiReceived().
*/
class GuiMain : public juce::Component,
                public MainView,
                public juce::MenuBarModel,
                public juce::ApplicationCommandTarget
{
public:
    /** `controller` (not owned) must outlive the component. */
    explicit GuiMain (InstController* controller);
    ~GuiMain() override;

    //==============================================================================
    // MainView

    void UpdateAndDraw (int updateState) override;
    void RepaintUI (int repaintState) override;
    void pitchDetected (float pitch) override;
    void updateToolTip() override;
    void midiReceived (const MidiRecvEv& ev) override;
    void UpdateDLState() override;

    /** Nested: the jam section stops updating at the first request and starts again when every
        request has been matched by a start. */
    void stopUpdatingJamSection() override;
    void startUpdatingJamSection() override;
    void commandsChanged() override;

    /** The window's title: the Tool Set's name, marked with "*" while it has unsaved changes. */
    static juce::String windowTitle (const juce::String& toolSetName, bool edited);

    /** Puts that title on the main window (called on every refresh and by the window's timer). */
    void updateWindowTitle();

    /** Whether the tab section shows the tuner. */
    bool isTunerVisible() const;

    /** The main window tells whether it can be seen. While it is minimised or hidden the sections
        rest: the meters stop polling, the jam section stops updating (one nested stop), the
        tuner is neither fed nor its display ticking, and the tool tips stop watching the mouse.
        Showing it again starts them all. Nothing happens when the state is unchanged. */
    void setWindowShown (bool shown);
    bool isWindowShown() const noexcept { return windowShown; }

    //==============================================================================
    // The menu bar: "File", "Edit", "Device" and "Help".

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    //==============================================================================
    // The command target: every command goes to the controller.

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    void paint (juce::Graphics& g) override;

    /** Nesting depth of the requests to pause the jam section's updates. */
    int getJamUpdateStopCount() const noexcept { return jamUpdateStopCount; }

    /** Whether the jam section's updates are paused now. */
    bool isJamSectionPaused() const noexcept { return jamPaused; }

    /** How many times the component has been painted; the screenshot waits for the first. */
    int getPaintCount() const noexcept { return paintCount.load(); }

    /** The effects editor section. */
    SectionEditor* getEditor() const noexcept { return editor.get(); }

    /** The compare marks and button over the effects editor. */
    CompareOverlay& getCompareOverlay() noexcept { return *compareOverlay; }

    /** The first start's hint over the jam (hidden once dismissed, and for screenshots). */
    FirstStartHint& getFirstStartHint() noexcept { return firstHint; }

    /** The jam section. */
    SectionJam& getJamSection() noexcept { return *jamSection; }

    SectionTab& getTabSection() noexcept { return *tabSection; }

    /** Device > MIDI Control...: the window listing the MIDI control's mappings. */
    void showMidiControl();
    MidiControlWindow* getMidiControlWindow() const noexcept { return midiControlWindow.get(); }
    SectionProj& getProjectSection() noexcept { return *projectSection; }
    bool isPedalNoticeShown() const noexcept { return pedalNotice.isVisible(); }
    const PedalNotice& getPedalNotice() const noexcept { return pedalNotice; }

    /** Help > Getting Started and Show in Folder open pages and folders through this (tests
        replace its launch). */
    DesktopLauncher desktop;

    /** The user guide's page, installed beside the resources. */
    static juce::File userGuidePage();

private:
    void updatePedalNotice();
    void showKeyboardShortcuts();
    void openUserGuide();

    /** The librarian when `commandID` is Undo or Redo and the step it takes back (or does again)
        is the patch library's; null otherwise. */
    SectionLibrarian* librarianFor (juce::CommandID commandID) const;

    InstController* controller;
    std::unique_ptr<AppCommands> commands;
    bool stageShown = false; // the characters' 3D stage setting the jam section last showed
    std::unique_ptr<SectionTab> tabSection;
    std::unique_ptr<SectionProj> projectSection;
    std::unique_ptr<SectionEditor> editor;
    std::unique_ptr<SectionPedalAssign> pedalAssign;
    std::unique_ptr<CompareOverlay> compareOverlay;
    std::unique_ptr<SectionJam> jamSection;
    PedalNotice pedalNotice;
    FirstStartHint firstHint;
    std::unique_ptr<juce::TooltipWindow> tooltips;
    std::unique_ptr<MidiControlWindow> midiControlWindow;

    SectionTab::Page lastPageBeforeTuner = SectionTab::librarianPage;
    int jamUpdateStopCount = 0;
    bool jamPaused = false;
    bool windowShown = true;
    juce::Image background;
    std::atomic<int> paintCount{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuiMain)
};

} // namespace K390
