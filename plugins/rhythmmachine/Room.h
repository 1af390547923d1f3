// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Dsp.h"

#include <memory>

namespace RhythmInstrument
{

/** The small room the drums sound in: a few early reflections and a short stereo tail (two
    all-pass diffusers into four damped delay lines fed back through an orthogonal matrix). Its input is the drums' mono
   send (low end removed, so that the kick stays dry and tight); it adds its stereo output.

    Owns its delay lines, allocated once for rates up to `maxRate`. Everything but the
    constructor runs on the audio thread without allocating. When its input has been silent and
    its lines have died away it clears itself and stops working until the next input, on a
    sample that does not depend on how time is divided into blocks. */
class Room
{
public:
    Room();

    /** Highest sample rate the delay lines have room for; higher rates shorten the room. */
    static constexpr float maxRate = 192000.0f;

    /** Sets the rate (clears the room). */
    void setSampleRate (float rate) noexcept;

    /** Reverberation time to -60 dB, in seconds. */
    void setTime (float seconds) noexcept;

    /** Fades the room's sound out over `seconds`, then clears it. */
    void fadeOut (float seconds) noexcept;

    /** Clears every line at once. */
    void clear() noexcept;

    /** Adds the room's answer to `send` (mono, `n` samples) into `left` and `right`. */
    void process (const float* send, float* left, float* right, int n) noexcept;

    bool isIdle() const noexcept { return idle; }

private:
    struct Line
    {
        float* data = nullptr;
        int capacity = 0;
        int mask = 0;
        int length = 1;
        int index = 0;

        float read (int delay) const noexcept { return data[(index - delay) & mask]; }
        void write (float x) noexcept
        {
            data[index] = x;
            index = (index + 1) & mask;
        }
    };

    static constexpr int numLines = 4;
    static constexpr int numDiffusers = 2;
    static constexpr int numTaps = 3;

    void processSample (float x, float& left, float& right) noexcept;

    std::unique_ptr<float[]> storage;
    Line early;
    Line lines[numLines];
    Line diffusers[numDiffusers];
    float feedback[numLines] = {};
    OnePole damping[numLines];
    int leftTaps[numTaps] = {}, rightTaps[numTaps] = {};
    int preDelay = 1;
    OnePole lowCut, highCut;

    float rate = 44100.0f;
    float time = 0.5f;
    bool idle = true;
    int quietSamples = 0;
    int quietLimit = 1;
    bool fading = false;
    float fadeLevel = 1.0f, fadeStep = 0.0f;

    Room (const Room&) = delete;
    Room& operator= (const Room&) = delete;
};

} // namespace RhythmInstrument
