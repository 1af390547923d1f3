// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "BassVoice.h"
#include "DrumVoice.h"
#include "Room.h"

#include <array>
#include <cstdint>
#include <memory>

namespace RhythmInstrument
{

/** The instrument's sound engine: a drum kit on MIDI channel 10 and a bass on every other
    channel, in stereo.

    Drums: General MIDI percussion notes 27-81 (DrumSounds), 32 voices, in the selected kit's
    room. A new stroke of a drum cuts the drum's previous stroke with a short fade, hi-hats choke
    one another, note-offs are ignored. Bass: the selected program, one note at a time per
    channel (a new note fades the previous one out in a few milliseconds, as a player's next
    note stops the string), six voices for the overlapping fades.

    Control change 120 (all sound off) fades every voice of its channel, and for channel 10 the
    room, to silence within two milliseconds; 123-127 release the channel's bass notes.

    Not thread-safe: one thread (the audio thread) makes every call after construction, and none
    of them allocates. The constructor allocates everything the engine will need. The output
    depends only on the calls made since the last reset, not on how rendering is split into
    blocks. */
class RhythmSynth
{
public:
    RhythmSynth();

    /** MIDI channel of the drums (0-based: channel 10). */
    static constexpr int drumChannel = 9;
    static constexpr int numDrumVoices = 32;
    static constexpr int numBassVoices = 6;
    /** How fast all sound off silences (seconds). */
    static constexpr float silenceTime = 0.002f;
    /** The largest sample value the output reaches: a soft limit above 0.8 keeps it below 1. */
    static constexpr float ceiling = 0.98f;

    /** Sets the rate in hertz (8000-192000 are supported) and resets. */
    void setSampleRate (float rate) noexcept;
    float getSampleRate() const noexcept { return rate; }

    /** Ends every sound at once and restarts the engine's variation, so that what follows sounds
        the same as in a new engine. */
    void reset() noexcept;

    /** Selects the bass program for notes that start from now on (clamped to the programs). */
    void setBassProgram (int program) noexcept;
    /** Selects the drum kit for strokes that start from now on (clamped to the kits). */
    void setDrumKit (int kit) noexcept;
    int getBassProgram() const noexcept { return bassProgramIndex; }
    int getDrumKit() const noexcept { return drumKitIndex; }

    /** One short MIDI message: note on (velocity 0 is a note off), note off, control change;
        anything else is ignored. */
    void handleMidi (const std::uint8_t* bytes, int size) noexcept;

    void noteOn (int channel, int note, int velocity) noexcept;
    void noteOff (int channel, int note) noexcept;
    void controller (int channel, int number, int value) noexcept;

    /** Writes `n` samples of the stereo output (replacing what `left` and `right` hold). */
    void render (float* left, float* right, int n) noexcept;

    /** Voices sounding now (drums and bass). */
    int getActiveVoices() const noexcept;

    /** True when no voice sounds and the room is quiet: rendering yields zeros. */
    bool isSilent() const noexcept { return getActiveVoices() == 0 && room.isIdle(); }

private:
    static constexpr int chunk = 256;

    void drumOn (int note, int velocity) noexcept;
    void bassOn (int channel, int note, int velocity) noexcept;
    std::uint32_t nextSeed() noexcept;

    std::array<DrumVoice, numDrumVoices> drums;
    std::array<BassVoice, numBassVoices> basses;
    std::unique_ptr<float[]> strings;
    Room room;
    std::array<float, chunk> send{};
    Noise variation;
    std::uint32_t seedCounter = 0;
    float rate = 44100.0f;
    int bassProgramIndex = 0;
    int drumKitIndex = 0;

    RhythmSynth (const RhythmSynth&) = delete;
    RhythmSynth& operator= (const RhythmSynth&) = delete;
};

} // namespace RhythmInstrument
