#include "CommandLine.h"

namespace K390
{

CommandLineOptions parseCommandLine (const juce::StringArray& args)
{
    CommandLineOptions options;

    for (const auto& arg : args)
    {
        if (arg == "--simulated-pedal")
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
           "  --version           print the version and exit\n"
           "  -h, --help          print this help and exit\n";
}

} // namespace K390
