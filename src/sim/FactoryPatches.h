// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/EditBuf.h"

#include <vector>

namespace K390::Sim
{

/** One patch of a patch table: its parameters and name, and its search keywords. */
struct FactoryPatch
{
    EditBuf buf;
    juce::StringArray keywords;
};

/** The pedal's factory memory: the project's own 100 patches (resources/factory/FactoryPatches.txt,
    built into the program), slot 0 first. Parsed once; any thread. */
const std::vector<FactoryPatch>& factoryPatches();

/** Reads a patch table in the format of FactoryPatches.txt into `out`: an optional "group:" line
    naming the patch group, a "fields:" line, then one patch per line, "name ; keywords ; values",
    the keywords separated by commas. Answers an empty text on success, else what is wrong and on
    which line (`out` then holds the patches read before it). Every value must fit its field's
    width, every name the pedal's 8 characters, and every patch needs a keyword. The group's name
    goes to `groupName` when given. */
juce::String parseFactoryPatchTable (const juce::String& text, std::vector<FactoryPatch>& out,
                                     juce::String* groupName = nullptr);

} // namespace K390::Sim
