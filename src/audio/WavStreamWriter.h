// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "WavFormat.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace K390
{

/** Writes one RIFF/WAVE file: a recording streamed from the audio thread, or frames written at
    once (merging, conversion, the demo's takes).

    The file is created with a 44-byte header of 16-bit stereo 44100 Hz PCM (or another rate and
    channel count when asked). A recording writes through startStreaming(): the audio thread hands
    blocks to processRec(), which copies them into a preallocated FIFO and returns; the "wav
    streaming thread" writes them to disk (unbuffered, so that a killed program leaves all it
    wrote) and puts the sizes written so far into the header about once a second. recFlush() waits
    until everything queued is written and puts the final sizes into the header. A failed write or
    an overflowing FIFO ends the writing there (hasFailed()). Other writers call writeFrames() and
    finish() directly.

    Threads: the constructor, recFlush(), writeFrames() and finish() on one non-audio thread
    (message thread, a worker); processRec() on the audio thread.
*/
class WavStreamWriter
{
public:
    /** Replaces `file` by an empty 16-bit stereo 44100 Hz file. Never replaces a file that holds
        more than a bare header (it may be a recording not kept yet), nor anything but a regular
        file: the writer then stays unplayable and getFailureReason() says why. */
    explicit WavStreamWriter (const juce::File& file);

    /** Replaces `file` by an empty 16-bit file of `sampleRate` and 1 or 2 `channels`, for writing
        with writeFrames() (a file not in the working form is not playable and does not stream). */
    WavStreamWriter (const juce::File& file, int sampleRate, int channels);

    /** Waits until everything queued is written, then writes the final sizes into the header. */
    ~WavStreamWriter();

    const juce::File& getFile() const noexcept { return file; }

    /** The file was created and its header written. */
    bool isRecognised() const noexcept { return recognised; }

    /** Created in the working form (16-bit stereo PCM at 44100 Hz): it can record. */
    bool isPlayable() const noexcept { return playable; }

    int getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }

    /** Frames written so far. */
    juce::int64 getLength() const noexcept { return writtenFrames.load(); }

    /** Frames the streaming FIFO holds by default: about three seconds. */
    static constexpr int defaultFifoFrames = 1 << 17;

    /** The largest data chunk a RIFF file can describe (its sizes are 32-bit). */
    static constexpr juce::int64 maxDataBytes = 0xffffffffLL - WavFormat::riffSizeBeyondData;

    /** The 44 bytes the writer puts before the data, for `frames` frames of `channels` channels. */
    static juce::MemoryBlock headerBytes (juce::int64 frames, int channels, int rate);

    /** Prepares recording through processRec(): allocates the FIFO and starts the writer thread.
        False when the file is not writable. Message thread. */
    bool startStreaming (int fifoFrames = defaultFifoFrames);

    /** Queues `count` frames of in[0] and in[1] from index `index`, to be written at timeline
        frame `position`. The first queued block fixes the file's start; a later block lands at
        its position relative to it (a gap stays silent). A block that would land before the end
        of what is already queued, or that does not fit the FIFO, is dropped and counted.
        Audio thread: no lock, no allocation, no disk access. */
    void processRec (juce::int64 position, int index, const float* const* in, int count) noexcept;

    /** Waits until every queued block is written, then writes the header with the final sizes.
        False when the recording is not whole: a write failed, or the FIFO overflowed (the header
        then describes the unbroken run that did get written; see hasFailed()). */
    bool recFlush();

    /** Writes `count` frames of in[0] and in[1] (in[0] alone for a mono file) from index `index`
        at frame `frameIndex` of the data, at once. Not while streaming. */
    bool writeFrames (juce::int64 frameIndex, const float* const* in, int index, int count);

    /** Writes `count` interleaved 16-bit frames at frame `frameIndex` of the data. */
    bool writeSamples (juce::int64 frameIndex, const juce::int16* frames, int count);

    /** Writes the header with the final sizes and flushes the file. */
    bool finish();

    /** Timeline positions of the first queued block and of the end of the last written one;
        -1 while nothing has been written. Any thread. */
    juce::int64 getFirstWrittenPosition() const noexcept { return firstWritten.load(); }
    juce::int64 getEndOfLastWrite() const noexcept { return endOfLastWrite.load(); }

    /** Frames queued but not yet written. Any thread. */
    juce::int64 _getUnrecordedSize() const noexcept { return pendingFrames.load(); }

    /** Frames the audio thread could not queue (FIFO full, or out of order). Any thread. */
    juce::int64 getDroppedFrames() const noexcept { return droppedFrames.load(); }

    /** A write failed (a full disk, say) or the FIFO overflowed (the disk did not keep up). From
        then on nothing more is written or queued, so that the file holds an unbroken run of what
        was recorded, from getFirstWrittenPosition() to getEndOfLastWrite(). Any thread (the audio
        thread polls it to end the recording). */
    bool hasFailed() const noexcept { return failed.load() || overflowed.load(); }

    /** Why the file could not be created, or why writing stopped (e.g. "No space left on
        device"); empty when nothing went wrong. Not on the audio thread. */
    juce::String getFailureReason() const;

private:
    class Streamer;
    class Output;

    void open();
    /** Writes the header for the frames written so far; `toDisk` also waits until the file is on
        the disk. streamLock held. */
    bool _writeHeader (bool toDisk);
    /** Writer thread: the header again about once a second while frames arrive; `final`: now, on
        the disk, after cutting a part frame left by a failed write. */
    void _refreshHeader (bool final);
    /** The header with the final sizes, on the disk, after cutting a part frame a failed write
        left behind. streamLock held. */
    bool _finalHeader();
    /** Answers the frames that reached the file: `count`, or fewer when the rest was refused (the
        file has then failed). streamLock held. */
    int _writeAt (juce::int64 frameIndex, const juce::int16* frames, int count);
    void _fail (const juce::String& reason);
    void _streamed (juce::int64 position, const juce::int16* frames, int count, int skipped);
    bool _waitRecProcess();

    juce::File file;
    bool recognised = false;
    bool playable = false;

    int numChannels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    juce::int64 dataOffset = 0;

    /** The file, guarded by streamLock (the writer thread and the caller of recFlush). */
    std::unique_ptr<Output> output;
    juce::CriticalSection streamLock;
    std::atomic<juce::int64> writtenFrames{ 0 };
    std::unique_ptr<Streamer> streamer;

    /** Failures: `failureReason` (guarded by streamLock) says why. */
    std::atomic<bool> failed{ false };
    std::atomic<bool> overflowed{ false };
    juce::String failureReason;

    /** Writer thread: what the header on the disk says, and when it was written. */
    juce::int64 headerFrames = 0;
    juce::uint32 lastHeaderRefresh = 0;

    std::atomic<juce::int64> firstWritten{ -1 };
    std::atomic<juce::int64> endOfLastWrite{ -1 };
    std::atomic<juce::int64> pendingFrames{ 0 };
    std::atomic<juce::int64> droppedFrames{ 0 };
    juce::int64 droppedLogged = 0;
    /** The audio thread's own record of where the queued data ends (timeline frames). */
    juce::int64 queuedEnd = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavStreamWriter)
};

} // namespace K390
