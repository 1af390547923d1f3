// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Renders a rhythm song to a WAV file through the rhythm machine and its instrument, offline:
//
//     qel-render-song SONG OUT.wav [--bars N] [--tempo BPM] [--key K] [--instrument FILE]
//
// SONG is a song file or the name of a song in the library (the user's song folder, then the
// installed presets). The output is 16-bit, 44.1 kHz stereo: the song's full length once by
// default, or N bars with the song repeating. --tempo sets the tempo (40-250), --key the key
// ("G", "F#") or a transposition in semitones (-6..6), --instrument another VST2 instrument.
// OUT is written through a temporary file beside it and renamed into place at the end; something
// at OUT that is not a regular file (a folder, a pipe, a device) is refused and left alone, and the
// temporary is removed when the render fails or is stopped by Ctrl+C or SIGTERM.
// Exits with 0 on success; otherwise prints one line to stderr and exits with 1 (2 for bad usage).

#include "audio/DspLoader.h"
#include "audio/SongRenderer.h"
#include "audio/Synchronizer.h"
#include "common/CliTool.h"
#include "lib/OutputFile.h"

#include <juce_events/juce_events.h>

using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-render-song",
                     "usage: qel-render-song SONG OUT.wav [--bars N] [--tempo BPM] [--key K] [--instrument FILE]",
                     Tool::UsageAfterReason::yes);

constexpr const char* help =
    "\n"
    "Renders a rhythm song offline through the rhythm machine to a 16-bit 44.1 kHz stereo WAV file.\n"
    "\n"
    "  SONG               a song file, or the name of a song in the library\n"
    "  OUT.wav            the file to write\n"
    "  --bars N           render N bars, the song repeating (default: the whole song once)\n"
    "  --tempo BPM        play at BPM beats per minute (40-250)\n"
    "  --key K            play in key K (C, C#, ... B) or transpose by K semitones (-6..6)\n"
    "  --instrument FILE  use another VST2 instrument\n"
    "  --help             show this text\n";

bool positiveNumber (const juce::String& text, int low, int high, int& out)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 6)
        return false;

    out = text.getIntValue();
    return out >= low && out <= high;
}

/** Renders `song` into a temporary file beside `output` that takes its place at the end. An
    error text, or an empty text on success. */
juce::String render (const juce::File& song, const juce::File& output, const K390::SongRenderer::Options& options)
{
    K390::OutputFile::removeTemporariesOnSignal();
    K390::OutputFile file (output);

    if (file.getStatus().failed())
        return output.getFullPathName() + ": " + file.getStatus().getErrorMessage();

    // The renderer writes "." + name + ".part" beside the file it is given and renames it over
    // that file when done: both names are this run's own.
    const auto temporary = file.getTemporary();
    file.removeAlso (temporary.getSiblingFile ("." + temporary.getFileName() + ".part"));

    auto error = K390::SongRenderer::render (song, temporary, options);

    if (error.isEmpty())
    {
        const auto committed = file.commit();
        return committed.wasOk() ? juce::String() : output.getFullPathName() + ": " + committed.getErrorMessage();
    }

    // A failed write names the temporary file: the user knows only OUT, and the disk says why.
    if (error.contains (temporary.getFullPathName()))
    {
        error = error.replace (temporary.getFullPathName(), output.getFullPathName());

        if (const auto reason = file.describeWriteFailure(); reason.isNotEmpty())
            error << ": " << reason;
    }

    return error;
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = arguments (argc, argv);

    // Only the long form: "-h" is taken for a song's name.
    if (args.contains ("--help"))
        return tool.help (help);

    if (args.contains ("--version"))
        return tool.version();

    juce::StringArray positional;
    K390::SongRenderer::Options options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];

        if (! a.startsWith ("--"))
        {
            positional.add (a);
            continue;
        }

        if (i + 1 >= args.size())
            return tool.badUsage (a + " needs a value");

        const auto value = args[++i];

        if (a == "--bars")
        {
            if (! positiveNumber (value, 1, 10000, options.bars))
                return tool.badUsage ("--bars takes a number of bars from 1 to 10000");
        }
        else if (a == "--tempo")
        {
            if (! positiveNumber (value, 40, 250, options.tempo))
                return tool.badUsage ("--tempo takes beats per minute from 40 to 250");
        }
        else if (a == "--key")
        {
            if (! K390::SongRenderer::parseKey (value, 0).has_value())
                return tool.badUsage ("--key takes a key name (C ... B) or semitones from -6 to 6");

            options.key = value;
        }
        else if (a == "--instrument")
        {
            options.instrument = argumentFile (value);
        }
        else
        {
            return tool.badUsage ("unknown option " + a);
        }
    }

    if (positional.size() != 2)
        return tool.badUsage ("give a song and an output file");

    // An empty name would stand for the working folder itself.
    if (positional[0].isEmpty() || positional[1].isEmpty())
        return tool.badUsage ("the song and the output file need a name each");

    juce::ScopedJuceInitialiser_GUI juce;
    QuietLog log;
    juce::Logger::setCurrentLogger (&log);

    const auto song = K390::SongRenderer::findSong (positional[0]);
    const auto output = argumentFile (positional[1]);
    juce::String error;

    if (! song.existsAsFile())
        error = "no song " + positional[0];
    else if (const auto readable = K390::checkInputFile (song); readable.failed())
        error = song.getFullPathName() + ": " + readable.getErrorMessage();
    else if (const auto instrument =
                 options.instrument != juce::File() ? K390::checkInputFile (options.instrument) : juce::Result::ok();
             instrument.failed())
        error = "the instrument " + options.instrument.getFullPathName() + ": " + instrument.getErrorMessage();
    else if (const auto writable = K390::OutputFile::checkTarget (output); writable.failed())
        error = output.getFullPathName() + ": " + writable.getErrorMessage();
    else
        error = render (song, output, options);

    // The module loader's thread may still be scanning when a render fails early.
    K390::DspLoader::deleteInstance();
    juce::Logger::setCurrentLogger (nullptr);
    K390::Synchronizer::deleteInstance();

    return error.isEmpty() ? exitDone : tool.fail (error);
}
