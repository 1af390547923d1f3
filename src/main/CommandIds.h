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
        exportToolSet = 0x2048,
        demoFirst = 0x2100
    };

    /** The fixed commands in registration order. */
    static constexpr int fixed[] = {
        newToolSet, open, save, saveAs,  importToolSet,     importRhythm, exportToolSet, mixDown,
        exit,       undo, redo, connect, connectionSetting, autoRun,      cpuMeter,      drummerAndBassist,
        version};
};

} // namespace K390
