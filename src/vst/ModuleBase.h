// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/*  What the project's effect modules and its instrument answer the same way on top of their
    contract: their names, and (the modules) a table of named programs. Header-only, compiled into
    each module. */

#include "ModuleSupport.h"
#include "YTypeIF.h"

#include <array>
#include <mutex>
#include <utility>

namespace ModuleSupport
{

/** The vendor every module and instrument of the project names. */
inline constexpr const char* vendorName = "Qel Tools";

/** The names a module or instrument reports over `Contract` (Y_TypeBase for an effect module,
    AudioEffectX for an instrument): its effect name, which is also its product string, the
    project as its vendor, and version 1000. Product and vendor are cut to `textLength`
    characters. */
template <typename Contract>
class Named : public Contract
{
public:
    template <typename... ContractArguments>
    Named (const char* effectNameToUse, int textLengthToUse, ContractArguments&&... arguments)
        : Contract (std::forward<ContractArguments> (arguments)...),
          pluginName (effectNameToUse),
          textLimit (textLengthToUse)
    {
    }

    bool getEffectName (char* name) override
    {
        copyText (name, pluginName, kVstMaxEffectNameLen);
        return true;
    }

    bool getProductString (char* text) override
    {
        copyText (text, pluginName, textLimit);
        return true;
    }

    bool getVendorString (char* text) override
    {
        copyText (text, vendorName, textLimit);
        return true;
    }

    VstInt32 getVendorVersion() override { return 1000; }

private:
    const char* const pluginName;
    const int textLimit;
};

/** An effect module with a table of `NumPrograms` programs, each a name ("Init" until the host
    names it; shown as "Init 3" for the third) and the module's own `Settings`. setProgram() makes
    a program current and hands its settings to applyProgram(); a module keeps the current
    program's settings up to date as its parameters change (currentSettings()). The table is
    guarded by programLock, a recursive lock taken on the message thread only. */
template <typename Settings, int NumPrograms = 16>
class ProgramModule : public Named<Y_TypeBase>
{
public:
    static constexpr int numPrograms = NumPrograms;
    static constexpr int programNameLength = 24;

    ProgramModule (audioMasterCallback host, VstInt32 numParameters, const char* effectName, int textLength)
        : Named<Y_TypeBase> (effectName, textLength, host, numPrograms, numParameters)
    {
    }

    void setProgram (VstInt32 program) override
    {
        if (program < 0 || program >= numPrograms)
            return;

        const std::lock_guard<std::recursive_mutex> guard (programLock);
        curProgram = program;
        applyProgram (programs[(size_t) program].settings);
    }

    void setProgramName (char* name) override
    {
        const std::lock_guard<std::recursive_mutex> guard (programLock);
        copyText (programs[(size_t) curProgram].name, name, programNameLength);
    }

    void getProgramName (char* name) override
    {
        const std::lock_guard<std::recursive_mutex> guard (programLock);
        programDisplayName (name, programs[(size_t) curProgram].name, (int) curProgram, programNameLength);
    }

    bool getProgramNameIndexed (VstInt32, VstInt32 index, char* text) override
    {
        if (index < 0 || index >= numPrograms)
            return false;

        const std::lock_guard<std::recursive_mutex> guard (programLock);
        copyText (text, programs[(size_t) index].name, programNameLength);
        return true;
    }

protected:
    /** Takes the settings of the program made current (programLock held). */
    virtual void applyProgram (const Settings& settings) = 0;

    /** The current program's settings. */
    Settings& currentSettings() noexcept { return programs[(size_t) curProgram].settings; }

    std::recursive_mutex programLock;

private:
    struct Program
    {
        Settings settings;
        char name[programNameLength + 1] = "Init";
    };

    std::array<Program, NumPrograms> programs;
};

} // namespace ModuleSupport
