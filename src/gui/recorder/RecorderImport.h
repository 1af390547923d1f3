// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/AudioFileImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace K390
{
class Recorder;

/** Brings an audio file into a recorder as its take: the file is converted (AudioFileImport) into
    the recorder's folder and its tempo and beats found (TakeBeatGrid::analyse) while the progress
    window shows, and it becomes the take only once it is whole. A cancel or a failure leaves nothing behind and the take as it was. Message thread. */
struct RecorderImport
{
    /** The conversion, reporting its progress (false from the progress cancels it). */
    using Work = std::function<juce::Result (const AudioFileImport::Progress&)>;

    /** Runs the work and answers its result. */
    using Runner = std::function<juce::Result (const Work&, juce::Component* parent)>;

    /** The application's runner: the work on a worker thread ("Audio Import"), under the progress
        window over `parent`; closing the window cancels it. */
    static juce::Result runWithProgressWindow (const Work& work, juce::Component* parent);

    /** Converts `file` with `runner` and makes it `recorder`'s take. Ok, AudioFileImport::cancelled,
        or why not as one line naming the file. YExceptionProjectFolderNeeded when the recorder
        has no folder yet. */
    static juce::Result importInto (Recorder& recorder, const juce::File& file, const Runner& runner,
                                    juce::Component* parent);

    /** The extensions offered and accepted by a drop: "wav;aif;aiff;...". */
    static const char* const extensions;

    /** Whether `path` ends in one of extensions (any case). */
    static bool hasAudioExtension (const juce::String& path);
};

} // namespace K390
