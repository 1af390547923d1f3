// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The take's waveform on the recorder panel:
//   - ready: from a region being added (update()) until its envelope is there, for a take of
//     MINUTES minutes (the goal: under 200 ms for 10 minutes), and the envelope's memory;
//   - drawing: the waveform view brought up to date and painted once per frame, in
//     milliseconds and as a fraction of the jam section's 4 ms per frame.
//
//     qel-bench-waveform [MINUTES] [FRAMES]
//
// The take is written to a temporary folder first and read into memory as a recorder's region
// is (not counted). Software rendering into an image, as the X11 peer does.

#include "audio/TakeStatus.h"
#include "audio/WaveFile.h"
#include "audio/WavStreamWriter.h"
#include "gui/recorder/TakeWaveformView.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
constexpr double frameGoalMs = 4.0;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

int main (int argc, char** argv)
{
    const int minutes = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 10;
    const int frames = argc > 2 ? juce::jmax (10, atoi (argv[2])) : 500;
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::createTempFile ("qel-bench-waveform");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Audio.wav");
    const juce::int64 total = (juce::int64) minutes * 60 * 44100;

    {
        constexpr int block = 4096;
        std::vector<float> left (block), right (block);
        const float* channels[2] = { left.data(), right.data() };
        K390::WavStreamWriter out (file);

        for (juce::int64 at = 0; at < total; at += block)
        {
            const int n = (int) juce::jmin ((juce::int64) block, total - at);

            for (int i = 0; i < n; ++i)
            {
                const double t = (double) (at + i) / 44100.0;
                const float envelope = (float) (0.5 + 0.45 * std::sin (t * 0.7));
                left[(size_t) i] = envelope * (float) std::sin (t * 2.0 * 3.14159 * 220.0);
                right[(size_t) i] = 0.8f * left[(size_t) i];
            }

            out.writeFrames (at, channels, 0, n);
        }

        out.finish();
    }

    K390::TakeStatus take;
    auto region = std::make_unique<K390::OneRecord> (0u, (juce::uint32) total, "Audio.wav");
    region->reader = std::make_unique<K390::WaveFile> (file);

    if (! region->canPlay())
    {
        std::fprintf (stderr, "qel-bench-waveform: cannot read the take written to %s\n",
                      file.getFullPathName().toRawUTF8());
        return 1;
    }

    take.addRegion (std::move (region), nullptr);

    std::printf ("Take waveform, %d minutes of 16-bit stereo audio\n", minutes);

    // Ready: the worker's envelope, measured from the request.
    std::vector<double> ready;

    for (int round = 0; round < 5; ++round)
    {
        K390::TakeWaveform waveform;
        const auto start = nowMs();
        waveform.update (take);

        while (! waveform.isComplete())
            juce::Thread::sleep (1);

        ready.push_back (nowMs() - start);

        if (round == 0)
            std::printf ("envelope memory            %9zu bytes (%.1f KB per minute)\n", waveform.getMemoryUsed(),
                         (double) waveform.getMemoryUsed() / 1024.0 / minutes);
    }

    std::sort (ready.begin(), ready.end());
    std::printf ("ready after a region added %9.1f ms median, %.1f ms worst of %zu (goal: 200 ms for 10 min)\n",
                 ready[ready.size() / 2], ready.back(), ready.size());

    // Drawing: the view over the locate slider's size, the range a little past the take.
    K390::TakeWaveformView view;
    view.setBounds (0, 0, 212, 18);
    view.update (take, total + total / 8, 9);

    while (! view.getWaveform().isComplete())
        juce::Thread::sleep (1);

    juce::Image image (juce::Image::ARGB, 212, 18, true, juce::SoftwareImageType());
    std::vector<double> drawn;

    for (int f = 0; f < frames; ++f)
    {
        const auto start = nowMs();
        view.update (take, total + total / 8 + (f % 2), 9); // a range that moves, so the columns are recomputed
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        drawn.push_back (nowMs() - start);
    }

    std::sort (drawn.begin(), drawn.end());
    const double median = drawn[drawn.size() / 2];
    std::printf ("update and paint per frame %9.3f ms median, %.3f ms 99th percentile, %.3f ms max\n", median,
                 drawn[drawn.size() * 99 / 100], drawn.back());
    std::printf ("share of the jam's frame   %9.1f %% of %.0f ms (median)\n", 100.0 * median / frameGoalMs,
                 frameGoalMs);

    folder.deleteRecursively();
    return 0;
}
