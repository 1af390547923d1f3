// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

/** Note on or note off. */
enum NoteEventType
{
    NoteOn = 0,
    NoteOff = 1
};

/** One event of a rhythm pattern: a note on, a note off, or the end marker that closes a
    pattern (a note off on channel 5 with note 0).

    The time is tempo-free: point play = beats × 60, so point play ÷ BPM gives seconds. A plain
    value; the reader never turns a note on with velocity 0 into a note off. */
class Note
{
public:
    /** The channel the end marker carries. */
    static constexpr int endMarkerChannel = 5;

    Note() = default;
    Note (float pointPlay, int timbreType, int noteNumber, NoteEventType noteType, int velocity, int root)
        : pointPlay_ (pointPlay),
          timbreType_ (timbreType),
          noteNumber_ (noteNumber),
          noteType_ (noteType),
          velocity_ (velocity),
          root_ (root)
    {
    }

    float getPointPlay() const noexcept { return pointPlay_; }
    void setPointPlay (float v) noexcept { pointPlay_ = v; }

    /** MIDI channel 0-15 (9 drums, 0 bass). */
    int getTimbreType() const noexcept { return timbreType_; }
    void setTimbreType (int v) noexcept { timbreType_ = v; }

    int getNoteNumber() const noexcept { return noteNumber_; }
    void setNoteNumber (int v) noexcept { noteNumber_ = v; }

    NoteEventType getNoteType() const noexcept { return noteType_; }
    void setNoteType (NoteEventType v) noexcept { noteType_ = v; }

    int getVelocity() const noexcept { return velocity_; }
    void setVelocity (int v) noexcept { velocity_ = v; }

    int getRoot() const noexcept { return root_; }
    void setRoot (int v) noexcept { root_ = v; }

private:
    float pointPlay_ = 0.0f;
    int timbreType_ = 0;
    int noteNumber_ = 0;
    NoteEventType noteType_ = NoteOn;
    int velocity_ = 0;
    int root_ = 0;

    JUCE_LEAK_DETECTOR (Note)
};
