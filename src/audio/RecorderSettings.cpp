// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The recorder's settings: speed and pitch, level, pan and switches, the practice (trainer and
// named loops), and the setting file of its Tool Set folder.

#include "Recorder.h"

#include "DspMain.h"
#include "Locate.h"
#include "Synchronizer.h"
#include "lib/EngineOwner.h"
#include "lib/Project.h"
#include "lib/Utilities.h"
#include "lib/YException.h"
#include "lib/YXMLDocument.h"

namespace K390
{

void Recorder::applySpeed (int percent)
{
    bool slowed = RecorderStatus::isSlowed (percent);

    if (slowed && (percent < RecorderStatus::slowestSpeed || percent > RecorderStatus::normalSpeed))
        percent = RecorderStatus::normalSpeed, slowed = false;

    // The stage is made the first time it is asked for, never for a track at normal speed.
    const bool wantsStage = slowed || status->practice.trainer.on;

    if (wantsStage && ! needSpeedStage().isAvailable())
    {
        juce::Logger::writeToLog ("The time stretch module is missing: the recorder plays at normal speed.");
        slowed = false;
    }

    // The track's own speed is kept while the trainer plays it at the trainer's.
    const int ownSpeed = slowed ? percent : 0;
    const bool practising = isPractising() && ! inDummyState();

    if (practising)
    {
        percent = trainer.getSpeed();
        slowed = true;
    }

    // Between normal and slowed the track changes transport: both start again from zero.
    if (slowed != (appliedSpeed != 0))
    {
        getLocalState().Zero();
        PlayableItem::Zero();
    }

    const LocateHold sl;

    if (! inDummyState())
        SetSync (! slowed);

    getCurrentState()->SetSpeed (slowed ? percent : 0);
    appliedSpeed = slowed ? percent : 0;
    status->speed = ownSpeed;

    if (auto* stage = speedStage.load (std::memory_order_acquire))
        stage->setSpeed (appliedSpeed);

    slowedNext = -1;
    lastPlayed = -1;
}

void Recorder::setSpeed (int percent)
{
    if (percent == 0)
        percent = RecorderStatus::normalSpeed;

    applySpeed (percent);
}

void Recorder::setPitch (int cents)
{
    cents = juce::jlimit (-RecorderStatus::maxPitch, RecorderStatus::maxPitch, cents);
    int playing = cents;

    // The setting keeps the transposition for when the module is there again. No transposition
    // asks for no stage.
    if (cents != 0 && ! needSpeedStage().isAvailable())
    {
        juce::Logger::writeToLog ("The time stretch module is missing: the recorder plays at the take's pitch.");
        playing = 0;
    }

    auto* stage = speedStage.load (std::memory_order_acquire);
    const LocateHold sl;
    const auto aheadBefore = stage != nullptr ? stage->getReadAhead() : 0;
    const bool throughBefore = shiftingStage() != nullptr;
    appliedPitch = playing;
    status->pitch = cents;

    if (stage != nullptr)
        stage->setPitch (playing);

    // Starting, stopping or changing the read-ahead moves where the take is read: the module
    // starts afresh there. A change of pitch alone glides on.
    if (throughBefore != (shiftingStage() != nullptr) || (stage != nullptr && aheadBefore != stage->getReadAhead()))
        slowedNext = -1;
}

SpeedStage* Recorder::shiftingStage() const noexcept
{
    auto* stage = speedStage.load (std::memory_order_acquire);

    if (stage == nullptr || ! stage->isAvailable())
        return nullptr;

    return appliedSpeed != 0 || (appliedPitch != 0 && ! inDummyState()) ? stage : nullptr;
}

SpeedStage& Recorder::needSpeedStage()
{
    if (auto* stage = speedStage.load (std::memory_order_acquire))
        return *stage;

    // Loaded, sized and set to normal here, on the message thread; the audio thread sees it only
    // once it is whole, and plays unshifted until then.
    auto made = std::make_unique<SpeedStage> (getOwner());
    made->prepare (sampleRate, blockSize);
    made->setSpeed (appliedSpeed.load());
    made->setPitch (appliedPitch);
    ownedSpeedStage = std::move (made);
    speedStage.store (ownedSpeedStage.get(), std::memory_order_release);
    return *ownedSpeedStage;
}

void Recorder::setLevel (int level)
{
    status->level = juce::jlimit (0, 100, level);
    levelStage->setLevel ((float) status->level / 100.0f);
}

void Recorder::setBalance (int pan)
{
    const LocateHold sl;
    status->pan = juce::jlimit (0, 100, pan);
}

void Recorder::setOn (bool on)
{
    {
        const LocateHold sl;
        status->on = on;
    }

    SetLoopPointToStreamer();
}

void Recorder::setMute (bool mute)
{
    const LocateHold sl;
    status->mute = mute;
}

void Recorder::setSnap (bool snap) { status->snap = snap; }
void Recorder::setSync (bool sync) { status->sync = sync; }

void Recorder::setPunchRange (const LocateRange& range)
{
    const LocateHold sl;
    status->punch = range;
}

void Recorder::setLoopRange (const LocateRange& range)
{
    {
        const LocateHold sl;

        // New points start the climb again; switching the same loop off and on does not.
        if (range.start != status->loop.start || range.end != status->loop.end)
            trainer.restart();

        status->loop = range;
    }

    SetLoopPointToStreamer();
}

//==============================================================================
bool Recorder::isPractising() const noexcept
{
    const auto* stage = speedStage.load (std::memory_order_acquire);
    return status->practice.trainer.on && stage != nullptr && stage->isAvailable();
}

void Recorder::setTrainer (const SpeedTrainerSettings& settings)
{
    {
        const LocateHold sl;
        status->practice.trainer = settings.normalised();
        trainer.setSettings (status->practice.trainer);
    }

    applySpeed (status->speed);
    writeSettingIfPlaced();
}

int Recorder::addNamedLoop (const juce::String& name)
{
    const int index = status->practice.addLoop (name, status->loop.start, status->loop.end);

    if (index >= 0)
        writeSettingIfPlaced();

    return index;
}

bool Recorder::renameNamedLoop (int index, const juce::String& name)
{
    if (! status->practice.renameLoop (index, name))
        return false;

    writeSettingIfPlaced();
    return true;
}

bool Recorder::deleteNamedLoop (int index)
{
    if (! status->practice.deleteLoop (index))
        return false;

    writeSettingIfPlaced();
    return true;
}

bool Recorder::chooseNamedLoop (int index)
{
    const auto* loop = status->practice.getLoop (index);

    if (loop == nullptr)
        return false;

    setLoopRange ({ loop->start, loop->end, true });
    writeSettingIfPlaced();
    return true;
}

void Recorder::setPassCountIn (bool on)
{
    status->practice.countIn = on;
    SetLoopPointToStreamer();
    writeSettingIfPlaced();
}

void Recorder::writeSettingIfPlaced()
{
    if (dataFolder.isNotEmpty())
        writeSetting (juce::File (dataFolder).getParentDirectory().getFullPathName());
}

juce::String Recorder::getLeveldB() const
{
    juce::String text;
    levelStage->getPrmDisp (1, text);
    return text;
}

void Recorder::setLoopOwner (bool owner) { loopOwner = owner; }

void Recorder::SetLoopPointToStreamer()
{
    if (! loopOwner)
        return;

    const auto range = status->on ? status->loop : LocateRange();
    const bool countIn = status->on && status->practice.countIn;
    auto& shared = Synchronizer::getInstance()->getState();
    shared.setLocateRange (range);
    shared.setPassCountIn (countIn);
    getLocalState().setLocateRange (range);
    getLocalState().setPassCountIn (countIn);
}

void Recorder::applySettings()
{
    applySpeed (status->speed);
    setPitch (status->pitch);
    setLevel (status->level);
    setBalance (status->pan);
}

void Recorder::recorderExcludingControl (PlayableItem* exclusive)
{
    auto* other = dynamic_cast<Recorder*> (exclusive);

    if (other == nullptr || other == this)
        return;

    if (status->loop.on && other->status->loop.on)
    {
        {
            const LocateHold sl;
            status->loop.on = false;
        }

        loopOwner = false;

        if (dataFolder.isNotEmpty())
            writeSetting (juce::File (dataFolder).getParentDirectory().getFullPathName());
    }

    if (isRecOrRecWait() && other->isRecOrRecWait())
        RecPressed (false);
}

void Recorder::enterDummyState()
{
    savedSpeed = status->speed;
    PlayableItem::enterDummyState();
    applySpeed (RecorderStatus::normalSpeed);
    PlayableItem::Zero();
}

void Recorder::exitDummyState()
{
    PlayableItem::exitDummyState();
    applySpeed (savedSpeed == 0 ? RecorderStatus::normalSpeed : savedSpeed);
}

//==============================================================================
bool Recorder::readSetting (const juce::String& file, const juce::String&)
{
    // A recording in progress belongs to the setting read before: it is finished into it first.
    try
    {
        finishRecording();
    }
    catch (const YException& failure)
    {
        report (failure);
    }

    takeRecordFile().reset();

    const juce::File settingFile (file);
    auto next = std::make_unique<RecorderStatus>();

    next->New();

    if (file.isNotEmpty() && settingFile.existsAsFile())
    {
        YXMLDocument xml (settingFile);

        if (next->ReadXML (xml.getRoot()))
        {
            dataFolder = settingFile.getParentDirectory()
                             .getChildFile (settingFile.getFileNameWithoutExtension())
                             .getFullPathName();
            settingFileName = settingFile.getFileName();
            recoverRecordFile();
            next->readerFolder = juce::File (dataFolder);
            next->currentTake.openReaders (next->readerFolder, &status->currentTake);
        }
        else
        {
            // The file is left as it is; this track starts new and saves under a name of its own.
            juce::Logger::writeToLog (logReadFailed);
            next->New();
        }
    }

    {
        const LocateHold sl;
        std::swap (status, next);
        fadeInPoint = fadeOutPoint = noFade;
    }

    next.reset(); // the replaced status and its take go here, outside the lock
    PlayableItem::setName (status->name);

    {
        const LocateHold sl;
        trainer.setSettings (status->practice.trainer);
    }

    applySettings();

    if (status->loop.on)
    {
        loopOwner = true;
        SetLoopPointToStreamer();
    }

    return false;
}

bool Recorder::writeSetting (const juce::String& folderPath)
{
    if (folderPath.isEmpty())
        return false;

    const juce::File folder (folderPath);

    if (settingFileName.isEmpty())
        settingFileName = nextFreeFile (folder, settingPrefix, settingSuffix).getFileName();

    const auto settingFile = folder.getChildFile (settingFileName);
    const auto newDataFolder = folder.getChildFile (settingFile.getFileNameWithoutExtension()).getFullPathName();

    if (! folder.createDirectory() || ! juce::File (newDataFolder).createDirectory())
    {
        juce::Logger::writeToLog (logWriteFailed);
        return false;
    }

    if (newDataFolder != dataFolder)
    {
        // The take's files are now the ones in the new folder (a Tool Set saved elsewhere takes its
        // folder along); the samples already in memory are shared.
        TakeStatus moved (status->currentTake);
        moved.openReaders (juce::File (newDataFolder), &status->currentTake);
        status->currentTake.swapTakes (moved);
        dataFolder = newDataFolder;
    }

    status->readerFolder = juce::File (dataFolder);

    juce::XmlElement root (RecorderStatus::rootTag);
    status->WriteXML (&root);

    if (! Utilities::writeXmlAtomically (settingFile, root))
    {
        juce::Logger::writeToLog (logWriteFailed);
        return false;
    }

    return true;
}

juce::StringArray Recorder::getReferencedFiles() const
{
    auto names = status->currentTake.getFileNames();
    status->history->forEachSnapshot ([&names] (const TakeStatus& t) { names.addArray (t.getFileNames()); });
    names.add (recordFileName);
    names.removeDuplicates (false);
    return names;
}

} // namespace K390
