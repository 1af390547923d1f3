// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Slows an audio file (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3) down without lowering its pitch, so
// that a solo can be learnt at a playable speed, and transposes it independently of the speed:
//
//     qel-stretch IN OUT.wav --speed S [--semitones N] [--cents C]
//
// S is the playback rate, from 0.5 (half speed, a recorder's slowest) to 1.0 (normal); N moves the
// pitch by whole semitones (-12 to 12) and C by cents (-50 to 50). The file is played through the
// time stretch module as a slowed or transposed recorder plays its take, and written as 16-bit PCM
// WAV at the input's rate and channel count (more than two channels mixed down to two). The
// module's delay is taken out: the output starts with the input's first sample and lasts the
// input's length divided by S.
//
// IN is never overwritten. OUT is written through a temporary file beside it, renamed into place
// at the end; something at OUT that is not a regular file (a folder, a pipe, a device) is refused
// and left alone, and the temporary is removed when the run fails or is stopped by Ctrl+C or
// SIGTERM.
//
// Exits with 0 on success; otherwise prints one line to stderr and exits with 1 (a file it cannot
// read, convert or write) or 2 (bad usage).

#include "audio/AudioFileImport.h"
#include "audio/DspLoader.h"
#include "audio/SpeedStage.h"
#include "audio/WavStreamWriter.h"
#include "vst/StretchRate.h"
#include "common/CliTool.h"
#include "lib/AppInfo.h"
#include "lib/OutputFile.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-stretch",
                     "usage: qel-stretch IN OUT.wav --speed S [--semitones N] [--cents C]   (S: playback rate, "
                     "0.5 to 1.0; N: -12 to 12; C: -50 to 50)",
                     Tool::UsageAfterReason::no);
constexpr double slowest = 0.5;
constexpr double normal = 1.0;
constexpr int blockSize = 512;
constexpr int maxSemitones = 12;
constexpr int maxCents = 50;

/** The input's samples in memory, read as a recorder reads its take: mono or stereo. */
class Source
{
public:
    Source (std::vector<float> interleaved, const K390::AudioSourceInfo& info)
        : channels (juce::jmin (info.channels, 2)),
          frames (info.frames)
    {
        if (info.channels > 2)
        {
            samples.resize ((size_t) frames * 2);
            K390::AudioFileImport::mixToStereo (interleaved.data(), info.channels, samples.data(), (int) frames);
        }
        else
        {
            samples = std::move (interleaved);
        }
    }

    int getNumChannels() const noexcept { return channels; }
    juce::int64 getLength() const noexcept { return frames; }

    /** Frames position ... position + count - 1 into out[0] and out[1] from `offset` (a mono
        input on both). */
    void read (juce::int64 position, float* const* out, int offset, int count) const noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const auto frame = (size_t) (position + i) * (size_t) channels;
            out[0][offset + i] = samples[frame];
            out[1][offset + i] = samples[frame + (size_t) (channels - 1)];
        }
    }

private:
    int channels;
    juce::int64 frames;
    std::vector<float> samples;
};

/** Keeps the module loader from outliving main(). */
struct LoaderScope
{
    ~LoaderScope() { K390::DspLoader::deleteInstance(); }
};

int stretch (const juce::File& in, const juce::File& out, double speed, int cents)
{
    if (const auto readable = K390::checkInputFile (in); readable.failed())
        return tool.fail (in.getFullPathName() + ": " + readable.getErrorMessage());

    if (const auto writable = K390::OutputFile::checkTarget (out); writable.failed())
        return tool.fail (out.getFullPathName() + ": " + writable.getErrorMessage());

    // Any audio file libsndfile reads; more than two channels are mixed down to two.
    std::vector<float> decoded;
    K390::AudioSourceInfo info;

    if (const auto read = K390::AudioFileImport::readWhole (in, decoded, info); read.failed())
        return tool.fail (in.getFullPathName() + ": " + read.getErrorMessage());

    const Source reader (std::move (decoded), info);

    const LoaderScope loaderScope;
    K390::SpeedStage stage (nullptr);

    if ((speed < normal || cents != 0) && ! stage.isAvailable())
        return tool.fail ("the time stretch module was not found: "
                          + AppInfo::getFullPathOfDsp (K390::SpeedStage::moduleName));

    const int rate = info.sampleRate;
    K390::OutputFile output (out);

    if (output.getStatus().failed())
        return tool.fail (out.getFullPathName() + ": " + output.getStatus().getErrorMessage());

    auto writer = std::make_unique<K390::WavStreamWriter> (output.getTemporary(), rate, reader.getNumChannels());

    // The reason of a failed write, which the WAV writer does not keep, is asked of the disk.
    auto writeFailed = [&output, &out]
    {
        const auto reason = output.describeWriteFailure();
        return tool.fail (out.getFullPathName() + ": cannot be written" + (reason.isEmpty() ? "" : ": " + reason));
    };

    if (! writer->isRecognised())
        return writeFailed();

    std::vector<float> left (blockSize), right (blockSize);
    float* channels[2] = { left.data(), right.data() };
    const auto length = reader.getLength();
    juce::int64 written = 0;

    auto writeBlock = [&] (int n)
    {
        if (! writer->writeFrames (written, channels, 0, n))
            return false;

        written += n;
        return true;
    };

    if (speed >= normal && cents == 0)
    {
        // At normal speed a recorder plays its take as it is.
        for (juce::int64 position = 0; position < length; position += blockSize)
        {
            const int n = (int) juce::jmin ((juce::int64) blockSize, length - position);
            reader.read (position, channels, 0, n);

            if (! writeBlock (n))
                return writeFailed();
        }
    }
    else
    {
        stage.prepare (rate, blockSize);
        stage.setOutput (speed >= normal ? 1.0f : (float) (1.0 + std::log2 (speed)));
        stage.setPitch (cents);
        stage.reset();

        // The module's output lags what it reads by its delay: the first that many samples are
        // dropped, so that the output starts with the input's first sample, and the input is
        // followed by silence until the output is the input's length at the new speed.
        const auto target = (juce::int64) std::llround ((double) length / StretchRate::ratio (stage.getOutput()));
        auto skip = (juce::int64) stage.getDelay();
        juce::int64 position = 0;

        while (written < target)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);

            if (position < length)
                reader.read (position, channels, 0, (int) juce::jmin ((juce::int64) blockSize, length - position));

            position += stage.process (channels, 0, blockSize);
            const int dropped = (int) juce::jmin (skip, (juce::int64) blockSize);
            skip -= dropped;
            const int n = (int) juce::jmin ((juce::int64) (blockSize - dropped), target - written);

            if (n <= 0)
                continue;

            if (dropped > 0)
                for (auto* ch : channels)
                    std::copy (ch + dropped, ch + dropped + n, ch);

            if (! writeBlock (n))
                return writeFailed();
        }
    }

    if (! writer->finish())
        return writeFailed();

    writer.reset(); // closed before the file takes OUT's place

    if (const auto committed = output.commit(); committed.failed())
        return tool.fail (out.getFullPathName() + ": " + committed.getErrorMessage());

    return exitDone;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray positional;
    juce::String speedText, semitonesText, centsText;
    const auto args = arguments (argc, argv);

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (isVersion (arg))
            return tool.version();

        if (isHelp (arg))
            return tool.help (
                "Plays IN (WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3) through the time stretch module as a\n"
                "slowed recorder does and writes the result to OUT (16-bit WAV, IN's sample rate and\n"
                "channels, more than two mixed down to two), slower but at the same pitch.\n"
                "  --speed S       playback rate from 0.5 (half speed) to 1.0 (normal); 0.75 plays three\n"
                "                  quarters as fast\n"
                "  --semitones N   transposes by N semitones, -12 to 12, whatever the speed (0 by default)\n"
                "  --cents C       transposes by C cents more, -50 to 50 (0 by default)\n");

        if (arg == "--speed" && i + 1 < args.size())
            speedText = args[++i];
        else if (arg.startsWith ("--speed="))
            speedText = arg.fromFirstOccurrenceOf ("=", false, false);
        else if (arg == "--semitones" && i + 1 < args.size())
            semitonesText = args[++i];
        else if (arg.startsWith ("--semitones="))
            semitonesText = arg.fromFirstOccurrenceOf ("=", false, false);
        else if (arg == "--cents" && i + 1 < args.size())
            centsText = args[++i];
        else if (arg.startsWith ("--cents="))
            centsText = arg.fromFirstOccurrenceOf ("=", false, false);
        else if (arg.startsWith ("-") && arg.length() > 1)
            return tool.badUsage ("unknown option " + arg);
        else
            positional.add (arg);
    }

    if (positional.size() != 2 || speedText.isEmpty())
        return tool.badUsage();

    // An empty name would stand for the working folder itself.
    if (positional[0].isEmpty() || positional[1].isEmpty())
        return tool.badUsage ("IN and OUT need a file name each");

    const auto trimmed = speedText.trim();

    if (! trimmed.containsOnly ("0123456789.") || trimmed.isEmpty())
        return tool.badUsage ("--speed needs a number from 0.5 to 1.0, not " + speedText);

    const double speed = trimmed.getDoubleValue();

    if (speed < slowest || speed > normal)
        return tool.badUsage ("--speed needs a number from 0.5 to 1.0, not " + speedText);

    // A whole number within +-limit, or nothing (0).
    auto wholeNumber = [] (const juce::String& text, int limit, int& value)
    {
        const auto t = text.trim();

        if (t.isEmpty())
            return text.isEmpty();

        const auto digits = t.startsWithChar ('-') || t.startsWithChar ('+') ? t.substring (1) : t;

        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 4)
            return false;

        value = t.getIntValue();
        return value >= -limit && value <= limit;
    };

    int semitones = 0, cents = 0;

    if (! wholeNumber (semitonesText, maxSemitones, semitones))
        return tool.badUsage ("--semitones needs a whole number from -12 to 12, not " + semitonesText);

    if (! wholeNumber (centsText, maxCents, cents))
        return tool.badUsage ("--cents needs a whole number from -50 to 50, not " + centsText);

    const auto in = argumentFile (positional[0]);
    const auto out = argumentFile (positional[1]);

    if (in == out || (out.exists() && out.getLinkedTarget() == in.getLinkedTarget()))
        return tool.badUsage ("OUT must be another file than IN");

    QuietLog log;
    juce::Logger::setCurrentLogger (&log);
    K390::OutputFile::removeTemporariesOnSignal();
    const int result = stretch (in, out, speed, 100 * semitones + cents);
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
