// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The direct calls: a thin adapter from the numbered codes the screens and the engine use to the
// named operations of the controller's parts. Three switches, one per topic.

#include "InstController.h"

#include "JamControl.h"
#include "PedalLink.h"
#include "ToolSetFiles.h"
#include "audio/BackupProgress.h"
#include "audio/DspMain.h"
#include "audio/ItemPanel.h"
#include "audio/MidiMain.h"
#include "audio/Synchronizer.h"

#include <cmath>

namespace K390
{
namespace
{
/** Writes `value` through the caller's pointer `p` (of type T*) when there is one. */
template <typename T>
int answer (void* p, T value)
{
    jassert (p != nullptr);

    if (p != nullptr)
        *static_cast<T*> (p) = value;

    return -1;
}
} // namespace

int InstController::DirectCall (int code, int a, int b, int c, void* p)
{
    juce::ignoreUnused (c);
    bool handled = false;

    // The audio thread's codes come first: they neither lock nor allocate.
    int result = callJam (code, a, b, p, handled);

    if (! handled)
        result = callToolSet (code, a, p, handled);

    if (! handled)
        result = callPedal (code, a, b, p, handled);

    // Codes outside the table are programming errors.
    jassert (handled);
    return handled ? result : 0;
}

//==============================================================================
int InstController::callJam (int code, int a, int b, void* p, bool& handled)
{
    handled = true;
    auto& dsp = jamControl->getDsp();

    switch (code)
    {
        case PreProcStoppedOrLooped:
        case PostProcStoppedOrLooped:
            dsp.stoppedOrLooped();
            return -1;

        case IsRecordingOrWaiting:
            return dsp.doRecOrRecWaitExists() ? 1 : 0;

        case IsTunerVisible:
            return (! mainViewExists.load() || isTunerFeedOn()) ? -1 : 0;

        case LocateHadJumped:
            dsp.locateHadJumped (Synchronizer::getInstance()->getState().getPosition());
            return -1;

        case SetMasterLevel:
            settings.MasterLv = a;
            dsp.setMaster ((float) a / 100.0f);
            return -1;

        case GetMasterLevel:
            return settings.MasterLv;

        case GetMasterDb:
            if (p != nullptr)
                *static_cast<juce::String*> (p) = dsp.getMasterdB();

            return -1;

        case GetLongestSong:
            return answer (p, (juce::int64) dsp.getLongestSong());

        case GetLongestRecording:
        {
            const auto length = dsp.getLongestSongOfRecorders();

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
            const float peak = input ? dsp.readInputPeak (a) : dsp.readOutputPeak (a);

            if (peak == -1.0f)
                return -1;

            // The meter's scale: 511 at full scale, square-root law.
            const int value = (int) (511.0 * std::sqrt ((double) peak));
            input ? dsp.resetInputPeak (a) : dsp.resetOutputPeak (a);
            return value;
        }

        case IsSongEdited:
            return dsp.isSongEdited() ? -1 : 0;

        case ReadSong:
            jassert (p != nullptr);
            return p != nullptr && jamControl->readSong (*static_cast<juce::String*> (p)) ? -1 : 0;

        case ReadPattern:
            jassert (p != nullptr);
            return p != nullptr && jamControl->readPattern (*static_cast<juce::String*> (p)) ? -1 : 0;

        case SongPreviewEnter:
            jamControl->enterSongPreview();
            return -1;

        case SongPreviewExit:
            jamControl->exitSongPreview();
            return -1;

        case SongPreviewPlay:
            dsp.songPreviewPlay();
            return -1;

        case SongPreviewZero:
            dsp.songPreviewZero();
            return -1;

        case GetJamArray:
            return answer (p, dsp.copyJamArray());

        case AddJamItem:
            return jamControl->addItem ((PlayableItem::PlayableItemType) a) ? -1 : 0;

        case RemoveJamItem:
            return jamControl->removeItem ((PlayableItem::PlayableItemType) a, b) ? -1 : 0;

        case HasRhythmMachine:
            return dsp.doRhythmMachineExists() ? -1 : 0;

        case RecorderExcludingControl:
            jassert (p != nullptr);
            dsp.recorderExcludingControl (static_cast<PlayableItem*> (p));
            return -1;

        case GetRecorderCount:
            return dsp.copyJamArray()->getNumRecorders();

        default:
            handled = false;
            return 0;
    }
}

//==============================================================================
int InstController::callToolSet (int code, int a, void* p, bool& handled)
{
    handled = true;

    switch (code)
    {
        case GetAppSetting:
            return answer (p, &settings);

        case GetPatchManager:
            return answer (p, &patches);

        case GetSongManager:
            return answer (p, &songs);

        case GetTunerLib:
            return answer (p, &tuner);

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
        {
            if (! askIfEdited())
                return 0;

            finishAllRecordings (true);
            pauseJamSection();
            getDspMain()->stopAll();

            // The rhythm panel lets its machine go (its stages stop) before the windows close.
            if (auto jam = getDspMain()->copyJamArray(); jam != nullptr && jam->getRhythmItem() != nullptr)
                if (auto* panel = jam->getRhythmItem()->getPanel())
                    panel->jamItemClose();

            return -1;
        }

        case SetEditBuf:
            jassert (p != nullptr);

            if (p != nullptr)
            {
                // Edits the history does not hold yet (a knob turned on the pedal, say) become a
                // step of their own first, so that the patch replacing them is one Undo away from
                // them.
                keepUnrecordedEdits();

                {
                    const juce::ScopedLock sl (project.editBuf.getLock());
                    project.editBuf = *static_cast<EditBuf*> (p);
                }

                postUpdate (UpdateEditor);
                postUpdate (UpdatePedalAssign);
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

        case SnapshotAndRefresh:
            // Before a patch group's audition: the Tool Set as it is, to come back to.
            if (history != nullptr)
                history->Flush();

            postUpdate (UpdateAll);
            return -1;

        case UndoAndSend:
            // After the audition: the Tool Set and the pedal return to the snapshot.
            pauseJamSection();

            if (history != nullptr)
                history->Undo();

            link->sendEditBuf (&project.editBuf);
            postUpdate (UpdateAll);
            resumeJamSection();
            return -1;

        case NotifyUrlRequest:
        case Reserved43:
            return -1;

        case UpdateDownloadState:
            if (mainView != nullptr)
                mainView->UpdateDLState();

            return -1;

        default:
            handled = false;
            return 0;
    }
}

//==============================================================================
int InstController::callPedal (int code, int a, int b, void* p, bool& handled)
{
    handled = true;
    auto* midi = link->getMidiMain();

    switch (code)
    {
        case IsDeviceAttached:
            return link->isPedalAttached() ? -1 : 0;

        case StartBackup:
        case StartRestore:
            jassert (p != nullptr);

            if (b == PedalRun::tag)
                return link->runPedalRun (code == StartRestore, *static_cast<PedalRun*> (p)) ? -1 : 0;

            return link->backupOrRestore (code == StartRestore, static_cast<PatchSet*> (p), a) ? -1 : 0;

        case ReqEnterBypass:
        case ReqExitBypass:
            link->setTunerBypass (code == ReqEnterBypass);
            return -1;

        default:
            break;
    }

    // The messages to the pedal: MidiMain knows which code sends which.
    if (midi != nullptr && midi->sendRequest (code, a, p))
        return -1;

    handled = false;
    return 0;
}

} // namespace K390
