// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The jam: the engine's items following the Tool Set's lists, recordings and the song preview.

#include "JamControl.h"

#include "InstController.h"
#include "ToolSetFiles.h"
#include "audio/DspMain.h"
#include "audio/ItemPanel.h"
#include "audio/Recorder.h"
#include "audio/Rhythmer.h"
#include "lib/Dialogs.h"
#include "lib/YException.h"

#include <iostream>

namespace K390
{

JamControl::JamControl (InstController& c) : controller (c)
{
    // The item factory is how the engine builds its items: it returns a Rhythmer or a Recorder,
    // each given the controller, and nullptr for every other type. The lambda captures the
    // controller by reference, so the controller must outlive the engine.
    dsp = std::make_unique<DspMain> (&controller);
    dsp->setItemFactory ([&c] (PlayableItem::PlayableItemType type) -> PlayableItem::Ptr
    {
        if (type == PlayableItem::RhythmMachine)
            return new Rhythmer (&c);

        if (type == PlayableItem::RecorderItem)
            return new Recorder (&c);

        return nullptr;
    });
}

JamControl::~JamControl() = default;

//==============================================================================
bool JamControl::addItem (PlayableItem::PlayableItemType type)
{
    auto& project = controller.getProject();
    const auto& toolSetFolder = controller.getSettings().CurrentProject;

    if (type == PlayableItem::RhythmMachine)
    {
        if (project.SongFile.isEmpty())
            project.SongFile.add ({});

        // Slot 0 is cleared before the engine add. If the add fails, or the Tool Set has no
        // folder, the song name stays empty.
        project.SongFile.set (0, {});

        if (! dsp->addItem (PlayableItem::RhythmMachine))
            return false;

        // The new rhythm machine wrote its song into the Tool Set folder as its setting file.
        if (toolSetFolder.isNotEmpty() && dsp->doRhythmMachineExists())
            project.SongFile.set (0, juce::String (Rhythmer::settingFileBase) + "." + Rhythmer::settingFileExtension);
    }
    else if (type == PlayableItem::RecorderItem)
    {
        // The count is read from a snapshot before the project list is touched, so a refused
        // recorder leaves RecorderFile unchanged.
        if (dsp->copyJamArray()->getNumRecorders() >= InstController::maxRecorders)
        {
            juce::Logger::writeToLog ("A Tool Set holds at most " + juce::String (InstController::maxRecorders)
                                      + " recorders: no recorder was added.");
            return false;
        }

        // The project entry is appended before the engine add, so an entry exists at the index the
        // new recorder reports.
        project.RecorderFile.add ({});
        const bool added = dsp->addItem (PlayableItem::RecorderItem);

        if (toolSetFolder.isNotEmpty())
        {
            // A fresh snapshot is taken after the add, and its last recorder is treated as the new
            // one. Its setting file name is stored at that recorder's own index. A failed write
            // shows an error dialog but does not by itself make the call return false.
            const auto snapshot = dsp->copyJamArray();

            if (const int count = snapshot->getNumRecorders(); count > 0)
            {
                auto* recorder = snapshot->getRecorder (count - 1);

                if (recorder->writeSetting (toolSetFolder))
                    project.RecorderFile.set (recorder->getIndex(), recorder->getSettingFileName());
                else
                    YExceptionRecorderFileWrite().showErrorDialog();
            }
        }

        // Returning only after the setting attempt means a failed engine add still skips
        // postUpdate.
        if (! added)
            return false;
    }

    // Reached only on success. A type that is neither kind skips both branches and also returns
    // true.
    controller.postUpdate (UpdateJam);
    return true;
}

bool JamControl::removeItem (PlayableItem::PlayableItemType type, int index)
{
    auto& project = controller.getProject();

    // The project lists are trimmed before the engine removal, and stay trimmed even when that
    // removal fails. The song always sits in slot 0.
    if (type == PlayableItem::RhythmMachine && ! project.SongFile.isEmpty())
        project.SongFile.remove (0);
    else if (type == PlayableItem::RecorderItem && ! project.RecorderFile.isEmpty())
        project.RecorderFile.remove (index);

    if (! dsp->removeItem (type, index))
        return false;

    controller.postUpdate (UpdateJam);
    return true;
}

void JamControl::clearItems()
{
    auto& project = controller.getProject();

    if (dsp->doRhythmMachineExists())
        removeItem (PlayableItem::RhythmMachine, 0);

    // The count comes from RecorderFile at loop start. Index 0 is removed each time because every
    // removal shifts the rest down.
    for (int i = project.RecorderFile.size(); --i >= 0;)
        removeItem (PlayableItem::RecorderItem, 0);

    // Brings the engine in line with the project after the lists were emptied.
    dsp->updateByProject (project);
}

//==============================================================================
bool JamControl::holdsTake (const Recorder& recorder)
{
    if (recorder.getDataFolder().isEmpty())
        return false;

    const juce::File takes (recorder.getDataFolder());

    // The plain record file does not count as a take. For example, references {recordFileName,
    // "take1.wav"} with take1.wav on disk give true.
    for (const auto& name : recorder.getReferencedFiles())
        if (name != Recorder::recordFileName && takes.getChildFile (name).existsAsFile())
            return true;

    return false;
}

bool JamControl::closeRecorder (int index)
{
    const auto jam = dsp->copyJamArray();
    // The dynamic_cast yields null for an item that is not a Recorder. A null result skips the
    // question and still goes to removeItem.
    const Recorder::Ptr recorder (dynamic_cast<Recorder*> (jam->getRecorder (index)));

    if (recorder != nullptr && holdsTake (*recorder)
        && ! Utilities::YMessageBoxOkCancel ("Close " + recorder->getName() + " and move its takes to the trash?"))
        return false;

    return removeItem (PlayableItem::RecorderItem, index);
}

bool JamControl::recPressed (Recorder& recorder, bool on)
{
    const Recorder::Ptr keep (&recorder);
    auto& settings = controller.getSettings();

    // A recording is kept in the Tool Set's folder: a Tool Set never saved has none yet.
    if (on && settings.CurrentProject.isEmpty())
    {
        if (! Utilities::YMessageBoxOkCancel (recorder.getName()
                                              + " records into the Tool Set's folder, and this Tool "
                                                "Set has not been saved yet. Save it now?"))
        {
            Utilities::YMessageBox (notRecordedText, false);
            return false;
        }

        // The user may cancel Save As. The second emptiness check catches that, so arming only
        // proceeds once a folder exists.
        controller.toolSets().saveAs();

        if (settings.CurrentProject.isEmpty())
        {
            Utilities::YMessageBox (notRecordedText, false);
            return false;
        }
    }

    try
    {
        // Disarming goes through this same call. A YException from either direction is shown and
        // reported as false.
        recorder.RecPressed (on);
    }
    catch (const YException& e)
    {
        e.showErrorDialog();
        return false;
    }

    if (on)
        dsp->recorderExcludingControl (&recorder);

    // The state is read after the call, so a RecPressed that left the recorder Idle reports false
    // even without an exception.
    return recorder.getRecordingState() != Recorder::Idle;
}

void JamControl::finishAllRecordings (bool inDialogs)
{
    // Each problem string is reported on its own. An empty list reports nothing.
    for (const auto& problem : dsp->finishAllRecordings())
    {
        if (inDialogs)
            Utilities::YMessageBox (problem, true);
        else
            std::cerr << "qel-tools: " << problem << std::endl;
    }
}

void JamControl::punchOutEnded (Recorder* recorder)
{
    if (recorder == nullptr)
        return;

    const auto jam = dsp->copyJamArray();

    // The recorder is only compared by pointer until it is found in the current snapshot. A
    // recorder that has left the jam is never dereferenced.
    for (int i = 0; i < jam->getNumRecorders(); ++i)
        if (jam->getRecorder (i) == recorder)
        {
            recorder->PunchOut();

            // The panel releases its record button and shows the new take at once.
            if (auto* panel = recorder->getPanel())
                panel->UpdateAndDrawReq();
        }
}

//==============================================================================
bool JamControl::readSong (const juce::String& path)
{
    auto& project = controller.getProject();
    const auto& toolSetFolder = controller.getSettings().CurrentProject;

    // The jam section stays paused from before the read until after the updates are posted.
    controller.pauseJamSection();
    const bool read = dsp->songRead (path, toolSetFolder);

    // The Tool Set keeps its copy of the song as the rhythm machine's setting file.
    if (read && ! songPreview.load() && toolSetFolder.isNotEmpty())
    {
        if (project.SongFile.isEmpty())
            project.SongFile.add ({});

        project.SongFile.set (0, juce::String (Rhythmer::settingFileBase) + "." + Rhythmer::settingFileExtension);
    }

    controller.postUpdate (UpdateJam);
    controller.RequestMessage (new InstContRepaintUI (RepaintAll));
    controller.resumeJamSection();
    return read;
}

bool JamControl::readPattern (const juce::String& path)
{
    // Unlike readSong, this neither pauses the jam section nor changes the project lists.
    const bool read = dsp->readOnePattern (path);
    controller.postUpdate (UpdateJam);
    return read;
}

void JamControl::enterSongPreview()
{
    // The flag is set before pausing and entering the engine preview. On exit it is cleared last.
    // So isSongPreviewActive reads true through the whole transition, from any thread, since the
    // flag is atomic.
    songPreview = true;
    controller.pauseJamSection();
    dsp->songPreviewEnter();
}

void JamControl::exitSongPreview()
{
    dsp->songPreviewExit();
    controller.resumeJamSection();
    songPreview = false;
}

} // namespace K390
