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
#include "lib/AppInfo.h"
#include "lib/OutputFile.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
constexpr const char* usage = "usage: qel-stretch IN.wav OUT.wav --speed S   (S: playback rate, 0.5 to 1.0)";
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

/** The logger the engine writes to: quiet, its last line kept for the error message. */
class LastLine : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override { last = message; }
    juce::String last;
};

int fail (const juce::String& message)
{
    std::cerr << "qel-stretch: " << message.toStdString() << std::endl;
    return 1;
}

int badUsage (const juce::String& message = {})
{
    std::cerr << (message.isEmpty() ? juce::String (usage) : "qel-stretch: " + message).toStdString() << std::endl;
    return 2;
}

juce::File argumentFile (const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

int stretch (const juce::File& in, const juce::File& out, double speed)
{
    if (const auto readable = K390::checkInputFile (in); readable.failed())
        return fail (in.getFullPathName() + ": " + readable.getErrorMessage());

    if (const auto writable = K390::OutputFile::checkTarget (out); writable.failed())
        return fail (out.getFullPathName() + ": " + writable.getErrorMessage());

    const K390::WaveFile reader (in, false);

    if (! reader.isRecognised())
        return fail (in.getFullPathName() + ": not a WAV file");

    if (const int rate = reader.getSampleRate();
        rate < K390::WavFormat::minConvertibleRate || rate > K390::WavFormat::maxConvertibleRate)
        return fail (in.getFullPathName() + ": its sample rate, " + juce::String (rate) + " Hz, is out of range ("
                     + juce::String (K390::WavFormat::minConvertibleRate) + " to "
                     + juce::String (K390::WavFormat::maxConvertibleRate) + " Hz)");

    if (! reader.isConvertible() || reader.getNumChannels() > 2)
        return fail (in.getFullPathName() + ": unsupported format (" + juce::String (reader.getBitsPerSample())
                     + " bits, " + juce::String (reader.getNumChannels())
                     + " channels; 8- or 16-bit PCM, mono or stereo)");

    const LoaderScope loaderScope;
    K390::SpeedStage stage (nullptr);

    if (speed < normal && ! stage.isAvailable())
        return fail ("the time stretch module was not found: "
                     + AppInfo::getFullPathOfDsp (K390::SpeedStage::moduleName));

    const int rate = reader.getSampleRate();
    K390::OutputFile output (out);

    if (output.getStatus().failed())
        return fail (out.getFullPathName() + ": " + output.getStatus().getErrorMessage());

    auto writer = std::make_unique<K390::WaveFile> (output.getTemporary(), rate, reader.getNumChannels());

    // The reason of a failed write, which the WAV writer does not keep, is asked of the disk.
    auto writeFailed = [&output, &out]
    {
        const auto reason = output.describeWriteFailure();
        return fail (out.getFullPathName() + ": cannot be written" + (reason.isEmpty() ? "" : ": " + reason));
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
        return fail (out.getFullPathName() + ": " + committed.getErrorMessage());

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray positional;
    juce::String speedText;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (juce::CharPointer_UTF8 (argv[i]));

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage << "\n"
                      << "Plays IN through the time stretch module as a slowed recorder does and writes the result\n"
                      << "to OUT (16-bit, IN's sample rate and channels), slower but at the same pitch.\n"
                      << "  --speed S   playback rate from 0.5 (half speed) to 1.0 (normal); 0.75 plays three\n"
                      << "              quarters as fast\n";
            return 0;
        }

        if (arg == "--speed" && i + 1 < argc)
            speedText = juce::CharPointer_UTF8 (argv[++i]);
        else if (arg.startsWith ("--speed="))
            speedText = arg.fromFirstOccurrenceOf ("=", false, false);
        else if (arg.startsWith ("-") && arg.length() > 1)
            return badUsage ("unknown option " + arg);
        else
            positional.add (arg);
    }

    if (positional.size() != 2 || speedText.isEmpty())
        return badUsage();

    // An empty name would stand for the working folder itself.
    if (positional[0].isEmpty() || positional[1].isEmpty())
        return badUsage ("IN and OUT need a file name each");

    const auto trimmed = speedText.trim();

    if (! trimmed.containsOnly ("0123456789.") || trimmed.isEmpty())
        return badUsage ("--speed needs a number from 0.5 to 1.0, not " + speedText);

    const double speed = trimmed.getDoubleValue();

    if (speed < slowest || speed > normal)
        return badUsage ("--speed needs a number from 0.5 to 1.0, not " + speedText);

    const auto in = argumentFile (positional[0]);
    const auto out = argumentFile (positional[1]);

    if (in == out || (out.exists() && out.getLinkedTarget() == in.getLinkedTarget()))
        return badUsage ("OUT must be another file than IN");

    LastLine log;
    juce::Logger::setCurrentLogger (&log);
    K390::OutputFile::removeTemporariesOnSignal();
    const int result = stretch (in, out, speed);
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
