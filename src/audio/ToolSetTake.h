// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "AudioFileImport.h"

#include <juce_core/juce_core.h>

namespace K390
{

/** An audio file made the take of one recorder of a saved Tool Set, without the application (for
    qel-toolset add-take): the recorder's setting, its folder of takes and, when recorders are
    added, the Tool Set document are written as the application writes them.

    Not on the audio thread; the caller keeps the user's lock (the application must not run on the
    same Tool Set meanwhile) and has a message manager.
*/
struct ToolSetTake
{
    /** Makes `source` (any audio file AudioFileImport reads) the take of recorder `recorder`
        (counted from 1) of the Tool Set whose folder is `toolSetFolder`. A Tool Set with fewer
        recorders gets new ones up to that one (at most maxRecorders). `take` receives the take's
        file. Ok, or why not as one line; on any failure the Tool Set is left as it was. */
    static juce::Result add (const juce::File& toolSetFolder, int recorder, const juce::File& source, juce::File& take,
                             const AudioFileImport::Progress& progress = {});

    /** The most recorders a Tool Set holds (as in the application). */
    static constexpr int maxRecorders = 64;
};

} // namespace K390
