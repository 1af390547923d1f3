// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Tool Sets from a terminal, on the engine the application uses:
//
//     qel-toolset list [--demos]       the user's Tool Sets (or the demo Tool Sets), one name a line
//     qel-toolset export NAME OUT.yts  the Tool Set NAME as a package
//     qel-toolset import FILE.yts|FILE.yrp [--overwrite | --rename NEW]
//     qel-toolset mixdown NAME OUT.wav  the Tool Set NAME's jam rendered as the window's Mix Down does
//     qel-toolset add-take NAME RECORDER FILE  an audio file as the take of recorder RECORDER (from 1)
//
// Like the application it makes the user folders from the presets when they are missing. Import
// writes the user folders, so it (and export, which reads a Tool Set the application may be saving)
// is refused while Qel Tools runs. A name that is taken is overwritten with --overwrite, imported
// under NEW with --rename, and refused otherwise. A mixdown draws a progress bar on stderr when it
// is a terminal and is cancelled by Ctrl+C, leaving no file. A signal removes what a run has half
// made (Temporaries), and each run that takes the lock sweeps what a killed one left behind. Exits
// with 0 on success, 1 with one line on stderr when it failed, 2 for bad usage.
//
// Each subcommand is one entry of the table in main(); the usage line and --help are made from it.

#include "common/CliTool.h"
#include "audio/DspLoader.h"
#include "audio/ToolSetTake.h"
#include "audio/ToolSetMixdown.h"
#include "lib/AppInfo.h"
#include "lib/AppSetting.h"
#include "lib/DemoToolSets.h"
#include "lib/OutputFile.h"
#include "lib/SongManager.h"
#include "lib/Temporaries.h"
#include "lib/ToolSetPackage.h"
#include "lib/YXMLDocument.h"
#include "platform/DesktopTrash.h"
#include "platform/InstanceLock.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>

#include <unistd.h>

using namespace K390;
using namespace K390::Cli;
namespace Pkg = ToolSetPackage;

namespace
{
/** One subcommand: its name, its arguments as the usage line shows them, a line of help, and the
    run, which gets the arguments after the name. */
struct Subcommand
{
    const char* name;
    const char* arguments;
    const char* help;
    int (*run) (const Tool& tool, const juce::StringArray& args);
};

/** Answers the import's questions from the command line's options. */
class OptionQuestions : public Pkg::Questions
{
public:
    OptionQuestions (bool overwriteTaken, const juce::String& newName)
        : overwriteAll (overwriteTaken),
          renameTo (newName)
    {
    }

    Answer askOverwrite (const juce::File& target, const juce::String&) override
    {
        if (overwriteAll)
            return overwrite;

        if (renameTo.isNotEmpty())
            return rename;

        refusal = target.getFullPathName() + " already exists (use --overwrite, or --rename NEW)";
        return cancel;
    }

    bool chooseName (const juce::File& proposal, juce::File& chosen) override
    {
        chosen = proposal.getSiblingFile (renameTo + ".xml");

        if (chosen.exists())
        {
            refusal = chosen.getFullPathName() + " already exists as well";
            return false;
        }

        return true;
    }

    /** Why the import was refused, when a question was answered with Cancel. */
    juce::String refusal;

private:
    bool overwriteAll;
    juce::String renameTo;
};

/** Holds the user's lock while the tool reads or writes the user folders; null (after the error
    line) when Qel Tools or another tool holds it. */
std::unique_ptr<InstanceLock::Held> lockUserFolders (const Tool& tool, int& status)
{
    juce::String holder, problem;
    auto held = InstanceLock::take ("qel-toolset", holder, problem);

    if (held == nullptr)
        status = tool.fail (problem.isNotEmpty()    ? "cannot make sure that Qel Tools is not running: " + problem
                            : holder == "qel-tools" ? juce::String ("Qel Tools is running; quit it first")
                                                    : "Qel Tools or another tool is using the user folders");
    else
    {
        // An import a kill interrupted is finished first (its staged copies are temporaries the
        // sweep would take), then what a killed run left behind goes (no other run can be at
        // work now).
        DesktopTrash trash (DesktopTrash::homeTrashFolder());
        Pkg::recoverInterruptedImports (Pkg::Folders::user(), &trash);
        Temporaries::sweepOwnFolders();
    }

    return held;
}

/** Takes the user's lock (kept in `lock`) and answers the folder of the Tool Set `name`; nothing,
    after the error line (its status in `status`), when the lock is held elsewhere or there is no
    such Tool Set. */
juce::File lockedToolSet (const Tool& tool, const juce::String& name, std::unique_ptr<InstanceLock::Held>& lock,
                          int& status)
{
    lock = lockUserFolders (tool, status);

    if (lock == nullptr)
        return {};

    const auto folder = Pkg::Folders::user().toolSets.getChildFile (name);

    if (! Project::documentOf (folder).existsAsFile())
    {
        status = tool.fail (Project::documentOf (folder).getFullPathName() + ": no such Tool Set");
        return {};
    }

    return folder;
}

/** The names of `documents` without their extension, one a line on stdout. */
void printNames (const juce::Array<juce::File>& documents)
{
    std::string lines;

    for (const auto& d : documents)
        lines += d.getFileNameWithoutExtension().toStdString() + "\n";

    std::cout << lines << std::flush;
}

int runList (const Tool& tool, const juce::StringArray& args)
{
    const bool demos = args.size() == 1 && args[0] == "--demos";

    if (args.size() > 1 || (args.size() == 1 && ! demos))
        return tool.badUsage();

    const auto folders = Pkg::Folders::user();

    if (demos)
    {
        printNames (DemoToolSets::find());
        return exitDone;
    }

    juce::Array<juce::File> documents;

    for (const auto& entry : juce::RangedDirectoryIterator (folders.toolSets, false, "*.xml", juce::File::findFiles))
        documents.add (entry.getFile());

    documents.sort();
    printNames (documents);
    return exitDone;
}

int runExport (const Tool& tool, const juce::StringArray& args)
{
    if (args.size() != 2)
        return tool.badUsage();

    if (! Project::isPlainFileName (args[0]))
        return tool.badUsage ("\"" + args[0] + "\" is not a Tool Set name");

    int status = exitDone;
    const auto lock = lockUserFolders (tool, status);

    if (lock == nullptr)
        return status;

    const auto folders = Pkg::Folders::user();
    Pkg::ExportSource source;
    source.folder = folders.toolSets.getChildFile (args[0]);
    const auto document = Project::documentOf (source.folder);

    YXMLDocument xml (document);

    if (! document.existsAsFile() || ! source.project.ReadXML (xml.getRoot()))
        return tool.fail (document.getFullPathName() + ": not a Tool Set document this version can read");

    // The rhythm machine's song as the Tool Set saved it.
    Song rhythmSong;

    if (source.project.SongFile.size() > 0)
    {
        YXMLDocument songXml (source.folder.getChildFile (source.project.SongFile[0]));

        if (rhythmSong.ReadXML (songXml.getRoot()))
            source.rhythmSong = &rhythmSong;
    }

    SongManager songs;
    songs.initFrom (folders.songs);
    source.songs = &songs.getList();

    const auto target = argumentFile (args[1]);
    const auto result = Pkg::exportPackage (source, folders.rhythm, target);

    if (result.outcome == Pkg::Outcome::noToolSetFolder)
        return tool.fail (source.folder.getFullPathName() + ": the Tool Set has no folder");

    if (! result.ok())
        return tool.fail (result.error);

    std::cout << target.getFullPathName() << std::endl;
    return exitDone;
}

int runImport (const Tool& tool, const juce::StringArray& args)
{
    if (args.isEmpty() || args.size() > 3)
        return tool.badUsage();

    bool overwrite = false;
    juce::String rename;

    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--overwrite" && ! overwrite)
            overwrite = true;
        else if (args[i] == "--rename" && i + 1 < args.size() && rename.isEmpty())
            rename = args[++i];
        else
            return tool.badUsage();
    }

    if (overwrite && rename.isNotEmpty())
        return tool.badUsage ("--overwrite and --rename exclude each other");

    if (args.contains ("--rename") && ! Project::isPlainFileName (rename + ".xml"))
        return tool.badUsage ("\"" + rename + "\" cannot name a file");

    const auto package = argumentFile (args[0]);
    const auto extension = package.getFileExtension().toLowerCase();
    Pkg::Kind kind;

    if (extension == juce::String (".") + Pkg::toolSetExtension)
        kind = Pkg::Kind::toolSet;
    else if (extension == juce::String (".") + Pkg::rhythmExtension)
        kind = Pkg::Kind::rhythm;
    else
        return tool.badUsage ("a package ends with .yts (a Tool Set) or .yrp (songs)");

    int status = exitDone;
    const auto lock = lockUserFolders (tool, status);

    if (lock == nullptr)
        return status;

    OptionQuestions questions (overwrite, rename);
    DesktopTrash trash (DesktopTrash::homeTrashFolder());
    const auto result = Pkg::importPackage (package, kind, Pkg::Folders::user(), questions, &trash);

    if (result.outcome == Pkg::Outcome::cancelled)
        return tool.fail (questions.refusal);

    if (! result.ok())
        return tool.fail (result.error.isNotEmpty() ? result.error : package.getFullPathName() + ": not imported");

    std::cout << result.imported.getFullPathName() << std::endl;
    return exitDone;
}

/** Set by SIGINT and SIGTERM during a mixdown: the render stops after the block under way. */
std::atomic<bool> g_cancelMixdown{ false };

extern "C" void onMixdownSignal (int) { g_cancelMixdown.store (true); }

/** The saved settings (the defaults without a readable settings file). */
AppSetting savedSettings()
{
    AppSetting settings;
    const auto file = AppSetting::getSettingFile();

    if (file.existsAsFile())
    {
        YXMLDocument xml (file);

        if (xml.getRoot() != nullptr)
            settings.ReadXML (xml.getRoot());
    }

    return settings;
}

int runMixdown (const Tool& tool, const juce::StringArray& args)
{
    if (args.size() != 2)
        return tool.badUsage();

    if (! Project::isPlainFileName (args[0]))
        return tool.badUsage ("\"" + args[0] + "\" is not a Tool Set name");

    const auto target = argumentFile (args[1]);

    if (const auto writable = MixDown::checkOutput (target); writable.failed())
        return tool.fail (writable.getErrorMessage());

    int status = exitDone;
    std::unique_ptr<InstanceLock::Held> lock;
    const auto folder = lockedToolSet (tool, args[0], lock, status);

    if (folder == juce::File())
        return status;

    // The instrument is made on the message thread; no display is needed.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    // The master level and the block size the application would mix down with.
    const auto settings = savedSettings();
    ToolSetMixdown::Options options;
    options.masterLevel = (float) juce::jlimit (0, 100, settings.MasterLv) / 100.0f;

    if (settings.BufferSize >= 32 && settings.BufferSize <= 4096)
        options.blockSize = settings.BufferSize;

    const bool terminal = ::isatty (STDERR_FILENO) != 0;
    constexpr int barWidth = 40;
    int lastFilled = -1;

    const auto drawBar = [&] (juce::int64 written, juce::int64 total)
    {
        if (! terminal || total <= 0)
            return;

        const int filled = (int) (written * barWidth / total);

        if (filled == lastFilled)
            return;

        lastFilled = filled;
        std::cerr << "\rmixdown [" << std::string ((size_t) filled, '#')
                  << std::string ((size_t) (barWidth - filled), '.') << "] " << (int) (written * 100 / total) << "%"
                  << std::flush;
    };

    // Ctrl+C and SIGTERM end the render between blocks (its temporary goes with it); SIGHUP, as
    // before and after the render, removes the temporaries at once.
    g_cancelMixdown.store (false);
    struct sigaction cancelAction = {}, previousInt = {}, previousTerm = {};
    cancelAction.sa_handler = onMixdownSignal;
    sigemptyset (&cancelAction.sa_mask);
    ::sigaction (SIGINT, &cancelAction, &previousInt);
    ::sigaction (SIGTERM, &cancelAction, &previousTerm);
    const auto outcome = ToolSetMixdown::render (folder, target, g_cancelMixdown, drawBar, options);
    ::sigaction (SIGINT, &previousInt, nullptr);
    ::sigaction (SIGTERM, &previousTerm, nullptr);

    // The module host the render loaded its instruments and modules through goes with the runtime.
    DspLoader::deleteInstance();

    if (lastFilled >= 0)
        std::cerr << "\r" << std::string ((size_t) barWidth + 16, ' ') << "\r" << std::flush;

    if (outcome.status == MixDown::Outcome::cancelled)
        return tool.fail ("cancelled; " + target.getFullPathName() + " was not written");

    if (! outcome.wasWritten())
        return tool.fail (outcome.error.isNotEmpty() ? outcome.error : target.getFullPathName() + ": not written");

    std::cout << target.getFullPathName() << std::endl;
    return exitDone;
}

int runAddTake (const Tool& tool, const juce::StringArray& args)
{
    if (args.size() != 3)
        return tool.badUsage();

    if (! Project::isPlainFileName (args[0]))
        return tool.badUsage ("\"" + args[0] + "\" is not a Tool Set name");

    const auto recorder = args[1].getIntValue();

    if (! args[1].containsOnly ("0123456789") || recorder < 1 || recorder > ToolSetTake::maxRecorders)
        return tool.badUsage ("RECORDER is a number from 1 to " + juce::String (ToolSetTake::maxRecorders));

    const auto source = argumentFile (args[2]);

    if (const auto input = checkInputFile (source); input.failed())
        return tool.fail (source.getFullPathName() + ": " + input.getErrorMessage());

    int status = exitDone;
    std::unique_ptr<InstanceLock::Held> lock;
    const auto folder = lockedToolSet (tool, args[0], lock, status);

    if (folder == juce::File())
        return status;

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::File take;
    const auto added = ToolSetTake::add (folder, recorder, source, take);

    if (added.failed())
        return tool.fail (added.getErrorMessage());

    std::cout << take.getFullPathName() << std::endl;
    return exitDone;
}

const Subcommand subcommands[] = {
    { "list", "list [--demos]", "the user's Tool Sets (with --demos: the demo Tool Sets), one name a line", runList },
    { "export", "export NAME OUT.yts", "writes the Tool Set NAME with its song and patterns as a package", runExport },
    { "import", "import FILE.yts|FILE.yrp [--overwrite | --rename NEW]",
      "imports a Tool Set or rhythm package; a name already taken is overwritten, imported as NEW, or refused",
      runImport },
    { "mixdown", "mixdown NAME OUT.wav",
      "renders the Tool Set NAME's jam (rhythm machine and recorders) into a WAV file, as the Mix Down command does",
      runMixdown },
    { "add-take", "add-take NAME RECORDER FILE",
      "makes an audio file (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3) the take of recorder RECORDER (from 1) of the "
      "Tool Set NAME, adding recorders up to it",
      runAddTake },
};

/** "usage: qel-toolset A | B | C", from the table. */
const std::string& usageLine()
{
    static const std::string line = []
    {
        std::string s = "usage: qel-toolset";
        const char* separator = " ";

        for (const auto& c : subcommands)
        {
            s += separator;
            s += c.arguments;
            separator = " | ";
        }

        return s;
    }();

    return line;
}
} // namespace

int main (int argc, char** argv)
{
    const Tool tool ("qel-toolset", usageLine().c_str(), Tool::UsageAfterReason::yes);
    auto args = arguments (argc, argv);
    const auto command = args[0];

    if (isVersion (command) && args.size() == 1)
        return tool.version();

    if (isHelp (command) && args.size() == 1)
    {
        juce::String details ("Tool Sets of Qel Tools from a terminal.\n");

        for (const auto& c : subcommands)
            details << "  " << juce::String (c.arguments).paddedRight (' ', 24) << "  " << c.help << "\n";

        return tool.help (details);
    }

    // An empty name would stand for the working folder itself.
    if (args.indexOf (juce::String(), false, 1) >= 0)
        return tool.badUsage ("a name is empty");

    for (const auto& c : subcommands)
    {
        if (command != c.name)
            continue;

        QuietLog log;
        juce::Logger::setCurrentLogger (&log);
        OutputFile::removeTemporariesOnSignal();
        args.remove (0);
        const int status = c.run (tool, args);
        juce::Logger::setCurrentLogger (nullptr);
        return status;
    }

    return tool.badUsage();
}
