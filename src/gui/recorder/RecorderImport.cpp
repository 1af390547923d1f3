// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RecorderImport.h"

#include "audio/Recorder.h"
#include "audio/TakeBeatGrid.h"
#include "audio/TakeOperations.h"
#include "gui/component/ProgressWindow.h"
#include "lib/ProgressWindowListener.h"

#include <atomic>

namespace K390
{
namespace
{
/** One conversion on its own thread, polled by the progress window. */
class ImportJob : public juce::Thread, public ProgressWindowListener
{
public:
    explicit ImportJob (const RecorderImport::Work& w) : juce::Thread ("Audio Import"), work (w) {}

    ~ImportJob() override
    {
        cancelled = true;
        stopThread (-1);
    }

    void run() override
    {
        result = work ([this] (double f)
                       {
                           fraction = (float) f;
                           return ! cancelled.load();
                       });
        done = true;
    }

    float getCurrentPercentage() override { return fraction; }
    void cancelProgressWindow() override { cancelled = true; }
    bool isProgressEnd() override { return done; }

    /** The work's answer, once the thread has ended. */
    juce::Result result = juce::Result::fail (AudioFileImport::cancelled);

private:
    RecorderImport::Work work;
    std::atomic<float> fraction{ 0.0f };
    std::atomic<bool> cancelled{ false }, done{ false };
};
} // namespace

const char* const RecorderImport::extensions = "wav;wave;aif;aiff;aifc;flac;ogg;oga;opus;mp3";

bool RecorderImport::hasAudioExtension (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension (extensions);
}

juce::Result RecorderImport::runWithProgressWindow (const Work& work, juce::Component* parent)
{
    ImportJob job (work);
    job.startThread();
    ProgressWindow::show (&job, parent, false);
    job.waitForThreadToExit (-1);
    return job.result;
}

juce::Result RecorderImport::importInto (Recorder& recorder, const juce::File& file, const Runner& runner,
                                         juce::Component* parent)
{
    // What its header already refuses (not audio, too long, a pipe) is said before any window.
    AudioSourceInfo info;

    if (const auto probed = AudioFileImport::probe (file, info); probed.failed())
        return juce::Result::fail ("\"" + file.getFileName() + "\": " + probed.getErrorMessage());

    juce::File target;

    if (const auto prepared = recorder.importTarget (target); prepared.failed())
        return prepared;

    // The conversion takes most of the bar, the tempo analysis of the take the rest.
    constexpr double convertedAt = 0.85;
    TakeBeatGrid grid;
    const auto converted = runner (
        [&] (const AudioFileImport::Progress& progress)
        {
            const auto result = TakeOperations::copyWaveFileAndResampleIfNeeded (
                target, file, [&progress] (double f) { return progress (f * convertedAt); });

            if (result.wasOk())
            {
                if (! progress (convertedAt))
                {
                    target.deleteFile();
                    return juce::Result::fail (AudioFileImport::cancelled);
                }

                grid = TakeBeatGrid::analyse (target);
            }

            return result;
        },
        parent);

    if (converted.failed())
        return converted;

    if (! recorder.adoptImportedTake (target, grid))
    {
        // Converted but not playable after all: the file belongs to no take.
        target.deleteFile();
        return juce::Result::fail ("\"" + file.getFileName() + "\": its take cannot be played");
    }

    return juce::Result::ok();
}

} // namespace K390
