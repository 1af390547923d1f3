// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/ProgressWindowListener.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace K390
{
class DspMain;

/** Renders the whole jam (rhythm machine and recorders) offline into a 16-bit stereo 44100 Hz WAV
    file, by calling the engine's own audio callback block after block with silent input: the file
    holds exactly the samples the live callback would have played from the start of the song, the
    volume pedal included.

    While it renders, every item is parked on its own dummy transport (so that the shared transport
    and its A-B loop are left alone) and played from zero at normal speed; afterwards every item
    follows the transport it followed before, and the shared transport is stopped at zero.

    The file is written through an OutputFile: beside the target under a hidden temporary name,
    renamed into place only when every block is written, so a cancelled or failed render leaves no
    partial file and keeps any file that was there before; only a regular file (or nothing) is
    replaced, and the target's folder must exist (it is never made). A jam with nothing to play
    is refused.
*/
class MixDown
{
public:
    /** Called after every block with the blocks written and the blocks to write. Runs on the
        rendering thread. */
    using Progress = std::function<void (juce::int64 blocksWritten, juce::int64 totalBlocks)>;

    struct Outcome
    {
        enum Status
        {
            written,
            cancelled,
            failed
        };

        Status status = failed;
        /** Why the render failed (names the file); empty otherwise. */
        juce::String error;
        juce::int64 blocksWritten = 0;
        juce::int64 totalBlocks = 0;

        bool wasWritten() const noexcept { return status == written; }
    };

    /** Renders `dsp`'s jam into `output`, ⌈longest song ÷ block size⌉ blocks of
        DeviceState::s_blockSize samples; fails with nothingToMixDown when that is none. `cancel` is read between blocks:
       once it is set the render ends after the block under way, and the temporary file is deleted.

        `dsp` must not be installed on a running audio device meanwhile (its callback runs on
        the calling thread) and must have its buffers (audioDeviceAboutToStart() or
        prepareOffline()). Any thread but the audio thread. */
    static Outcome render (DspMain& dsp, const juce::File& output, const std::atomic<bool>& cancel,
                           const Progress& progress = {});

    /** Ok when `output` may be written: its folder exists, and nothing but a regular file stands
        at it (OutputFile::checkTarget()); otherwise why not, naming it. */
    static juce::Result checkOutput (const juce::File& output);

    /** The reason given for a jam whose longest item is empty. */
    static constexpr const char* nothingToMixDown = "nothing to mix down (the jam has no rhythm and no recording)";
};

/** The "Mix Down Thread": one MixDown::render() at a time, with its progress for the progress
    window.

    Cancelling asks the render to stop between blocks and waits for it; the thread is never killed
    mid-write. Owned by DspMain. start() and the waits on the message thread; the progress
    operations from any thread (the counters are atomics).
*/
class MixDownThread : private juce::Thread, public ProgressWindowListener
{
public:
    explicit MixDownThread (DspMain& dsp);

    /** Asks a render under way to stop and waits until it has ended. */
    ~MixDownThread() override;

    /** Starts rendering into `output`. False (nothing started) when an earlier render is still
        running after a wait of `previousRunWaitMs`. */
    bool start (const juce::File& output);

    /** Waits until the render has ended (the thread has left run()). */
    void waitUntilEnded();

    /** What came of the last render; valid once isProgressEnd(). */
    MixDown::Outcome getOutcome() const;

    //==============================================================================
    // ProgressWindowListener

    /** Blocks written ÷ blocks to write, 0 while the total is 0. */
    float getCurrentPercentage() override;

    /** Asks the render to stop after the block under way and waits up to `cancelWaitMs` for it.
        The thread goes on to its end if that takes longer: call waitUntilEnded() before using the
        engine again. */
    void cancelProgressWindow() override;

    /** Whether the render has ended (its clean-up included). */
    bool isProgressEnd() override;

    juce::int64 getBlocksWritten() const noexcept { return blocksWritten.load(); }
    juce::int64 getTotalBlocks() const noexcept { return totalBlocks.load(); }

    static constexpr int cancelWaitMs = 1000;
    static constexpr int previousRunWaitMs = 1000;

private:
    void run() override;

    DspMain& dsp;
    juce::File output;

    std::atomic<juce::int64> blocksWritten{ 0 };
    std::atomic<juce::int64> totalBlocks{ 0 };
    std::atomic<bool> finished{ true };
    std::atomic<bool> cancelRequested{ false };

    mutable juce::CriticalSection outcomeLock;
    MixDown::Outcome outcome;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixDownThread)
};

} // namespace K390
