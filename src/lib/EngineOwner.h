// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "DirectCallCodes.h"
#include "InstContMes.h"

namespace K390
{

/** What the engine (audio, items, module wrappers, worker threads) asks of the object that owns
    it: a synchronous direct call, and work queued for the message thread.

    The application's controller implements it; tests hand in a fake owner. Engine code includes
    this header, never the controller's.
*/
class EngineOwner : public DirectCallCodes
{
public:
    virtual ~EngineOwner() = default;

    /** Performs one action named by `code` (DirectCallCodes) on the caller's thread and answers -1
        (done, yes), 0 (refused, no) or the value the code returns. The codes the audio thread uses
        (PreProcStoppedOrLooped, PostProcStoppedOrLooped, IsRecordingOrWaiting, IsTunerVisible)
        neither lock nor allocate. */
    virtual int DirectCall (int code, int a, int b, int c, void* p) = 0;

    /** Queues `m` for the message thread; ownership passes to the queue in every case. Any
        thread. */
    virtual void RequestMessage (InstContMesBase* m) = 0;
};

} // namespace K390
