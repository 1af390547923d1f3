#pragma once

#include "WavFormat.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace K390
{
class OneRecord;

/** One RIFF/WAVE file, opened either for reading or for writing.

    Reading. The header is parsed chunk by chunk ("fmt " and "data" wherever they stand, every
    other chunk stepped over by its size and pad byte). A file is recognised when it has a format
    and a data chunk; it is playable when it is 16-bit stereo PCM at 44100 Hz. The samples of a
    playable (or convertible: 8- or 16-bit PCM) file are read into memory when it is opened, so
    that processPlay() on the audio thread neither touches the disk nor allocates. Only the data
    chunk is played, and no more of it than the file holds.

    Writing. The file is created with a 44-byte header of 16-bit stereo 44100 Hz PCM. A recording
    writes through startStreaming(): the audio thread hands blocks to processRec(), which copies
    them into a preallocated FIFO and returns; the "wav streaming thread" writes them to disk
    (unbuffered, so that a killed program leaves all it wrote) and puts the sizes written so far
    into the header about once a second. recFlush() waits until everything queued is written and
    puts the final sizes into the header. A failed write or an overflowing FIFO ends the writing
    there (hasFailed()).
    Other writers (merging, conversion) call writeFrames() and finish() directly.

    Threads: the constructor, recFlush(), writeFrames() and finish() on one non-audio thread
    (message thread, a worker); processPlay() and processRec() on the audio thread. A reader is
    immutable after construction, so any number of threads may read it.
*/
class WaveFile
{
public:
    /** Opens `file` for reading, or (`forWriting`) replaces it by an empty 16-bit stereo 44100 Hz
        file. Only regular files are opened (a link is followed): a pipe or a device is refused
        without waiting on it. Writing never replaces a file that holds more than a bare header
        (it may be a recording not kept yet), nor anything but a regular file: the object then
        stays unplayable and getFailureReason() says why. */
    WaveFile (const juce::File& file, bool forWriting);

    /** Replaces `file` by an empty 16-bit file of `sampleRate` and 1 or 2 `channels`, for writing
        with writeFrames() (a file not in the working form is not playable and does not stream). */
    WaveFile (const juce::File& file, int sampleRate, int channels);
    ~WaveFile();

    /** An independent reader of the same file as `reader`, sharing its samples in memory. */
    static std::unique_ptr<WaveFile> shareReader (const WaveFile& reader);

    const juce::File& getFile() const noexcept { return file; }
    bool isForWriting() const noexcept { return writing; }

    /** The file parsed as RIFF/WAVE with a format chunk and a data chunk; for a write file, that
        it was created and its header written. */
    bool isRecognised() const noexcept { return recognised; }

    /** Recognised and 16-bit stereo PCM at 44100 Hz (a write file in that form that opened). */
    bool isPlayable() const noexcept { return playable; }

    /** 8- or 16-bit PCM whose samples are in memory: can be converted to the working form. */
    bool isConvertible() const noexcept { return convertible; }

    /** Why a reader is not recognised ("no such file", "not a regular file", "not a WAV file"),
        empty otherwise. Only a regular file is opened: a pipe or a device is refused at once. */
    const juce::String& getOpenError() const noexcept { return openError; }

    int getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    int getBitsPerSample() const noexcept { return bitsPerSample; }

    /** Length in frames: the data chunk (as far as the file holds it) divided by the frame size;
        for a write file, the frames written so far. */
    juce::int64 getLength() const noexcept;

    //==============================================================================
    // Reading (audio thread allowed)

    /** Writes the file's frames for positions position ... position + count - 1 into out[0] and
        out[1] from index `offset`. Positions before 0 or past the end are left untouched, so a
        region overwrites only the frames it has. Only for playable readers. */
    void processPlay (juce::int64 position, float* const* out, int offset, int count) const noexcept;

    /** As processPlay(), for any convertible reader (8 or 16 bits, any rate; a mono file gives
        both channels the same samples). */
    void read (juce::int64 position, float* const* out, int offset, int count) const noexcept;

    //==============================================================================
    // Writing

    /** Frames the streaming FIFO holds by default: about three seconds. */
    static constexpr int defaultFifoFrames = 1 << 17;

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

    /** Why the file could not be opened, or why writing stopped (e.g. "No space left on device");
        empty when nothing went wrong. Not on the audio thread. */
    juce::String getFailureReason() const;

    //==============================================================================
    // File operations (not on the audio thread)

    /** Makes `destination` a playable copy of `source`: copied unchanged when `source` is already
        playable, converted by _resampleTo() when it is 8- or 16-bit PCM of another rate or channel
        count. False when `source` is not recognised or not convertible, or writing fails. */
    static bool copyWaveFileAndResampleIfNeeded (const juce::File& destination, const juce::File& source);

    /** Writes this (reading, convertible) file to `destination` as 16-bit stereo 44100 Hz, by
        linear interpolation, in whole seconds (the last second padded with silence). The file is
        written beside `destination` and renamed into place. False on any failure. */
    bool _resampleTo (const juce::File& destination) const;

    /** Whether `file` is a regular file (a link is followed), found out without opening it: a pipe
        would keep an open waiting. `size` (may be null) receives its size in bytes. */
    static bool isRegularFile (const juce::File& file, juce::int64* size = nullptr);

    /** Puts right the header of a recording cut short (the program was killed while it recorded):
        a file in the layout this class writes gets the sizes of the whole frames it holds, however
        stale its header was, and loses a trailing part frame. `frames` receives that count. Fails
        (changing nothing) for anything else: not a regular file, another layout. */
    static juce::Result repairInterruptedRecording (const juce::File& recording, juce::int64& frames);

    /** Merges two regions of a take into one new file `destination`: the region from the earlier
        start to the later end, `second` written over `first` where they overlap, with 10 ms
        linear fades at the joins (see the arrangement table in WaveFile.cpp). Both records need
        playable readers. Answers the merged record with its reader, or null on failure (nothing
        is left behind then). */
    static std::unique_ptr<OneRecord> mergeWavAndCreateRecord (const juce::File& destination, const OneRecord& first,
                                                               const OneRecord& second);

private:
    class Streamer;
    class Output;
    struct Samples;

    WaveFile (const WaveFile& reader, std::shared_ptr<const Samples> shared);

    void _init (bool forWriting);
    bool _parse (juce::InputStream& in);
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
    int _sampleAt (juce::int64 frame, int channel) const noexcept;

    juce::File file;
    juce::String openError;
    bool writing = false;
    bool recognised = false;
    bool playable = false;
    bool convertible = false;

    int formatTag = 0;
    int numChannels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    juce::int64 dataOffset = 0;
    juce::int64 dataFrames = 0;

    /** Reading: the data chunk's bytes, shared between readers of the same file. */
    std::shared_ptr<const Samples> samples;

    /** Writing: the file, guarded by streamLock (the writer thread and the caller of recFlush). */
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
    juce::int64 queuedFirst = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveFile)
};

} // namespace K390
