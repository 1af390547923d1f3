// Slows a WAV file down without lowering its pitch, so that a solo can be learnt at a playable
// speed:
//
//     qel-stretch IN.wav OUT.wav --speed S
//
// S is the playback rate, from 0.5 (half speed, a recorder's slowest) to 1.0 (normal). The file is
// played through the time stretch module exactly as a slowed recorder plays its take, and written
// as 16-bit PCM at the input's rate and channel count. IN is never overwritten. OUT is written
// through a temporary file beside it, renamed into place at the end; something at OUT that is not
// a regular file (a folder, a pipe, a device) is refused and left alone, and the temporary is
// removed when the run fails or is stopped by Ctrl+C or SIGTERM.
//
// Exits with 0 on success; otherwise prints one line to stderr and exits with 1 (a file it cannot
// read, convert or write) or 2 (bad usage).

#include "audio/DspLoader.h"
#include "audio/SpeedStage.h"
#include "audio/WavFormat.h"
#include "audio/WaveFile.h"
#include "common/CliTool.h"
#include "lib/AppInfo.h"
#include "lib/OutputFile.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-stretch", "usage: qel-stretch IN.wav OUT.wav --speed S   (S: playback rate, 0.5 to 1.0)",
                     Tool::UsageAfterReason::no);
constexpr double slowest = 0.5;
constexpr double normal = 1.0;
constexpr int blockSize = 512;

/** After the source, the module still sounds what its delay line holds. */
constexpr double tailSeconds = 0.15;

/** Keeps the module loader from outliving main(). */
struct LoaderScope
{
    ~LoaderScope() { K390::DspLoader::deleteInstance(); }
};

int stretch (const juce::File& in, const juce::File& out, double speed)
{
    if (const auto readable = K390::checkInputFile (in); readable.failed())
        return tool.fail (in.getFullPathName() + ": " + readable.getErrorMessage());

    if (const auto writable = K390::OutputFile::checkTarget (out); writable.failed())
        return tool.fail (out.getFullPathName() + ": " + writable.getErrorMessage());

    const K390::WaveFile reader (in, false);

    if (! reader.isRecognised())
        return tool.fail (in.getFullPathName() + ": not a WAV file");

    if (const int rate = reader.getSampleRate();
        rate < K390::WavFormat::minConvertibleRate || rate > K390::WavFormat::maxConvertibleRate)
        return tool.fail (in.getFullPathName() + ": its sample rate, " + juce::String (rate) + " Hz, is out of range ("
                          + juce::String (K390::WavFormat::minConvertibleRate) + " to "
                          + juce::String (K390::WavFormat::maxConvertibleRate) + " Hz)");

    if (! reader.isConvertible() || reader.getNumChannels() > 2)
        return tool.fail (in.getFullPathName() + ": unsupported format (" + juce::String (reader.getBitsPerSample())
                          + " bits, " + juce::String (reader.getNumChannels())
                          + " channels; 8- or 16-bit PCM, mono or stereo)");

    const LoaderScope loaderScope;
    K390::SpeedStage stage (nullptr);

    if (speed < normal && ! stage.isAvailable())
        return tool.fail ("the time stretch module was not found: "
                          + AppInfo::getFullPathOfDsp (K390::SpeedStage::moduleName));

    const int rate = reader.getSampleRate();
    K390::OutputFile output (out);

    if (output.getStatus().failed())
        return tool.fail (out.getFullPathName() + ": " + output.getStatus().getErrorMessage());

    auto writer = std::make_unique<K390::WaveFile> (output.getTemporary(), rate, reader.getNumChannels());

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

    if (speed >= normal)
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
        stage.setOutput ((float) (1.0 + std::log2 (speed)));
        stage.reset();

        const auto tail = (juce::int64) std::ceil (tailSeconds * rate);
        juce::int64 position = 0, afterEnd = 0;

        while (afterEnd < tail)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            reader.read (position, channels, 0, blockSize);
            position += stage.process (channels, 0, blockSize);

            if (! writeBlock (blockSize))
                return writeFailed();

            if (position >= length)
                afterEnd += blockSize;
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
    juce::String speedText;
    const auto args = arguments (argc, argv);

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (isHelp (arg))
            return tool.help (
                "Plays IN through the time stretch module as a slowed recorder does and writes the result\n"
                "to OUT (16-bit, IN's sample rate and channels), slower but at the same pitch.\n"
                "  --speed S   playback rate from 0.5 (half speed) to 1.0 (normal); 0.75 plays three\n"
                "              quarters as fast\n");

        if (arg == "--speed" && i + 1 < args.size())
            speedText = args[++i];
        else if (arg.startsWith ("--speed="))
            speedText = arg.fromFirstOccurrenceOf ("=", false, false);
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

    const auto in = argumentFile (positional[0]);
    const auto out = argumentFile (positional[1]);

    if (in == out || (out.exists() && out.getLinkedTarget() == in.getLinkedTarget()))
        return tool.badUsage ("OUT must be another file than IN");

    QuietLog log;
    juce::Logger::setCurrentLogger (&log);
    K390::OutputFile::removeTemporariesOnSignal();
    const int result = stretch (in, out, speed);
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
