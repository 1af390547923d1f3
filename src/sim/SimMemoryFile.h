// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/EditBuf.h"

#include <vector>

namespace K390::Sim
{

/** The file in which the simulated pedal keeps its patch memory between runs, as a real pedal
    keeps its memory when it is switched off.

    An XML document:

        <SimulatedPedalMemory>
          <Version>1</Version>
          <Patches><Patch><Name>CleanSky</Name><AssignTarget>..</AssignTarget><Module0>..</Module0>
                   ...</Patch> ...</Patches>
        </SimulatedPedalMemory>

    with the parameters of each patch as the Tool Set stores an edit buffer. A file is taken whole
    or not at all: every name must fit the pedal's display (8 printable ASCII characters) and every
    value its field. Written through a temporary file renamed into place.
*/
namespace SimMemoryFile
{
constexpr const char* rootTag = "SimulatedPedalMemory";
constexpr const char* versionTag = "Version";
constexpr const char* version = "1";
constexpr const char* patchesTag = "Patches";
constexpr const char* patchTag = "Patch";
constexpr const char* nameTag = "Name";
constexpr const char* fileName = "simulated-pedal-memory.xml";

/** The most patches a memory file may hold (the pedal's count travels in 14 bits; this is far
    beyond any pedal). */
constexpr int maxPatches = 1000;

/** The user's state folder for Qel Tools: $XDG_STATE_HOME/qel-tools, by default
    ~/.local/state/qel-tools. */
juce::File stateFolder();

/** The memory file in the state folder. */
juce::File defaultLocation();

/** Reads `file` into `memory`. Answers an empty text on success; otherwise why it cannot be used
    (`memory` is then left as it was). */
juce::String read (const juce::File& file, std::vector<EditBuf>& memory);

/** Writes `memory` to `file`; false when it could not be written (the old file stays). */
bool write (const juce::File& file, const std::vector<EditBuf>& memory);

/** Removes the temporary files that write() leaves beside `file` when its process is killed
    (".simulated-pedal-memory.xml.tmp-" and 16 hexadecimal digits), and nothing else. Only for the
    holder of the instance lock, when no other process can be writing. Answers how many it removed. */
int removeStaleTemporaries (const juce::File& file);
} // namespace SimMemoryFile

} // namespace K390::Sim
