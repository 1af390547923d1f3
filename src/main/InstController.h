#pragma once

#include "CommandIds.h"
#include "ControllerUi.h"
#include "DevConnection.h"
#include "../audio/MidiRecvEv.h"
#include "../lib/AppSetting.h"
#include "../lib/EngineOwner.h"
#include "../lib/Memento.h"
#include "../lib/PatchManager.h"
#include "../lib/Project.h"
#include "../lib/SongManager.h"
#include "../lib/TunerLib.h"
#include "../lib/UndoOrder.h"
#include "../platform/AudioCandidates.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace K390
{
namespace ToolSetPackage
{
enum class Kind;
}

class BackupProgress;
struct PedalRun;
class DspMain;
class MidiMain;
class MidiPorts;
class PlatformBackend;
class Recorder;
class Trash;

/** The spine of the application: owns every long-lived object and routes the calls between them.

    Exactly one exists, for the life of the main window; its constructor runs the whole start-up
    and its destructor the shut-down. Sections and engine parts reach it through DirectCall() (a
    synchronous dispatcher that runs on the caller's thread) and RequestMessage() (work queued for
    the message thread).

    The pedal's MIDI messages arrive through midiReceived() on the MIDI input thread, and USB
    attach and detach through devChanged() on the hot-plug watcher's thread, which hands the
    device work to the message thread: only the message thread opens and closes devices.
*/
class InstController : public juce::MessageListener,
                       public EngineOwner,
                       public MementoOriginator<Project>,
                       public DevConnectionListener,
                       public MidiMainListener
{
public:

    /** Runs the start-up. `backend` and `ui` must outlive the controller. Message thread. */
    InstController (PlatformBackend& backend, ControllerUi& ui);

    /** Runs the shut-down: devices closed, settings written, objects deleted in order. */
    ~InstController() override;

    /** The synchronous dispatcher. Runs on the caller's thread; codes 15, 16, 21 and 41 are safe on
        the audio thread (they neither lock nor allocate). */
    int DirectCall (int code, int a, int b, int c, void* p) override;

    /** Queues `m` for the message thread; ownership passes to the queue in every case. Any thread. */
    void RequestMessage (InstContMesBase* m) override;

    void handleMessage (const juce::Message& message) override;

    /** Ends every recording at once, so that it is in its take and setting before anything else
        of a quit happens (PrepareToClose, the signal path and the destructor call it first). A
        recording that could not be kept whole is told in an error message box when `inDialogs`,
        else on stderr (it is in the log either way). Message thread. */
    void finishAllRecordings (bool inDialogs);

    /** A USB device with the pedal's identity came or went, or the watcher has just started
        (hot-plug watcher's thread): runs the presence test and, when it changed, hands the
        connection or disconnection of audio and MIDI to the message thread, which then updates
        the project section. On attach it pauses 1000 ms first, then hands over the MIDI port
        search one try at a time, pausing here between the tries (the message thread never
        waits for them). */
    void devChanged() override;

    /** A message from the pedal (MIDI input thread): a parameter change or a whole edit buffer is
        stored into the Tool Set's edit buffer under its lock. Takes ownership of `ev`. */
    void midiReceived (MidiRecvEv* ev) override;

    /** A copy of the current Tool Set for the history (taken under the edit buffer's lock). */
    Project* CreateMemento() override;

    /** The current Tool Set becomes `m` (every field, the edited and demo flags included); `m` is
        deleted. */
    void RestoreMemento (Project* m) override;

    //==============================================================================
    // Tool Set files (message thread). The menu commands call these.

    /** Loads the Tool Set with folder path `folder`; false (nothing changed) when its document is
        missing, unreadable or made for another device. */
    bool _loadProject (const juce::String& folder);

    /** Reads the Tool Set with folder path `folder` into `into`, which starts as a copy of the
        current one; false when its document is missing, unreadable or made for another device. */
    bool _readProject (const juce::String& folder, Project& into) const;

    /** `loaded` (read from folder path `folder`) becomes the current Tool Set: the history starts
        again, the items follow it, the pedal takes its patch and every section updates. */
    void _takeLoadedProject (const juce::String& folder, const Project& loaded);

    /** Saves the current Tool Set into folder path `folder`, its document beside it. */
    bool _saveProject (const juce::String& folder);

    /** Opens the Tool Set whose document is `document`; a document that cannot be read is reported
        and leaves the current Tool Set and its jam items as they were. */
    void _openProjectFromMenu (const juce::File& document);

    /** "New": asks where to save a fresh Tool Set and starts it there. */
    void newProject();

    /** "Open": asks for a Tool Set document and opens it. */
    void openProject();

    /** "Save" (or "Save As" when the Tool Set has no folder yet). */
    void saveProject();

    /** "Save As": asks for a new document; the folder's recordings and settings come along. */
    void saveProjectAs();

    /** "Mix Down": asks for a WAV file and renders the jam into it on the mixdown thread, with a
        progress window that can cancel it (a cancelled or failed render leaves no file). The audio
        callback is off the device until the render has ended. */
    void mixDown();

    /** The file name the mixdown's save dialog proposes, in the documents folder. */
    static constexpr const char* mixDownDefaultName = "Default";

    /** Loads the demo Tool Set whose document is `document` (one of findDemoProjects()). */
    void loadDemoProject (const juce::File& document);

    /** Writes the current Tool Set (as it stands in memory) with its rhythm song and patterns as a
        package to `target`. A Tool Set without a folder, and every failure, is shown; nothing is
        left at `target` then. True when the package was written. */
    bool _exportYtsFile (const juce::File& target);

    /** Imports `package` into the user folders, asking about names that are taken; the unpacking
        runs under a progress window. A refused or failed import is shown (a missing package only
        logged) and changes nothing. On success `name` is the imported Tool Set document (or, for
        a rhythm package, song file), the songs are in the song library and the demo list is
        rebuilt. */
    bool _importZipFile (const juce::File& package, ToolSetPackage::Kind kind, juce::String& name);

    /** "Import > Tool Set" (or "Import > Rhythm" when `rhythm`): asks for a package, imports it and
        opens the Tool Set (or loads the song into the rhythm machine). */
    void importToolSet (bool rhythm);

    /** "Export > Tool Set": asks where, then writes the package of the current Tool Set. */
    void exportToolSet();

    /** Removes the rhythm machine and every recorder (also from the Tool Set's lists). */
    void clearJamItems();

    /** A recorder panel's close button: removes recorder `index` from the jam, after asking
        whether its takes may go to the trash when it holds any (they go there at the next save).
        True when it was removed. */
    bool closeRecorder (int index);

    /** A recorder panel's Rec button: arms (`on`) or disarms `recorder`. A recording is kept in
        the Tool Set's folder, so in a Tool Set never saved the user is first asked to save it (the
        Save As dialog); declined, nothing is armed and the user is told how to record. Errors of
        arming are shown. Answers whether the recorder is armed or recording afterwards. */
    bool recPressed (Recorder& recorder, bool on);

    /** Where tidied recorder files go (the user's desktop trash unless a test hands in another);
        one that cannot take a file is backed by a trash folder inside the Tool Set's folder. */
    void useTrash (std::unique_ptr<Trash> trashToUse);

    /** The demo Tool Sets: documents in the user Tool Set folder named after a preset or marked
        as demos. */
    static juce::Array<juce::File> findDemoProjects();

    MementoCareTaker<Project>* getHistory() noexcept { return history.get(); }

    /** Which history the Undo (`undo`) or Redo command belongs to now: the one holding what the
        user did (or undid) last, the Tool Set's or the patch library's; nothing when neither can.
        Message thread. */
    std::optional<UndoOrder::History> nextHistoryStep (bool undo) const;

    //==============================================================================
    // Menu commands (message thread). The main component is the command target and forwards
    // every question and invocation here.

    /** The fixed commands in registration order, then one per demo Tool Set. */
    void getAllCommands (juce::Array<juce::CommandID>& ids);

    /** Name, category, key, enabled and ticked state of `id` as things stand now; nothing for an
        unknown id or a demo id past the demo list. */
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);

    /** Carries the command out. True when it was handled (also when the user cancelled a dialog);
        false for Exit refused by the user, for an unknown id and for the commands whose work is
        not available yet (they are disabled). */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** Finds the demo Tool Sets again (at start-up, and after a Tool Set package import). */
    void rebuildDemoList();

    /** The demo Tool Sets of the menu, in menu order. */
    const juce::Array<juce::File>& getDemoList() const noexcept { return demoList; }

    /** Whether an audio device is open in the device manager. Message thread. */
    bool isAudioDeviceOpen();

    /** What the user is told when the pedal is attached but its audio could not be opened because
        another program holds it (empty otherwise). Set by each connection. Message thread. */
    const AudioCandidates::BusyNotice& getAudioBusyNotice() const noexcept { return audioBusy; }

    /** Between the song preview's start and end (direct calls SongPreviewEnter and
        SongPreviewExit) almost every command is disabled. */
    bool isSongPreviewActive() const noexcept { return songPreview.load(); }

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

    juce::AudioDeviceManager& getAudioDeviceManager() noexcept { return deviceManager; }
    AppSetting& getSettings() noexcept { return settings; }

    /** The current Tool Set. Its edit buffer is also written from the MIDI input thread, under the
        edit buffer's lock. */
    Project& getProject() noexcept { return project; }
    DspMain* getDspMain() noexcept { return dsp; }
    MainView* getMainView() noexcept { return mainView.get(); }
    bool isPedalAttached() const noexcept { return attached.load(); }

    /** The pedal's MIDI protocol handler; exists for the controller's whole life. */
    MidiMain* getMidiMain() noexcept { return midi.get(); }

    /** The patch group library (also reached through direct call GetPatchManager). */
    PatchManager& getPatchManager() noexcept { return patches; }

    /** The backup and restore worker (direct calls StartBackup and StartRestore). */
    BackupProgress* getBackupProgress() noexcept { return backup.get(); }

    /** Opens (true) or closes (false) the pedal's audio device and, with `withMidi`, its MIDI
        ports. Message thread. */
    void _connect (bool connect, bool withMidi);

    /** The log lines this class writes. */
    static constexpr const char* logSettingRead = "Failed reading setting file.";
    static constexpr const char* logSettingWrite = "Failed writing setting file.";
    static constexpr const char* logAudioInit = "Failed initializing audio I/O.";
    static constexpr const char* logMidiInit = "Failed initializing MIDI I/O.";
    static constexpr const char* logNoPedal =
        "No P4v pedal was found. Plug it in, or start Qel Tools with --simulated-pedal to try it without one.";

    /** The MIDI port search: tries, and the pause between them. The pause after an attach. */
    static constexpr int midiSearchTries = 10;
    static constexpr int midiSearchPauseMs = 200;
    static constexpr int attachPauseMs = 1000;

    /** The text of the question asked before unsaved edits are dropped. */
    static constexpr const char* askEditedText = "Toolset has been edited. Are you sure?";
    static constexpr const char* logToolSetRead = "Failed reading toolset file.";

    /** What the user is told when Rec found no saved Tool Set and none was saved. */
    static constexpr const char* notRecordedText =
        "Nothing was recorded. To record, save the Tool Set first (File > Save As), then press Rec again.";

    /** The most recorders a Tool Set opens; a document naming more opens the first ones. */
    static constexpr int maxRecorders = 64;

    /** The name proposed for a Tool Set that has none a file could carry. */
    static constexpr const char* newToolSetFileName = "NewToolSet";

private:
    static void* _uiThreadPort (void* m);

    /** A copy of the current Tool Set, taken under the edit buffer's lock (the MIDI input thread
        writes the edit buffer). */
    Project _copyOfProject() const;

    /** Clears the jam items and loads the Tool Set with folder `folder`, after reading and checking
        its document; a document that cannot be read is reported and changes nothing. */
    bool _replaceProjectWith (const juce::File& folder);

    /** Whether unsaved edits may be dropped: true when there are none or the user says OK. */
    bool _askIfEdited();

    /** Recorder files named only by the history, collected before a save clears it. */
    juce::StringArray _collectHistoryRecorderFiles() const;

    /** Moves to the trash the recorder setting files and take folders in `names` that the current
        Tool Set no longer refers to, and the WAV files its recorders no longer refer to, inside its
        own folder only. Settings that cannot be read, and recordings the recorder recovered, stay. */
    void _cleanupRecorders (const juce::StringArray& names);

    /** Moves `item` to the trash, or to the trash folder inside `toolSetFolder` when the trash
        cannot take it; when neither can, it stays where it is. Logged either way. */
    juce::Result _moveToTrash (const juce::File& item, const juce::File& toolSetFolder);

    /** A removed recorder's folder of takes into the trash, except the recordings recovered in it. */
    void _sweepTakeFolder (const juce::File& takes, const juce::File& toolSetFolder);

    /** Whether `recorder` has a take, or a take in its history, on disk. */
    static bool _holdsTake (const Recorder& recorder);

    /** "Save As" once the user chose `document`: the Tool Set's folder is copied whole, then saved
        there and named after the document. A failed copy or save is shown and leaves the Tool Set
        that was current as it was. */
    bool _saveProjectAs (const juce::File& document);

    /** The document the Save As dialog proposes: the current one, or for a Tool Set never saved one
        named after the Tool Set in the user Tool Set folder. */
    juce::String _proposedDocument() const;

    /** One error message for the files a save could not write, with the reason. */
    void _reportUnwritten (const juce::Array<juce::File>& files, bool documentWritten);

    /** The Tool Set folder named by the settings at start-up, inside the user Tool Set folder. */
    juce::String _startupProjectFolder() const;

    /** The message thread's half of devChanged(): a detach, or one try of an attach (`attempt`
        0 opens the audio too), answered through midiTryDone. */
    void _applyDeviceChange (bool nowAttached, int attempt);

    /** The Undo and Redo commands: the history steps, the pedal and the engine follow. */
    void _undoOrRedo (bool undo);

    /** Makes the edit buffer a step of the history when the history's newest step holds another
        one (edits that came from the pedal), and marks the Tool Set edited. */
    void _keepUnrecordedEdits();

    int _addJamItem (int type);
    int _removeJamItem (int type, int index);
    void _postUpdate (int state);
    void _stopJam();
    void _startJam();
    static juce::File _proposedMixDownFile();

    /** "Connection setting": the buffer-size panel; a size applied there becomes the setting. */
    void _connectionSetting();

    /** Direct calls StartBackup and StartRestore: the run with the audio callback detached. */
    int _backupOrRestore (bool restore, PatchSet* group, int limit);

    /** The same for a run described by a PedalRun (`b` = PedalRun::tag); a backup answered from
        a recent reading leaves the audio running. */
    int _pedalRun (bool restore, PedalRun& run);

    /** After the first start's copy: tells the user (message box and stderr) when a user folder
        is missing because the folder it belongs in cannot be written. */
    void _reportUnwritableUserFolders();

    void _readSettingFile();
    void _writeSettingFile();
    /** The tuner's pitches are pumped exactly while its feed is on. */
    void _applyTunerFeed();
    /** Opens the pedal's audio: the first of its candidates (JACK, ALSA's direct and converting
        entries; the type that worked last time first) that opens at its rate. Logs each try; when
        the device is busy, says who holds it on stderr, in the log and in audioBusy. */
    void _openAudio();
    void _closeAudio();
    bool _isAudioOpen();

    /** The presence test: whether the pedal is attached now. */
    bool QelAcquire();
    /** The MIDI port search with its pauses (start-up); logs a failure. */
    void _connectMidi();
    /** One try of the search: binds the pedal's ports and sends it what it needs; no pause. */
    bool _tryConnectMidi();
    void _disconnectMidi();
    bool _searchConnectMidi (const juce::String& name);
    bool _searchMidiInputDisable (const juce::String& name);
    void _refreshDeviceList();

    // The main component, the engine, the device manager, the settings and the Tool Set with its
    // history, in this order. The destructor releases what it owns explicitly, in the order the
    // shut-down needs (devices closed before the settings are written, the MIDI handler after
    // its ports, the engine before the main component); the members left then go in reverse.
    std::unique_ptr<MainView> mainView;
    DspMain* dsp = nullptr;
    juce::AudioDeviceManager deviceManager;
    AppSetting settings;
    Project project;
    std::unique_ptr<MementoCareTaker<Project>> history;
    UndoOrder undoOrder;
    std::unique_ptr<Trash> trash;
    std::atomic<bool> attached { false };
    juce::AudioPluginFormatManager pluginFormats;
    std::atomic<bool> presetsCopied { false };
    std::atomic<bool> mainViewExists { false };
    /** The main view as the MIDI input thread sees it: set after it is made, cleared before it
        is deleted. */
    std::atomic<MainView*> midiView { nullptr };
    std::atomic<bool> tunerVisible { false }, tunerPaused { false };
    juce::Array<juce::File> demoList;
    /** The tuner's reference pitch and half tuning, kept for the whole run (direct call 40). */
    TunerLib tuner;
    std::unique_ptr<juce::FileLogger> logger;
    AudioCandidates::BusyNotice audioBusy;

    // The patch group library, the song library and whether a song preview runs.
    PatchManager patches;
    SongManager songs;
    std::atomic<bool> songPreview { false };

    PlatformBackend& backend;
    ControllerUi& ui;

    // The device link. `midi` is created at start-up and deleted at shut-down after the ports.
    std::unique_ptr<MidiMain> midi;
    std::unique_ptr<MidiPorts> midiPorts;
    std::unique_ptr<DevConnection> devConnection;
    /** Made before the pedal is connected and deleted after it is disconnected, so the MIDI input
        thread only ever sees it whole. */
    std::unique_ptr<BackupProgress> backup;
    /** Signalled at shut-down: ends the connection code's pauses at once. */
    juce::WaitableEvent shutdownSignal { true };
    /** An attach's try of the MIDI port search, answered by the message thread to the hot-plug
        watcher (also signalled at shut-down), and whether it bound the ports. */
    juce::WaitableEvent midiTryDone;
    std::atomic<bool> midiTryConnected{ false };
    std::atomic<bool> shuttingDown { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstController)
};

} // namespace K390
