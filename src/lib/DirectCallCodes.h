// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace K390
{

/** The codes of the controller's synchronous dispatcher (EngineOwner::DirectCall). Nested in a
    struct so that callers name them through the owner: `EngineOwner::SendPrmChg`,
    `InstController::SendPrmChg`.

    Results: -1 done or yes, 0 refused or no, unless a code says otherwise. Code 0 and codes past
    the last are programming errors.
*/
struct DirectCallCodes
{
    enum InstContMesTypeDirect
    {
        GetAppSetting = 1,
        SetEditedSnapshot,
        ResetHistory,
        SetEdited,
        IsDeviceAttached,
        IsEdited,
        PrepareToClose,
        SetMasterLevel,
        GetMasterLevel,
        GetMasterDb,
        GetLongestSong,
        GetLongestRecording,
        ReadInputPeak,
        ReadOutputPeak,
        PreProcStoppedOrLooped,
        PostProcStoppedOrLooped,
        LocateHadJumped,
        GetJamArray,
        AddJamItem,
        RemoveJamItem,
        IsRecordingOrWaiting,
        HasRhythmMachine,
        RecorderExcludingControl,
        GetRecorderCount,
        GetPatchManager,
        SetEditBuf,
        SetCurrentPatch,
        SnapshotAndRefresh,
        UndoAndSend,
        StartBackup,
        StartRestore,
        GetSongManager,
        IsSongEdited,
        ReadSong,
        ReadPattern,
        SongPreviewEnter,
        SongPreviewExit,
        SongPreviewPlay,
        SongPreviewZero,
        GetTunerLib,
        IsTunerVisible,
        NotifyUrlRequest,
        Reserved43,
        UpdateDownloadState,
        SendPrmChg,
        SendEditBuf,
        ReqIdentity,
        StartAllDump,
        DumpOnePatch,
        SendEndOfData,
        ReqPatchDataInfo,
        ReqOnePatch,
        ReqEditBuf,
        ReqEnterBypass,
        ReqExitBypass
    };

    static constexpr int firstCode = GetAppSetting;
    static constexpr int lastCode = ReqExitBypass;
};

} // namespace K390
