// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/Note.h"
#include "lib/RhythmPattern.h"
#include "lib/Song.h"
#include "PlayableItem.h"
#include "SpeedTrainer.h"
#include "TypeLib.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace K390
{

/** A rhythm pattern with its parsed Standard MIDI file. The notes are parsed once per file and
    shared by every event of the song that plays the pattern. */
class PatternInfo : public RhythmPattern
{
public:
    std::shared_ptr<const juce::OwnedArray<Note>> notes;
};

/** The drum-and-bass accompaniment of the jam: a playable item that plays a song of rhythm
    patterns through two instances of the rhythm machine instrument, drums on MIDI channel 10 and
    bass on channel 1 (transposed to the song's key), with a count-in, levels, mutes and voices.

    Songs and patterns come from outside (the user's folders, packages, downloads), so a song is
    bounded as a whole (maxSongNotes notes, maxSongBeats beats, and the limits of Song,
    RhythmPattern and SMFParser): one beyond them is refused with one log line naming the file and
    the reason. A block queues at most maxEventsPerBlock events per instrument, appended in time
    order, so its work stays linear and bounded however many notes a song puts at one time.

    Threads: songs are loaded and settings changed on the message thread; the loaded song's time
    line is handed to the audio thread under g_cLocateLock. The instances are prepared before the
    item is published, destroyed once nothing reaches it, and otherwise driven only by the thread
    that renders the blocks: a flush (the all-sound-off after a stop, a jump or a key change) is
    requested from any thread and rendered before the next block. Mutes, on/off, repeat and
    transposition are atomic values read by the next block. The audio thread neither allocates nor
    frees: buffers grow in prepare().
*/
class Rhythmer : public PlayableItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Rhythmer>;

    /** The instrument's name in the resources folder ("rhythmmachine.vst"), and the shared-object
        file the platform's VST2 host loads in its place. */
    static constexpr const char* instrumentName = "rhythmmachine.vst";
    static constexpr const char* instrumentSuffix = ".so";

    /** The Tool Set's copy of the song. */
    static constexpr const char* settingFileBase = "RhythmerSetting";
    static constexpr const char* settingFileExtension = "xml";

    /** The song the rhythm machine loads when none is named. */
    static constexpr const char* defaultSongFile = "Song_8beat.xml";

    /** Rhythm timing runs at a fixed rate, whatever the device's. */
    static constexpr double rhythmSampleRate = 44100.0;

    /** The most notes a song may lay out on its time line (every pattern event's notes), and the
        most beats it may last (its length in samples then fits the transport's 32 bits at the
        slowest tempo). */
    static constexpr int maxSongNotes = 262144;
    static constexpr int maxSongBeats = 32768;
    /** The farthest the bass is transposed from the song's key, up or down, in semitones. */
    static constexpr int maxSemitones = 6;

    /** The largest pattern description read (they are a few hundred bytes). */
    static constexpr juce::int64 maxPatternDescriptionSize = 64 * 1024;

    /** The most MIDI events one block sends to each instrument (as many as the framework's VST2
        host prepares room for, so that it never allocates either). Note ons stop at
        maxNoteOnsPerBlock, so that the note offs of a crowded block still find room. */
    static constexpr int maxEventsPerBlock = 256;
    static constexpr int maxNoteOnsPerBlock = 192;

    /** Instrument contract: drum kits are the parameters from 128; bass programs lie below. */
    static constexpr int drumKitBase = 128;
    static constexpr int drumChannel = 9; // MIDI channel 10
    static constexpr int bassChannel = 0; // MIDI channel 1
    static constexpr int allSoundOff = 120;
    static constexpr int flushLength = 882;

    /** The installed instrument file. */
    static juce::File getDefaultInstrument();

    /** Where song preview finds the files of a song being auditioned: a folder private to the
        user (not a shared temporary folder). */
    static juce::File getPreviewFolder();

    /** Creates both instrument instances from `instrument` (null instances when it cannot be
        loaded: that part is then silent) and the two level stages. Message thread. */
    explicit Rhythmer (EngineOwner* owner, const juce::File& instrument = getDefaultInstrument());
    ~Rhythmer() override;

    //==============================================================================
    // PlayableItem
    void SetPreCnt (int setting) override;
    int GetPreCnt() override;
    void prepare (double sampleRate, int blockSize) override;
    void processPlay (juce::uint32 position, const float** in, float** out, int offset, int count) override;
    void processPreCnt (juce::uint32 position, const float** in, float** out, int offset, int count) override;
    juce::uint32 getSongLength() override { return songLength.load (std::memory_order_relaxed); }

    /** Both ask for both instances to be silenced (all sound off, 882 samples rendered and
        dropped) before the next block they play. Any thread; cheap. */
    void StreamerStoppedOrLooped() override;
    void LocateHadJumped (juce::uint32 position) override;

    /** Loads the song at `songPath` (the song folder's default song when empty) and its patterns;
        false when the song cannot be read or is beyond the limits, none of its patterns is found,
        a pattern is refused, or a quit was asked for meanwhile (getLastError() then says why, and
        the log has one line naming the refused file). A tempo outside the transport's range is
        clamped into it, with a log line. Writes the song into `toolSetFolder` as the setting file
        unless that is empty or this is a preview. The item should be stopped. Message thread. */
    bool readSetting (const juce::String& songPath, const juce::String& toolSetFolder) override;

    /** The song's time line from its patterns in order (each with its parsed notes): each pattern
        follows the previous one and lasts its bars (or, without a bar length, until its last
        note); notes at or after its end are left out and note offs move to it; every note takes
        its pattern's root; an end marker closes the line, whose notes are in time order. Answers
        why the patterns make no song (none, or longer than maxSongBeats beats: `laid` is then
        empty), or an empty text. Uses nothing of the machine. */
    static juce::String layOut (const juce::OwnedArray<PatternInfo>& patterns, juce::OwnedArray<Note>& laid);

    /** Why the last readSetting() failed; empty after a success. */
    const juce::String& getLastError() const noexcept { return lastError; }
    bool writeSetting (const juce::String& folder) override;
    juce::String getSettingFileName() const override;

    /** Sets the transport tempo and the song's BPM; notes keep their beat positions. */
    virtual void SetBPM (int bpm);

    //==============================================================================
    // Settings (message thread)
    void setOnOff (bool on);
    bool isOn() const noexcept { return onOff.load (std::memory_order_relaxed); }
    void setRepeat (bool shouldRepeat);
    bool isRepeating() const noexcept { return repeat.load (std::memory_order_relaxed); }
    void setDrumMute (bool mute);
    void setBassMute (bool mute);
    void setDrumLv (int level);
    void setBassLv (int level);
    juce::String getDrumLvdB();
    juce::String getBassLvdB();

    /** Voices, clamped to what the instrument offers. */
    void setRhythmVoice (int kit);
    void setBassVoice (int program);

    /** Transposition of the bass in semitones (-6..+6); sounding bass notes are silenced first. */
    void setRootChord (int semitones);
    int getBassTransposition() const noexcept { return bassTransposition.load (std::memory_order_relaxed); }

    juce::String getDrumKitName (int kit) const;
    juce::String getBassProgsName (int program) const;
    int getNumDrumKits() const;
    int getNumBassPrograms() const;

    /** "bar/beat" (both from 0) of `position`, or "0/0" when no beat of the song reaches it. */
    juce::String transMeasureAndBeat (juce::uint32 position) const;
    juce::String getMeasureAndBeat() const;

    /** The folder whose patterns songs name; the user's rhythm folder unless set (an offline
        renderer may point at the installed presets). */
    void setRhythmFolder (const juce::File& folder) { rhythmFolderOverride = folder; }
    juce::File getRhythmFolder() const;

    /** Marks the temporary rhythm machine of a song preview. */
    void setPreview (bool isPreview) noexcept { preview = isPreview; }
    bool isPreview() const noexcept { return preview; }

    /** Whether loading a song writes it back as the Tool Set's setting (on by default). An
        offline render of a stored Tool Set reads it and leaves its files as they are. */
    void setWritesSetting (bool writes) noexcept { writesSetting = writes; }

    //==============================================================================
    // Practice (message thread)

    /** The speed trainer of a repeating song: while it is on and the song repeats, each pass of
        the song plays at the trainer's speed (a percentage of the song's tempo), which climbs
        where a pass begins. The notes keep their beats; the instruments play them closer or
        further apart. Setting it starts the climb from its start speed. Kept for the run of the
        program, not in the song. */
    void setTrainer (const SpeedTrainerSettings& settings);

    /** The climb: its settings, the speed of the pass playing now and the passes made (any
        thread). */
    const SpeedTrainer& getTrainer() const noexcept { return trainer; }

    //==============================================================================
    // Read by the panels and stages (message thread)
    const Song& getSong() const noexcept { return song; }
    const juce::OwnedArray<Note>& getSongNotes() const noexcept { return songNotes; }
    const juce::OwnedArray<PatternInfo>& getPatternList() const noexcept { return patterns; }
    const juce::OwnedArray<Note>& getCountInNotes() const noexcept { return countInNotes; }
    int getSongRoot() const noexcept { return songRoot; }
    float getDrumPeak() const noexcept { return drumPeak.load (std::memory_order_relaxed); }
    float getBassPeak() const noexcept { return bassPeak.load (std::memory_order_relaxed); }
    bool hasDrumInstance() const noexcept { return drumInstance != nullptr; }
    bool hasBassInstance() const noexcept { return bassInstance != nullptr; }

    /** The sample position on the song's time line of a note at `pointPlay` and `tempo`. */
    static juce::uint32 samplePosition (float pointPlay, int tempo) noexcept;

private:
    /** A note as the audio thread plays it. */
    struct TimedEvent
    {
        juce::uint32 position;
        juce::uint8 status, key, velocity;
        bool drum, bass;
    };

    struct Loaded;

    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::File& instrument);
    std::vector<TimedEvent> buildTimeline (const juce::OwnedArray<Note>& notes, int tempo) const;
    void install (std::vector<TimedEvent>&& timeline, juce::uint32 length);
    void flushIfRequested() noexcept;
    void flush (bool bass, bool drums) noexcept;
    void reserveMidiRoom();
    void playChunk (juce::uint32 position, float** out, int offset, int count) noexcept;
    /** playChunk() for a repeating song on the trainer: passes at the trainer's speeds. */
    void playTrainedChunk (juce::uint32 position, float** out, int offset, int count) noexcept;
    void renderChunk (float** out, int offset, int count, bool withBass) noexcept;
    void queue (const TimedEvent& e, int offset) noexcept;
    int lowerBound (juce::uint32 position) const noexcept;
    bool keepsTimeAndKey (const juce::String& songPath, const juce::File& songFile) const;
    bool loadPatterns (const Song& loadedSong, const juce::File& songFile, juce::OwnedArray<PatternInfo>& into);
    bool refuse (const juce::File& file, const juce::String& reason, bool log = true);
    int usableTempo() const noexcept;

    std::unique_ptr<juce::AudioPluginInstance> drumInstance, bassInstance;
    juce::OwnedArray<PatternInfo> patterns;
    juce::OwnedArray<Note> songNotes, countInNotes;
    Song song;
    int songRoot = 0;
    bool preview = false;
    bool writesSetting = true;
    juce::File rhythmFolderOverride;
    juce::String lastError;

    // Audio thread state (changed on the message thread only under g_cLocateLock).
    std::vector<TimedEvent> timeline;
    std::atomic<juce::uint32> songLength{0};
    int nextNoteIndex = 0;
    juce::uint32 expectedStart = 0;
    bool seekNeeded = true;
    std::atomic<int> bassTransposition{0};

    /** On the trainer: where the pass playing began on the transport (-1: at the next block),
        the next note of that pass, and where the last block ended. */
    SpeedTrainer trainer;
    juce::int64 passStart = -1;
    int passNoteIndex = 0;
    juce::int64 trainedEnd = -1;

    /** The instances to silence before the next block (flushBass, flushDrums). */
    enum FlushPart
    {
        flushBass = 1,
        flushDrums = 2
    };
    std::atomic<int> pendingFlush{ 0 };
    std::atomic<bool> onOff{true}, repeat{false}, drumMute{false}, bassMute{false};
    std::atomic<float> drumPeak{0.0f}, bassPeak{0.0f};

    int capacity = 0;
    std::vector<float> bassLeft, bassRight, drumLeft, drumRight;
    std::vector<float> flushLeft, flushRight;
    juce::MidiBuffer drumMidi, bassMidi;

    std::unique_ptr<TypeLibVolumePdl> bassLevel, drumLevel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rhythmer)
};

} // namespace K390
