// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ProgressWindowListener.h"
#include "Project.h"
#include "Song.h"
#include "Temporaries.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace K390
{
class Trash;

/** A package's files unpacked into a private folder: the application's archive container, or a zip
    file. Packages are outside input:
    - the folder is made for this unpacking alone (mode 0700, a unique name in the system's
      temporary folder) and removed with everything in it when the unpacker goes, links not
      followed;
    - every zip entry name is checked before anything is written: an empty name, an absolute
      name, a "." or ".." component, a backslash or a symbolic link entry refuses the whole
      package, and so does an entry that would land on one already unpacked;
    - each entry is written whole and checked: a zip entry must come to exactly the size its
      directory claims and match its CRC-32 (ZipReader), or the package is refused as damaged;
    - before anything is written, a package whose entries claim more than maxUnpackedBytes, or
      more than maxExpansion times the package's own size, is refused, and so is one whose
      unpacked files would not fit on the disk (less spareDiskBytes) twice over: here, and once
      more in the user folders (setDestination()), on one disk or on two.
    The container is unpacked by ArchiveReader::extractAll, which keeps the same rules.

    run() works on one thread (the caller's, or a PackageUnpackThread's); the progress and the
    stop request may be read and set from any thread.
*/
class PackageUnpacker : public ProgressWindowListener
{
public:
    /** Room left free on the disk whatever a package's zip entries claim. */
    static constexpr juce::int64 spareDiskBytes = 256 * 1024 * 1024;

    /** The most a package may unpack to, and the most it may unpack to for each byte it has. */
    static constexpr juce::int64 maxUnpackedBytes = juce::int64 (4) << 30;
    static constexpr juce::int64 maxExpansion = 100;

    /** Unpacks `package`. The private folder is made here; see getStatus(). */
    explicit PackageUnpacker (const juce::File& package);
    ~PackageUnpacker() override;

    /** Ok when the private folder was made; otherwise why not. */
    const juce::Result& getStatus() const noexcept { return status; }

    /** The private folder the package is unpacked into. */
    const juce::File& getFolder() const noexcept { return folder; }

    /** Unpacks the whole package. Fails with the reason for a file that is neither a container
        nor a zip file, a package that is damaged (naming the entry and why), a hostile entry name,
        a package too large for its size or the disk, a failed write, or a stop request or a quit
        (stopped() then answers true); what was unpacked stays in the private folder until it goes. */
    juce::Result run();

    /** The user folder the unpacked files are copied into afterwards, so that run() counts that
        copy against the free space too (before run()). */
    void setDestination (const juce::File& userFolder) { destination = userFolder; }

    /** Whether the package is in the application's container format (read at construction). */
    bool isContainer() const noexcept { return container; }

    /** Asks run() to stop before its next entry. Any thread. */
    void requestStop() noexcept { stopRequested.store (true); }

    /** Whether run() ended early because it was asked to stop. */
    bool stopped() const noexcept { return stoppedEarly.load(); }

    /** Entries unpacked so far, over all of them (0 before run() knows). Any thread. */
    float getCurrentPercentage() override;
    /** Asks the work to stop; the thread running it ends at its next entry. */
    void cancelProgressWindow() override { requestStop(); }
    bool isProgressEnd() override { return finished.load(); }

    /** Why a zip entry's name cannot be unpacked into a folder, or an empty text when it can.
        Zip names use '/' between folders; a folder entry ends with '/'. */
    static juce::String checkEntryName (const juce::String& name);

    /** What run() answers when it was asked to stop. */
    static constexpr const char* stoppedText = "the unpacking was cancelled";

private:
    juce::Result unpackContainer();
    juce::Result unpackZip();
    juce::Result checkDeclaredSize (juce::int64 declared) const;

    juce::File package, folder, destination;
    Temporaries::Registration folderRegistration;
    juce::Result status = juce::Result::ok();
    bool container = false;
    std::atomic<bool> stopRequested{ false }, stoppedEarly{ false }, finished{ false };
    std::atomic<int> entriesDone{ 0 }, entriesTotal{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackageUnpacker)
};

/** Runs a PackageUnpacker on the "Decompression Thread" while a progress window polls it.
    Cancelling asks the unpacker to stop between entries and waits until the thread has ended:
    the thread is never killed in the middle of a write. */
class PackageUnpackThread : public juce::Thread, public ProgressWindowListener
{
public:
    /** `unpacker` must outlive this thread object. */
    explicit PackageUnpackThread (PackageUnpacker& unpacker);
    /** Asks the unpacker to stop and waits for the thread to end. */
    ~PackageUnpackThread() override;

    void run() override;

    float getCurrentPercentage() override { return unpacker.getCurrentPercentage(); }
    void cancelProgressWindow() override;
    bool isProgressEnd() override { return ended.load(); }

    /** The unpacker's answer; valid once isProgressEnd() answers true. */
    juce::Result getResult() const;

private:
    PackageUnpacker& unpacker;
    juce::Result result = juce::Result::ok();
    std::atomic<bool> ended{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackageUnpackThread)
};

/** Tool Set packages: one Tool Set with the song its rhythm machine plays and the rhythm patterns
    that song uses, as one file to carry to another computer; and rhythm packages, songs with their
    patterns alone. Inside, relative to the package's root:
        toolsets/NAME.xml, toolsets/NAME/      the Tool Set document and its folder
        song/NAME.xml                          song files
        rhythm/ID.xml, rhythm/FILE.mid         pattern descriptions and their MIDI files
    Export writes the application's container (".yts"); import reads the container or a zip file.

    Import is all or nothing: every question is asked and everything is copied beside its target
    (checked) before the first target changes, then each is renamed into place. A failure, or a
    Cancel, leaves the user folders as they were. What an import replaces (a Tool Set the user
    chose to overwrite, a song, a pattern) goes to the trash.

    Message thread (or the one thread of a command-line tool).
*/
namespace ToolSetPackage
{
/** What a package holds: a Tool Set, or songs alone. The values are those of the menu commands. */
enum class Kind
{
    toolSet = 0,
    rhythm = 1
};

/** The package's folders. */
constexpr const char* toolSetsFolder = "toolsets";
constexpr const char* songFolder = "song";
constexpr const char* rhythmFolder = "rhythm";

/** The extensions of Tool Set packages and rhythm packages. */
constexpr const char* toolSetExtension = "yts";
constexpr const char* rhythmExtension = "yrp";

/** The user folders an import writes to and an export reads from. */
struct Folders
{
    juce::File toolSets, songs, rhythm;

    /** The user's folders (AppInfo), created from the presets when missing. */
    static Folders user();
};

/** What export packs: the Tool Set's folder, its document as it stands in memory, and the song its
    rhythm machine plays (none without a rhythm machine). */
struct ExportSource
{
    juce::File folder;
    Project project;
    const Song* rhythmSong = nullptr;
    /** The song library: the songs of that name are packed with their files. */
    const juce::OwnedArray<Song>* songs = nullptr;
};

/** How an export or import ended. */
enum class Outcome
{
    done,
    /** The user answered Cancel (or closed a dialog): nothing was changed. */
    cancelled,
    /** Export: the Tool Set has no folder yet. */
    noToolSetFolder,
    /** The package file is missing or is not a regular file. */
    missingPackage,
    /** The package could not be unpacked: a malformed container, a hostile entry. */
    invalidPackage,
    /** A Tool Set package without a Tool Set document. */
    noToolSet,
    /** A rhythm package without a song. */
    noSong,
    /** Reading or writing failed (the disk, permissions). */
    fileError
};

struct Result
{
    Outcome outcome = Outcome::done;
    /** What went wrong, naming the file and the reason; empty when done or cancelled. */
    juce::String error;
    /** Import: the imported Tool Set document (Tool Set package) or the last song file copied
        (rhythm package). */
    juce::File imported;
    /** Import: every song file copied into the song folder. */
    juce::Array<juce::File> songsImported;

    bool ok() const noexcept { return outcome == Outcome::done; }
};

/** The answers an import needs from the user when a name is taken. */
class Questions
{
public:
    virtual ~Questions() = default;

    enum Answer
    {
        cancel = 0,
        overwrite = 1,
        rename = 2
    };

    /** `target` exists: overwrite it, choose another name, or cancel the import. `text` is the
        question as the user should read it. */
    virtual Answer askOverwrite (const juce::File& target, const juce::String& text) = 0;

    /** Rename: `proposal` is the first free sibling of the taken file. True with `chosen` set
        when a name was chosen; a chosen file that exists is overwritten. */
    virtual bool chooseName (const juce::File& proposal, juce::File& chosen) = 0;
};

/** The question asked when `target` exists: "Overwrite?", a line break and its name in quotes. */
juce::String overwriteQuestion (const juce::File& target);

/** Writes the package of `source` to `target` (through a temporary file; a failure leaves what
    was at `target`). Patterns are looked up in `userRhythm`. */
Result exportPackage (const ExportSource& source, const juce::File& userRhythm, const juce::File& target);

/** Runs the unpacker given to it and answers its result (the command-line tool runs it at once,
    the application on a thread under a progress window). */
using UnpackRunner = std::function<juce::Result (PackageUnpacker&)>;

/** Imports `package` of `kind` into `folders`, asking `questions` about names that are taken.
    What it replaces goes to `trash` (when it cannot, it is kept beside its place as a hidden
    file, and logged). `unpack` runs the unpacking (at once when empty). */
Result importPackage (const juce::File& package, Kind kind, const Folders& folders, Questions& questions, Trash* trash,
                      const UnpackRunner& unpack = {});

/** The journal an import writes into the Tool Set folder before its first rename and removes when
    every rename is done: ".import-commit-HEX.xml". */
constexpr const char* journalPrefix = ".import-commit-";

/** Finishes the imports a kill or a power loss interrupted while they renamed their files into
    place (each left its journal in `folders.toolSets`): every new file or folder goes into its
    place, and what it replaced goes to `trash` (kept beside its place as a hidden file when the
    trash cannot take it). So the user finds the imported Tool Set whole, and the one it replaced
    in the trash, never neither. Each journal is logged with what was done. Called at start-up,
    before any Tool Set is read; answers how many imports were finished. */
int recoverInterruptedImports (const Folders& folders, Trash* trash);

/** For tests: called after each rename of an import's commit with its number (from 0); answering
    false stops the commit dead there, as a kill would (nothing is rolled back or removed). */
void setCommitInterruption (std::function<bool (int)> afterRename);

} // namespace ToolSetPackage
} // namespace K390
