// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Bringing your own music in: a 5-minute file decoded and converted into a take (AudioFileImport)
// for each kind of source, as a multiple of real time (goal: at least 50), and the tempo analysis
// of 5 minutes of a drum pattern (TempoAnalysis; goal: under 2 s).
//
//     qel-bench-import [MINUTES]
//
// The sources (a drum-and-bass-like pattern at 126 BPM) are written into a temporary folder first.

#include "audio/AudioFileImport.h"
#include "audio/TempoAnalysis.h"

#include <sndfile.h>

#include <cmath>
#include <ctime>
#include <cstdio>
#include <vector>

namespace
{
/** A kick on every beat, a snare on 2 and 4 and a bass line at `bpm`, as float samples. */
float groove (juce::int64 frame, int rate, double bpm)
{
    const double t = (double) frame / rate;
    const double beat = t * bpm / 60.0;
    const double inBeat = (beat - std::floor (beat)) * 60.0 / bpm;
    const auto n = (long) std::floor (beat);
    double v = 0.6 * std::exp (-inBeat * 30.0) * std::sin (2.0 * M_PI * 55.0 * inBeat);

    if (n % 2 == 1)
        v += 0.3 * std::exp (-inBeat * 40.0) * std::sin ((double) (frame * 7919 % 10007));

    v += 0.2 * std::sin (2.0 * M_PI * (n % 4 < 2 ? 82.4 : 110.0) * t);
    return (float) v;
}

bool writeSource (const juce::File& file, int format, int rate, int channels, juce::int64 frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (f == nullptr)
        return false;

    std::vector<float> block (4096 * (size_t) channels);

    for (juce::int64 start = 0; start < frames; start += 4096)
    {
        const auto n = std::min<juce::int64> (4096, frames - start);

        for (juce::int64 i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[(size_t) (i * channels + c)] = groove (start + i, rate, 126.0);

        sf_writef_float (f, block.data(), n);
    }

    return sf_close (f) == 0;
}
} // namespace

int main (int argc, char** argv)
{
    const int minutes = argc > 1 ? std::max (1, atoi (argv[1])) : 5;
    const double seconds = minutes * 60.0;
    const auto folder = juce::File::createTempFile ("qel-bench-import");
    folder.createDirectory();

    const struct
    {
        const char* name;
        const char* file;
        int format;
        int rate;
        int channels;
    } sources[] = {
        { "WAV 16-bit 44.1 kHz", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2 },
        { "WAV 24-bit 48 kHz", "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2 },
        { "FLAC 16-bit 44.1 kHz", "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2 },
        { "FLAC 24-bit 96 kHz", "d.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 2 },
        { "Ogg Vorbis 44.1 kHz", "e.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2 },
        { "Opus 48 kHz", "f.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2 },
        { "MP3 44.1 kHz", "g.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2 },
        { "MP3 48 kHz", "h.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 2 },
    };

    std::printf ("Import of %d minutes into a take (decode, convert, dither, write); goal: 50 x real time\n", minutes);
    std::printf ("%-24s %10s %14s %12s\n", "source", "seconds", "x real time", "CPU seconds");

    for (const auto& s : sources)
    {
        const auto source = folder.getChildFile (s.file);

        if (! writeSource (source, s.format, s.rate, s.channels, (juce::int64) (seconds * s.rate)))
        {
            std::printf ("%-24s %10s\n", s.name, "not written");
            continue;
        }

        const auto take = folder.getChildFile ("Audio.wav");
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = std::clock();
        const auto result = K390::AudioFileImport::convert (source, take);
        const double elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        const double cpu = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;

        if (result.failed())
            std::printf ("%-24s failed: %s\n", s.name, result.getErrorMessage().toRawUTF8());
        else
            std::printf ("%-24s %10.2f %14.1f %12.2f\n", s.name, elapsed, seconds / elapsed, cpu);

        take.deleteFile();
        source.deleteFile();
    }

    // The tempo of the same groove, mono at 44.1 kHz.
    std::vector<float> mono ((size_t) (seconds * 44100));

    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = groove ((juce::int64) i, 44100, 126.0);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto cpuStart = std::clock();
    const auto tempo = K390::TempoAnalysis::analyse (mono.data(), mono.size(), 44100.0);
    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const double cpu = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf ("\nTempo analysis of %d minutes (goal: under 2 s): %.2f s (CPU %.2f s), %.2f BPM found (126 played), "
                 "%zu beats\n",
                 minutes, elapsed, cpu, tempo.bpm, tempo.beats.size());

    folder.deleteRecursively();
    return 0;
}
