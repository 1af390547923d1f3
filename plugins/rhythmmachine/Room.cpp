// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Room.h"

namespace RhythmInstrument
{
namespace
{
/** Delay-line lengths of the tail, in seconds: mutually prime at common rates. */
constexpr float lineSeconds[4] = { 0.0317f, 0.0379f, 0.0433f, 0.0491f };

/** Early reflections (seconds, gain) to the left and to the right, and the tail's pre-delay. */
constexpr float leftTapSeconds[3] = { 0.0071f, 0.0139f, 0.0212f };
constexpr float rightTapSeconds[3] = { 0.0093f, 0.0175f, 0.0268f };
constexpr float tapGains[3] = { 0.5f, 0.34f, 0.23f };
constexpr float preDelaySeconds = 0.012f;
// This length covers the farthest tap (0.0268 s) and the pre-delay, which all read from the early
// line.
constexpr float earlySeconds = 0.03f;

/** Two all-pass diffusers that thicken the tail's input, so that it does not flutter. */
constexpr float diffuserSeconds[2] = { 0.0047f, 0.0073f };
// Coefficient of both all-pass diffusers (see processSample).
constexpr float diffusion = 0.6f;

// The send is band-limited to this range before it enters the room.
constexpr float lowCutHz = 200.0f;
constexpr float highCutHz = 6000.0f;
constexpr float dampingHz = 4500.0f;
// Scales the tail's contribution to each side relative to the early taps.
constexpr float tailLevel = 0.5f;

/** A tail below this everywhere counts as gone. */
constexpr float quiet = 1.0e-7f;

// Returns the smallest power of two strictly above n: 7 gives 8, 8 gives 16, and 0 gives 1.
int powerOfTwoAbove (int n) noexcept
{
    int p = 1;

    while (p <= n)
        p <<= 1;

    return p;
}

int capacityFor (float seconds) noexcept { return powerOfTwoAbove ((int) (seconds * Room::maxRate) + 2); }
} // namespace

Room::Room()
{
    int total = capacityFor (earlySeconds);

    for (float s : lineSeconds)
        total += capacityFor (s);

    for (float s : diffuserSeconds)
        total += capacityFor (s);

    // One allocation is sliced into the early line, four tail lines and two diffusers, so changing
    // the rate never allocates.
    storage = std::make_unique<float[]> ((size_t) total);
    float* next = storage.get();

    early.data = next;
    early.capacity = capacityFor (earlySeconds);
    next += early.capacity;

    for (int i = 0; i < numLines; ++i)
    {
        lines[i].data = next;
        lines[i].capacity = capacityFor (lineSeconds[i]);
        next += lines[i].capacity;
    }

    for (int i = 0; i < numDiffusers; ++i)
    {
        diffusers[i].data = next;
        diffusers[i].capacity = capacityFor (diffuserSeconds[i]);
        next += diffusers[i].capacity;
    }

    setSampleRate (44100.0f);
}

void Room::setSampleRate (float newRate) noexcept
{
    rate = newRate;
    // Above maxRate, the delay times shrink in proportion so their lengths still fit the buffers
    // sized for maxRate.
    const float scale = std::min (1.0f, maxRate / rate);

    auto fit = [this, scale] (Line& line, float seconds)
    {
        line.length = std::max (1, (int) (seconds * scale * rate));
        // The used span (mask + 1) is the power of two above length, capped at capacity. At 44100
        // Hz the early line has length 1323 and a span of 2048; if capacity caps the span, length
        // is cut to mask.
        line.mask = std::min (line.capacity, powerOfTwoAbove (line.length + 1)) - 1;
        line.length = std::min (line.length, line.mask);
    };

    fit (early, earlySeconds);
    int longest = early.length;

    for (int i = 0; i < numLines; ++i)
    {
        fit (lines[i], lineSeconds[i]);
        damping[i].set (dampingHz, rate);
        longest = std::max (longest, lines[i].length);
    }

    for (int i = 0; i < numDiffusers; ++i)
        fit (diffusers[i], diffuserSeconds[i]);

    for (int t = 0; t < numTaps; ++t)
    {
        // Taps are kept between 1 and the early line's mask, so they never read beyond the used
        // span.
        leftTaps[t] = std::clamp ((int) (leftTapSeconds[t] * scale * rate), 1, early.mask);
        rightTaps[t] = std::clamp ((int) (rightTapSeconds[t] * scale * rate), 1, early.mask);
    }

    preDelay = std::clamp ((int) (preDelaySeconds * scale * rate), 1, early.mask);
    lowCut.set (lowCutHz, rate);
    highCut.set (highCutHz, rate);
    // The tail counts as gone after twice the longest line's length in quiet samples. At 44100 Hz
    // that is 2 × 2165 = 4330.
    quietLimit = 2 * longest;
    // Feedback depends on the line lengths just changed, so it is recomputed here.
    setTime (time);
    clear();
}

void Room::setTime (float seconds) noexcept
{
    // Times below 0.05 s are raised to 0.05 s.
    time = std::max (0.05f, seconds);

    for (int i = 0; i < numLines; ++i)
        feedback[i] = std::pow (10.0f, -3.0f * (float) lines[i].length / (rate * time));
}

void Room::clear() noexcept
{
    // Only the used span up to mask is zeroed, which is all that reads and writes reach.
    std::fill (early.data, early.data + early.mask + 1, 0.0f);
    early.index = 0;

    for (int i = 0; i < numLines; ++i)
    {
        std::fill (lines[i].data, lines[i].data + lines[i].mask + 1, 0.0f);
        lines[i].index = 0;
        damping[i].y = 0.0f;
    }

    for (auto& d : diffusers)
    {
        std::fill (d.data, d.data + d.mask + 1, 0.0f);
        d.index = 0;
    }

    lowCut.y = highCut.y = 0.0f;
    idle = true;
    quietSamples = 0;
    fading = false;
    fadeLevel = 1.0f;
}

void Room::fadeOut (float seconds) noexcept
{
    // An idle room is already silent, so there is nothing to fade.
    if (idle)
        return;

    fading = true;
    // At 44100 Hz, 0.002 s is 88.2 samples, giving a step of about 0.0113. The max with 1 keeps
    // very short times to a one-sample fade.
    fadeStep = 1.0f / std::max (1.0f, seconds * rate);
}

void Room::processSample (float x, float& left, float& right) noexcept
{
    x = highCut.process (x - lowCut.process (x));
    early.write (x);

    float l = 0.0f, r = 0.0f;

    for (int t = 0; t < numTaps; ++t)
    {
        l += tapGains[t] * early.read (leftTaps[t] + 1);
        r += tapGains[t] * early.read (rightTaps[t] + 1);
    }

    float input = early.read (preDelay + 1);

    for (auto& d : diffusers)
    {
        // A Schroeder all-pass: w = in + g × delayed feeds the line, and the output is delayed − g
        // × w, which smears the input without colouring it.
        const float delayed = d.read (d.length);
        const float w = input + diffusion * delayed;
        d.write (w);
        input = delayed - diffusion * w;
    }
    float s[numLines];
    float sum = 0.0f;
    float magnitude = 0.0f;

    for (int i = 0; i < numLines; ++i)
    {
        // Each line's output is damped, then scaled by its feedback gain before it goes back into
        // the matrix.
        s[i] = feedback[i] * damping[i].process (lines[i].read (lines[i].length));
        sum += s[i];
        magnitude += std::abs (s[i]);
    }

    // Householder feedback: each line gets its own output minus half the sum of all four.
    for (int i = 0; i < numLines; ++i)
        lines[i].write (input + s[i] - 0.5f * sum);

    l += tailLevel * (s[0] + s[2]);
    r += tailLevel * (s[1] + s[3]);
    left = l;
    right = r;

    // A sample counts as quiet only when the filtered input, the tail and the output are all below
    // quiet.
    if (std::abs (x) < quiet && magnitude < quiet && std::abs (l) + std::abs (r) < quiet)
        ++quietSamples;
    else
        quietSamples = 0;
}

void Room::process (const float* send, float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // An idle room does no work until the first non-zero send sample, which wakes it and
        // restarts the quiet count.
        if (idle)
        {
            if (send[i] == 0.0f)
                continue;

            idle = false;
            quietSamples = 0;
        }

        float l, r;
        processSample (send[i], l, r);

        // The room keeps running while it fades, so its state stays consistent. When the level
        // reaches 0, clear() ends the fade, makes the room idle, and this sample adds nothing.
        if (fading)
        {
            l *= fadeLevel;
            r *= fadeLevel;
            fadeLevel -= fadeStep;

            if (fadeLevel <= 0.0f)
            {
                clear();
                continue;
            }
        }

        left[i] += l;
        right[i] += r;

        // Clearing after quietLimit quiet samples makes the room idle, so later silent input costs
        // nothing.
        if (quietSamples > quietLimit)
            clear();
    }
}

} // namespace RhythmInstrument
