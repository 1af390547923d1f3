// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ControllerUi.h"
#include "audio/MidiRecvEv.h"
#include "lib/AppSetting.h"
#include "lib/EngineOwner.h"
#include "lib/Memento.h"
#include "lib/PatchManager.h"
#include "lib/Project.h"
#include "lib/SongManager.h"
#include "lib/TunerLib.h"
#include "lib/UndoOrder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>

namespace K390
{
class DspMain;
class JamControl;
class MidiControl;
class MidiMain;
class PedalLink;
class PlatformBackend;
class ToolSetFiles;

/** The spine of the application: owns every long-lived object and routes the calls between them.

    Exactly one exists, for the life of the main window; its constructor runs the whole start-up
    and its destructor the shut-down. It holds the Tool Set (with its history), the settings, the
    libraries and the tuner's state, and three parts with the work:
    - ToolSetFiles: the Tool Set as files (open, save, packages, mixdown, the trash);
    - PedalLink: the pedal's audio, MIDI, hot-plug, backup and restore;
    - JamControl: the engine's items, recordings and the song preview.
    Sections and engine parts reach it through DirectCall() (a synchronous dispatcher over numbered
    codes that runs on the caller's thread and calls the parts' named operations) and
    RequestMessage() (work queued for the message thread).
*/
class InstController : public juce::MessageListener, public EngineOwner, public MementoOriginator<Project>
{
public:
    /** Runs the start-up. `backend` and `ui` must outlive the controller. Message thread. */
    InstController (PlatformBackend& backend, ControllerUi& ui);

    /** Runs the shut-down: devices closed, settings written, objects deleted in order. */
    ~InstController() override;

    //==============================================================================
    /** The synchronous dispatcher. Runs on the caller's thread; the codes the audio thread uses
        neither lock nor allocate. */
    int DirectCall (int code, int a, int b, int c, void* p) override;

    /** Queues `m` for the message thread; ownership passes to the queue in every case. Any thread. */
    void RequestMessage (InstContMesBase* m) override;

    void handleMessage (const juce::Message& message) override;

    /** A copy of the current Tool Set for the history (taken under the edit buffer's lock). */
    Project* CreateMemento() override;

    /** The current Tool Set becomes `m` (every field, the edited and demo flags included); `m` is
        deleted. */
    void RestoreMemento (Project* m) override;

    //==============================================================================
    // The parts.

    ToolSetFiles& toolSets() noexcept { return *files; }
    PedalLink& pedal() noexcept { return *link; }
    JamControl& jam() noexcept { return *jamControl; }

    /** The foot switches and MIDI controllers mapped to the transport's commands. Its mappings
        live in the settings, which are written whenever they change. */
    MidiControl& midiControl() noexcept { return *midiCtl; }

    //==============================================================================
    // What the screens ask for (message thread).

    /** Whether the Tool Set may be left: true when it has no unsaved changes, or the user saved
        them (Save) or let them go (Don't Save); false on Cancel and when a save did not happen. */
    bool askIfEdited();

    /** Ends every recording at once, so that it is in its take and setting before anything else
        of a quit happens (PrepareToClose, the signal path and the destructor call it first). */
    void finishAllRecordings (bool inDialogs);

    /** Undo (`undo`) or Redo of the Tool Set's history: the pedal and the engine follow. */
    void undoOrRedo (bool undo);

    /** Which history the Undo (`undo`) or Redo command belongs to now: the one holding what the
        user did (or undid) last, the Tool Set's or the patch library's; nothing when neither can. */
    std::optional<UndoOrder::History> nextHistoryStep (bool undo) const;

    /** A knob, slider or foot switch of the floor moved parameter `parameter` of effect place
        `place` to `value`: stored into the Tool Set's edit buffer, sent to the pedal, and the Tool
        Set marked edited. Call it outside every lock of the floor. */
    void setPatchParameter (int place, int parameter, int value);

    /** The "Drummer & Bassist" setting: the 3D stage on or off. */
    void toggleStage();

    /** The Auto Run setting. */
    void toggleAutoRun();

    /** Shows the pedal's firmware version (the Version command). */
    void showVersion();

    /** Shows the CPU meter window. */
    void showCpuMeter();

    /** The Exit command: answers false when the user keeps the application open; otherwise the
        application is asked to quit. */
    bool exitCommand();

    //==============================================================================
    /** The GUI reports whether the tuner section is on screen: while it is (and not paused) the
        audio thread feeds the tuner and its pitches are delivered to the main view, and at exit
        the pedal leaves the tuner's bypass. Message thread. */
    void setTunerVisible (bool visible);

    /** While the main window is minimised or hidden the tuner is neither fed nor are its pitches
        delivered; it still counts as on screen for the pedal's bypass. Message thread. */
    void setTunerPaused (bool paused);

    /** Whether the tuner's pitches are being delivered (the tuner is on screen and not paused). */
    bool isTunerFeedOn() const noexcept { return tunerVisible.load() && ! tunerPaused.load(); }

    //==============================================================================
    // What the parts share (message thread unless said).

    AppSetting& getSettings() noexcept { return settings; }

    /** The current Tool Set. Its edit buffer is also written from the MIDI input thread, under the
        edit buffer's lock. */
    Project& getProject() noexcept { return project; }

    /** A copy of the current Tool Set, taken under the edit buffer's lock. */
    Project copyOfProject() const;

    MementoCareTaker<Project>* getHistory() noexcept { return history.get(); }
    DspMain* getDspMain() noexcept;
    MainView* getMainView() noexcept { return mainView.get(); }
    ControllerUi& getUi() noexcept { return ui; }
    PatchManager& getPatchManager() noexcept { return patches; }
    SongManager& getSongManager() noexcept { return songs; }
    MidiMain* getMidiMain() noexcept;
    bool isPedalAttached() const noexcept;

    /** Asks the sections to refresh (a bit set of UpdateState). Any thread. */
    void postUpdate (int state);

    /** Pauses and resumes the jam section's refresh around work that changes its items. */
    void pauseJamSection();
    void resumeJamSection();

    /** The pedal's message (MIDI input thread): a parameter change or a whole edit buffer goes
        into the Tool Set's edit buffer under its lock, then to the main view. */
    void storePedalEdit (const MidiRecvEv& ev);

    /** Whether this start copied the presets into new user folders (the first start), until the
        pedal's audio first opened. */
    bool isFirstStart() const noexcept { return firstStart.load(); }
    void firstAudioOpened() noexcept { firstStart = false; }

    //==============================================================================
    /** The log lines this class writes. */
    static constexpr const char* logSettingRead = "Failed reading setting file.";
    static constexpr const char* logSettingWrite = "Failed writing setting file.";
    static constexpr const char* logAudioInit = "Failed initializing audio I/O.";
    static constexpr const char* logMidiInit = "Failed initializing MIDI I/O.";
    static constexpr const char* logNoPedal =
        "No P4v pedal was found. Plug it in, or start Qel Tools with --simulated-pedal to try it without one.";
    static constexpr const char* logToolSetRead = "Failed reading toolset file.";

    /** The question before unsaved changes would go: Save changes to "NAME"? */
    static juce::String saveChangesText (const juce::String& toolSetName);

    /** The most recorders a Tool Set opens; a document naming more opens the first ones. */
    static constexpr int maxRecorders = 64;

    /** The name proposed for a Tool Set that has none a file could carry. */
    static constexpr const char* newToolSetFileName = "NewToolSet";

private:
    static void* uiThreadPort (void* m);

    // The direct calls, by topic: each answers through `handled` whether it knew the code.
    int callToolSet (int code, int a, void* p, bool& handled);
    int callJam (int code, int a, int b, void* p, bool& handled);
    int callPedal (int code, int a, int b, void* p, bool& handled);

    /** Makes the edit buffer a step of the history when the history's newest step holds another
        one (edits that came from the pedal), and marks the Tool Set edited. */
    void keepUnrecordedEdits();

    /** After the first start's copy: tells the user (message box and stderr) when a user folder
        is missing because the folder it belongs in cannot be written. */
    void reportUnwritableUserFolders();

    void readSettingFile();
    void writeSettingFile();

    /** The tuner's pitches are pumped exactly while its feed is on. */
    void applyTunerFeed();

    // Declared in the order they are made; the destructor releases them explicitly in the order
    // the shut-down needs (devices closed before the settings are written, the MIDI handler after
    // its ports, the engine before the main component).
    PlatformBackend& backend;
    ControllerUi& ui;
    std::unique_ptr<juce::FileLogger> logger;
    AppSetting settings;
    Project project;
    std::unique_ptr<MementoCareTaker<Project>> history;
    UndoOrder undoOrder;
    juce::AudioPluginFormatManager pluginFormats;
    PatchManager patches;
    SongManager songs;
    /** The tuner's reference pitch and half tuning, kept for the whole run (direct call 40). */
    TunerLib tuner;

    // Released after the link and the main view: the pedal's MIDI handler feeds its queue, and
    // the screens use it until they go.
    std::unique_ptr<MidiControl> midiCtl;
    std::unique_ptr<PedalLink> link;
    std::unique_ptr<JamControl> jamControl;
    std::unique_ptr<ToolSetFiles> files;

    std::unique_ptr<MainView> mainView;
    std::atomic<bool> mainViewExists { false };
    /** The main view as the MIDI input thread sees it: set after it is made, cleared before it
        is deleted. */
    std::atomic<MainView*> midiView { nullptr };

    std::atomic<bool> firstStart { false };
    std::atomic<bool> tunerVisible { false }, tunerPaused { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstController)
};

} // namespace K390
