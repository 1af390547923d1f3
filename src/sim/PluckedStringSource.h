// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace K390::Sim
{

/** A synthesised guitar (or bass) for the simulated pedal's input: Karplus-Strong plucked strings.

    Strings are plucked one after another at a steady interval, each ringing on with a natural
    decay, so that a tuner or a recorder has a real, pitched signal to work on. Deterministic for a
    given seed. Not thread-safe: configure it before the audio runs, or from the thread that
    renders it.
*/
class PluckedStringSource
{
public:
    explicit PluckedStringSource (double sampleRate = 44100.0, juce::int64 seed = 0x51ed);

    /** The strings to pluck in turn, in Hz (default: the open strings of a guitar; 20 Hz at the
        lowest). Empty: silence once the strings have died away. */
    void setPitches (const std::vector<double>& hz);

    /** Seconds between plucks. */
    void setPluckInterval (double seconds);

    /** Peak level of a fresh pluck (0 to 1). */
    void setLevel (float newLevel);

    /** Renders `n` samples into `out` (mono). */
    void render (float* out, int n) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    struct Voice
    {
        std::vector<float> line; // room for the lowest pitch; `length` samples in use
        size_t length = 0;
        size_t position = 0;
        float last = 0.0f;
    };

    void pluck (double hz);

    double sampleRate;
    juce::Random random;
    std::vector<double> pitches;
    std::vector<Voice> voices; // a fixed ring; a pluck takes the oldest voice
    size_t nextVoice = 0;
    size_t nextString = 0;
    int samplesPerPluck;
    int untilNextPluck = 0;
    float level = 0.3f;
    static constexpr size_t maxVoices = 3;
    static constexpr double lowestPitch = 20.0;
};

} // namespace K390::Sim
