// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// How fast recordings reach the disk: the streaming writer (blocks queued as the audio thread
// queues them, written by the "wav streaming thread") and the direct writer used by merging and
// conversion, in MB/s and as a multiple of real time for one stereo track.
//
//     qel-bench-wav [SECONDS]
//
// Writes SECONDS of audio (default 120) each way into a temporary folder.

#include "audio/WaveFile.h"
#include "audio/WavStreamWriter.h"

#include <cstdio>
#include <thread>
#include <vector>

int main (int argc, char** argv)
{
    const int seconds = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 120;
    const auto folder = juce::File::createTempFile ("qel-bench-wav");
    folder.createDirectory();

    constexpr int block = 256;
    const juce::int64 total = (juce::int64) seconds * 44100;
    std::vector<float> left (block), right (block);

    for (int i = 0; i < block; ++i)
        left[(size_t) i] = right[(size_t) i] = 0.5f * std::sin ((float) i * 0.1f);

    const float* channels[2] = { left.data(), right.data() };
    const double megabytes = (double) total * 4.0 / (1024.0 * 1024.0);

    std::printf ("WAV writing, %d s of 16-bit stereo audio (%.1f MB)\n", seconds, megabytes);
    std::printf ("%-22s %10s %14s %10s\n", "", "MB/s", "x real time", "dropped");

    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::int64 dropped = 0;

        {
            K390::WavStreamWriter out (folder.getChildFile ("streamed.wav"));
            out.startStreaming();

            // As fast as the writer takes it: a block whenever the FIFO has room.
            for (juce::int64 position = 0; position < total; position += block)
            {
                while (out._getUnrecordedSize() > K390::WavStreamWriter::defaultFifoFrames - 2 * block)
                    std::this_thread::yield();

                out.processRec (position, 0, channels, block);
            }

            out.recFlush();
            dropped = out.getDroppedFrames();
        }

        const double elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        std::printf ("%-22s %10.1f %14.1f %10lld\n", "streamed (FIFO)", megabytes / elapsed, seconds / elapsed,
                     (long long) dropped);
    }

    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        {
            K390::WavStreamWriter out (folder.getChildFile ("direct.wav"));

            for (juce::int64 position = 0; position < total; position += block)
                out.writeFrames (position, channels, 0, block);

            out.finish();
        }

        const double elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        std::printf ("%-22s %10.1f %14.1f %10s\n", "direct", megabytes / elapsed, seconds / elapsed, "-");
    }

    folder.deleteRecursively();
    return 0;
}
