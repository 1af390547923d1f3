#include "CommandLine.h"

namespace K390
{

CommandLineOptions parseCommandLine (const juce::StringArray& args)
{
    CommandLineOptions options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--midi-log")
        {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
            {
                options.error = "--midi-log needs a file name";
                break;
            }

            options.midiLogFile = args[++i];
        }
        else if (arg == "--simulated-pedal")
            options.simulatedPedal = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
        else
        {
            options.error = "unknown option '" + arg + "' (try --help)";
            break;
        }
    }

    return options;
}

juce::String getHelpText()
{
    return "Usage: qel-tools [OPTION]...\n"
           "Qel Tools: editor, librarian and jam partner for the P4v multi-effects pedal.\n"
           "\n"
           "  --simulated-pedal   run against the built-in simulated pedal instead of USB devices\n"
           "  --midi-log FILE     append every MIDI message to and from the pedal to FILE\n"
           "  --version           print the version and exit\n"
           "  -h, --help          print this help and exit\n";
}

} // namespace K390
