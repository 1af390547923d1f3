// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The tempo of an audio file as a recorder finds it for a take, and its beats:
//
//     qel-tempo [--beats] FILE
//
// FILE is any audio file the recorders import (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3), mixed to
// one channel and analysed by TempoAnalysis. Prints the tempo in beats per minute with two
// decimals; with --beats, then one beat time a line, in seconds with three decimals.
// Exits with 0 on success; otherwise prints one line to stderr and exits with 1 (a file it cannot
// read, or without a steady beat) or 2 (bad usage).

#include "audio/AudioFileImport.h"
#include "audio/TempoAnalysis.h"
#include "common/CliTool.h"
#include "lib/OutputFile.h"

#include <cstdio>
#include <string>

using namespace K390;
using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-tempo", "usage: qel-tempo [--beats] FILE", Tool::UsageAfterReason::yes);
} // namespace

int main (int argc, char** argv)
{
    const auto args = arguments (argc, argv);
    bool beats = false;
    juce::String path;

    for (const auto& arg : args)
    {
        if (isVersion (arg) && args.size() == 1)
            return tool.version();

        if (isHelp (arg) && args.size() == 1)
            return tool.help ("Prints the tempo of an audio file (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3) in beats per\n"
                              "minute, as a recorder finds it for a take.\n"
                              "  --beats   then one beat time a line, in seconds from the start (3 decimals)\n");

        if (arg == "--beats" && ! beats)
            beats = true;
        else if (arg.startsWith ("-") && arg.length() > 1)
            return tool.badUsage ("unknown option " + arg);
        else if (path.isEmpty() && arg.isNotEmpty())
            path = arg;
        else
            return tool.badUsage();
    }

    if (path.isEmpty())
        return tool.badUsage();

    const auto file = argumentFile (path);

    if (const auto input = checkInputFile (file); input.failed())
        return tool.fail (file.getFullPathName() + ": " + input.getErrorMessage());

    std::vector<float> samples;
    AudioSourceInfo info;

    if (const auto read = AudioFileImport::readWhole (file, samples, info); read.failed())
        return tool.fail (file.getFullPathName() + ": " + read.getErrorMessage());

    // One channel: the mean of them all.
    const auto channels = (size_t) info.channels;
    std::vector<float> mono ((size_t) info.frames);

    for (size_t i = 0; i < mono.size(); ++i)
    {
        float sum = 0.0f;

        for (size_t c = 0; c < channels; ++c)
            sum += samples[i * channels + c];

        mono[i] = sum / (float) channels;
    }

    samples = {};
    const auto result = TempoAnalysis::analyse (mono.data(), mono.size(), info.sampleRate);

    if (! result.found())
        return tool.fail (file.getFullPathName() + ": no steady beat found");

    std::string text = juce::String::formatted ("%.2f", result.bpm).toStdString() + "\n";

    if (beats)
        for (const auto t : result.beats)
            text += juce::String::formatted ("%.3f", t).toStdString() + "\n";

    std::fputs (text.c_str(), stdout);
    return std::fflush (stdout) == 0 ? exitDone : tool.fail ("the output cannot be written");
}
