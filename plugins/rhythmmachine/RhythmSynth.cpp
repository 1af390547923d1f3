// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RhythmSynth.h"

#include "DrumSounds.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
// Flushing denormals is only done where the SSE control register exists; elsewhere DenormalScope
// is empty.
#define RHYTHM_HAS_FTZ 1
#else
#define RHYTHM_HAS_FTZ 0
#endif

namespace RhythmInstrument
{
namespace
{
/** Flush-to-zero and denormals-are-zero for the duration of a scope, the previous mode
    restored after. */
struct DenormalScope
{
#if RHYTHM_HAS_FTZ
    // 0x8040 sets MXCSR bit 15 (flush-to-zero) and bit 6 (denormals-are-zero); the saved value is
    // restored by the destructor.
    DenormalScope() : previous (_mm_getcsr()) { _mm_setcsr (previous | 0x8040u); }
    ~DenormalScope() { _mm_setcsr (previous); }
    unsigned int previous;
#endif
};

/** MIDI status nibbles and controllers the engine answers. */
enum Midi
{
    noteOffStatus = 0x80,
    noteOnStatus = 0x90,
    controlChangeStatus = 0xb0,
    allSoundOff = 120,
    allNotesOff = 123,
    lastModeMessage = 127
};

constexpr float limitKnee = 0.8f;
/** A hi-hat cut by another (the pedal closing) and a bass note cut by the next. */
constexpr float chokeTime = 0.012f;
// A bass note is faded this fast when a new note starts on its channel (8 ms).
constexpr float bassCutTime = 0.008f;

// The lowest sample rate that setSampleRate accepts; lower rates are raised to it.
constexpr float minRate = 8000.0f;
constexpr float maxRate = Room::maxRate;

// A fixed seed, so after every reset the variation generator replays the same sequence.
constexpr std::uint32_t variationSeed = 0x5eed1234u;

/** Soft limit: linear up to the knee, then bending towards the ceiling. */
inline float limit (float x) noexcept
{
    const float magnitude = std::abs (x);

    // Below the knee the signal passes unchanged, so quiet material keeps its exact shape.
    if (magnitude <= limitKnee)
        return x;

    const float range = RhythmSynth::ceiling - limitKnee;
    // For |x| = 1.0, range is 0.18 and the argument is 0.2 / 0.18 ≈ 1.11. The result is 0.8 + 0.18
    // × softClip(1.11), which reaches the ceiling only as softClip approaches 1.
    const float bent = limitKnee + range * softClip ((magnitude - limitKnee) / range);
    return x < 0.0f ? -bent : bent;
}
} // namespace

// One block holds every voice's string buffer. Voice i gets the slice starting at i ×
// stringCapacity, so starting a note never allocates.
RhythmSynth::RhythmSynth() : strings (std::make_unique<float[]> ((size_t) numBassVoices * BassVoice::stringCapacity))
{
    for (int i = 0; i < numBassVoices; ++i)
        basses[(size_t) i].attachBuffer (strings.get() + (size_t) i * BassVoice::stringCapacity);

    setSampleRate (44100.0f);
}

void RhythmSynth::setSampleRate (float newRate) noexcept
{
    // For example, 4000 Hz becomes 8000 Hz. The upper bound is the rate the room's buffers are
    // sized for.
    rate = std::clamp (newRate, minRate, maxRate);
    room.setSampleRate (rate);
    // The room time is taken from the current kit here, because setDrumKit updates it only when
    // the kit changes.
    room.setTime (drumKit (drumKitIndex).roomTime);
    reset();
}

void RhythmSynth::reset() noexcept
{
    for (auto& d : drums)
        d.stop();

    for (auto& b : basses)
        b.stop();

    room.clear();
    variation.seed (variationSeed);
    // Resetting the counter together with the seed makes the voice seeds after a reset repeat
    // those of a new engine.
    seedCounter = 0;
}

void RhythmSynth::setBassProgram (int program) noexcept
{
    bassProgramIndex = std::clamp (program, 0, numBassPrograms - 1);
}

void RhythmSynth::setDrumKit (int kit) noexcept
{
    kit = std::clamp (kit, 0, numDrumKits - 1);

    // The comparison is made after clamping, so repeated calls with the same or out-of-range index
    // do not recompute the room every block.
    if (kit != drumKitIndex)
    {
        drumKitIndex = kit;
        room.setTime (drumKit (kit).roomTime);
    }
}

// The counter is incremented first. Each voice start gets a seed that depends only on how many
// voices have started since the last reset; unsigned arithmetic wraps without overflow.
std::uint32_t RhythmSynth::nextSeed() noexcept { return 0x9e3779b9u * ++seedCounter + 0x7f4a7c15u; }

//==============================================================================
void RhythmSynth::handleMidi (const std::uint8_t* bytes, int size) noexcept
{
    if (bytes == nullptr || size < 3)
        return;

    // The status high nibble picks the message type and the low nibble is the 0-based channel; the
    // data bytes are masked to 7 bits.
    const int status = bytes[0] & 0xf0;
    const int channel = bytes[0] & 0x0f;
    const int data1 = bytes[1] & 0x7f;
    const int data2 = bytes[2] & 0x7f;

    switch (status)
    {
        case noteOnStatus:
            noteOn (channel, data1, data2);
            break;
        case noteOffStatus:
            noteOff (channel, data1);
            break;
        case controlChangeStatus:
            controller (channel, data1, data2);
            break;
        default:
            break;
    }
}

void RhythmSynth::noteOn (int channel, int note, int velocity) noexcept
{
    // A note-on with velocity 0 is handled as a note-off, as MIDI running status often sends it.
    if (velocity <= 0)
        noteOff (channel, note);
    else if (channel == drumChannel)
        drumOn (note, velocity);
    else
        bassOn (channel, note, velocity);
}

void RhythmSynth::noteOff (int channel, int note) noexcept
{
    // Drum strokes ring to their end whatever the note-off says.
    if (channel == drumChannel)
        return;

    // Every matching bass voice is released, including any that is already fading after a cut.
    for (auto& b : basses)
        if (b.isActive() && b.getChannel() == channel && b.getNote() == note)
            b.release();
}

void RhythmSynth::controller (int channel, int number, int value) noexcept
{
    if (number == allSoundOff)
    {
        // On the drum channel all sound off fades every drum voice and the room. On other channels
        // it fades only that channel's bass voices.
        if (channel == drumChannel)
        {
            for (auto& d : drums)
                d.cut (silenceTime, rate);

            room.fadeOut (silenceTime);
        }
        else
        {
            for (auto& b : basses)
                if (b.getChannel() == channel)
                    b.cut (silenceTime, rate);
        }
    }
    else if (number >= allNotesOff && number <= lastModeMessage && channel != drumChannel)
    {
        // 123-127 release rather than cut, so bass notes end with their program's release; the
        // drum channel ignores them.
        for (auto& b : basses)
            if (b.getChannel() == channel)
                b.release();
    }
}

void RhythmSynth::drumOn (int note, int velocity) noexcept
{
    DrumHit hit;

    // Notes outside the drum map yield no hit and start nothing. Building the hit also draws on
    // the variation generator, which is why its seed is reset.
    if (! makeDrumHit (note, velocity, drumKit (drumKitIndex), variation, hit))
        return;

    DrumVoice* chosen = nullptr;
    DrumVoice* quietest = nullptr;

    // A single pass finds the first free voice, fades earlier strokes of the same note or the same
    // choke group, and tracks the quietest active voice.
    for (auto& d : drums)
    {
        if (! d.isActive())
        {
            if (chosen == nullptr)
                chosen = &d;
            continue;
        }

        if (d.getNote() == note)
            d.cut (hit.cutTime, rate);
        else if (hit.chokeGroup != 0 && d.getChokeGroup() == hit.chokeGroup)
            d.cut (chokeTime, rate);

        if (quietest == nullptr || d.getLevel() < quietest->getLevel())
            quietest = &d;
    }

    // When all 32 voices are busy, the quietest one is restarted with the new stroke.
    if (chosen == nullptr)
        chosen = quietest;

    chosen->start (hit, note, rate, nextSeed());
}

void RhythmSynth::bassOn (int channel, int note, int velocity) noexcept
{
    BassVoice* chosen = nullptr;
    BassVoice* quietest = nullptr;

    for (auto& b : basses)
    {
        if (! b.isActive())
        {
            if (chosen == nullptr)
                chosen = &b;
            continue;
        }

        // Keeps one note per channel: every active voice on the channel fades out over 8 ms while
        // the new note starts in another voice.
        if (b.getChannel() == channel)
            b.cut (bassCutTime, rate);

        if (quietest == nullptr || b.getLevel() < quietest->getLevel())
            quietest = &b;
    }

    if (chosen == nullptr)
        chosen = quietest;

    // The program is copied into the voice at note start, so changing programs later leaves
    // sounding notes unchanged.
    chosen->start (bassProgram (bassProgramIndex), channel, note, velocity, rate, nextSeed());
}

//==============================================================================
void RhythmSynth::render (float* left, float* right, int n) noexcept
{
    const DenormalScope denormals;

    // Voices and the room add into the buffers, so the buffers are zeroed first.
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);

    for (int start = 0; start < n; start += chunk)
    {
        // The send buffer holds only chunk (256) samples, so blocks are split. For example, 600
        // frames render as 256, 256 and 88.
        const int length = std::min (chunk, n - start);
        float* l = left + start;
        float* r = right + start;
        // Drum voices add their room send into this buffer; bass voices take no send and stay dry.
        std::fill (send.begin(), send.begin() + length, 0.0f);

        for (auto& d : drums)
            if (d.isActive())
                d.render (l, r, send.data(), length);

        for (auto& b : basses)
            if (b.isActive())
                b.render (l, r, length);

        // The room adds its early reflections and tail onto the drums and bass already in l and r.
        room.process (send.data(), l, r, length);
    }

    // Limiting is applied last, to the full mix including the room.
    for (int i = 0; i < n; ++i)
    {
        left[i] = limit (left[i]);
        right[i] = limit (right[i]);
    }
}

int RhythmSynth::getActiveVoices() const noexcept
{
    int count = 0;

    for (const auto& d : drums)
        count += d.isActive() ? 1 : 0;

    for (const auto& b : basses)
        count += b.isActive() ? 1 : 0;

    return count;
}

} // namespace RhythmInstrument
