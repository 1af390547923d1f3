// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The controller: the start-up and the shut-down, the settings, the Tool Set's history and the
// state the parts share, and the messages for the message thread. The direct calls are in
// InstControllerCalls.cpp.

#include "InstController.h"

#include "JamControl.h"
#include "MidiControl.h"
#include "PedalLink.h"
#include "ToolSetFiles.h"
#include "audio/DspLoader.h"
#include "audio/DspMain.h"
#include "audio/MidiMain.h"
#include "audio/Recorder.h"
#include "audio/Synchronizer.h"
#include "lib/AppInfo.h"
#include "lib/Dialogs.h"
#include "lib/FileCopyThread.h"
#include "lib/FileKeeping.h"
#include "lib/FlyWeight.h"
#include "lib/InstContMes.h"
#include "lib/ToolSetPackage.h"
#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"
#include "platform/PedalIdentity.h"
#include "platform/PlatformBackend.h"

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

    link = std::make_unique<PedalLink> (*this, backend, ui);
    link->lookForPedal();

    if (userFoldersMissing())
    {
        firstStart = true;
        FileCopyThread copier (this);
        copier.startThread();
        ui.runProgress (copier, true);
        copier.stopThread (-1);
        reportUnwritableUserFolders();
    }

    logger = std::make_unique<juce::FileLogger> (juce::File (AppInfo::getSettingPath (false)).getChildFile (logFileName),
                                                 logWelcome, (juce::int64) logMaxInitialSize);
    juce::Logger::setCurrentLogger (logger.get());

    pluginFormats.addDefaultFormats();
    patches.init();
    songs.init();

    jamControl = std::make_unique<JamControl> (*this);
    Synchronizer::getInstance()->getState().setController (this);

    link->makeMidi();
    files = std::make_unique<ToolSetFiles> (*this);

    // A deleted patch group goes where tidied recorder files go (a trash folder beside it when the
    // desktop trash cannot take it).
    patches.setTrash ([this] (const juce::File& f) { return files->moveToTrash (f, f.getParentDirectory()); });

    readSettingFile();

    midiCtl = std::make_unique<MidiControl> (settings.MidiControl, backend.createMidiControlPorts(), PedalIdentity::productName);
    midiCtl->onMappingsChanged = [this] { writeSettingFile(); };
    midiCtl->listenToPedal (getMidiMain());

    // An import a kill interrupted while it renamed its files into place is finished first, so
    // that the Tool Set opened next is whole.
    ToolSetPackage::recoverInterruptedImports (ToolSetPackage::Folders::user(), files->getTrash());

    if (! files->load (files->startupFolder()))
    {
        settings.CurrentProject.clear();
        project.New();
    }

    getDspMain()->updateByProject (project);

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

    link->prepareDevices();
    link->connectAtStart();

    mainView = ui.createMainView (*this);
    mainViewExists = true;
    midiView = mainView.get();
    files->rebuildDemoList();

    link->startWatching();

    ui.closeSplash (splashMinimumMs);
}

InstController::~InstController()
{
    // No MIDI message acts on the jam or the screens from here on.
    if (midiCtl != nullptr)
        midiCtl->onCommand = nullptr;

    // What is being recorded becomes a take before anything else stops.
    finishAllRecordings (false);

    // The watcher goes first, so that no connection in progress can switch editor mode on again
    // after it has been left.
    link->shutDown (tunerVisible.load());
    midiView = nullptr;

    // The pedal's MIDI is disconnected now: nothing more is handed to the MIDI control from it.
    if (midiCtl != nullptr)
        midiCtl->listenToPedal (nullptr);

    juce::Logger::writeToLog ("Audio blocks processed: " + juce::String (getDspMain()->getBlocksProcessed()));

    writeSettingFile();

    history.reset();
    link->release();
    Synchronizer::getInstance()->getState().setController (nullptr);
    files.reset();
    jamControl.reset();
    DspLoader::deleteInstance();

    mainViewExists = false;
    mainView.reset();

    // After the screens, which stop using it as they go.
    midiCtl.reset();

    FlyWeight::deleteInstance();

    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
}

//==============================================================================
void InstController::reportUnwritableUserFolders()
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

void InstController::readSettingFile()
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

void InstController::writeSettingFile()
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

//==============================================================================
DspMain* InstController::getDspMain() noexcept { return jamControl != nullptr ? &jamControl->getDsp() : nullptr; }

MidiMain* InstController::getMidiMain() noexcept { return link != nullptr ? link->getMidiMain() : nullptr; }

bool InstController::isPedalAttached() const noexcept { return link != nullptr && link->isPedalAttached(); }

Project InstController::copyOfProject() const
{
    const juce::ScopedLock sl (project.editBuf.getLock());
    return project;
}

Project* InstController::CreateMemento() { return new Project (copyOfProject()); }

void InstController::RestoreMemento (Project* m)
{
    std::unique_ptr<Project> snapshot (m);

    if (snapshot == nullptr)
        return;

    const juce::ScopedLock sl (project.editBuf.getLock());
    project.New();
    project = *snapshot;
}

juce::String InstController::saveChangesText (const juce::String& name)
{
    return name.trim().isEmpty() ? juce::String ("Save changes to the Tool Set?")
                                 : "Save changes to \"" + name.trim() + "\"?";
}

bool InstController::askIfEdited()
{
    if (! project.edited)
        return true;

    switch (Utilities::YMessageBoxSaveChanges (saveChangesText (project.Name)))
    {
        case 1:
            // Saved, or the Save As dialog cancelled or the save failed (shown): only a Tool Set
            // that is saved now may go.
            files->save();
            return ! project.edited;

        case 2: return true;
        default: return false;
    }
}

void InstController::postUpdate (int state) { RequestMessage (new InstContUpdateUI (state)); }

void InstController::pauseJamSection()
{
    if (mainView != nullptr)
        mainView->stopUpdatingJamSection();
}

void InstController::resumeJamSection()
{
    if (mainView != nullptr)
        mainView->startUpdatingJamSection();
}

void InstController::finishAllRecordings (bool inDialogs)
{
    if (jamControl != nullptr)
        jamControl->finishAllRecordings (inDialogs);
}

//==============================================================================
void InstController::setTunerVisible (bool visible)
{
    tunerVisible = visible;
    applyTunerFeed();
}

void InstController::setTunerPaused (bool paused)
{
    tunerPaused = paused;
    applyTunerFeed();
}

void InstController::applyTunerFeed()
{
    // The audio thread reads the flags for its feed; the pitches are pumped only while they are used.
    if (auto* dsp = getDspMain())
        dsp->getTuner().deliverReports (isTunerFeedOn());
}

//==============================================================================
std::optional<UndoOrder::History> InstController::nextHistoryStep (bool undo) const
{
    const bool toolSetCan = history != nullptr && (undo ? history->getNumUndo() >= 2 : history->getNumRedo() > 0);
    auto& library = const_cast<PatchManager&> (patches).getHistory();
    const bool libraryCan = undo ? library.canUndo() : library.canRedo();
    return undo ? undoOrder.nextUndo (toolSetCan, libraryCan) : undoOrder.nextRedo (toolSetCan, libraryCan);
}

void InstController::undoOrRedo (bool undo)
{
    if (history == nullptr || (undo ? history->getNumUndo() < 2 : history->getNumRedo() == 0))
        return;

    pauseJamSection();
    getDspMain()->stopAll();

    if (undo)
        history->Undo();
    else
        history->Redo();

    link->sendEditBuf (&project.editBuf); // the pedal follows
    getDspMain()->updateByProject (project);
    postUpdate (UpdateAll);
    resumeJamSection();
}

void InstController::keepUnrecordedEdits()
{
    if (history == nullptr || ! history->isEnabled())
        return;

    bool recorded = false;
    const auto current = copyOfProject();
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

void InstController::setPatchParameter (int place, int parameter, int value)
{
    if (! EditBuf::isValid (place, parameter))
        return;

    {
        const juce::ScopedLock sl (project.editBuf.getLock());
        project.editBuf.setPrm (place, parameter, value);
    }

    PrmChg change;
    change.module = (juce::uint8) place;
    change.prm = (juce::uint8) parameter;
    change.value = (juce::uint16) juce::jlimit (0, (int) std::numeric_limits<juce::uint16>::max(), value);

    if (auto* midi = getMidiMain())
        midi->sendPrmChg (&change);

    project.edited = true;
}

void InstController::storePedalEdit (const MidiRecvEv& ev)
{
    if (ev.kind == RecvPrmChg)
    {
        const auto& change = static_cast<const MidiRecvPrmChg&> (ev).prmChg;

        if (EditBuf::isValid (change.module, change.prm))
        {
            const juce::ScopedLock sl (project.editBuf.getLock());
            project.editBuf.setPrm (change.module, change.prm, change.value);
        }
    }
    else if (ev.kind == RecvEditBuf)
    {
        const juce::ScopedLock sl (project.editBuf.getLock());
        project.editBuf = static_cast<const MidiRecvEditBuf&> (ev).buf;
    }

    // The main view is published for this thread once it exists and withdrawn before it goes.
    if (auto* view = midiView.load())
        view->midiReceived (ev);
}

//==============================================================================
void InstController::toggleStage()
{
    // The jam section makes its characters again when it sees the setting change.
    settings.Character = ! settings.Character;
    postUpdate (UpdateJam);
}

void InstController::toggleAutoRun() { settings.EasyBoot = ! settings.EasyBoot; }

void InstController::showVersion() { ui.showVersion (getMidiMain()->getVersion()); }

void InstController::showCpuMeter() { ui.showCpuMeter(); }

bool InstController::exitCommand()
{
    if (DirectCall (PrepareToClose, 0, 0, 0, nullptr) == 0)
        return false;

    ui.requestQuit();
    return true;
}

//==============================================================================
void InstController::RequestMessage (InstContMesBase* m)
{
    jassert (m != nullptr);

    if (m == nullptr)
        return;

    m->controller = this;

    switch (m->sync)
    {
        case MesSync:
            juce::MessageManager::getInstance()->callFunctionOnMessageThread (uiThreadPort, m);
            break;

        case MesAsync:
            postMessage (m);
            break;

        default:
            delete m;
            break;
    }
}

void* InstController::uiThreadPort (void* m)
{
    auto* message = static_cast<InstContMesBase*> (m);
    jassert (message != nullptr && message->controller != nullptr);
    delete message;
    return nullptr;
}

void InstController::handleMessage (const juce::Message& message)
{
    const auto* m = dynamic_cast<const InstContMesBase*> (&message);

    if (m == nullptr || m->controller != this)
        return;

    // A recording that could not be kept whole: the user hears of it whatever is on the screen.
    if (m->type == MesRecorderError)
    {
        Utilities::YMessageBox (static_cast<const InstContMesRecorderError*> (m)->message, true);
        return;
    }

    // A recorder's recording ended on the audio thread: finish it, unless the recorder has left
    // the jam meanwhile (the message's reference kept it alive until now).
    if (m->type == MesPunchOut)
    {
        jamControl->punchOutEnded (static_cast<const InstContMesPunchOut*> (m)->getRecorder());

        if (mainView != nullptr)
            mainView->updateToolTip();

        return;
    }

    if (mainView == nullptr)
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
