// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace K390
{

/** The menu commands' identifiers. The demo Tool Sets take demoFirst + i, one per entry of the
    demo list. */
struct CommandIds
{
    enum : int
    {
        newToolSet = 0x2000,
        open = 0x2001,
        save = 0x2002,
        saveAs = 0x2003,
        mixDown = 0x2004,
        exit = 0x2005,
        undo = 0x2010,
        redo = 0x2011,
        connect = 0x201F,
        connectionSetting = 0x2020,
        autoRun = 0x2021,
        cpuMeter = 0x2022,
        drummerAndBassist = 0x2023,
        version = 0x2030,
        importToolSet = 0x2040,
        importRhythm = 0x2041,
        importAudio = 0x2042,
        exportToolSet = 0x2048,
        midiControl = 0x2024,
        gettingStarted = 0x2031,
        keyboardShortcuts = 0x2032,

        // The jam's transport: plain keys, answered wherever the focus is except in a text field.
        playStop = 0x2050,
        returnToZero = 0x2051,
        record = 0x2052,
        loopOnOff = 0x2053,
        setLoopStart = 0x2054,
        setLoopEnd = 0x2055,
        previousLoop = 0x2056,
        nextLoop = 0x2057,
        slower = 0x2058,
        faster = 0x2059,
        tapTempo = 0x205A,
        countIn = 0x205B,
        trainerOnOff = 0x205C,
        showTuner = 0x205D,

        demoFirst = 0x2100
    };

    /** The fixed commands in registration order. */
    static constexpr int fixed[] = {
        newToolSet, open, save, saveAs,  importToolSet,     importRhythm, importAudio, exportToolSet, mixDown,
        exit,       undo, redo, connect, connectionSetting, autoRun,      cpuMeter,      drummerAndBassist,
        midiControl, version, gettingStarted, keyboardShortcuts,
        playStop, returnToZero, record, loopOnOff, setLoopStart, setLoopEnd, previousLoop, nextLoop,
        slower, faster, tapTempo, countIn, trainerOnOff, showTuner};

    /** Whether `id` is one of the transport's commands (the plain keys). */
    static constexpr bool isTransport (int id) noexcept { return id >= playStop && id <= showTuner; }
};

} // namespace K390
