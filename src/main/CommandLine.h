#pragma once

#include <juce_core/juce_core.h>

namespace K390
{

/** What the command line asks of the application. */
struct CommandLineOptions
{
    bool simulatedPedal = false;
    bool help = false;
    bool version = false;

    /** "--midi-log FILE": where the MIDI monitor appends its lines (empty: no monitor). */
    juce::String midiLogFile;

    /** Set when the command line cannot be used; a one-line message. */
    juce::String error;
};

/** Reads the arguments (without the program name). */
CommandLineOptions parseCommandLine (const juce::StringArray& args);

/** The text printed for --help. */
juce::String getHelpText();

} // namespace K390
