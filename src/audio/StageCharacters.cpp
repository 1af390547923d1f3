// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "StageCharacters.h"
#include "PlayState.h"
#include "Rhythmer.h"

#include <cmath>

namespace K390
{

std::shared_ptr<const StageNotes> StageNotes::copyOf (const juce::OwnedArray<Note>& songNotes,
                                                      const juce::OwnedArray<Note>& countInNotes)
{
    // Copies into plain events so that readers never touch the machine's note objects; null
    // entries and end markers are dropped, and note-offs are kept with on set to false.
    auto copy = std::make_shared<StageNotes>();

    auto fill = [] (const juce::OwnedArray<Note>& from, std::vector<Event>& into)
    {
        into.reserve ((size_t) from.size());

        for (const auto* n : from)
            if (n != nullptr && n->getTimbreType() != Note::endMarkerChannel)
                into.push_back ({ n->getPointPlay(), n->getTimbreType(), n->getNoteNumber(), n->getVelocity(),
                                  n->getNoteType() == NoteOn });
    };

    fill (songNotes, copy->song);
    fill (countInNotes, copy->countIn);
    return copy;
}

//==============================================================================
RhythmerStageSource::RhythmerStageSource (Rhythmer* machine) : rhythmer (machine)
{
    // An empty copy is published first, so a copy is in place even when rhythmer is null and
    // refresh() returns at once.
    published.store (std::make_shared<const StageNotes>());
    refresh (true);
}

void RhythmerStageSource::refresh (bool force)
{
    if (rhythmer == nullptr)
        return;

    const auto& song = rhythmer->getSongNotes();
    const auto& countIn = rhythmer->getCountInNotes();

    // A new song or count-in replaces the note objects, so their addresses and counts tell a
    // change apart from a tempo or key change, which keeps the notes.
    const std::array<const void*, 4> from{ song.getFirst(), song.getLast(), countIn.getFirst(), countIn.getLast() };
    const std::array<int, 2> sizes{ song.size(), countIn.size() };

    // Without force, an unchanged fingerprint keeps the current copy; a replacement is a new
    // shared object, so a reader still holding the previous one keeps it alive.
    if (! force && from == copiedFrom && sizes == copiedSizes)
        return;

    copiedFrom = from;
    copiedSizes = sizes;
    published.store (StageNotes::copyOf (song, countIn));
}

StageTransport RhythmerStageSource::read() const
{
    StageTransport t;

    if (rhythmer == nullptr)
        return t;

    // Without a current state, only the machine's flags, song length and rate are filled; running,
    // position and tempo keep their defaults.
    const auto* state = rhythmer->getCurrentState();
    t.machineOn = rhythmer->isOn();
    t.songLength = rhythmer->getSongLength();
    t.repeat = rhythmer->isRepeating();
    t.sampleRate = Rhythmer::rhythmSampleRate;

    if (state != nullptr)
    {
        const int s = state->getState();
        t.running = s == PlayState::Playing || s == PlayState::CountingIn;
        t.countingIn = s == PlayState::CountingIn;
        t.position = state->getPosition();
        t.tempo = state->getUsableTempo();
        // Read only during the count-in and clamped to 0 or more; otherwise it is 0.
        t.countInPosition = t.countingIn ? juce::jmax ((juce::int64) 0, rhythmer->GetPreCntLocate()) : 0;
    }

    return t;
}

//==============================================================================
juce::int64 StageFollow::positionOf (const StageTransport& t) noexcept
{
    // With repeat, the position is folded into the song: a length of 1000 and a position of 2500
    // give 500.
    return t.repeat && t.songLength > 0 ? t.position % t.songLength : t.position;
}

// Answers whether it was in sync before this call; started and stopped report the edge that this
// call saw, and at most one of them is set.
bool StageFollow::follow (const StageTransport& t, juce::int64 position, bool& started, bool& stopped)
{
    const bool wasInSync = sync;
    started = stopped = false;

    if (! t.machineOn)
    {
        stopped = sync;
        sync = false;
        scanIndex = 0;
    }
    else if (t.running && ! sync)
    {
        sync = started = true;
        scanIndex = 0;
    }
    else if (! t.running && sync)
    {
        sync = false;
        stopped = true;
        scanIndex = 0;
    }

    // A locate or a loop: the scan starts again from the first note.
    if (position <= lastPosition)
        scanIndex = 0;

    // Stored after the comparison above, which also treats an unmoved position as going back, so a
    // transport standing still rescans from the first note on every call.
    lastPosition = position;
    return wasInSync;
}

//==============================================================================
DrummerMotion::DrummerMotion()
{
    // plan() keeps at most maxPlanned strokes per arm, so with this reserve the vectors do not
    // reallocate.
    right.reserve (maxPlanned);
    left.reserve (maxPlanned);
}

void DrummerMotion::plan (std::vector<Stroke>& arm, juce::int64 frame, int type)
{
    // The count-in is scanned again at every frame: a stroke already planned is not planned twice.
    for (const auto& s : arm)
        if (s.type == type && std::abs (s.frame - frame) <= 1)
            return;

    // When the arm is full, the oldest stroke is dropped to make room.
    if (arm.size() >= maxPlanned)
        arm.erase (arm.begin());

    arm.push_back ({ frame, type });
}

int DrummerMotion::armMesh (std::vector<Stroke>& arm, juce::int64 frame, int lead)
{
    // A front stroke more than 6 frames beyond now is discarded; the front one is also dropped
    // once the current frame reaches the midpoint of the first two, so strokes at 10 and 20 lose
    // 10 at frame 15.
    while (! arm.empty() && arm.front().frame > frame + 6)
        arm.erase (arm.begin());

    while (arm.size() >= 2 && frame * 2 >= arm[0].frame + arm[1].frame)
        arm.erase (arm.begin());

    if (arm.empty())
        return 0;

    // The mesh is the stroke's type times strokeFrames plus how far the stroke has run, counted
    // lead frames early: a stroke at frame 100 with lead 3 shows its frame 2 at frame 99; outside
    // 0..strokeFrames-1 the type's first mesh is shown.
    const auto k = frame + lead - arm.front().frame;
    return arm.front().type * strokeFrames + (k >= 0 && k < strokeFrames ? (int) k : 0);
}

void DrummerMotion::update (juce::int64 frame, const StageTransport& t, const StageNotes* notes)
{
    const auto songPosition = StageFollow::positionOf (t);
    bool started = false, stopped = false;

    // Only a character that was and stays in sync moves; a stopped one holds its pose.
    if (! follow.follow (t, t.countingIn ? t.countInPosition : songPosition, started, stopped) || ! follow.sync)
        return;

    if (t.songLength <= 0 || notes == nullptr)
        return;

    const bool countIn = t.countingIn;
    const int lead = countIn ? countInLead : normalLead;
    const auto position = countIn ? t.countInPosition : songPosition;
    const auto& list = countIn ? notes->countIn : notes->song;
    const double rate = t.sampleRate;
    const int tempo = juce::jmax (1, t.tempo);

    if (countIn)
        follow.scanIndex = 0;

    for (auto& i = follow.scanIndex; i >= 0 && i < (int) list.size();)
    {
        const auto& n = list[(size_t) i];

        // The count-in plays all its notes on the drums.
        if (! n.on || (! countIn && n.channel != Rhythmer::drumChannel))
        {
            ++i;
            continue;
        }

        // The note's time in samples is its point divided by tempo, times rate; the scan stops at
        // the first drum note still more than lead frames of rate / 30 samples each ahead.
        const double w = (double) n.pointPlay / tempo * rate;

        if (w - lead * rate / 30.0 > (double) position)
            break;

        ++i;

        if (n.velocity < minVelocity)
            continue;

        // Frames from now until the note, rounded to the nearest: at rate 44100, a note 4410
        // samples ahead lands at frame + 3.
        const auto f = frame + (juce::int64) std::floor ((w - (double) position) * 30.0 / rate + 0.5);

        // Each listed number picks an arm and a stroke type; numbers not listed are consumed and
        // ignored, and 31 moves both arms, but only during the count-in.
        switch (n.number)
        {
            case 31:
                if (countIn)
                {
                    plan (left, f, 1);
                    plan (right, f, 3);
                }
                break;
            case 37:
            case 38:
            case 39:
            case 40:
                plan (left, f, 0);
                break;
            case 42:
            case 44:
                hiHatOpen = 0;
                plan (right, f, 0);
                break;
            case 46:
                hiHatOpen = 1;
                plan (right, f, 1);
                break;
            case 49:
            case 51:
            case 52:
            case 53:
            case 55:
            case 57:
            case 59:
                cymbalFrame = f;
                plan (right, f, 2);
                break;
            default:
                break;
        }
    }

    meshes[rightArm] = armMesh (right, frame, lead);
    meshes[leftArm] = armMesh (left, frame, lead);

    // Counts frames since the last cymbal stroke; a stroke still in the future, or older than
    // cymbalFrames, shows mesh 0, and an expired one is forgotten.
    const auto sinceCymbal = cymbalFrame < 0 ? -1 : frame - cymbalFrame;

    if (sinceCymbal >= cymbalFrames)
        cymbalFrame = -1;

    meshes[cymbal] = sinceCymbal >= 0 && sinceCymbal < cymbalFrames ? (int) sinceCymbal : 0;
    meshes[hiHat] = hiHatOpen;
}

//==============================================================================
BassistMotion::BassistMotion() = default;

void BassistMotion::update (juce::int64 nowMs, const StageTransport& t, const StageNotes* notes)
{
    const auto position = StageFollow::positionOf (t);
    bool started = false, stopped = false;
    const bool animate = follow.follow (t, position, started, stopped);

    // The body cycle is timed from the start edge, and a stop holds the pose it reached, which the
    // next start continues from.
    if (started)
        startMs = nowMs;

    if (stopped)
        baseFrame = bodyFrame;

    // Returns unless already in sync before this call, so the call that sees the start only
    // records startMs.
    if (! animate || ! follow.sync || t.songLength <= 0 || notes == nullptr)
        return;

    // 45 frames every four beats.
    const double framesPerMs = (double) juce::jmax (1, t.tempo) * bodyFrames / 60.0 / 4000.0;
    // At 120 beats per minute, framesPerMs is bodyFrames / 2000, one cycle every 2 seconds; the
    // clamp turns a negative fmod result, from nowMs before startMs, into 0.
    bodyFrame = (int) std::fmod (baseFrame + framesPerMs * (double) (nowMs - startMs), (double) bodyFrames);
    bodyFrame = juce::jlimit (0, bodyFrames - 1, bodyFrame);

    const auto& list = notes->song;
    const double rate = t.sampleRate;
    const int tempo = juce::jmax (1, t.tempo);
    auto& i = follow.scanIndex;

    for (; i >= 0 && i < (int) list.size(); ++i)
    {
        const auto& n = list[(size_t) i];

        if (! n.on || n.channel != Rhythmer::bassChannel)
            continue;

        if ((double) n.pointPlay / tempo * rate > (double) position)
            break;

        // The hand moves only when the bass note number changes, so repeated notes keep its
        // position.
        if (n.number != lastNote)
        {
            lastNote = n.number;
            handPos = handPosition (n.number);
        }
    }

    // After the last note of a repeating song, the scan wraps to the first note for the next time
    // through.
    if (t.repeat && i >= (int) list.size())
        i = 0;
}

} // namespace K390
