// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MixDown.h"

namespace K390
{

/** The mixdown of a stored Tool Set without the application: the Tool Set's rhythm machine and
    recorders are loaded into an engine of their own and rendered by MixDown::render(), block for
    block what the application's Mix Down command writes for the same Tool Set.

    Message thread (the rhythm instrument is created there; a JUCE message manager must exist, no
    display is needed). The process's shared transport is driven by the render while it runs: not
    for use inside the running application, which mixes down through DspMain::startMixDown().
*/
class ToolSetMixdown
{
public:
    struct Options
    {
        /** Samples per block, as the application's audio device would run. */
        int blockSize = 512;
        /** The master volume (the volume pedal's level, 0 to 1): the settings' MasterLv ÷ 100
            gives what the application applies. */
        float masterLevel = 1.0f;
        /** The rhythm instrument; the installed one when empty. */
        juce::File instrument;
    };

    /** Renders the Tool Set whose folder is `toolSetFolder` (its document beside it, see
        Project::documentOf()) into `output`. `cancel` and `progress` as for MixDown::render().
        A Tool Set that cannot be read fails with the reason, writing nothing. */
    static MixDown::Outcome render (const juce::File& toolSetFolder, const juce::File& output,
                                    const std::atomic<bool>& cancel, const MixDown::Progress& progress,
                                    const Options& options);

    /** As render() with the default options. */
    static MixDown::Outcome render (const juce::File& toolSetFolder, const juce::File& output,
                                    const std::atomic<bool>& cancel, const MixDown::Progress& progress = {})
    {
        return render (toolSetFolder, output, cancel, progress, Options());
    }

    /** The most recorders a Tool Set opens (as in the application). */
    static constexpr int maxRecorders = 64;
};

} // namespace K390
