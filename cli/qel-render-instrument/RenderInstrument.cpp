// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Renders the drum-and-bass instrument's kits and bass programs to WAV files, to listen to them:
//
//     qel-render-instrument FOLDER [--kit K | --program P]
//
// For each drum kit, "kit-K-Name.wav": every drum (notes 27-81) struck once in turn, a snare
// from soft to hard, then four bars of a groove. For each bass program, "bass-P-Name.wav": a
// line over the bass's range (notes 23-52), then four bars of it with the first kit's groove.
// 16-bit stereo at 44100 Hz, through the instrument installed beside the tool and the
// framework's VST2 host, as the rhythm machine plays it. Without an option, every kit and program.
// FOLDER is created when it is missing; each file is written through a temporary file beside it
// and renamed into place, something in a file's place that is not a regular file (a folder, a
// pipe, a device) is refused and left alone, and Ctrl+C or SIGTERM leaves no temporary behind.
//
// Exits with 0 on success; otherwise prints one line to stderr and exits with 1 (2 for bad usage).

#include "common/CliTool.h"
#include "lib/AppInfo.h"
#include "lib/OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-render-instrument", "usage: qel-render-instrument FOLDER [--kit K | --program P]",
                     Tool::UsageAfterReason::no);
constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr int firstKit = 128;
constexpr int drums = 10;
constexpr int bass = 1;
constexpr int beat = 26460; // 100 beats a minute

struct Event
{
    int time;
    juce::MidiMessage message;
};

juce::MidiMessage on (int channel, int note, int velocity)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

bool isLongDrum (int note)
{
    return note == 46 || note == 49 || note == 51 || (note >= 52 && note <= 59) || note == 81;
}

/** Four bars of a rock groove from `start`, with a fill and a crash. */
void addGroove (std::vector<Event>& score, int start)
{
    const int eighth = beat / 2;

    for (int step = 0; step < 32; ++step)
    {
        const int t = start + step * eighth;
        score.push_back ({ t, on (drums, step % 8 == 7 ? 46 : 42, step % 2 == 0 ? 100 : 75) });

        if (step % 8 == 0 || step % 8 == 5)
            score.push_back ({ t, on (drums, 36, 115) });
        if (step % 4 == 2)
            score.push_back ({ t, on (drums, 38, 110) });
        if (step >= 28)
            score.push_back ({ t + eighth / 2, on (drums, 48 - 3 * (step - 28), 100) });
    }

    score.push_back ({ start, on (drums, 49, 120) });
}

/** A bass line over four bars from `start`. */
void addBassLine (std::vector<Event>& score, int start)
{
    const int eighth = beat / 2;
    const int notes[] = { 28, 28, 40, 28, 31, 33, 35, 38, 33, 33, 45, 33, 36, 38, 40, 43 };

    for (int i = 0; i < 32; ++i)
    {
        const int note = notes[(i / 2) % 16];
        score.push_back ({ start + i * eighth, on (bass, note, i % 2 == 0 ? 110 : 85) });
        score.push_back ({ start + (i + 1) * eighth - 1500, juce::MidiMessage::noteOff (bass, note) });
    }
}

std::vector<Event> kitScore()
{
    std::vector<Event> score;
    int t = 0;

    for (int note = 27; note <= 81; ++note)
    {
        score.push_back ({ t, on (drums, note, 110) });
        t += isLongDrum (note) ? 2 * beat : beat;
    }

    for (int velocity = 20; velocity <= 127; velocity += 15)
    {
        score.push_back ({ t, on (drums, 38, velocity) });
        t += beat / 2;
    }

    addGroove (score, t + beat);
    return score;
}

std::vector<Event> bassScore()
{
    std::vector<Event> score;
    int t = 0;

    for (int note : { 23, 28, 31, 33, 35, 38, 40, 43, 45, 47, 50, 52 })
    {
        score.push_back ({ t, on (bass, note, 100) });
        score.push_back ({ t + beat - 4000, juce::MidiMessage::noteOff (bass, note) });
        t += beat;
    }

    addBassLine (score, t + beat);
    addGroove (score, t + beat);
    return score;
}

/** Plays `score` through a new instance with parameters `choices` chosen; writes `file`. */
juce::String render (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& type,
                     std::vector<Event> score, std::initializer_list<int> choices, const juce::File& file)
{
    juce::String error;
    auto instrument = formats.createPluginInstance (type, rate, block, error);

    if (instrument == nullptr)
        return "cannot create the instrument: " + error;

    instrument->prepareToPlay (rate, block);

    for (int index : choices)
        instrument->getParameters()[index]->setValue (0.0f);

    std::stable_sort (score.begin(), score.end(), [] (const Event& a, const Event& b) { return a.time < b.time; });
    const int length = score.back().time + 6 * beat;

    K390::OutputFile output (file);

    if (output.getStatus().failed())
        return file.getFullPathName() + ": " + output.getStatus().getErrorMessage();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (auto stream = output.getTemporary().createOutputStream())
    {
        writer.reset (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));

        if (writer != nullptr)
            stream.release();
    }

    // The framework's writer does not keep the reason of a failed write: it is asked of the disk.
    auto writeFailed = [&output, &file]
    {
        const auto reason = output.describeWriteFailure();
        return file.getFullPathName() + ": cannot be written" + (reason.isEmpty() ? "" : ": " + reason);
    };

    if (writer == nullptr)
        return writeFailed();

    juce::AudioBuffer<float> buffer (2, block);
    size_t next = 0;

    for (int start = 0; start < length; start += block)
    {
        juce::MidiBuffer midi;

        for (; next < score.size() && score[next].time < start + block; ++next)
            midi.addEvent (score[next].message, score[next].time - start);

        instrument->processBlock (buffer, midi);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, block))
            return writeFailed();
    }

    // The header with the final sizes is written by flush().
    if (! writer->flush())
        return writeFailed();

    writer.reset();
    instrument->releaseResources();

    if (const auto committed = output.commit(); committed.failed())
        return file.getFullPathName() + ": " + committed.getErrorMessage();

    return {};
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = arguments (argc, argv);

    if (args.contains ("--version"))
        return tool.version();

    if (args.contains ("--help") || args.contains ("-h"))
        return tool.help ("Writes kit-K-Name.wav (every drum, then a groove) and bass-P-Name.wav (a bass line\n"
                          "with drums) for every kit and bass program, or only the one asked for.\n");

    int kit = -1, program = -1;
    juce::String folderArgument;

    for (int i = 0; i < args.size(); ++i)
    {
        if ((args[i] == "--kit" || args[i] == "--program") && i + 1 < args.size()
            && args[i + 1].containsOnly ("0123456789") && args[i + 1].isNotEmpty())
        {
            (args[i] == "--kit" ? kit : program) = args[i + 1].getIntValue();
            ++i;
        }
        else if (! args[i].startsWith ("-") && folderArgument.isEmpty())
        {
            folderArgument = args[i];
        }
        else
        {
            return tool.badUsage();
        }
    }

    if (folderArgument.isEmpty() || (kit >= 0 && program >= 0))
        return tool.badUsage();

    juce::ScopedJuceInitialiser_GUI juce;
    QuietLog quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const auto plugin = juce::File (AppInfo::getResourcePath()).getChildFile ("rhythmmachine.so");

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> types;

    for (int i = 0; i < formats.getNumFormats(); ++i)
        if (formats.getFormat (i)->getName() == "VST")
            formats.getFormat (i)->findAllTypesForFile (types, plugin.getFullPathName());

    int result = exitDone;

    if (types.isEmpty())
        result = tool.fail ("cannot load the instrument " + plugin.getFullPathName());

    std::unique_ptr<juce::AudioPluginInstance> probe;

    if (result == exitDone)
    {
        juce::String error;
        probe = formats.createPluginInstance (*types[0], rate, block, error);

        if (probe == nullptr)
            result = tool.fail ("cannot create the instrument: " + error);
    }

    const int kits = probe != nullptr ? probe->getParameters().size() - firstKit : 0;
    int programs = 0;

    while (probe != nullptr && programs < firstKit && probe->getParameters()[programs]->getName (64).isNotEmpty())
        ++programs;

    if (result == exitDone && (kit >= kits || program >= programs))
        result = tool.fail (kit >= kits
                                ? "no kit " + juce::String (kit) + " (0-" + juce::String (kits - 1) + ")"
                                : "no program " + juce::String (program) + " (0-" + juce::String (programs - 1) + ")");

    const auto folder = argumentFile (folderArgument);

    if (result == exitDone)
    {
        if (const auto usable = K390::OutputFile::checkFolder (folder); usable.failed())
            result = tool.fail (folder.getFullPathName() + ": " + usable.getErrorMessage());
        else if (const auto created = folder.createDirectory(); created.failed())
            result = tool.fail (folder.getFullPathName() + ": cannot be created: " + created.getErrorMessage());
    }

    K390::OutputFile::removeTemporariesOnSignal();

    auto fileName = [] (const char* kind, int number, juce::String name)
    { return juce::String (kind) + "-" + juce::String (number) + "-" + name.removeCharacters (" ") + ".wav"; };

    for (int k = 0; result == exitDone && k < kits; ++k)
    {
        if ((kit >= 0 && k != kit) || program >= 0)
            continue;

        const auto file = folder.getChildFile (fileName ("kit", k, probe->getParameters()[firstKit + k]->getName (64)));
        const auto problem = render (formats, *types[0], kitScore(), { firstKit + k }, file);

        if (problem.isNotEmpty())
            result = tool.fail (problem);
        else
            std::cout << file.getFullPathName() << std::endl;
    }

    for (int p = 0; result == exitDone && p < programs; ++p)
    {
        if ((program >= 0 && p != program) || kit >= 0)
            continue;

        const auto file = folder.getChildFile (fileName ("bass", p, probe->getParameters()[p]->getName (64)));
        const auto problem = render (formats, *types[0], bassScore(), { p }, file);

        if (problem.isNotEmpty())
            result = tool.fail (problem);
        else
            std::cout << file.getFullPathName() << std::endl;
    }

    probe.reset();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
