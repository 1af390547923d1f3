// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/Note.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace K390
{
class Rhythmer;

/** A copy of the rhythm machine's notes that a stage's thread may read while the message thread
    loads another song: made on the message thread, never changed after it is published. */
struct StageNotes
{
    struct Event
    {
        float pointPlay = 0.0f; // beats x 60
        int channel = 0;
        int number = 0;
        int velocity = 0;
        bool on = false;
    };

    std::vector<Event> song, countIn;

    /** Copies `songNotes` and `countInNotes`, leaving out the patterns' end markers. */
    static std::shared_ptr<const StageNotes> copyOf (const juce::OwnedArray<Note>& songNotes,
                                                     const juce::OwnedArray<Note>& countInNotes);
};

/** What a character reads from the rhythm machine before each frame. */
struct StageTransport
{
    bool machineOn = false;
    bool running = false; // playing or counting in
    bool countingIn = false;
    juce::int64 position = 0; // on the song's time line, in samples
    juce::int64 countInPosition = 0;
    juce::int64 songLength = 0;
    bool repeat = false;
    int tempo = 120; // already within the transport's range
    double sampleRate = 44100.0;
};

/** Where the characters read the rhythm machine. The render thread calls read() and notes();
    both only read atomics or a published snapshot. */
class StageSource
{
public:
    virtual ~StageSource() = default;
    virtual StageTransport read() const = 0;
    virtual std::shared_ptr<const StageNotes> notes() const = 0;
};

/** The StageSource of a real rhythm machine. refresh() (message thread) copies the notes again
    when the song or the count-in may have changed; the stage's thread reads the last copy. */
class RhythmerStageSource : public StageSource
{
public:
    explicit RhythmerStageSource (Rhythmer* machine);

    /** Copies the notes when they changed since the last copy, or always when `force`. Message
        thread. */
    void refresh (bool force = false);

    StageTransport read() const override;
    std::shared_ptr<const StageNotes> notes() const override { return published.load(); }

private:
    Rhythmer* rhythmer;
    std::atomic<std::shared_ptr<const StageNotes>> published;
    std::array<const void*, 4> copiedFrom{};
    std::array<int, 2> copiedSizes{ -1, -1 };
};

/** The state every character keeps about the transport: in sync with it or not, where the note
    scan resumes, and the position of the last frame. */
struct StageFollow
{
    bool sync = false;
    int scanIndex = 0;
    juce::int64 lastPosition = -1;

    /** Applies one frame's transport: returns true when the character was in sync at entry and
        should animate. `started` and `stopped` report a change of sync. */
    bool follow (const StageTransport& t, juce::int64 position, bool& started, bool& stopped);

    /** The position of the transport, taken modulo the length of a repeating song. */
    static juce::int64 positionOf (const StageTransport& t) noexcept;
};

/** The drummer's motion: which mesh its arms, cymbal and hi-hat show at each frame, from the drum
    notes (MIDI channel 10) a few frames ahead of the transport, so that each stroke hits on its
    note. Parts: 0 right arm (4 strokes x 12 frames), 1 left arm (2 x 12), 2 cymbal (10), 3 hi-hat
    (2). Runs on the stage's thread only.
*/
class DrummerMotion
{
public:
    enum Part
    {
        rightArm = 0,
        leftArm = 1,
        cymbal = 2,
        hiHat = 3,
        numMovingParts = 4
    };

    static constexpr int strokeFrames = 12;
    static constexpr int cymbalFrames = 10;
    static constexpr int normalLead = 5, countInLead = 11;
    static constexpr int minVelocity = 20;

    /** The most strokes each arm keeps planned. */
    static constexpr size_t maxPlanned = 64;

    struct Stroke
    {
        juce::int64 frame = 0;
        int type = 0;
    };

    DrummerMotion();

    /** Works out frame `frame` of the stage. */
    void update (juce::int64 frame, const StageTransport& t, const StageNotes* notes);

    /** The mesh each moving part shows now. */
    int meshOf (Part part) const noexcept { return meshes[(size_t) part]; }
    bool isInSync() const noexcept { return follow.sync; }

private:
    void plan (std::vector<Stroke>& arm, juce::int64 frame, int type);
    int armMesh (std::vector<Stroke>& arm, juce::int64 frame, int lead);

    StageFollow follow;
    std::vector<Stroke> right, left;
    juce::int64 cymbalFrame = -1;
    int hiHatOpen = 0;
    std::array<int, numMovingParts> meshes{};
};

/** The bassist's motion: the body sways through 45 frames every four beats, and the fretting hand
    moves by the pitch of the bass notes (MIDI channel 1). Parts: 0 body (45), 1 hand (5). Runs on
    the stage's thread only.
*/
class BassistMotion
{
public:
    enum Part
    {
        body = 0,
        hand = 1,
        numMovingParts = 2
    };

    static constexpr int bodyFrames = 45;
    static constexpr int handPositions = 5;

    /** The hand mesh of each hand position, 0 lowest on the neck. */
    static constexpr int fretMesh[handPositions] = { 3, 2, 0, 1, 4 };

    /** The hand position (0..4) of a bass note. */
    static int handPosition (int noteNumber) noexcept
    {
        return juce::jlimit (0, handPositions - 1, (noteNumber - 24) / 3);
    }

    BassistMotion();

    /** Works out the frame shown at `nowMs` (a millisecond clock). */
    void update (juce::int64 nowMs, const StageTransport& t, const StageNotes* notes);

    int meshOf (Part part) const noexcept { return part == body ? bodyFrame : fretMesh[handPos]; }
    int getHandPosition() const noexcept { return handPos; }
    bool isInSync() const noexcept { return follow.sync; }

private:
    StageFollow follow;
    int lastNote = -1;
    int handPos = 2;
    int bodyFrame = 0;
    double baseFrame = 0.0;
    juce::int64 startMs = 0;
};

} // namespace K390
