// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_events/juce_events.h>

namespace K390
{
class InstController;

/** Kinds of controller message. (The punch-out message holds a recorder: it is declared with the
    recorder, in audio/Recorder.h.) */
enum InstContMesType
{
    MesUpdateUI = 0,
    MesRepaintUI = 1,
    MesTunerPitchDetect = 2,
    MesPunchOut = 3,
    MesUpdateTooltip = 4,
    MesRecorderError = 5
};

/** 0: handed to the message thread while the caller waits; 1: posted. */
enum InstContMesSync
{
    MesSync = 0,
    MesAsync = 1
};

/** Bit sets over the sections of the main component. */
enum UpdateState
{
    UpdateTab = 1,
    UpdateProj = 2,
    UpdateJam = 4,
    UpdateEditor = 8,
    UpdatePedalAssign = 16,
    UpdateAll = 0xFFFF
};

enum RepaintState
{
    RepaintTab = 1,
    RepaintProj = 2,
    RepaintJam = 4,
    RepaintEditor = 8,
    RepaintPedalAssign = 16,
    RepaintAll = 0xFFFF
};

/** Work for the message thread, queued with InstController::RequestMessage(). */
class InstContMesBase : public juce::Message
{
public:
    InstContMesBase (InstContMesType t) : type (t) {}

    InstContMesType type;
    int sync = MesAsync;
    InstController* controller = nullptr;
};

/** Asks the named sections to update themselves from the model and redraw. */
class InstContUpdateUI : public InstContMesBase
{
public:
    explicit InstContUpdateUI (int s) : InstContMesBase (MesUpdateUI), state (s) {}
    int state;
};

/** Asks the named sections to repaint. */
class InstContRepaintUI : public InstContMesBase
{
public:
    explicit InstContRepaintUI (int s) : InstContMesBase (MesRepaintUI), state (s) {}
    int state;
};

/** A pitch detected by the tuner module, in Hz. */
class InstContMesTunerPitchDetect : public InstContMesBase
{
public:
    explicit InstContMesTunerPitchDetect (float p) : InstContMesBase (MesTunerPitchDetect), pitch (p) {}
    float pitch;
};

/** A recording could not be kept whole, or not joined to its take: the message (already in the
    log) for the user's error message box. Posted by a recorder on the message thread when no
    caller of its own can show it (a punch-out). */
class InstContMesRecorderError : public InstContMesBase
{
public:
    explicit InstContMesRecorderError (const juce::String& m) : InstContMesBase (MesRecorderError), message (m) {}
    juce::String message;
};

/** Asks the effects editor to refresh its tool tip. */
class InstContMesUpdateTooltip : public InstContMesBase
{
public:
    InstContMesUpdateTooltip() : InstContMesBase (MesUpdateTooltip) {}
};

} // namespace K390
