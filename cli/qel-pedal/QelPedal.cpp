// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The pedal from a terminal, for scripts and for a pedal on a machine without a screen:
//
//     qel-pedal [--simulated-pedal] [--simulated-pedal-reset] [--midi-log FILE] COMMAND
//
//     info                    the pedal's firmware version and how many patches it holds
//     backup FILE             the pedal's whole memory into the patch group file FILE
//     restore FILE [--limit N]  the patches of the group file FILE into the pedal (at most N)
//     get N FILE.xmp          patch N into a single patch file
//     put N FILE.xmp          a single patch file into the pedal's patch N
//
// N is a patch number from 0 to 99, or the pedal's own name of it, A0 to J9. The runs are the
// librarian's: the same backup worker and protocol handler, so the pedal sees the same messages
// and a failure reads the same. A progress bar is drawn on stderr when it is a terminal; Ctrl+C
// cancels a run at the next patch (a restore still ends its write).
//
// FILE of backup and get is written through a temporary file beside it and renamed into place
// once the run has succeeded; something at FILE that is not a regular file (a folder, a pipe, a
// device) is refused before the pedal is touched, and left alone.
//
// Exits with 0 on success; otherwise prints one line to stderr and nothing on stdout, and exits
// with 1 (no pedal, a failed run, a file it cannot read or write, the pedal in use by Qel Tools or
// another qel-pedal) or 2 (bad usage).

#include "audio/PedalSession.h"
#include "common/CliTool.h"
#include "lib/OutputFile.h"
#include "lib/PatchFormat.h"
#include "lib/PatchSet.h"
#include "lib/YXMLDocument.h"
#include "platform/InstanceLock.h"
#include "platform/LinuxBackend.h"
#include "platform/PedalIdentity.h"
#include "sim/SimBackend.h"
#include "sim/SimMemoryFile.h"

#include <csignal>
#include <iostream>
#include <map>
#include <unistd.h>

using namespace K390::Cli;

namespace
{
constexpr Tool tool ("qel-pedal",
                     "usage: qel-pedal [--simulated-pedal] [--simulated-pedal-reset] [--midi-log FILE] "
                     "info | backup FILE | restore FILE [--limit N] | get N FILE.xmp | put N FILE.xmp",
                     Tool::UsageAfterReason::no);

constexpr const char* helpText =
    "The pedal from a terminal. Commands:\n"
    "  info                      the pedal's firmware version and how many patches it holds\n"
    "  backup FILE               the pedal's whole memory into the patch group file FILE\n"
    "  restore FILE [--limit N]  the group file's patches into the pedal, at most N of them\n"
    "  get N FILE.xmp            patch N (0 to 99, or A0 to J9 as the pedal shows it) into a file\n"
    "  put N FILE.xmp            a single patch file into the pedal's patch N\n"
    "Options:\n"
    "  --simulated-pedal         use the built-in simulated pedal (its memory is kept in\n"
    "                            $XDG_STATE_HOME/qel-tools) instead of the pedal on USB\n"
    "  --simulated-pedal-reset   with --simulated-pedal: start from its factory memory\n"
    "  --midi-log FILE           append every MIDI message to and from the pedal to FILE\n"
    "Exit status: 0 done, 1 failed (one line on stderr), 2 bad usage.\n";

/** How long to wait for the pedal's answer to the identity request of connecting: a run must not
    take that answer for the answer to its own request. */
constexpr int connectAnswerMs = 500;

/** The progress bar's width in characters, and how often it is redrawn. */
constexpr int barWidth = 40;
constexpr int pollMs = 40;

/** Set by SIGINT and SIGTERM: the run is cancelled at the next patch. */
volatile std::sig_atomic_t g_cancel = 0;

extern "C" void onCancelSignal (int) { g_cancel = 1; }

/** "0" ... "99", or the pedal's name of a patch, "A0" ... "J9"; -1 for anything else. */
int parsePatchNumber (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();

    if (t.length() == 2 && t[0] >= 'A' && t[0] <= 'J' && t[1] >= '0' && t[1] <= '9')
        return (t[0] - 'A') * 10 + (t[1] - '0');

    if (t.isNotEmpty() && t.length() <= 2 && t.containsOnly ("0123456789"))
        return t.getIntValue();

    return -1;
}

/** The progress window of a terminal: a bar on stderr when it is a terminal, nothing otherwise.
    Polls the worker as the application's progress window does, and cancels it on Ctrl+C. */
void showProgress (ProgressWindowListener& worker, const juce::String& title)
{
    const bool terminal = ::isatty (STDERR_FILENO) != 0;
    bool drawn = false;

    while (! worker.isProgressEnd())
    {
        if (g_cancel != 0)
            worker.cancelProgressWindow();

        if (terminal)
        {
            const float done = juce::jlimit (0.0f, 1.0f, worker.getCurrentPercentage());
            const int filled = juce::roundToInt (done * barWidth);
            std::cerr << "\r" << title << " [" << std::string ((size_t) filled, '#')
                      << std::string ((size_t) (barWidth - filled), '.') << "] " << juce::roundToInt (done * 100.0f)
                      << "%" << std::flush;
            drawn = true;
        }

        juce::Thread::sleep (pollMs);
    }

    if (drawn)
        std::cerr << "\r" << std::string ((size_t) (title.length() + barWidth + 8), ' ') << "\r" << std::flush;
}

/** The outcome of a run: nothing on success, else the worker's reason in one line. */
int runFailed (K390::BackupProgress& worker)
{
    // The reasons start with a line break, as they follow the error box's first sentence.
    return tool.fail (worker.getErrorText().trim().isNotEmpty() ? worker.getErrorText().trim()
                                                                : juce::String ("the run failed"));
}

struct Command
{
    juce::String name;
    juce::StringArray args;
    int limit = -1;
};

/** Runs `command`; what it has to say on success goes to `report`, for stdout. */
int runCommand (K390::PedalSession& session, const Command& command, const juce::File& cwd, juce::String& report)
{
    auto& worker = session.getWorker();
    const auto& name = command.name;

    if (name == "info")
    {
        if (! worker.startInfo())
            return runFailed (worker);

        report << "firmware " << session.getMidi().getVersion().text << "\n"
               << "patches " << worker.getPedalCount() << "\n";
        return exitDone;
    }

    if (name == "backup")
    {
        const auto file = cwd.getChildFile (command.args[0]);
        auto group = std::make_unique<K390::PatchSet>();
        group->New();
        group->name = file.getFileNameWithoutExtension();

        if (! worker.startBackup (group.get()))
            return runFailed (worker);

        juce::XmlElement root (K390::PatchFormat::groupRoot);
        group->WriteXML (&root);

        if (const auto written = K390::OutputFile::writeXml (file, root); written.failed())
            return tool.fail (file.getFullPathName() + ": " + written.getErrorMessage());

        report << worker.getResultLine() << "\n"
               << worker.getCount() << " patches written to " << file.getFullPathName() << "\n";
        return exitDone;
    }

    if (name == "restore")
    {
        const auto file = cwd.getChildFile (command.args[0]);
        auto group = std::make_unique<K390::PatchSet>();

        // The file was checked before the pedal was touched; what remains is its content.
        if (juce::String reason; ! group->readFromFile (file, &reason))
            return tool.fail (file.getFullPathName() + ": " + reason);

        // As the librarian: the group's own patches, no more than asked for.
        const int limit = command.limit >= 0 ? juce::jmin (command.limit, group->count) : group->count;

        if (! worker.startRestore (group.get(), limit))
            return runFailed (worker);

        report << worker.getResultLine() << "\n"
               << worker.getCount() << " patches restored from " << file.getFullPathName() << "\n";
        return exitDone;
    }

    const int place = parsePatchNumber (command.args[0]);
    const auto file = cwd.getChildFile (command.args[1]);
    auto group = std::make_unique<K390::PatchSet>();
    group->New();

    if (name == "get")
    {
        if (! worker.startBackupOf (group.get(), place))
            return runFailed (worker);

        juce::XmlElement root (K390::PatchFormat::patchTag);
        group->getPatch (place).ExportXML (&root);

        if (const auto written = K390::OutputFile::writeXml (file, root); written.failed())
            return tool.fail (file.getFullPathName() + ": " + written.getErrorMessage());

        report << "patch " << place << " (" << group->getPatch (place).GetName() << ") written to "
               << file.getFullPathName() << "\n";
        return exitDone;
    }

    // put
    YXMLDocument document (file);
    K390::PatchData patch;

    if (! patch.ImportXML (document.getRoot()))
        return tool.fail (file.getFullPathName() + ": not a single patch file of the P4v");

    group->getPatch (place).patch = patch.patch;

    if (! worker.startRestoreOf (group.get(), place))
        return runFailed (worker);

    report << "patch " << place << " (" << patch.GetName() << ") stored from " << file.getFullPathName() << "\n";
    return exitDone;
}

/** Faults of the simulated pedal for the tool's own tests, from QEL_SIMULATED_PEDAL_FAULT:
    "silent" (it answers nothing), "stop-after:N" (it answers N patch requests or writes, then
    falls silent), "delay:MS" (every answer comes MS milliseconds late, up to 1000) or
    "corrupt-write:N" (patch N is stored altered). Empty when the text names no fault. */
juce::String injectFaults (K390::Sim::SimPedalMidi& midi, const juce::String& fault)
{
    using Request = K390::Sim::SimPedalMidi::Request;

    if (fault == "silent")
    {
        for (int r = 0; r < K390::Sim::SimPedalMidi::numRequests; ++r)
            midi.setSilent ((Request) r, true);

        return fault;
    }

    if (fault.startsWith ("stop-after:") && fault.fromFirstOccurrenceOf (":", false, false).containsOnly ("0123456789"))
    {
        const int answers = fault.fromFirstOccurrenceOf (":", false, false).getIntValue();
        midi.setAnswerLimit (Request::onePatch, answers);
        midi.setAnswerLimit (Request::writePatch, answers);
        return fault;
    }

    if (fault.startsWith ("corrupt-write:")
        && fault.fromFirstOccurrenceOf (":", false, false).containsOnly ("0123456789"))
    {
        midi.setCorruptWriteOf (fault.fromFirstOccurrenceOf (":", false, false).getIntValue());
        return fault;
    }

    if (const auto ms = fault.fromFirstOccurrenceOf (":", false, false);
        fault.startsWith ("delay:") && ms.isNotEmpty() && ms.length() <= 4 && ms.containsOnly ("0123456789")
        && ms.getIntValue() <= 1000)
    {
        for (int r = 0; r < K390::Sim::SimPedalMidi::numRequests; ++r)
            midi.setReplyDelay ((Request) r, ms.getIntValue());

        return fault;
    }

    return {};
}
} // namespace

int main (int argc, char** argv)
{
    bool simulated = false, reset = false;
    juce::String midiLogPath;
    Command command;
    juce::StringArray positional;
    const auto args = arguments (argc, argv);

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (isHelp (arg))
            return tool.help (juce::String ("\n") + helpText);

        if (isVersion (arg))
            return tool.version();

        if (arg == "--simulated-pedal")
            simulated = true;
        else if (arg == "--simulated-pedal-reset")
            reset = true;
        else if (arg == "--midi-log")
        {
            if (++i >= args.size())
                return tool.badUsage ("--midi-log needs a file");

            midiLogPath = args[i];
        }
        else if (arg == "--limit")
        {
            if (++i >= args.size())
                return tool.badUsage ("--limit needs a number of patches from 0 to 100");

            const auto& n = args[i];

            if (n.isEmpty() || n.length() > 3 || ! n.containsOnly ("0123456789") || n.getIntValue() > 100)
                return tool.badUsage ("--limit needs a number of patches from 0 to 100, not " + n);

            command.limit = n.getIntValue();
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return tool.badUsage ("unknown option " + arg);
        else
            positional.add (arg);
    }

    if (positional.isEmpty())
        return tool.badUsage();

    command.name = positional[0];
    command.args = juce::StringArray (positional.begin() + 1, positional.size() - 1);

    const std::map<juce::String, int> arity{
        { "info", 0 }, { "backup", 1 }, { "restore", 1 }, { "get", 2 }, { "put", 2 }
    };

    if (const auto found = arity.find (command.name); found == arity.end() || found->second != command.args.size())
        return tool.badUsage();

    if (command.limit >= 0 && command.name != "restore")
        return tool.badUsage ("--limit goes with restore only");

    if (reset && ! simulated)
        return tool.badUsage ("--simulated-pedal-reset goes with --simulated-pedal");

    if ((command.name == "get" || command.name == "put") && parsePatchNumber (command.args[0]) < 0)
        return tool.badUsage ("a patch number is 0 to 99, or A0 to J9; not " + command.args[0]);

    // An empty name would stand for the working folder itself.
    if (command.args.contains (juce::String()))
        return tool.badUsage ("a file name is empty");

    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // The files are checked before the pedal is touched: a run is never wasted on a file that
    // cannot be used, and nothing but a regular file is ever replaced.
    if (command.name != "info")
    {
        const auto file = cwd.getChildFile (command.args[command.args.size() - 1]);
        const bool writes = command.name == "backup" || command.name == "get";
        const auto usable = writes ? K390::OutputFile::checkTarget (file) : K390::checkInputFile (file);

        if (usable.failed())
            return tool.fail (file.getFullPathName() + ": " + usable.getErrorMessage());
    }

    std::unique_ptr<K390::MidiLog> midiLog;

    if (midiLogPath.isNotEmpty())
    {
        midiLog = std::make_unique<K390::MidiLog> (cwd.getChildFile (midiLogPath), "qel-pedal");

        if (! midiLog->isOpen())
            return tool.badUsage ("cannot open the MIDI log '" + cwd.getChildFile (midiLogPath).getFullPathName()
                                  + "': " + midiLog->getOpenError());
    }

    // Not while Qel Tools (or another qel-pedal) talks to the pedal: the pedal would answer both.
    // Held until main() returns.
    juce::String holder, lockProblem;
    const auto instanceLock = K390::InstanceLock::take ("qel-pedal", holder, lockProblem);

    if (instanceLock == nullptr)
    {
        if (lockProblem.isNotEmpty())
            return tool.fail ("cannot make sure that Qel Tools is not using the pedal: " + lockProblem);

        if (holder == "qel-pedal")
            return tool.fail ("another qel-pedal is using the pedal");

        if (holder == "qel-tools")
            return tool.fail ("Qel Tools is using the pedal; quit it first");

        // The holder has not written its name yet, or is of another kind.
        return tool.fail ("Qel Tools or another qel-pedal is using the pedal");
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    QuietLog log;
    juce::Logger::setCurrentLogger (&log);

    int result = exitFailed;
    juce::String report;

    {
        std::unique_ptr<K390::Sim::SimPedal> pedal;
        std::unique_ptr<K390::PlatformBackend> backend;

        if (simulated)
        {
            pedal = std::make_unique<K390::Sim::SimPedal> (K390::Sim::SimPedal::AudioClock::stepped);
            backend = std::make_unique<K390::Sim::SimBackend> (*pedal);

            // What a killed run left half-written: no other process writes it while we hold the lock.
            K390::Sim::SimMemoryFile::removeStaleTemporaries (K390::Sim::SimMemoryFile::defaultLocation());

            if (const auto problem =
                    pedal->getMidi().useMemoryFile (K390::Sim::SimMemoryFile::defaultLocation(), reset);
                problem.isNotEmpty())
                tool.warn (problem);

            if (const char* fault = std::getenv ("QEL_SIMULATED_PEDAL_FAULT"))
                injectFaults (pedal->getMidi(), fault);
        }
        else
        {
            backend = std::make_unique<K390::LinuxBackend>();
        }

        backend->setMidiLog (std::move (midiLog));

        struct sigaction action = {};
        action.sa_handler = onCancelSignal;
        sigemptyset (&action.sa_mask);
        sigaction (SIGINT, &action, nullptr);
        sigaction (SIGTERM, &action, nullptr);

        const auto title = command.name;
        K390::PedalSession session (*backend, [&title] (ProgressWindowListener& w) { showProgress (w, title); });

        if (! session.connect())
            result = tool.fail (juce::String ("no pedal found (no MIDI port named \"") + PedalIdentity::productName
                                + "\"); try --simulated-pedal");
        else
        {
            for (int waited = 0; waited < connectAnswerMs && session.getMidi().getVersion().text.isEmpty(); ++waited)
                juce::Thread::sleep (1);

            result = runCommand (session, command, cwd, report);
        }

        session.disconnect();

        // The simulated pedal keeps what was stored in it.
        if (pedal != nullptr && ! pedal->getMidi().saveMemory())
            result = tool.fail ("the simulated pedal's memory could not be written to "
                                + K390::Sim::SimMemoryFile::defaultLocation().getFullPathName());
    }

    juce::Logger::setCurrentLogger (nullptr);

    // A run that failed, even at its last step, says nothing on stdout.
    if (result == exitDone)
        std::cout << report << std::flush;

    return result;
}
