// Packs, lists and unpacks the application's archives (".yrc" resource archives, Tool Set
// packages) from the command line:
//
//     qel-archive pack FOLDER FILE
//     qel-archive list FILE          one line per entry: its path ("/" between folders), a space, its size
//     qel-archive extract FILE FOLDER
//
// Exits with 0 on success; otherwise prints one line to stderr and exits with 1 (2 for bad usage).
// Only regular files are read as archives; names that would not come back out of an archive as
// themselves (not UTF-8, holding a backslash, too long) are refused when packing. FILE (packing)
// and every file extracted are written through a temporary file beside them and renamed into
// place; something in their place that is not a regular file (a folder, a pipe, a device), or a
// FOLDER (extracting) that is not a folder, is refused and left alone. Ctrl+C or SIGTERM leaves no
// temporary behind.

#include "lib/ArchiveReader.h"
#include "lib/ArchiveWriter.h"
#include "lib/OutputFile.h"

#include <iostream>

namespace
{
constexpr const char* usage = "usage: qel-archive pack FOLDER FILE | list FILE | extract FILE FOLDER";

/** Keeps the last line the archive code logs, to report it as the reason of a failure. */
class LastLine : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override { last = message; }

    juce::String last;
};

int fail (const juce::String& message)
{
    std::cerr << "qel-archive: " << message.toStdString() << std::endl;
    return 1;
}

juce::File argumentFile (const char* argument) { return juce::File::getCurrentWorkingDirectory().getChildFile (argument); }

/** Why `file` cannot be read as an archive ("not an archive", "not a regular file", ...). */
juce::String whyNotAnArchive (const juce::File& file)
{
    juce::String error;
    ArchiveReader::forEachEntry (
        file, [] (const ArchiveReader::Entry&) {}, &error);
    return error.isEmpty() ? juce::String ("not an archive") : error;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String command (argc > 1 ? argv[1] : "");

    if ((command == "--help" || command == "-h") && argc == 2)
    {
        std::cout << usage << std::endl;
        return 0;
    }
    const int arguments = command == "list" ? 3 : 4;

    if ((command != "pack" && command != "list" && command != "extract") || argc != arguments)
    {
        std::cerr << usage << std::endl;
        return 2;
    }

    // An empty name would stand for the working folder itself.
    for (int i = 2; i < argc; ++i)
    {
        if (argv[i][0] == '\0')
        {
            std::cerr << "qel-archive: a file or folder name is empty\n" << usage << std::endl;
            return 2;
        }
    }

    LastLine log;
    juce::Logger::setCurrentLogger (&log);
    K390::OutputFile::removeTemporariesOnSignal();
    int result = 0;

    if (command == "pack")
    {
        const auto target = argumentFile (argv[3]);

        if (const auto writable = K390::OutputFile::checkTarget (target); writable.failed())
            result = fail (target.getFullPathName() + ": " + writable.getErrorMessage());
        else if (! ArchiveWriter().archive (argumentFile (argv[2]), target))
            result = fail (log.last.fromFirstOccurrenceOf ("Archiver: ", false, false));
    }
    else if (command == "list")
    {
        const auto file = argumentFile (argv[2]);
        juce::String lines, error;
        const bool listed = ArchiveReader::forEachEntry (
            file, [&] (const ArchiveReader::Entry& e) { lines << e.path << ' ' << e.size << '\n'; }, &error);

        if (listed)
            std::cout << lines.toStdString() << std::flush;
        else
            result = fail (file.getFullPathName() + ": " + (error.isEmpty() ? juce::String ("not an archive") : error));
    }
    else
    {
        const auto file = argumentFile (argv[2]);
        const auto folder = argumentFile (argv[3]);

        if (! ArchiveReader::isArchive (file))
            result = fail (file.getFullPathName() + ": " + whyNotAnArchive (file));
        else if (const auto usable = K390::OutputFile::checkFolder (folder); usable.failed())
            result = fail (folder.getFullPathName() + ": " + usable.getErrorMessage());
        else if (! ArchiveReader::extractAll (file, folder))
            result = fail (log.last);
    }

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
