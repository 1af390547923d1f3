// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "AudioFileImport.h"
#include "FreqRes16Band.h"
#include "PlayableItem.h"
#include "RecorderStatus.h"
#include "SpeedStage.h"
#include "SpeedTrainer.h"
#include "TypeLib.h"
#include "WavStreamWriter.h"
#include "WaveFile.h"
#include "lib/InstContMes.h"

#include <atomic>
#include <memory>

class YException;

namespace K390
{

/** One stereo recording track of the jam: a playable item that records the live input into WAV
    files and plays its take back in time with the rhythm machine and the other recorders.

    A take holds at most two regions: the newest recording and everything before it merged into
    one file, joined with 10 ms fades. The track has punch-in and punch-out points, an A-B loop it
    can impose on the shared transport (as the loop owner), slowed playback through the time
    stretch module (the track then follows its own transport), level, pan and mute, import of a
    WAV file as its take, and a one-step undo of takes. Its setting is a "Recorder" document in
    the Tool Set folder, beside a folder of the same name that holds its WAV files.

    A recording is never thrown away. Whatever ends it (a punch-out, quitting, reading another
    setting, arming again) makes what was written a region of the take; what cannot join the take
    (a merge failed, the file could not be renamed or read) is kept in the data folder under a
    name starting with recoveredPrefix, as is a "temp.wav" that a killed program left behind
    (found when the setting is read or the track is armed). A write that fails (a full disk) ends
    the recording: the take keeps what was written up to it, and the user is told.

    Threads.
    - processPlay(), processPreCnt(), processIdle() and StreamerStoppedOrLooped() run on the audio
      thread inside the block's g_cLocateLock. They never allocate, lock or touch the disk:
      recorded blocks go to the record file's FIFO (its "wav streaming thread" writes them), takes
      play from memory, and the end of a recording (its punch-out point, a stopped transport, or a
      record file that failed) is a flag that a message-thread timer turns into an
      InstContMesPunchOut for the controller, which then calls PunchOut(). The timer runs from
      arming until the track is idle with no punch-out left to pick up.
    - Everything else runs on the message thread. What the audio thread reads (the status, the
      take, the record file, the fades) changes only under g_cLocateLock, with the slow work
      (opening, writing, merging files) done before or after; a file the audio thread may still
      write or read is taken out under the lock before it is closed.
    - The panel reads the status on the message thread and the recording state, positions, take
      length and analyser from any thread (atomics).
*/
class Recorder : public PlayableItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Recorder>;

    enum RecordingState
    {
        Idle = 0,
        Armed = 1, // waiting for the punch-in point or for the transport
        Recording = 2
    };

    /** Files in the data folder: the file being recorded, and the series Audio.wav, Audio2.wav ... */
    static constexpr const char* recordFileName = "temp.wav";
    static constexpr const char* audioPrefix = "Audio";
    static constexpr const char* audioSuffix = ".wav";
    static constexpr const char* settingPrefix = "RecorderSetting";
    static constexpr const char* settingSuffix = ".xml";

    /** Recordings kept beside the take (recovered after a crash, or unable to join it) are named
        "Recovered-<yyyymmdd>-<hhmmss>[-n].wav"; the tidying of unused recorder files leaves every
        file with this prefix alone. */
    static constexpr const char* recoveredPrefix = "Recovered";

    static constexpr float analyserGain = 0.3162f;
    static constexpr int initialBlockSize = 256;

    static constexpr const char* logReadFailed = "Failed reading toolset file.";
    static constexpr const char* logWriteFailed = "Failed writing toolset file.";

    /** A new track with a new status. `owner` receives the punch-out messages (null: the recorder
        finishes its recordings itself on the message thread). Message thread. */
    explicit Recorder (EngineOwner* owner);
    ~Recorder() override;

    //==============================================================================
    // Transport: as the base, and each clears the pending take fades.
    void Start() override;
    void Stop() override;
    void Zero() override;
    void Skip (int samples) override;
    void Jump (juce::uint32 position) override;

    void prepare (double sampleRate, int blockSize) override;
    void processPlay (juce::uint32 position, const float** in, float** out, int offset, int count) override;
    void processPreCnt (juce::uint32 samplesSinceCountInBegan, const float** in, float** out, int offset,
                        int count) override;
    void processIdle (const float** in, int offset, int count) override;
    juce::uint32 getSongLength() override;
    void StreamerStoppedOrLooped() override;

    /** Reads the setting file `file` (its data folder beside it); a missing file gives a new
        status named "Recorder 1". A recording in progress is finished into the setting read
        before, and a "temp.wav" that a killed program left in the new data folder is recovered.
        Always false. */
    bool readSetting (const juce::String& file, const juce::String& folder) override;

    /** Writes the setting into the Tool Set folder `folder` (choosing a free "RecorderSetting"
        name the first time) and makes its data folder there. */
    bool writeSetting (const juce::String& folder) override;
    juce::String getSettingFileName() const override { return settingFileName; }

    bool isRecOrRecWait() const override { return recState.load() != Idle; }
    void recorderExcludingControl (PlayableItem* exclusive) override;
    void enterDummyState() override;
    void exitDummyState() override;

    /** The track's name (also the status's). */
    void setName (const juce::String& newName) override;

    //==============================================================================
    // Recording and takes (message thread)

    /** Arms (true) or disarms (false). Arming needs a data folder (else YExceptionProjectFolderNeeded
        is thrown) and a writable "temp.wav" there (else YExceptionWavWrite, naming the file and
        the reason); it records at once when the transport runs and the punch points allow, and
        waits otherwise. A recording not finished yet is finished first (its failure is thrown as
        finishRecording() throws it), and a "temp.wav" left by a killed program is recovered.
        Disarming while the transport runs finishes the recording. Slowed tracks do not record:
        arming them does nothing. */
    void RecPressed (bool on);

    /** Finishes the last recording: the record file becomes the next "Audio" file, a region of
        the take (merging the older two when there were two), a history snapshot, and the setting
        is written. Does nothing while recording, or when nothing was recorded. A recording that
        could not be kept whole or joined to the take is reported to the owner in an
        InstContMesRecorderError (and the log). */
    void PunchOut();

    /** Ends a recording or an armed state at once, as a punch-out would (see PlayableItem). Throws
        YExceptionWavWrite when a write failed or the recording could not join the take (the
        message says why and where the audio is kept), YExceptionRecorderFileWrite when only the
        setting could not be written. */
    void finishRecording() override;

    /** Makes `file` (converted when needed) the take, as one region from 0. False when it cannot
        be converted; YExceptionProjectFolderNeeded without a data folder. */
    bool wavImport (const juce::File& file);

    /** As wavImport(), with why not: the file's conversion (any audio file, see AudioFileImport)
        and the take's tempo analysis (TakeBeatGrid::analyse) run on the calling thread, the
        conversion reporting to `progress`, which may cancel it. */
    juce::Result importAudio (const juce::File& file, const AudioFileImport::Progress& progress = {},
                              const AudioFileImport::Limits& limits = {});

    /** An import in three steps, for a conversion on another thread: importTarget() (message
        thread) names the file the take is to be converted into, in the recorder's folder (made
        when missing; YExceptionProjectFolderNeeded without a data folder; a failed result when the
        folder cannot be made); the caller converts into it (TakeOperations::
        copyWaveFileAndResampleIfNeeded, any thread); adoptImportedTake() (message thread) makes
        that file the take, with a history step and the setting written. False (the take as it
        was) when the file cannot be played. */
    juce::Result importTarget (juce::File& target) const;
    bool adoptImportedTake (const juce::File& converted, const TakeBeatGrid& grid = {});

    /** The take's tempo and beats (TakeBeatGrid), for the locate strip, snap and the title row.
        Message thread; setBeatGrid() writes the setting. */
    const TakeBeatGrid& getBeatGrid() const noexcept { return status->beatGrid; }
    void setBeatGrid (const TakeBeatGrid& grid);

    /** Tap tempo: a tap at take position `position` (frames). Taps more than tapGapLimit apart, or
        going back, start again; from the second tap on, the grid follows the taps' tempo
        (TakeBeatGrid::tap). Answers the taps counted so far. Message thread. */
    int tapTempo (juce::int64 position);
    static constexpr juce::int64 tapGapLimit = 3 * 44100;

    /** Back to a new track's values with an empty take (a history snapshot; the history stays). */
    void clearRec();

    void Undo();
    void Redo();

    /** Pushes a history snapshot of the current take. */
    void Flush();

    /** Adds the recorded `file` as the take's newest region [start, end) (end 0xffffffff: to the
        end of the file), merging the two older regions when there are two. False (the take
        unchanged, `whyNot` saying why when given) when the file cannot be played or the merge
        fails. */
    bool addRecord (const juce::File& file, juce::int64 start, juce::int64 end, juce::String* whyNot = nullptr);

    //==============================================================================
    // Settings (message thread)

    /** Playback speed in percent: 50 ... 99 slowed (through the time stretch module, on the
        track's own transport), 0 or 100 normal (on the shared transport). Switching between normal
        and slowed first returns the track to zero. */
    void setSpeed (int percent);
    /** Transposes the playback by `cents` (limited to +-RecorderStatus::maxPitch), independently
        of the speed, through the time stretch module; 0 plays the take at its own pitch. A
        transposed track, like a slowed one, does not record. */
    void setPitch (int cents);
    void setLevel (int level);
    void setBalance (int pan);
    void setOn (bool on);
    void setMute (bool mute);
    void setSnap (bool snap);
    void setSync (bool sync);
    void setPunchRange (const LocateRange& range);
    void setLoopRange (const LocateRange& range);

    //==============================================================================
    // Practice (message thread)

    /** The speed trainer of the loop. While it is on the track plays through the time stretch
        module on its own transport (as a slowed track does, and so does not record), at the
        trainer's speed, which the audio thread raises where a loop pass begins. Turning it on
        or changing it starts the climb from its start speed; off returns to the track's speed. */
    void setTrainer (const SpeedTrainerSettings& settings);

    /** The climb: its settings, the speed playing now and the passes made (any thread). */
    const SpeedTrainer& getTrainer() const noexcept { return trainer; }

    /** Whether the trainer drives the speed now (it is on and the stretch module is there). */
    bool isPractising() const noexcept;

    /** Whether the track holds its time stretch stage: made the first time the track is slowed,
        transposed or put on the trainer, never before. Any thread. */
    bool hasSpeedStage() const noexcept { return speedStage.load (std::memory_order_acquire) != nullptr; }

    /** The named loops, in the order they were added. */
    const std::vector<NamedLoop>& getNamedLoops() const noexcept { return status->practice.loops; }

    /** Names the current loop points `name` (cleaned as RecorderPractice::cleanName() does) and
        keeps them in the list; answers its index, or -1 when the name is empty, the points make
        no range or the list is full. */
    int addNamedLoop (const juce::String& name);

    /** Renames loop `index`; false for an index out of range or an empty name. */
    bool renameNamedLoop (int index, const juce::String& name);

    /** Takes loop `index` out of the list; false for an index out of range. */
    bool deleteNamedLoop (int index);

    /** Sets the A-B points (switched on) to loop `index`'s; false for an index out of range. */
    bool chooseNamedLoop (int index);

    /** A bar of count-in before every pass of the loop (off by default; kept in the setting). The
        loop owner gives it to the transports with the loop points. During that count-in the
        rhythm machine sounds its count-in when it has one on the same transport, else the
        loop owner plays its own click. */
    void setPassCountIn (bool on);
    bool isPassCountIn() const noexcept { return status->practice.countIn; }

    /** The level stage's "Volume" display text, e.g. "-5.04". */
    juce::String getLeveldB() const;

    /** This track's loop points drive the shared transport. */
    void setLoopOwner (bool owner);
    bool isLoopOwner() const noexcept { return loopOwner.load (std::memory_order_relaxed); }

    /** For the loop owner: the loop (or none while the track is off) into the shared transport and
        the track's own. */
    void SetLoopPointToStreamer();

    //==============================================================================
    // What the panel reads

    /** The saved state (message thread). */
    const RecorderStatus& getStatus() const noexcept { return *status; }

    /** Idle, Armed or Recording. Any thread. */
    int getRecordingState() const noexcept { return recState.load(); }

    /** The level analyser fed by the audio thread. */
    FreqRes16Band& getAnalyser() noexcept { return *analyser; }

    /** The folder of this track's WAV files; empty until the setting has a place. */
    juce::String getDataFolder() const { return dataFolder; }

    /** The WAV file names this track still needs: those of the take, of every snapshot of its
        history, and the record file. */
    juce::StringArray getReferencedFiles() const;

    /** Whether the message thread is watching for the end of a recording: from arming until the
        track is idle with no punch-out left to pick up. Message thread. */
    bool isPunchOutPumpRunning() const noexcept;

    /** Whether the track holds a record file with its streaming FIFO and writer thread: from
        arming until the recording is finished, or until the track is idle again without having
        recorded. Message thread. */
    bool holdsRecordFile() const noexcept { return recordFile != nullptr; }

    int getNumUndo() const { return status->history->getNumUndo(); }
    int getNumRedo() const { return status->history->getNumRedo(); }

    /** The first name of prefix + suffix, prefix + 2 + suffix, prefix + 3 + suffix ... that does
        not exist in `folder`. */
    static juce::File nextFreeFile (const juce::File& folder, const juce::String& prefix, const juce::String& suffix);

    /** A name in `folder` for a recording kept beside the take, "Recovered-<date>-<time>.wav", with
        "-2", "-3" ... added when one of that time exists. */
    static juce::File recoveredFile (const juce::File& folder);

private:
    class PunchOutPump;

    bool inDummyState() const noexcept { return getCurrentState() == dummy; }
    void clearFades();
    void applySpeed (int percent);
    /** The time stretch stage when the take plays through it (slowed, transposed or on the
        trainer), else null. Any thread. */
    SpeedStage* shiftingStage() const noexcept;
    /** The stage, made and prepared the first time it is needed and kept from then on (message
        thread; see speedStage). */
    SpeedStage& needSpeedStage();
    void applySettings();
    void pollPunchOut();
    bool needsPunchOutPolling() const noexcept;
    void requestPunchOut() noexcept;
    std::unique_ptr<WavStreamWriter> takeRecordFile();
    /** An idle track closes a record file that took nothing (armed, then disarmed or stopped
        before the punch-in), so that it does not keep its streaming FIFO and writer thread until
        the next arming. Message thread. */
    void releaseUnusedRecordFile();

    /** The work of a punch-out; throws as finishRecording() does. */
    void completeRecording();
    /** Renames `recording` to a recoveredFile() beside it; answers where it is now (unchanged when
        it could not be renamed). Both are logged. */
    juce::File keepAside (const juce::File& recording, const juce::String& why);
    /** A "temp.wav" holding audio that no recording of this track is writing: put right and kept
        aside, never deleted. */
    void recoverRecordFile();
    /** Hands a failure with no caller to throw to to the owner, for the user's message box. */
    void report (const YException& failure);

    /** The take, the punch points and (when `mayRecord`) the recording of a block of song
        positions from `position`; `feedInput` tells whether the analyser hears the input. */
    void renderBlock (juce::int64 position, const float** in, float** out, int offset, int count, bool mayRecord,
                      bool& feedInput) noexcept;
    /** The take alone. */
    void renderTake (juce::int64 position, float** out, int offset, int count) noexcept;
    void applyTakeFades (juce::int64 position, float** out, int offset, int count) noexcept;
    void finishBlock (const float** in, float** out, int offset, int count, bool feedInput) noexcept;
    /** At the start of a block on the trainer: a new loop pass moves the climb on, and the speed
        it asks for is given to the transport and the stretch module. */
    void followTrainer (juce::uint32 position, SpeedStage& stage) noexcept;
    void writeSettingIfPlaced();
    /** Adds the count-in click of a loop pass to `count` samples from `offset`, the first being
        `elapsed` samples into the count-in of `st`. */
    void renderPassClick (const PlayState& st, juce::uint32 elapsed, float** out, int offset, int count) noexcept;

    std::unique_ptr<RecorderStatus> status;
    std::unique_ptr<WavStreamWriter> recordFile;
    /** The time stretch stage (the module with its delay lines and resampler, about a megabyte)
        is made only once the track is slowed, transposed or put on the trainer, on the message
        thread; a track that never is holds none of it. Made and prepared before speedStage
        publishes it, and kept until the track is deleted. */
    std::unique_ptr<SpeedStage> ownedSpeedStage;
    /** ownedSpeedStage for the audio thread and any reader: null until it is made, when the take
        plays unshifted (as at normal speed). */
    std::atomic<SpeedStage*> speedStage{ nullptr };
    std::unique_ptr<TypeLibVolumePdl> levelStage;
    FreqRes16Band::Ptr analyser;
    PlayState* const dummy;

    juce::String dataFolder;
    juce::String settingFileName;
    int blockSize = initialBlockSize;
    double sampleRate = 44100.0;
    /** The count-in clicks (first beat, other beats), made in prepare(). */
    std::vector<float> accentClick, beatClick;

    /** The speed the transport and the module have been given (0: normal). Changed under
        g_cLocateLock (by the audio thread too, on the trainer). */
    std::atomic<int> appliedSpeed{ 0 };
    int savedSpeed = 0;
    /** The transposition the module has been given (cents; 0: none). */
    int appliedPitch = 0;
    /** The taps of tapTempo() so far (message thread). */
    std::vector<juce::int64> tempoTaps;
    /** Read by the audio thread for the count-in click. */
    std::atomic<bool> loopOwner{ false };

    // Audio thread (and the message thread under g_cLocateLock).
    double currentPan = 50.0;
    /** A fade-in point that means: at the start of the next block; and no fade at all. */
    static constexpr juce::int64 fadeAtNextBlock = -2;
    static constexpr juce::int64 noFade = -1;
    juce::int64 fadeInPoint = noFade;
    juce::int64 fadeOutPoint = noFade;
    /** Slowed: where the next block's take begins if it continues this one; -1 when it does not. */
    juce::int64 slowedNext = -1;
    /** Recording: the timeline position where the queued input ends; -1 before the first block. */
    juce::int64 queuedEnd = -1;
    /** On the trainer: the position of the last block played, -1 after a transport command. */
    juce::int64 lastPlayed = -1;
    SpeedTrainer trainer;

    std::atomic<int> recState{ Idle };
    std::atomic<bool> punchOutPending{ false };
    bool punchOutPosted = false;
    std::unique_ptr<PunchOutPump> pump;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recorder)
};

/** Asks the message thread to finish a recorder's recording: its punch-out point passed, or the
    transport stopped or looped while it recorded. Holds a counted reference to the recorder, so
    that a recorder removed from the jam meanwhile is still a valid object when the message runs. */
class InstContMesPunchOut : public InstContMesBase
{
public:
    explicit InstContMesPunchOut (Recorder* r);
    ~InstContMesPunchOut() override;

    Recorder* getRecorder() const noexcept;

private:
    Recorder::Ptr recorder;
};

} // namespace K390
