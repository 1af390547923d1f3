#include "InstController.h"

#include "../audio/BackupProgress.h"
#include "../audio/DspLoader.h"
#include "../audio/DspMain.h"
#include "../audio/MidiMain.h"
#include "../audio/Rhythmer.h"
#include "../audio/Recorder.h"
#include "../audio/Synchronizer.h"
#include "../lib/AppInfo.h"
#include "../lib/Dialogs.h"
#include "../lib/FileCopyThread.h"
#include "../lib/FileKeeping.h"
#include "../lib/FlyWeight.h"
#include "../lib/Utilities.h"
#include "../lib/YException.h"
#include "../lib/YXMLDocument.h"
#include "PedalAudioOpener.h"
#include "../platform/SoundCardUsers.h"
#include "../lib/ToolSetPackage.h"
#include "../platform/DesktopTrash.h"
#include "../platform/PedalIdentity.h"
#include "../platform/PedalMidiPort.h"
#include "../platform/PlatformBackend.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace K390
{
namespace
{
constexpr int splashMinimumMs = 1000;
constexpr const char* logWelcome = "Qel Tools P4v log start:";
constexpr const char* logFileName = "ErrLogP4v.log";
constexpr juce::uint64 logMaxInitialSize = 128 * 1024;

/** The five user folders, in the order a first start looks for them. */
juce::StringArray userFolders()
{
    return { AppInfo::getPatchSetPath (false), AppInfo::getPresetSongPath (false), AppInfo::getRhythmPath (false),
             AppInfo::getSettingPath (false), AppInfo::getProjectPath (false) };
}

bool userFoldersMissing()
{
    for (const auto& f : userFolders())
        if (! juce::File (f).isDirectory())
            return true;

    return false;
}

/** Why the missing user folder `folder` cannot be made: the nearest folder above it that exists
    is not a folder or cannot be written. Empty when it could be made (its presets were missing). */
juce::String whyUserFolderCannotBeMade (const juce::File& folder, juce::File& blocking)
{
    auto above = folder.getParentDirectory();

    while (! above.exists() && above.getParentDirectory() != above)
        above = above.getParentDirectory();

    blocking = above;

    if (! above.isDirectory())
        return "it is not a folder";

    if (::access (above.getFullPathName().toRawUTF8(), W_OK) != 0)
        return juce::String (std::strerror (errno));

    return {};
}
} // namespace

//==============================================================================
InstController::InstController (PlatformBackend& backendToUse, ControllerUi& uiToUse)
    : backend (backendToUse),
      ui (uiToUse)
{
    const juce::MessageManagerLock mml;

    // Messages posted to the controller hold a weak reference to it, whose shared part the
    // framework makes on first use without a lock; make it here, before other threads post.
    const juce::WeakReference<juce::MessageListener> firstReference (this);

    ui.showSplash();

    attached = QelAcquire();

    if (userFoldersMissing())
    {
        presetsCopied = true;
        FileCopyThread copier (this);
        copier.startThread();
        ui.runProgress (copier, true);
        copier.stopThread (-1);
        _reportUnwritableUserFolders();
    }

    logger = std::make_unique<juce::FileLogger> (juce::File (AppInfo::getSettingPath (false)).getChildFile (logFileName),
                                                 logWelcome, (juce::int64) logMaxInitialSize);
    juce::Logger::setCurrentLogger (logger.get());

    pluginFormats.addDefaultFormats();
    patches.init();
    songs.init();

    dsp = new DspMain (this);
    Synchronizer::getInstance()->getState().setController (this);
    dsp->setItemFactory ([this] (PlayableItem::PlayableItemType type) -> PlayableItem::Ptr
    {
        if (type == PlayableItem::RhythmMachine)
            return new Rhythmer (this);

        if (type == PlayableItem::RecorderItem)
            return new Recorder (this);

        return nullptr;
    });

    midi = std::make_unique<MidiMain> (this);
    midi->setLog (backend.getMidiLog());
    midiPorts = backend.createMidiPorts (deviceManager);

    trash = std::make_unique<DesktopTrash> (DesktopTrash::homeTrashFolder());

    // A deleted patch group goes where tidied recorder files go (a trash folder beside it when the
    // desktop trash cannot take it).
    patches.setTrash ([this] (const juce::File& f) { return _moveToTrash (f, f.getParentDirectory()); });

    _readSettingFile();

    // An import a kill interrupted while it renamed its files into place is finished first, so
    // that the Tool Set opened next is whole.
    ToolSetPackage::recoverInterruptedImports (ToolSetPackage::Folders::user(), trash.get());

    if (! _loadProject (_startupProjectFolder()))
    {
        settings.CurrentProject.clear();
        project.New();
    }

    dsp->updateByProject (project);

    history = std::make_unique<MementoCareTaker<Project>> (this, -1);
    history->Init();

    // Undo takes back what the user did last, in the Tool Set or in the patch library.
    const auto follow = [this] (UndoOrder::History h)
    {
        return [this, h] (HistoryEvent e)
        {
            switch (e)
            {
                case HistoryEvent::done: undoOrder.stepDone (h); break;
                case HistoryEvent::undone: undoOrder.undone (h); break;
                case HistoryEvent::redone: undoOrder.redone (h); break;
                case HistoryEvent::cleared: undoOrder.cleared (h); break;
            }
        };
    };
    history->onChange = follow (UndoOrder::History::toolSet);
    patches.getHistory().onChange = follow (UndoOrder::History::library);

    backend.addAudioDeviceTypes (deviceManager);

    // Nothing is opened here: a setup that names no device keeps the framework from trying its
    // default one. The pedal is the only device this application uses; connecting looks for it
    // in every device type (_openAudio).
    juce::XmlElement noDevice ("DEVICESETUP");
    noDevice.setAttribute ("audioInputDeviceName", juce::String());
    noDevice.setAttribute ("audioOutputDeviceName", juce::String());
    deviceManager.initialise (2, 2, &noDevice, false);

    if (! attached.load())
        juce::Logger::writeToLog (logNoPedal);

    backup = std::make_unique<BackupProgress> (this, [this] (ProgressWindowListener& listener)
                                               { ui.runProgress (listener, false); });

    _connect (attached, true);

    mainView = ui.createMainView (*this);
    mainViewExists = true;
    midiView = mainView.get();
    rebuildDemoList();

    devConnection = std::make_unique<DevConnection> (this, backend.createHotPlugMonitor());

    ui.closeSplash (splashMinimumMs);
}

InstController::~InstController()
{
    // What is being recorded becomes a take before anything else stops.
    finishAllRecordings (false);

    // The watcher goes first, so that no connection in progress can switch editor mode on again
    // after it has been left.
    shuttingDown = true;
    shutdownSignal.signal();
    midiTryDone.signal();
    devConnection.reset();

    midi->exitSlaveMode();

    if (tunerVisible.load())
        midi->reqExitBypass();

    _connect (false, true);
    midiView = nullptr;

    // No MIDI reaches it any more.
    backup.reset();
    juce::Logger::writeToLog ("Audio blocks processed: " + juce::String (dsp->getBlocksProcessed()));

    _writeSettingFile();

    history.reset();
    midiPorts.reset();
    midi.reset();
    Synchronizer::getInstance()->getState().setController (nullptr);
    delete dsp;
    dsp = nullptr;
    DspLoader::deleteInstance();

    mainViewExists = false;
    mainView.reset();

    FlyWeight::deleteInstance();

    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
}

//==============================================================================
void InstController::_reportUnwritableUserFolders()
{
    for (const auto& path : userFolders())
    {
        const juce::File folder (path);
        juce::File blocking;

        if (folder.isDirectory())
            continue;

        if (const auto why = whyUserFolderCannotBeMade (folder, blocking); why.isNotEmpty())
        {
            // There is no log yet (it lives in one of these folders): stderr and a message box.
            const auto text = "Qel Tools cannot write in " + blocking.getFullPathName() + " (" + why
                              + "), so it cannot make its folders there: settings, songs, rhythms, patch groups and "
                                "Tool Sets will not be kept. Make that folder writable, then start Qel Tools again.";
            std::cerr << "qel-tools: " << text << std::endl;
            Utilities::YMessageBox (text, true);
            return;
        }
    }
}

void InstController::_readSettingFile()
{
    const auto file = AppSetting::getSettingFile();

    if (file.existsAsFile())
    {
        YXMLDocument document (file);

        // An unreadable file is worth a log line as well as a refused record. It is moved aside
        // before the one written at exit takes its place, so the user's Tool Set path, window and
        // levels can still be found in it; a pipe or a device is left alone.
        if (auto* root = document.getRoot(); root == nullptr || ! settings.ReadXML (root))
        {
            juce::Logger::writeToLog (logSettingRead);
            juce::File kept;

            if (const auto keptAside = FileKeeping::keepAside (file, kept); keptAside.wasOk())
                juce::Logger::writeToLog ("The unreadable settings were kept as " + kept.getFullPathName() + ".");
            else
                juce::Logger::writeToLog ("The unreadable settings " + file.getFullPathName()
                                          + " were not kept aside: " + keptAside.getErrorMessage() + ".");
        }

        DirectCall (SetMasterLevel, settings.MasterLv, 0, 0, nullptr);
    }
    else
    {
        settings.WindowX = 64;
        settings.WindowY = 64;
    }
}

void InstController::_writeSettingFile()
{
    juce::XmlElement root (AppSetting::rootTag);
    settings.WriteXML (&root);

    if (const auto file = AppSetting::getSettingFile(); ! Utilities::writeXmlAtomically (file, root))
    {
        // Also on stderr: when the settings folder cannot be written, neither can the log.
        juce::Logger::writeToLog (logSettingWrite);
        std::cerr << "qel-tools: the settings could not be written to " << file.getFullPathName() << " ("
                  << FileKeeping::whyNotWritable (file) << ")" << std::endl;
    }
}

void InstController::useTrash (std::unique_ptr<Trash> trashToUse) { trash = std::move (trashToUse); }

void InstController::setTunerVisible (bool visible)
{
    tunerVisible = visible;
    _applyTunerFeed();
}

void InstController::setTunerPaused (bool paused)
{
    tunerPaused = paused;
    _applyTunerFeed();
}

void InstController::_applyTunerFeed()
{
    // The audio thread reads the flags for its feed; the pitches are pumped only while they are used.
    if (dsp != nullptr)
        dsp->getTuner().deliverReports (isTunerFeedOn());
}

//==============================================================================
void InstController::_connect (bool connect, bool withMidi)
{
    // The device manager calls DspMain and its change listeners on this thread.
    jassert (juce::MessageManager::existsAndIsLockedByCurrentThread());

    if (connect)
    {
        _openAudio();

        // Whether or not the audio came up.
        if (withMidi)
            _connectMidi();
    }
    else
    {
        if (withMidi)
            _disconnectMidi();

        _closeAudio();
    }
}

bool InstController::_isAudioOpen()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

void InstController::_openAudio()
{
    // Each connection looks again: a JACK server may have started, or a sound server let go.
    _refreshDeviceList();

    const auto holders =
        SoundCardUsers::usersOfCards (juce::File (SoundCardUsers::defaultProcAsound), PedalIdentity::audioDeviceName,
                                      juce::File (SoundCardUsers::defaultProc));
    std::vector<AudioCandidates::TypeListing> listings;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        listings.push_back ({ type->getTypeName(), type->getDeviceNames (true), type->getDeviceNames (false) });

    const auto candidates = AudioCandidates::list (listings, PedalIdentity::audioDeviceName, settings.AudioDeviceType,
                                                   AudioCandidates::isJackServer (holders));
    PedalAudioOpener opener (deviceManager, settings.BufferSize, presetsCopied.load());
    const auto result = AudioCandidates::openFirst (candidates, opener);

    for (const auto& line : result.log)
        juce::Logger::writeToLog (line);

    audioBusy = AudioCandidates::describeBusy (candidates, result, holders);

    if (! audioBusy.isEmpty())
    {
        juce::Logger::writeToLog (audioBusy.text);
        std::cerr << "qel-tools: " << audioBusy.text << std::endl;
    }

    if (result.opened < 0)
    {
        juce::Logger::writeToLog (logAudioInit);
        DspMain::s_isConnected = false;
        return;
    }

    settings.AudioDeviceType = candidates[result.opened].typeName;
    deviceManager.addAudioCallback (dsp);
    DspMain::s_isConnected = true;
    presetsCopied = false;
}

void InstController::_closeAudio()
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    deviceManager.getAudioDeviceSetup (setup);
    setup.inputDeviceName = {};
    setup.outputDeviceName = {};
    setup.bufferSize = 0;
    setup.sampleRate = 0;
    deviceManager.setAudioDeviceSetup (setup, false);

    deviceManager.removeAudioCallback (dsp);
    deviceManager.closeAudioDevice();
    DspMain::s_isConnected = false;
    audioBusy = {};
}

//==============================================================================
bool InstController::QelAcquire() { return backend.isPedalPresent(); }

void InstController::_connectMidi()
{
    for (int attempt = 0; attempt < midiSearchTries; ++attempt)
    {
        if (attempt > 0)
            backend.pause (midiSearchPauseMs, shutdownSignal);

        if (shuttingDown.load())
            return;

        if (_tryConnectMidi())
            return;
    }

    juce::Logger::writeToLog (logMidiInit);
}

bool InstController::_tryConnectMidi()
{
    // The default output is about to be replaced: nothing may send through the old one.
    midi->setMidiOutput (nullptr);

    if (! _searchConnectMidi (PedalIdentity::productName))
        return false;

    auto* output = midiPorts->getDefaultOutput();

    if (output == nullptr)
        return false;

    midi->setMidiOutput (output);
    midi->enterSlaveMode();
    midi->sendEditBuf (&project.editBuf);
    return true;
}

void InstController::_disconnectMidi()
{
    // The pedal may be another one when it comes back.
    if (backup != nullptr)
        backup->forgetMemory();

    midiPorts->removeInputCallback (midi.get());
    midi->setMidiOutput (nullptr);
    _searchMidiInputDisable (PedalIdentity::productName);
    midiPorts->setDefaultOutput ({});
}

bool InstController::_searchConnectMidi (const juce::String& name)
{
    return PedalMidiPort::connect (*midiPorts, name, midi.get()).isNotEmpty();
}

bool InstController::_searchMidiInputDisable (const juce::String& name) { return PedalMidiPort::disableInput (*midiPorts, name); }

void InstController::_refreshDeviceList()
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->scanForDevices();
}

namespace
{
/** A change of the pedal's presence, handed from the hot-plug watcher to the message thread,
    which owns the device manager. */
struct DeviceChangeMessage : public juce::Message
{
    DeviceChangeMessage (bool nowAttached, int midiAttempt) : attached (nowAttached), attempt (midiAttempt) {}
    const bool attached;
    /** After an attach: which try of the MIDI port search this is (0 also opens the audio). */
    const int attempt;
};
} // namespace

void InstController::devChanged()
{
    const bool now = QelAcquire();

    if (now == attached.load())
        return;

    attached = now;

    // The device manager, its callbacks and the settings belong to the message thread. A message
    // still queued when the controller goes is dropped by the framework.
    if (! now)
    {
        postMessage (new DeviceChangeMessage (false, 0));
        return;
    }

    // The USB audio device needs this time to appear.
    backend.pause (attachPauseMs, shutdownSignal);

    // The MIDI ports may come up later than the audio device. The message thread makes each try
    // of the search (the first one opens the audio as well) and answers at once; the pauses
    // between the tries are spent here, so that the message thread never waits for them.
    for (int attempt = 0; attempt < midiSearchTries; ++attempt)
    {
        if (attempt > 0)
        {
            backend.pause (midiSearchPauseMs, shutdownSignal);

            // Unplugged meanwhile: the monitor's next notification disconnects.
            if (! QelAcquire())
                return;
        }

        midiTryDone.reset();

        if (shuttingDown.load())
            return;

        postMessage (new DeviceChangeMessage (true, attempt));
        midiTryDone.wait();

        if (shuttingDown.load() || midiTryConnected.load())
            return;
    }
}

void InstController::_applyDeviceChange (bool nowAttached, int attempt)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    // A later change that has already been seen makes this one stale; its own message follows.
    const bool current = ! shuttingDown.load() && nowAttached == attached.load();

    if (! nowAttached)
    {
        if (current)
        {
            _connect (false, true);
            _postUpdate (UpdateProj);
        }

        return;
    }

    bool connected = false;

    if (current)
    {
        if (attempt == 0)
            _openAudio();

        connected = _tryConnectMidi();

        if (! connected && attempt == midiSearchTries - 1)
            juce::Logger::writeToLog (logMidiInit);

        // The audio came up (or not) with the first try; a later one changes only the MIDI link.
        if (attempt == 0 || connected)
            _postUpdate (UpdateProj);
    }

    // The hot-plug watcher waits for this answer before its next try.
    midiTryConnected = connected;
    midiTryDone.signal();
}

void InstController::midiReceived (MidiRecvEv* ev)
{
    const std::unique_ptr<MidiRecvEv> owned (ev);

    if (ev == nullptr)
        return;

    if (ev->kind == RecvPrmChg)
    {
        const auto& change = static_cast<const MidiRecvPrmChg*> (ev)->prmChg;

        if (EditBuf::isValid (change.module, change.prm))
        {
            const juce::ScopedLock sl (project.editBuf.getLock());
            project.editBuf.setPrm (change.module, change.prm, change.value);
        }
    }
    else if (ev->kind == RecvEditBuf)
    {
        const juce::ScopedLock sl (project.editBuf.getLock());
        project.editBuf = static_cast<const MidiRecvEditBuf*> (ev)->buf;
    }

    // The main view is published for this thread once it exists and withdrawn before it goes.
    if (auto* view = midiView.load())
        view->midiReceived (*ev);

    if (backup != nullptr)
        backup->midiReceived (*ev);
}

//==============================================================================
int InstController::DirectCall (int code, int a, int b, int c, void* p)
{
    juce::ignoreUnused (b, c);

    switch (code)
    {
        case GetAppSetting:
            jassert (p != nullptr);

            if (p != nullptr)
                *static_cast<AppSetting**> (p) = &settings;

            return -1;

        case SetEditedSnapshot:
            if (history != nullptr)
                history->Flush();

            project.edited = true;
            return -1;

        case ResetHistory:
            if (history != nullptr)
                history->Init();

            project.edited = false;
            return -1;

        case SetEdited:
            project.edited = true;
            return -1;

        case IsEdited:
            return project.edited ? -1 : 0;

        case PrepareToClose:
            if (! _askIfEdited())
                return 0;

            finishAllRecordings (true);
            _stopJam();
            dsp->stopAll();

            // The rhythm panel lets its machine go (its stages stop) before the windows close.
            if (auto jam = dsp->copyJamArray(); jam != nullptr && jam->getRhythmItem() != nullptr)
                if (auto* panel = jam->getRhythmItem()->getPanel())
                    panel->jamItemClose();

            return -1;

        case SetMasterLevel:
            settings.MasterLv = a;
            dsp->setMaster ((float) a / 100.0f);
            return -1;

        case GetMasterLevel:
            return settings.MasterLv;

        case GetMasterDb:
            if (p != nullptr)
                *static_cast<juce::String*> (p) = dsp->getMasterdB();

            return -1;

        case GetLongestSong:
            jassert (p != nullptr);

            if (p != nullptr)
                *static_cast<juce::int64*> (p) = (juce::int64) dsp->getLongestSong();

            return -1;

        case GetLongestRecording:
        {
            const auto length = dsp->getLongestSongOfRecorders();

            if (p != nullptr)
                *static_cast<juce::int64*> (p) = (juce::int64) length;

            return length != 0 ? -1 : 0;
        }

        case ReadInputPeak:
        case ReadOutputPeak:
        {
            if (! juce::isPositiveAndNotGreaterThan (a, 1))
                return -1;

            const bool input = code == ReadInputPeak;
            const float peak = input ? dsp->readInputPeak (a) : dsp->readOutputPeak (a);

            if (peak == -1.0f)
                return -1;

            // The meter's scale: 511 at full scale, square-root law.
            const int value = (int) (511.0 * std::sqrt ((double) peak));

            if (input)
                dsp->resetInputPeak (a);
            else
                dsp->resetOutputPeak (a);

            return value;
        }

        case PreProcStoppedOrLooped:
        case PostProcStoppedOrLooped:
            dsp->stoppedOrLooped();
            return -1;

        case LocateHadJumped:
            dsp->locateHadJumped (Synchronizer::getInstance()->getState().getPosition());
            return -1;

        case GetPatchManager:
            jassert (p != nullptr);

            if (p != nullptr)
                *static_cast<PatchManager**> (p) = &patches;

            return -1;

        case StartBackup:
        case StartRestore:
            jassert (p != nullptr);

            if (b == PedalRun::tag)
                return _pedalRun (code == StartRestore, *static_cast<PedalRun*> (p));

            return _backupOrRestore (code == StartRestore, static_cast<PatchSet*> (p), a);

        case GetSongManager:
            jassert (p != nullptr);

            if (p != nullptr)
                *static_cast<SongManager**> (p) = &songs;

            return -1;

        case IsSongEdited:
            return dsp->isSongEdited() ? -1 : 0;

        case ReadSong:
        {
            jassert (p != nullptr);

            if (p == nullptr)
                return 0;

            _stopJam();
            const bool read = dsp->songRead (*static_cast<juce::String*> (p), settings.CurrentProject);

            // The Tool Set keeps its copy of the song as the rhythm machine's setting file.
            if (read && ! songPreview.load() && settings.CurrentProject.isNotEmpty())
            {
                if (project.SongFile.isEmpty())
                    project.SongFile.add ({});

                project.SongFile.set (0, juce::String (Rhythmer::settingFileBase) + "." + Rhythmer::settingFileExtension);
            }

            _postUpdate (UpdateJam);
            RequestMessage (new InstContRepaintUI (RepaintAll));
            _startJam();
            return read ? -1 : 0;
        }

        case ReadPattern:
        {
            jassert (p != nullptr);
            const bool read = p != nullptr && dsp->readOnePattern (*static_cast<juce::String*> (p));
            _postUpdate (UpdateJam);
            return read ? -1 : 0;
        }

        case SongPreviewEnter:
            songPreview = true;
            _stopJam();
            dsp->songPreviewEnter();
            return -1;

        case SongPreviewExit:
            dsp->songPreviewExit();
            _startJam();
            songPreview = false;
            return -1;

        case SongPreviewPlay:
            dsp->songPreviewPlay();
            return -1;

        case SongPreviewZero:
            dsp->songPreviewZero();
            return -1;

        case GetJamArray:
            jassert (p != nullptr);

            if (p != nullptr)
                *static_cast<juce::ReferenceCountedObjectPtr<JamArray>*> (p) = dsp->copyJamArray();

            return -1;

        case AddJamItem:
            return _addJamItem (a);

        case RemoveJamItem:
            return _removeJamItem (a, b);

        case IsRecordingOrWaiting:
            return dsp->doRecOrRecWaitExists() ? 1 : 0;

        case HasRhythmMachine:
            return dsp->doRhythmMachineExists() ? -1 : 0;

        case RecorderExcludingControl:
            jassert (p != nullptr);
            dsp->recorderExcludingControl (static_cast<PlayableItem*> (p));
            return -1;

        case GetRecorderCount:
            return dsp->copyJamArray()->getNumRecorders();

        case SetEditBuf:
            jassert (p != nullptr);

            if (p != nullptr)
            {
                // Edits the history does not hold yet (a knob turned on the pedal, say) become a
                // step of their own first, so that the patch replacing them is one Undo away from
                // them.
                _keepUnrecordedEdits();

                {
                    const juce::ScopedLock sl (project.editBuf.getLock());
                    project.editBuf = *static_cast<EditBuf*> (p);
                }

                _postUpdate (UpdateEditor);
                _postUpdate (UpdatePedalAssign);
            }

            return -1;

        case SetCurrentPatch:
            jassert (p != nullptr);

            if (p != nullptr)
            {
                project.CurrentPatchSet = *static_cast<juce::String*> (p);
                project.CurrentPatchIdx = a;
            }

            return -1;

        case GetTunerLib:
            jassert (p != nullptr);

            if (p != nullptr)
                *static_cast<TunerLib**> (p) = &tuner;

            return -1;

        case IsTunerVisible:
            return (! mainViewExists.load() || isTunerFeedOn()) ? -1 : 0;

        case SnapshotAndRefresh:
            // Before a patch group's audition: the Tool Set as it is, to come back to.
            if (history != nullptr)
                history->Flush();

            _postUpdate (UpdateAll);
            return -1;

        case UndoAndSend:
            // After the audition: the Tool Set and the pedal return to the snapshot.
            _stopJam();

            if (history != nullptr)
                history->Undo();

            if (midi != nullptr)
                midi->sendEditBuf (&project.editBuf);

            _postUpdate (UpdateAll);
            _startJam();
            return -1;

        case NotifyUrlRequest:
        case Reserved43:
            return -1;

        case UpdateDownloadState:
            if (mainView != nullptr)
                mainView->UpdateDLState();

            return -1;

        case IsDeviceAttached:
            return attached.load() ? -1 : 0;

        case SendPrmChg:
        case SendEditBuf:
        case ReqIdentity:
        case ReqEditBuf:
        case ReqPatchDataInfo:
        case ReqOnePatch:
        case DumpOnePatch:
        case StartAllDump:
        case SendEndOfData:
            midi->sendRequest (code, a, p);
            return -1;

        case ReqEnterBypass:
        case ReqExitBypass:
            // The tuner section may come and go while the application shuts down, after the
            // MIDI handler has gone.
            if (midi != nullptr)
                code == ReqEnterBypass ? midi->reqEnterBypass() : midi->reqExitBypass();

            return -1;

        default:
            // Codes outside the table are programming errors.
            jassertfalse;
            return 0;
    }
}

int InstController::_pedalRun (bool restore, PedalRun& run)
{
    if (run.group == nullptr || backup == nullptr)
        return 0;

    // A recent reading answers without the pedal (and without stopping the audio).
    std::vector<EditBuf> recent;

    if (! restore && run.recentMs > 0 && backup->getRecentMemory (run.recentMs, recent))
        return backup->start (run, false) ? -1 : 0;

    deviceManager.removeAudioCallback (dsp);
    const bool done = backup->start (run, restore);

    if (_isAudioOpen())
        deviceManager.addAudioCallback (dsp);

    return done ? -1 : 0;
}

int InstController::_backupOrRestore (bool restore, PatchSet* group, int limit)
{
    if (group == nullptr || backup == nullptr)
        return 0;

    // No audio is processed while the worker talks to the pedal.
    deviceManager.removeAudioCallback (dsp);
    const bool done = restore ? backup->startRestore (group, limit) : backup->startBackup (group);

    if (_isAudioOpen())
        deviceManager.addAudioCallback (dsp);

    return done ? -1 : 0;
}

void InstController::_keepUnrecordedEdits()
{
    if (history == nullptr || ! history->isEnabled())
        return;

    bool recorded = false;
    const auto current = _copyOfProject();
    history->forEachUndo ([&recorded, &current, first = true] (const Project& snapshot) mutable
    {
        if (first)
            recorded = snapshot.editBuf == current.editBuf;

        first = false;
    });

    if (! recorded)
    {
        history->Flush();
        project.edited = true;
    }
}

int InstController::_addJamItem (int type)
{
    int result = -1;

    if (type == PlayableItem::RhythmMachine)
    {
        if (project.SongFile.isEmpty())
            project.SongFile.add ({});

        project.SongFile.set (0, {});

        if (! dsp->addItem (PlayableItem::RhythmMachine))
            return 0;

        // The new rhythm machine wrote its song into the Tool Set folder as its setting file.
        if (settings.CurrentProject.isNotEmpty() && dsp->doRhythmMachineExists())
            project.SongFile.set (0, juce::String (Rhythmer::settingFileBase) + "." + Rhythmer::settingFileExtension);
    }
    else if (type == PlayableItem::RecorderItem)
    {
        if (dsp->copyJamArray()->getNumRecorders() >= maxRecorders)
        {
            juce::Logger::writeToLog ("A Tool Set holds at most " + juce::String (maxRecorders)
                                      + " recorders: no recorder was added.");
            return 0;
        }

        project.RecorderFile.add ({});
        result = dsp->addItem (PlayableItem::RecorderItem) ? -1 : 0;

        if (settings.CurrentProject.isNotEmpty())
        {
            const auto snapshot = dsp->copyJamArray();

            if (const int count = snapshot->getNumRecorders(); count > 0)
            {
                auto* recorder = snapshot->getRecorder (count - 1);

                if (recorder->writeSetting (settings.CurrentProject))
                    project.RecorderFile.set (recorder->getIndex(), recorder->getSettingFileName());
                else
                    YExceptionRecorderFileWrite().showErrorDialog();
            }
        }

        if (result == 0)
            return 0;
    }

    _postUpdate (UpdateJam);
    return result;
}

int InstController::_removeJamItem (int type, int index)
{
    if (type == PlayableItem::RhythmMachine && ! project.SongFile.isEmpty())
        project.SongFile.remove (0);
    else if (type == PlayableItem::RecorderItem && ! project.RecorderFile.isEmpty())
        project.RecorderFile.remove (index);

    if (! dsp->removeItem ((PlayableItem::PlayableItemType) type, index))
        return 0;

    _postUpdate (UpdateJam);
    return -1;
}

//==============================================================================
void InstController::finishAllRecordings (bool inDialogs)
{
    if (dsp == nullptr)
        return;

    for (const auto& problem : dsp->finishAllRecordings())
    {
        if (inDialogs)
            Utilities::YMessageBox (problem, true);
        else
            std::cerr << "qel-tools: " << problem << std::endl;
    }
}

void InstController::RequestMessage (InstContMesBase* m)
{
    jassert (m != nullptr);

    if (m == nullptr)
        return;

    m->controller = this;

    switch (m->sync)
    {
        case MesSync:
            juce::MessageManager::getInstance()->callFunctionOnMessageThread (_uiThreadPort, m);
            break;

        case MesAsync:
            postMessage (m);
            break;

        default:
            delete m;
            break;
    }
}

void* InstController::_uiThreadPort (void* m)
{
    auto* message = static_cast<InstContMesBase*> (m);
    jassert (message != nullptr && message->controller != nullptr);
    delete message;
    return nullptr;
}

void InstController::handleMessage (const juce::Message& message)
{
    if (const auto* change = dynamic_cast<const DeviceChangeMessage*> (&message))
    {
        _applyDeviceChange (change->attached, change->attempt);
        return;
    }

    const auto* m = dynamic_cast<const InstContMesBase*> (&message);

    // A recorder's recording ended on the audio thread: finish it, unless the recorder has left
    // the jam meanwhile (the message's reference kept it alive until now).
    // A recording that could not be kept whole: the user hears of it whatever is on the screen.
    if (m != nullptr && m->controller == this && m->type == MesRecorderError)
    {
        Utilities::YMessageBox (static_cast<const InstContMesRecorderError*> (m)->message, true);
        return;
    }

    if (m != nullptr && m->controller == this && m->type == MesPunchOut)
    {
        if (auto* recorder = static_cast<const InstContMesPunchOut*> (m)->getRecorder())
        {
            const auto jam = dsp->copyJamArray();

            for (int i = 0; i < jam->getNumRecorders(); ++i)
                if (jam->getRecorder (i) == recorder)
                {
                    recorder->PunchOut();

                    // The panel releases its record button and shows the new take at once.
                    if (auto* panel = recorder->getPanel())
                        panel->UpdateAndDrawReq();
                }
        }

        if (mainView != nullptr)
            mainView->updateToolTip();

        return;
    }

    if (m == nullptr || m->controller != this || mainView == nullptr)
        return;

    switch (m->type)
    {
        case MesUpdateUI:
            mainView->UpdateAndDraw (static_cast<const InstContUpdateUI*> (m)->state);
            break;

        case MesRepaintUI:
            mainView->RepaintUI (static_cast<const InstContRepaintUI*> (m)->state);
            break;

        case MesTunerPitchDetect:
            mainView->pitchDetected (static_cast<const InstContMesTunerPitchDetect*> (m)->pitch);
            break;

        case MesUpdateTooltip:
            mainView->updateToolTip();
            break;

        default:
            break;
    }
}

} // namespace K390
