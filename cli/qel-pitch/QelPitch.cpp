// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Runs the tuner's pitch detector (the module "Tuner.qel" installed beside the tool) over a WAV
// file, block by block as the audio callback feeds it, and prints one line per report:
//
//     qel-pitch [--mode M] [--reference HZ] [--down N] [--block N] FILE.wav
//
// Each line holds the time in seconds (the end of the block the report came in; blocks are 64
// samples unless --block says otherwise) and the frequency in Hz, 0 for silence: "0.046 82.38".
// With --mode M (a tuning mode by name, e.g. "Guitar" or "Drop D", or by number 1-9 in the
// tuner's order) a line with a pitch also holds what the tuner section shows for it: the note
// with its octave (octaves change at C), the cents from the target (the nearest semitone, or the
// assigned string) and the string number ("-" for none): "0.046 82.38 E2 -1.9 6". --reference
// sets A4 (435-445 Hz in whole hertz, as the tuner steps it; 440 by default) and --down the half
// tuning (0, 1 or 2 semitones down).
//
// 8- or 16-bit PCM files, mono or stereo (stereo is mixed down), at 8 to 192 kHz, read with the
// application's own WAV reader. Exits with 0 on success; otherwise prints one line to stderr and
// exits with 1 (2 for bad usage).

#include "audio/FxInstance.h"
#include "common/CliTool.h"
#include "audio/WaveFile.h"
#include "lib/AppInfo.h"
#include "lib/OutputFile.h"
#include "lib/TunerLib.h"
#include "lib/TunerModes.h"

#include <cstdio>
#include <iostream>
#include <optional>

using namespace K390;
using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-pitch", "usage: qel-pitch [--mode M] [--reference HZ] [--down N] [--block N] FILE.wav",
                     Tool::UsageAfterReason::yes);
constexpr double lowestRate = 8000.0, highestRate = 192000.0;
/** 64 samples: short enough that no block holds two reports, at any rate the module takes. */
constexpr int defaultBlock = 64, largestBlock = 8192;

/** The module's reports of one block, in order. */
struct Reports : Y_VstListner
{
    void CallBack (float value) override { values.push_back (value); }

    std::vector<float> values;
};

/** The reference pitch `text` holds: a whole number of hertz the tuner can be set to, written
    with or without decimals ("436", "436.0"); none for anything else ("436.5", "450"). */
std::optional<int> referencePitch (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.")
        || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.') || trimmed.length() > 12
        || trimmed.startsWithChar ('.'))
        return std::nullopt;

    if (trimmed.fromFirstOccurrenceOf (".", false, false).containsAnyOf ("123456789"))
        return std::nullopt;

    const int hz = trimmed.upToFirstOccurrenceOf (".", false, false).getIntValue();

    if (hz < TunerLib::lowestReference || hz > TunerLib::highestReference)
        return std::nullopt;

    return hz;
}

/** The whole number `text` holds, if it holds nothing else. */
std::optional<int> wholeNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 6)
        return std::nullopt;

    return trimmed.getIntValue();
}

QelJuce_Tuner_ModeBase* findMode (const TunerModeRing& modes, const juce::String& name)
{
    if (const auto number = wholeNumber (name); number && *number >= 1 && *number <= TunerModeRing::numModes)
        return &modes.getMode (*number - 1);

    return modes.find (name);
}

juce::String describe (float hz, QelJuce_Tuner_ModeBase& mode, const TunerLib& tuner)
{
    const auto cents = (float) tuner.ConvertFreqToCent (hz);
    TunerScale scale;
    TunerLib::GetScaleAndOctave (cents, scale);

    juce::String text;
    text << TunerScale::noteName (scale.note) << scale.usualOctave() << ' ';

    float target = 0.0f;

    if (mode.GetTargetCents (cents, target))
        text << juce::String::formatted ("%+.1f", cents - target);
    else
        text << '-';

    const int string = mode.Get7SegNumber (cents);
    text << ' ' << (mode.IsDrawStringNumber() && string >= 0 ? juce::String (string + 1) : juce::String ("-"));
    return text;
}
} // namespace

int main (int argc, char** argv)
{
    TunerModeRing modes;
    TunerLib tuner;
    QelJuce_Tuner_ModeBase* mode = nullptr;
    int block = defaultBlock;
    juce::String path;
    const auto args = arguments (argc, argv);

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();

        if (isVersion (arg) && args.size() == 1)
            return tool.version();

        if (isHelp (arg) && args.size() == 1)
        {
            juce::String details;
            details
                << "Prints one line per pitch report: the time in seconds and the frequency in Hz (0 for silence).\n"
                << "  --mode M        also the note and octave, the cents from the target and the string of\n"
                << "                  tuning mode M (a name such as \"Guitar\" or \"Drop D\", or its number 1-9:\n"
                << "                  Chromatic, Guitar, Bass, Drop D, Open A, Open G, Open E, Open D, DADGAD)\n"
                << "  --reference HZ  the pitch of A4 in whole hertz, 435-445 (440)\n"
                << "  --down N        the instrument is tuned N semitones down, 0-2 (0)\n"
                << "  --block N       samples per block fed to the detector, 1-" << largestBlock << " (" << defaultBlock
                << ")\n";
            return tool.help (details);
        }

        if (arg == "--mode" && hasValue)
        {
            mode = findMode (modes, args[++i]);

            if (mode == nullptr)
                return tool.badUsage ("no tuning mode \"" + args[i] + "\"");
        }
        else if (arg == "--reference" && hasValue)
        {
            const auto& text = args[++i];
            const auto hz = referencePitch (text);

            if (! hz)
                return tool.badUsage (
                    "the reference is a whole number of hertz from 435 to 445, as the tuner sets it; not " + text);

            tuner.setReference (*hz);
        }
        else if (arg == "--down" && hasValue)
        {
            const auto semitones = wholeNumber (args[++i]);

            if (! semitones || *semitones > 2)
                return tool.badUsage ("--down takes 0, 1 or 2");

            tuner.setHalfTuning ((TunerLib::TUNER_HALF_TUNING) *semitones);
        }
        else if (arg == "--block" && hasValue)
        {
            const auto n = wholeNumber (args[++i]);

            if (! n || *n < 1 || *n > largestBlock)
                return tool.badUsage ("--block takes 1 to " + juce::String (largestBlock));

            block = *n;
        }
        else if (arg.startsWith ("-") || path.isNotEmpty())
        {
            return tool.badUsage();
        }
        else
        {
            path = arg;
        }
    }

    if (path.isEmpty())
        return tool.badUsage();

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (const auto readable = checkInputFile (file); readable.failed())
        return tool.fail ("cannot read " + path + ": " + readable.getErrorMessage());

    const WaveFile reader (file);

    if (! reader.isRecognised())
        return tool.fail ("cannot read " + path + ": not a WAV file");

    // The rate first: a file at 1 Hz is refused for its rate, whatever else it holds.
    const double rate = reader.getSampleRate();

    if (! (rate >= lowestRate && rate <= highestRate))
        return tool.fail ("cannot read " + path + ": its sample rate, " + juce::String (reader.getSampleRate())
                          + " Hz, is out of range (8 to 192 kHz)");

    if (! reader.isConvertible() || reader.getNumChannels() > 2)
        return tool.fail ("cannot read " + path + ": unsupported format (" + juce::String (reader.getBitsPerSample())
                          + " bits, " + juce::String (reader.getNumChannels())
                          + " channels; 8- or 16-bit PCM, mono or stereo)");

    const auto modulePath = AppInfo::getFullPathOfDsp ("Tuner");
    FxInstance instance (modulePath);
    auto* module = FxInstance::create (&instance);

    if (module == nullptr)
        return tool.fail ("cannot load the tuner module " + modulePath);

    Reports reports;
    module->setBlockSize (block);
    module->setSampleRate ((float) rate);
    module->setListner (&reports);

    std::vector<float> leftIn ((size_t) block), rightIn ((size_t) block);
    float* const in[2] = { leftIn.data(), rightIn.data() };
    std::vector<double> left ((size_t) block), right ((size_t) block);
    double* io[2] = { left.data(), right.data() };

    for (juce::int64 position = 0; position < reader.getLength(); position += block)
    {
        const int n = (int) juce::jmin ((juce::int64) block, reader.getLength() - position);

        // A mono file gives both channels the same samples; the module takes their mean.
        reader.read (position, in, 0, n);

        for (int s = 0; s < n; ++s)
        {
            left[(size_t) s] = leftIn[(size_t) s];
            right[(size_t) s] = rightIn[(size_t) s];
        }

        reports.values.clear();
        module->processDoubleReplacing (io, io, n);
        const double seconds = (double) (position + n) / rate;

        for (const float hz : reports.values)
        {
            juce::String line = juce::String (seconds, 3) + ' ';
            line << (hz > 0.0f ? juce::String (hz, 2) : juce::String ("0"));

            if (mode != nullptr && hz > 0.0f)
                line << ' ' << describe (hz, *mode, tuner);

            std::cout << line.toStdString() << '\n';
        }
    }

    std::cout.flush();
    module->setListner (nullptr);
    FxInstance::dispose (module);
    return exitDone;
}
