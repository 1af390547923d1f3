// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "CommandLine.h"

#include "lib/UiScale.h"

#include <algorithm>

namespace K390
{

// Turns the argument list into a CommandLineOptions in one pass and supplies the matching help
// text. An option that takes a value consumes the next argument. The first bad argument sets error
// and stops the scan, so later arguments are never read. Two pairing rules are checked after the
// scan, and only while no error is set: --show requires --screenshot, and --simulated-pedal-reset
// requires --simulated-pedal. Because these checks run last, the order of the arguments doesn't
// matter to them.
CommandLineOptions parseCommandLine (const juce::StringArray& args)
{
    CommandLineOptions options;
    // screenshotSection already holds "editor" by default, so this flag is the only record that
    // --show was actually given.
    bool showGiven = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--midi-log")
        {
            // A missing or empty value is rejected. For example, with "--midi-log" as the last of
            // three arguments, i + 1 equals 3, which is the size.
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
            {
                options.error = "--midi-log needs a file name";
                break;
            }

            // The pre-increment skips the consumed file name, so the loop does not read it as an
            // option.
            options.midiLogFile = args[++i];
        }
        else if (arg == "--screenshot")
        {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
            {
                options.error = "--screenshot needs a file name";
                break;
            }

            options.screenshotFile = args[++i];
        }
        else if (arg == "--show")
        {
            // A missing value becomes an empty string. It matches no entry of screenshotSections,
            // so it fails the lookup instead of reading past the end.
            const auto section = i + 1 < args.size() ? args[i + 1] : juce::String();

            if (std::find (std::begin (screenshotSections), std::end (screenshotSections), section) ==
                std::end (screenshotSections))
            {
                options.error = "--show needs a section: editor, search, librarian, tuner, download, jam, "
                                "restore-preview, compare, strobe or hint";
                break;
            }

            options.screenshotSection = section;
            showGiven = true;
            // Skips the section name, which was read without advancing i.
            ++i;
        }
        else if (arg == "--scale")
        {
            // The value is only validated here. The text is kept as given, not the parsed number.
            const auto value = i + 1 < args.size() ? args[i + 1] : juce::String();

            if (! UiScale::parse (value).has_value())
            {
                options.error = UiScale::optionError (value);
                break;
            }

            options.scale = value;
            ++i;
        }
        else if (arg == "--simulated-pedal")
            options.simulatedPedal = true;
        else if (arg == "--demo-jam")
            options.demoJam = true;
        else if (arg == "--demo-jam-record")
            options.demoJam = options.demoRecord = true;
        else if (arg == "--simulated-pedal-reset")
            options.simulatedPedalReset = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
        else
        {
            // Any other argument is an error, including a bare value such as a stray file name.
            options.error = "unknown option '" + arg + "' (try --help)";
            break;
        }
    }

    // "--show jam --screenshot out.png" and "--screenshot out.png --show jam" both pass, since
    // this runs after every argument is read.
    if (options.error.isEmpty() && showGiven && options.screenshotFile.isEmpty())
        options.error = "--show goes with --screenshot";

    if (options.error.isEmpty() && options.simulatedPedalReset && ! options.simulatedPedal)
        options.error = "--simulated-pedal-reset goes with --simulated-pedal";

    return options;
}

// The sections listed under --show here, the error text in parseCommandLine and screenshotSections
// name the same ten sections.
juce::String getHelpText()
{
    return "Usage: qel-tools [OPTION]...\n"
           "Qel Tools: editor, librarian and jam partner for the P4v multi-effects pedal.\n"
           "\n"
           "  --simulated-pedal   run against the built-in simulated pedal instead of USB devices;\n"
           "                      it keeps its patch memory in ~/.local/state/qel-tools/\n"
           "  --simulated-pedal-reset\n"
           "                      with --simulated-pedal: start it with its factory memory\n"
           "  --midi-log FILE     append every MIDI message to and from the pedal to FILE\n"
           "  --screenshot FILE   start, write the main window (menu bar included) to the PNG\n"
           "                      FILE once it is painted, and quit\n"
           "  --show SECTION      with --screenshot: the section in view: editor (default),\n"
           "                      search, librarian, tuner, download, jam, restore-preview\n"
           "                      (the librarian with a restore's preview), compare (the\n"
           "                      editor with knobs turned away from the stored patch) or\n"
           "                      strobe (the tuner with its strobe view) or hint (the\n"
           "                      first start's hint over the jam)\n"
           "  --scale F           draw the window F times as large (1 to 4, e.g. 2 on a 4K\n"
           "                      screen); without it: the saved setting, then $QEL_SCALE,\n"
           "                      $GDK_SCALE, then the display's own scale\n"
           "  --demo-jam          open a jam at once: a rhythm machine playing, and two\n"
           "                      recorders ready to record\n"
           "  --demo-jam-record   for testing: as --demo-jam, with the first recorder of the\n"
           "                      saved Tool Set recording at once (as if Rec were pressed)\n"
           "  --version           print the version and exit\n"
           "  -h, --help          print this help and exit\n";
}

} // namespace K390
