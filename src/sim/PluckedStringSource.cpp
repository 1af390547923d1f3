// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PluckedStringSource.h"

namespace K390::Sim
{

PluckedStringSource::PluckedStringSource (double rate, juce::int64 seed)
    : sampleRate (rate),
      random (seed),
      pitches { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 },
      samplesPerPluck ((int) (rate * 1.5))
{
    voices.resize (maxVoices);

    for (auto& v : voices)
        v.line.assign ((size_t) (rate / lowestPitch) + 1, 0.0f);
}

void PluckedStringSource::setPitches (const std::vector<double>& hz)
{
    pitches = hz;
    nextString = 0;
    untilNextPluck = 0;
}

void PluckedStringSource::setPluckInterval (double seconds)
{
    samplesPerPluck = juce::jmax (1, (int) (seconds * sampleRate));
}

void PluckedStringSource::setLevel (float newLevel) { level = juce::jlimit (0.0f, 1.0f, newLevel); }

void PluckedStringSource::pluck (double hz)
{
    if (hz < lowestPitch)
        return;

    // The delay line of one period, filled with a burst of noise; its length sets the pitch (the
    // averaging filter in the loop adds half a sample to the period).
    auto& v = voices[nextVoice];
    nextVoice = (nextVoice + 1) % voices.size();

    v.length = juce::jlimit ((size_t) 2, v.line.size(), (size_t) juce::roundToInt (sampleRate / hz - 0.5));
    v.position = 0;
    v.last = 0.0f;

    for (size_t i = 0; i < v.length; ++i)
        v.line[i] = level * (random.nextFloat() * 2.0f - 1.0f);
}

void PluckedStringSource::render (float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        if (! pitches.empty() && --untilNextPluck <= 0)
        {
            pluck (pitches[nextString]);
            nextString = (nextString + 1) % pitches.size();
            untilNextPluck = samplesPerPluck;
        }

        float sample = 0.0f;

        for (auto& v : voices)
        {
            if (v.length == 0)
                continue;

            const float current = v.line[v.position];
            sample += current;

            // Averaging neighbours low-passes the loop: higher harmonics die first, as on a string.
            v.line[v.position] = 0.996f * 0.5f * (current + v.last);
            v.last = current;
            v.position = (v.position + 1) % v.length;
        }

        out[i] = sample;
    }
}

} // namespace K390::Sim
