// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MixDown.h"

#include "DeviceState.h"
#include "DspMain.h"
#include "Synchronizer.h"
#include "WaveFile.h"
#include "WavStreamWriter.h"
#include "lib/OutputFile.h"

#include <vector>

namespace K390
{
namespace
{
/** Every item of the jam on its own transport, from zero, for the length of a render; back on
    the transport it followed before afterwards. */
class ParkedItems
{
public:
    // The order of calls on each item is Stop, then the dummy state, then an immediate stop and a
    // restart. The destructor undoes only the dummy state.
    explicit ParkedItems (const JamArray& items)
    {
        for (int i = 0; i < items.getNumRecorders(); ++i)
            parked.emplace_back (items.getRecorder (i));

        if (auto* rhythm = items.getRhythmItem())
            parked.emplace_back (rhythm);

        for (auto& item : parked)
        {
            item->Stop();
            item->enterDummyState();
            item->StopImmediately();
            item->Start();
        }
    }

    // Runs when render leaves its block, whether the render finished, failed, was cancelled or
    // caught an exception.
    ~ParkedItems()
    {
        for (auto& item : parked)
            item->exitDummyState();
    }

private:
    std::vector<PlayableItem::Ptr> parked;
};

// Called before and after a render, so both the render and the player afterwards start from
// position zero.
void stopSharedTransportAtZero()
{
    auto& shared = Synchronizer::getInstance()->getState();
    shared.StopImmediately();
    shared.Zero();
}

// For example, "cannot write /a/b.wav (disk full)". The parentheses are left out when the writer
// gives no reason.
juce::String describeWriteFailure (const WavStreamWriter& writer, const juce::File& output)
{
    const auto reason = writer.getFailureReason();
    return "cannot write " + output.getFullPathName() + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String());
}
} // namespace

// Refuses an output whose folder is not an existing directory, instead of creating it. It then
// lets OutputFile judge the target itself.
juce::Result MixDown::checkOutput (const juce::File& output)
{
    // A mistyped path must not become a tree of new folders.
    const auto folder = output.getParentDirectory();

    if (! folder.isDirectory())
    {
        const auto kind = OutputFile::checkFolder (folder);
        // Uses checkFolder's reason when it gives one, otherwise "does not exist".
        return juce::Result::fail (output.getFullPathName() + ": cannot be written: its folder "
                                   + folder.getFullPathName() + " "
                                   + (kind.failed() ? kind.getErrorMessage() : juce::String ("does not exist")));
    }

    if (const auto target = OutputFile::checkTarget (output); target.failed())
        return juce::Result::fail (output.getFullPathName() + ": " + target.getErrorMessage());

    return juce::Result::ok();
}

MixDown::Outcome MixDown::render (DspMain& dsp, const juce::File& output, const std::atomic<bool>& cancel,
                                  const Progress& progress)
{
    Outcome outcome;
    stopSharedTransportAtZero();

    auto items = dsp.copyJamArray();
    // At least 1, so the division below cannot divide by zero.
    const int blockSize = juce::jmax (1, DeviceState::s_blockSize.load());
    const auto longest = (juce::int64) dsp.getLongestSong();
    // Rounds up to whole blocks: a longest song of 1000 samples with 256-sample blocks gives (1000
    // + 255) / 256 = 4 blocks. The file then holds 1024 frames.
    outcome.totalBlocks = (longest + blockSize - 1) / blockSize;

    if (const auto checked = checkOutput (output); checked.failed())
        outcome.error = checked.getErrorMessage();
    else if (outcome.totalBlocks == 0)
        outcome.error = output.getFullPathName() + ": " + nothingToMixDown;

    // A refusal returns before any item is parked. The shared transport has already been stopped
    // at zero, though.
    if (outcome.error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Mix down refused: " + outcome.error);
        return outcome;
    }

    {
        const ParkedItems parked (*items);

        // Written beside the target under a name of its own and renamed into place at the end,
        // by the rules of every output (a FIFO or a link to one at the target is refused).
        OutputFile file (output);
        std::unique_ptr<WavStreamWriter> writer;

        if (file.getStatus().wasOk())
            writer = std::make_unique<WavStreamWriter> (file.getTemporary());

        // When the status failed, no writer was made, so the writer is only used in the branches
        // after this check.
        if (file.getStatus().failed())
        {
            outcome.error = output.getFullPathName() + ": " + file.getStatus().getErrorMessage();
        }
        else if (! writer->isPlayable())
        {
            outcome.error = describeWriteFailure (*writer, output);
        }
        else
        {
            // The input stays silent. Each block is produced by the same callback the audio device
            // calls.
            juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
            in.clear();

            if (progress)
                progress (0, outcome.totalBlocks);

            try
            {
                // Cancellation is seen only between blocks, so a cancel takes effect after the
                // block in progress.
                while (outcome.blocksWritten < outcome.totalBlocks)
                {
                    if (cancel.load())
                    {
                        outcome.status = Outcome::cancelled;
                        break;
                    }

                    in.clear();
                    out.clear();
                    dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(),
                                                          2, blockSize, {});

                    // Frames go at consecutive offsets: block n starts at frame n * blockSize.
                    if (! writer->writeFrames ((juce::int64) blockSize * outcome.blocksWritten,
                                               out.getArrayOfReadPointers(), 0, blockSize))
                    {
                        outcome.error = describeWriteFailure (*writer, output);
                        break;
                    }

                    ++outcome.blocksWritten;

                    if (progress)
                        progress (outcome.blocksWritten, outcome.totalBlocks);
                }
            }
            catch (const std::exception& e)
            {
                outcome.error = "cannot render " + output.getFullPathName() + " (" + e.what() + ")";
            }

            // Only a run with every block written, no error and no cancel is finished and
            // committed. Anything else leaves the temporary to be removed.
            const bool complete = outcome.blocksWritten == outcome.totalBlocks && outcome.error.isEmpty()
                                  && outcome.status != Outcome::cancelled;

            if (complete && ! writer->finish())
                outcome.error = describeWriteFailure (*writer, output);

            // Closed before commit renames the temporary into place.
            writer.reset();

            if (complete && outcome.error.isEmpty())
            {
                if (const auto committed = file.commit(); committed.wasOk())
                    outcome.status = Outcome::written;
                else
                    outcome.error =
                        "cannot write " + output.getFullPathName() + " (" + committed.getErrorMessage() + ")";
            }
        }

        // An uncommitted OutputFile removes its temporary as it goes.
    }

    stopSharedTransportAtZero();

    // A cancelled run is not logged, and neither is a refusal, which was logged above.
    if (outcome.status == Outcome::failed && outcome.error.isNotEmpty())
        juce::Logger::writeToLog ("Mix down failed: " + outcome.error);

    return outcome;
}

//==============================================================================
MixDownThread::MixDownThread (DspMain& dspToUse) : juce::Thread ("Mix Down Thread"), dsp (dspToUse) {}

// Asks render to stop at its next block, then waits without limit, so the thread never outlives
// the object it uses.
MixDownThread::~MixDownThread()
{
    cancelRequested = true;
    waitUntilEnded();
}

bool MixDownThread::start (const juce::File& outputFile)
{
    // Gives a previous run previousRunWaitMs to end. If it is still running, this start is
    // refused.
    if (isThreadRunning())
        waitForThreadToExit (previousRunWaitMs);

    if (isThreadRunning())
        return false;

    // Reset before the thread starts, so a reader never sees the previous run's progress or
    // outcome with finished false.
    output = outputFile;
    blocksWritten = 0;
    totalBlocks = 0;
    cancelRequested = false;

    {
        const juce::ScopedLock sl (outcomeLock);
        outcome = {};
    }

    finished = false;
    startThread();
    return true;
}

void MixDownThread::waitUntilEnded() { waitForThreadToExit (-1); }

MixDown::Outcome MixDownThread::getOutcome() const
{
    const juce::ScopedLock sl (outcomeLock);
    return outcome;
}

// A fraction from 0 to 1, not a percentage: 3 of 4 blocks give 0.75. It stays 0 until render
// reports a total.
float MixDownThread::getCurrentPercentage()
{
    const auto total = totalBlocks.load();
    return total > 0 ? (float) blocksWritten.load() / (float) total : 0.0f;
}

void MixDownThread::cancelProgressWindow()
{
    cancelRequested = true;
    // Waits at most cancelWaitMs. The thread may still be finishing its current block when this
    // returns.
    waitForThreadToExit (cancelWaitMs);
}

bool MixDownThread::isProgressEnd() { return finished.load(); }

void MixDownThread::run()
{
    auto result = MixDown::render (dsp, output, cancelRequested,
                                   [this] (juce::int64 written, juce::int64 total)
                                   {
                                       // Total is stored before written, so a reader never sees
                                       // written without a total.
                                       totalBlocks = total;
                                       blocksWritten = written;
                                   });

    {
        const juce::ScopedLock sl (outcomeLock);
        outcome = std::move (result);
    }

    // Set after the outcome is stored, so a caller that sees finished also gets the final outcome.
    finished = true;
}

} // namespace K390
