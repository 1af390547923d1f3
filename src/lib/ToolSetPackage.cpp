// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ToolSetPackage.h"

#include "AppInfo.h"
#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "FileKeeping.h"
#include "OutputFile.h"
#include "RhythmPattern.h"
#include "YXMLDocument.h"
#include "Interruption.h"
#include "Temporaries.h"
#include "ZipReader.h"
#include "platform/DesktopTrash.h"

#include <cstdlib>
#include <vector>
#include <sys/stat.h>

namespace K390
{
namespace
{
/** Whether `file` is a symbolic link (never follows it). */
bool isLink (const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

/** An entry's name as a message can show it on one line. */
juce::String shownName (const juce::String& name) { return name.replaceCharacters ("\r\n\t", "   "); }

/** `file` when it is a folder, else its nearest ancestor that exists (the root at worst). */
juce::File existingFolderOf (juce::File file)
{
    while (! file.isDirectory() && file.getParentDirectory() != file)
        file = file.getParentDirectory();

    return file;
}

/** Whether two existing folders are on one file system. */
bool sameDisk (const juce::File& a, const juce::File& b)
{
    struct stat first = {}, second = {};
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0
           && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev;
}

/** Whether `file` is a real folder, not a link to one. */
bool isRealFolder (const juce::File& file) { return ! isLink (file) && file.isDirectory(); }

/** The regular files matching `pattern` directly in `folder`, links left out, in name order. */
juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& pattern)
{
    juce::Array<juce::File> files;

    if (! isRealFolder (folder))
        return files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, pattern, juce::File::findFiles))
        if (! isLink (entry.getFile()))
            files.add (entry.getFile());

    files.sort();
    return files;
}

/** A hidden sibling of `target` that nothing else uses: ".NAME.<what>-" and a tag of this process
    (Temporaries). */
juce::File hiddenSibling (const juce::File& target, const char* what)
{
    return target.getSiblingFile ("." + target.getFileName() + "." + what + "-" + Temporaries::newTag());
}

ToolSetPackage::Result failure (ToolSetPackage::Outcome outcome, const juce::String& error)
{
    ToolSetPackage::Result r;
    r.outcome = outcome;
    r.error = error;
    return r;
}

//==============================================================================
/** One file or folder of the package on its way to its place in the user folders: copied to
    `staged` beside its target, then renamed into place; what it replaces steps aside to
    `setAside`, and goes to the trash from its own place while the new one waits at `fresh`. */
struct Placement
{
    juce::File source, target;
    bool isFolder = false;
    juce::File staged, setAside, fresh;
    juce::File stagedAt; // where it was staged, kept once it moved into place
};

std::function<bool (int)> commitInterruption;

/** The journal of a commit: every placement's names, written before the first rename. */
constexpr const char* journalTag = "ImportCommit";

bool writeJournal (const juce::File& journal, const juce::Array<Placement>& placements)
{
    juce::XmlElement root (journalTag);

    for (const auto& p : placements)
    {
        auto* e = root.createNewChildElement ("Placement");
        e->setAttribute ("target", p.target.getFullPathName());
        e->setAttribute ("staged", p.stagedAt.getFullPathName());
        e->setAttribute ("setAside", p.setAside.getFullPathName());
        e->setAttribute ("fresh", p.fresh.getFullPathName());
    }

    return OutputFile::writeXml (journal, root).wasOk();
}

/** Copies every placement beside its target, then renames them into place; on any failure the
    targets are put back as they were. */
class Transaction
{
public:
    Transaction (Trash* trashToUse, const juce::File& journalFolder)
        : trash (trashToUse),
          journal (journalFolder.getChildFile (juce::String (ToolSetPackage::journalPrefix) + Temporaries::newTag() + ".xml"))
    {
    }

    ~Transaction()
    {
        // A commit stopped dead (the tests' stand-in for a kill) leaves everything as it is.
        if (abandoned)
            return;

        for (auto& p : placements)
            if (p.staged != juce::File())
                p.staged.deleteRecursively (false);

        journal.deleteFile();
    }

    void add (const juce::File& source, const juce::File& target, bool isFolder)
    {
        // A later copy to the same target (a song renamed onto another's name) wins.
        for (auto& p : placements)
            if (p.target == target)
            {
                p.source = source;
                p.isFolder = isFolder;
                return;
            }

        placements.add ({ source, target, isFolder, {}, {} });
    }

    juce::Result commit()
    {
        stagedRegistrations.resize ((size_t) placements.size());

        for (int i = 0; i < placements.size(); ++i)
        {
            auto& p = placements.getReference (i);

            if (auto made = p.target.getParentDirectory().createDirectory(); made.failed())
                return juce::Result::fail (p.target.getParentDirectory().getFullPathName() + ": "
                                           + made.getErrorMessage());

            p.staged = p.stagedAt = hiddenSibling (p.target, "import");
            stagedRegistrations[(size_t) i].reset (p.staged);
            const auto copied = p.isFolder ? FileKeeping::copyFolder (p.source, p.staged)
                                           : FileKeeping::copyRegularFile (p.source, p.staged);

            if (copied.failed())
                return juce::Result::fail (p.target.getFullPathName() + ": " + copied.getErrorMessage());
        }

        // Everything is beside its place: now the targets change, each by renames only. The
        // journal names every rename first, so that a kill in between is finished at the next
        // start (recoverInterruptedImports()).
        for (auto& p : placements)
        {
            p.setAside = hiddenSibling (p.target, "replaced");
            p.fresh = hiddenSibling (p.target, "import");
        }

        if (! journal.getParentDirectory().createDirectory().wasOk() || ! writeJournal (journal, placements))
            return juce::Result::fail ("cannot write " + journal.getFullPathName() + ": "
                                       + FileKeeping::whyNotWritable (journal));

        for (auto& r : stagedRegistrations)
            r.release();

        for (int i = 0; i < placements.size(); ++i)
        {
            auto& p = placements.getReference (i);
            bool moved = true;

            if (p.target.exists() || isLink (p.target))
            {
                moved = p.target.moveFileTo (p.setAside) && renamed();

                if (! moved && ! p.setAside.exists())
                    p.setAside = juce::File();
            }
            else
            {
                p.setAside = juce::File();
            }

            if (abandoned)
                return juce::Result::fail ("stopped");

            if (moved && p.staged.moveFileTo (p.target))
            {
                p.staged = juce::File();

                if (renamed())
                    continue;

                return juce::Result::fail ("stopped");
            }

            rollBack (i);
            return juce::Result::fail ("cannot put " + p.target.getFullPathName()
                                       + " in place: " + FileKeeping::whyNotWritable (p.target));
        }

        // What was replaced goes to the trash, where the user can still get it back.
        for (auto& p : placements)
            if (p.setAside != juce::File() && ! abandoned)
                trashReplaced (p);

        return abandoned ? juce::Result::fail ("stopped") : juce::Result::ok();
    }

private:
    /** Moves the file or folder `p` replaced to the trash from its own place, so that the trash
        knows it by its name and can put it back there: the new one steps aside for a moment.
        When the trash cannot take it, it stays beside its place as a hidden file. */
    void trashReplaced (Placement& p)
    {
        const auto& fresh = p.fresh;
        auto trashed = juce::Result::fail ("the new one could not step aside");

        if (p.target.moveFileTo (fresh) && renamed())
        {
            if (p.setAside.moveFileTo (p.target) && renamed())
            {
                trashed = trash != nullptr ? trash->moveToTrash (p.target) : juce::Result::fail ("no trash");

                if (trashed.failed())
                    p.target.moveFileTo (p.setAside);
                else if (! renamed())
                    return;
            }

            if (abandoned)
                return;

            if (! fresh.moveFileTo (p.target))
                juce::Logger::writeToLog ("Package import: " + p.target.getFullPathName() + " is left as "
                                          + fresh.getFullPathName());
            else if (! renamed())
                return;
        }

        if (trashed.failed())
            juce::Logger::writeToLog ("Package import: kept the replaced " + p.target.getFullPathName() + " as "
                                      + p.setAside.getFullPathName() + " (" + trashed.getErrorMessage() + ").");
    }

    /** Puts back the targets of placements 0 ... last (the one that failed included). */
    void rollBack (int last)
    {
        for (int i = last; i >= 0; --i)
        {
            auto& p = placements.getReference (i);

            if (i < last)
                p.target.moveFileTo (p.staged = p.stagedAt);

            if (p.setAside != juce::File())
                p.setAside.moveFileTo (p.target);
        }
    }

    /** Counts a rename for the tests' interruption; false when it stopped the commit there. */
    bool renamed()
    {
        if (commitInterruption != nullptr && ! commitInterruption (renames++))
            abandoned = true;

        return ! abandoned;
    }

    Trash* trash;
    juce::File journal;
    juce::Array<Placement> placements;
    int renames = 0;
    bool abandoned = false;

    // A staged copy is a temporary until the journal names it: a signal before then removes it
    // (Temporaries); from then on it belongs to a commit the next start finishes.
    std::vector<Temporaries::Registration> stagedRegistrations;
};

/** Where an imported file goes when `target` is taken: the user's answer. False for Cancel. */
bool resolveClash (ToolSetPackage::Questions& questions, juce::File& target)
{
    switch (questions.askOverwrite (target, ToolSetPackage::overwriteQuestion (target)))
    {
        case ToolSetPackage::Questions::overwrite:
            return true;

        case ToolSetPackage::Questions::rename:
        {
            juce::File chosen;

            if (! questions.chooseName (target.getNonexistentSibling (true), chosen))
                return false;

            target = chosen.withFileExtension ("xml");
            return Project::isPlainFileName (target.getFileName());
        }

        default:
            return false;
    }
}
} // namespace

//==============================================================================
PackageUnpacker::PackageUnpacker (const juce::File& packageToRead) : package (packageToRead)
{
    folder = Temporaries::makeWorkFolder (status);
    folderRegistration.reset (folder);
    container = ArchiveReader::isArchive (package);
}

PackageUnpacker::~PackageUnpacker()
{
    if (folder != juce::File())
        folder.deleteRecursively (false);
}

float PackageUnpacker::getCurrentPercentage()
{
    const int total = entriesTotal.load();
    return total > 0 ? (float) entriesDone.load() / (float) total : 0.0f;
}

juce::String PackageUnpacker::checkEntryName (const juce::String& name)
{
    if (name.isEmpty())
        return "an entry without a name";

    if (name.startsWithChar ('/') || name.containsChar ('\\') || name.containsChar (0) || name.containsChar (':'))
        return "the entry name \"" + name + "\" is not a relative path";

    auto parts = juce::StringArray::fromTokens (name, "/", {});

    if (name.endsWithChar ('/'))
        parts.remove (parts.size() - 1);

    if (parts.isEmpty())
        return "an entry without a name";

    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == ".." || part.startsWithChar ('~'))
            return "the entry name \"" + name + "\" could lead outside the package's folder";

    return {};
}

juce::Result PackageUnpacker::run()
{
    auto result = status;

    if (result.wasOk())
        result = container ? unpackContainer() : unpackZip();

    finished.store (true);
    return result;
}

juce::Result PackageUnpacker::checkDeclaredSize (juce::int64 declared) const
{
    const auto megabytes = [] (juce::int64 bytes) { return juce::String ((bytes + 1024 * 1024 - 1) / (1024 * 1024)); };
    const auto packageSize = package.getSize();

    // The package is unpacked here and copied once more into the user folders before anything
    // takes its place: both copies must fit, on one disk or on two.
    const auto onTemporaryDisk = folder.getBytesFreeOnVolume();
    const auto destinationFolder = existingFolderOf (destination);
    const bool oneDisk = destination == juce::File() || sameDisk (folder, destinationFolder);
    const auto neededHere = oneDisk && destination != juce::File() ? 2 * declared : declared;

    if (onTemporaryDisk > 0 && neededHere > onTemporaryDisk - spareDiskBytes)
        return juce::Result::fail (
            package.getFullPathName() + ": it unpacks to " + megabytes (declared) + " MB"
            + (neededHere > declared ? " (" + megabytes (neededHere) + " MB with its copy into the user folders)"
                                     : juce::String())
            + ", more than the disk has free (" + juce::String (onTemporaryDisk / (1024 * 1024)) + " MB, of which "
            + juce::String (spareDiskBytes / (1024 * 1024)) + " MB are kept free)");

    if (! oneDisk)
        if (const auto onUserDisk = destinationFolder.getBytesFreeOnVolume();
            onUserDisk > 0 && declared > onUserDisk - spareDiskBytes)
            return juce::Result::fail (package.getFullPathName() + ": it unpacks to " + megabytes (declared)
                                       + " MB, more than the disk of " + destinationFolder.getFullPathName()
                                       + " has free (" + juce::String (onUserDisk / (1024 * 1024)) + " MB, of which "
                                       + juce::String (spareDiskBytes / (1024 * 1024)) + " MB are kept free)");

    if (declared > maxUnpackedBytes)
        return juce::Result::fail (package.getFullPathName() + ": its entries claim " + megabytes (declared)
                                   + " MB, more than the " + megabytes (maxUnpackedBytes) + " MB a package may hold");

    if (declared > maxExpansion * juce::jmax ((juce::int64) 1, packageSize))
        return juce::Result::fail (package.getFullPathName() + ": its entries claim " + megabytes (declared)
                                   + " MB, more than " + juce::String (maxExpansion) + " times the package's own size ("
                                   + juce::String (packageSize) + " bytes): it is damaged or made to fill the disk");

    return juce::Result::ok();
}

juce::Result PackageUnpacker::unpackContainer()
{
    entriesTotal.store (1);
    const auto refused = [this] (const juce::String& why)
    { return juce::Result::fail (package.getFullPathName() + ": not a readable package: " + why); };

    juce::int64 declared = 0;
    juce::String why;

    if (! ArchiveReader::forEachEntry (
            package, [&declared] (const ArchiveReader::Entry& e) { declared += e.isFolder ? 0 : e.size; }, &why))
        return refused (why);

    if (const auto fits = checkDeclaredSize (declared); fits.failed())
        return fits;

    if (! ArchiveReader::extractAll (package, folder, &why))
        return refused (why);

    entriesDone.store (1);
    return juce::Result::ok();
}

juce::Result PackageUnpacker::unpackZip()
{
    if (const auto regular = FileKeeping::checkRegularFile (package); regular.failed())
        return juce::Result::fail (package.getFullPathName() + ": " + regular.getErrorMessage());

    ZipReader zip;

    if (const auto opened = zip.open (package); opened.failed())
        return juce::Result::fail (package.getFullPathName() + ": not a readable package: " + opened.getErrorMessage());

    const auto& entries = zip.getEntries();
    const int n = (int) entries.size();
    entriesTotal.store (n);

    // Every name is checked before anything is written.
    for (const auto& entry : entries)
    {
        if (entry.isSymbolicLink)
            return juce::Result::fail (package.getFullPathName() + ": the entry \"" + shownName (entry.name)
                                       + "\" is a symbolic link");

        if (entry.nameHasZero)
            return juce::Result::fail (package.getFullPathName() + ": the entry \"" + shownName (entry.name)
                                       + "\" is not a relative path");

        if (const auto why = checkEntryName (entry.name); why.isNotEmpty())
            return juce::Result::fail (package.getFullPathName() + ": " + why);
    }

    // An entry is written up to the size it declares, so what the entries declare must fit on the
    // disk with room to spare: a package claiming more (a "zip bomb") is refused before anything
    // is written, instead of filling the disk that recordings and settings are written to.
    juce::int64 declared = 0;

    for (const auto& entry : entries)
        declared += entry.size;

    if (const auto fits = checkDeclaredSize (declared); fits.failed())
        return fits;

    const auto stop = [this] { return stopRequested.load() || Interruption::requested(); };

    for (int i = 0; i < n; ++i)
    {
        if (stop())
        {
            stoppedEarly.store (true);
            return juce::Result::fail (stoppedText);
        }

        const auto& entry = entries[(size_t) i];
        const auto target = folder.getChildFile (entry.name);

        // Compared as text: the framework's isAChildOf() walks up parent by parent and never ends
        // on some paths a hostile name makes.
        if (! target.getFullPathName().startsWith (folder.getFullPathName() + "/"))
            return juce::Result::fail (package.getFullPathName() + ": \"" + shownName (entry.name)
                                       + "\" leads outside the package's folder");

        if (entry.isFolder())
        {
            if (isLink (target) || (target.exists() && ! target.isDirectory()))
                return juce::Result::fail (package.getFullPathName() + ": \"" + shownName (entry.name)
                                           + "\" is in the package twice");

            if (auto made = target.createDirectory(); made.failed())
                return juce::Result::fail (target.getFullPathName() + ": " + made.getErrorMessage());
        }
        else
        {
            if (target.exists() || isLink (target))
                return juce::Result::fail (package.getFullPathName() + ": \"" + shownName (entry.name)
                                           + "\" is in the package twice");

            // Every folder on the way is one this unpacking made (no links can be in it).
            if (auto made = target.getParentDirectory().createDirectory(); made.failed())
                return juce::Result::fail (target.getFullPathName() + ": " + made.getErrorMessage());

            auto extracted = juce::Result::ok();
            const auto written = OutputFile::write (target,
                                                    [&] (juce::OutputStream& out)
                                                    {
                                                        extracted = zip.extract ((size_t) i, out, stop);
                                                        return extracted.wasOk();
                                                    });

            if (extracted.failed() && extracted.getErrorMessage() == ZipReader::stoppedText)
            {
                stoppedEarly.store (true);
                return juce::Result::fail (stoppedText);
            }

            if (extracted.failed())
                return juce::Result::fail (package.getFullPathName() + ": not a readable package: the entry \""
                                           + shownName (entry.name) + "\" " + extracted.getErrorMessage());

            if (written.failed())
                return juce::Result::fail (target.getFullPathName() + ": " + written.getErrorMessage());
        }

        entriesDone.store (i + 1);
    }

    return juce::Result::ok();
}

//==============================================================================
PackageUnpackThread::PackageUnpackThread (PackageUnpacker& unpackerToRun)
    : juce::Thread ("Decompression Thread"),
      unpacker (unpackerToRun)
{
}

PackageUnpackThread::~PackageUnpackThread() { cancelProgressWindow(); }

void PackageUnpackThread::run()
{
    result = unpacker.run();
    ended.store (true);
}

void PackageUnpackThread::cancelProgressWindow()
{
    // Asked to stop between entries, never killed in the middle of a write.
    unpacker.requestStop();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

juce::Result PackageUnpackThread::getResult() const { return result; }

//==============================================================================
namespace ToolSetPackage
{
Folders Folders::user()
{
    return { juce::File (AppInfo::getProjectPath (true)), juce::File (AppInfo::getPresetSongPath (true)),
             juce::File (AppInfo::getRhythmPath (true)) };
}

juce::String overwriteQuestion (const juce::File& target)
{
    return "Overwrite?\n\"" + target.getFileNameWithoutExtension() + "\"";
}

Result exportPackage (const ExportSource& source, const juce::File& userRhythm, const juce::File& target)
{
    if (source.folder == juce::File() || ! isRealFolder (source.folder))
        return failure (Outcome::noToolSetFolder, "the Tool Set has not been saved yet, so it has no folder to export");

    if (const auto writable = OutputFile::checkTarget (target); writable.failed())
        return failure (Outcome::fileError, target.getFullPathName() + ": " + writable.getErrorMessage());

    juce::Result made = juce::Result::ok();
    const auto work = Temporaries::makeWorkFolder (made);

    if (made.failed())
        return failure (Outcome::fileError, made.getErrorMessage());

    // Removed when the export ends, and by a signal that ends the program before.
    struct Remover
    {
        juce::File f;
        Temporaries::Registration registration{ f };
        ~Remover() { f.deleteRecursively (false); }
    } remover{ work };

    const auto name = source.folder.getFileName();
    const auto toolSets = work.getChildFile (toolSetsFolder);
    toolSets.createDirectory();

    // The folder's links are left out: a package carries the Tool Set's own files only.
    juce::StringArray skipped;
    if (const auto copied = FileKeeping::copyFolder (source.folder, toolSets.getChildFile (name), isLink, &skipped);
        copied.failed())
        return failure (Outcome::fileError, source.folder.getFullPathName() + ": " + copied.getErrorMessage());

    for (const auto& s : skipped)
    {
        // A file the package cannot name would be missing from it: a recording must not be.
        if (s.endsWith (FileKeeping::notUtf8Text))
            return failure (Outcome::fileError, s.upToLastOccurrenceOf (": ", false, false)
                                                    + ": cannot be packed: its name is not valid UTF-8");

        juce::Logger::writeToLog ("Package export: left out " + s);
    }

    juce::XmlElement root (Project::rootTag);
    auto project = source.project;
    project.WriteXML (&root);

    if (const auto written = OutputFile::writeXml (toolSets.getChildFile (name + ".xml"), root); written.failed())
        return failure (Outcome::fileError, written.getErrorMessage());

    if (source.rhythmSong != nullptr)
    {
        juce::StringArray patternIds;
        const auto songs = work.getChildFile (songFolder);
        const auto addPatterns = [&patternIds] (const Song& song)
        {
            for (const auto* ev : song.events)
                if (ev->type == SongEv::PatternEvent && ev->prm.isNotEmpty())
                    patternIds.addIfNotAlreadyThere (ev->prm);
        };

        if (source.songs != nullptr)
            for (const auto* song : *source.songs)
            {
                if (song->songName != source.rhythmSong->songName)
                    continue;

                addPatterns (*song);
                const juce::File file (song->filePath);

                if (song->filePath.isEmpty() || ! file.existsAsFile() || isLink (file))
                    continue;

                if (! Project::isPlainFileName (file.getFileName()))
                    continue;

                const auto copy = songs.getChildFile (file.getFileName());

                if (copy.exists())
                    continue;

                songs.createDirectory();

                if (const auto copied = FileKeeping::copyRegularFile (file, copy); copied.failed())
                    return failure (Outcome::fileError, file.getFullPathName() + ": " + copied.getErrorMessage());
            }

        addPatterns (*source.rhythmSong);
        const auto patterns = work.getChildFile (rhythmFolder);

        for (const auto& description : filesIn (userRhythm, "*.xml"))
        {
            if (patternIds.isEmpty())
                break;

            YXMLDocument xml (description);
            RhythmPattern pattern;

            if (! pattern.ReadXML (xml.getRoot()) || ! patternIds.contains (pattern.id))
                continue;

            patternIds.removeString (pattern.id);

            if (! RhythmPattern::isPlainFileName (pattern.fileName))
            {
                juce::Logger::writeToLog ("Package export: left out the pattern " + description.getFullPathName()
                                          + ": its MIDI file is not a plain file name");
                continue;
            }

            patterns.createDirectory();

            for (const auto& file : { description, userRhythm.getChildFile (pattern.fileName) })
            {
                const auto copy = patterns.getChildFile (file.getFileName());

                if (copy.exists())
                    continue;

                if (const auto copied = FileKeeping::copyRegularFile (file, copy); copied.failed())
                    return failure (Outcome::fileError, file.getFullPathName() + ": " + copied.getErrorMessage());
            }
        }
    }

    juce::String why;

    if (! ArchiveWriter().archive (work, target, &why))
    {
        // The reason names the copy in the private folder: the user knows the Tool Set's own.
        why = why.replace (toolSets.getChildFile (name).getFullPathName(), source.folder.getFullPathName());
        return failure (Outcome::fileError, target.getFullPathName() + ": "
                                                + (why.isNotEmpty() ? why : FileKeeping::whyNotWritable (target)));
    }

    return {};
}

Result importPackage (const juce::File& package, Kind kind, const Folders& folders, Questions& questions, Trash* trash,
                      const UnpackRunner& unpack)
{
    if (const auto regular = FileKeeping::checkRegularFile (package); regular.failed() || ! package.existsAsFile())
    {
        juce::Logger::writeToLog ("error at song import function: file nonexistent");
        return failure (Outcome::missingPackage,
                        package.getFullPathName() + ": "
                            + (regular.failed() ? regular.getErrorMessage() : juce::String ("no such file")));
    }

    PackageUnpacker unpacker (package);
    unpacker.setDestination (kind == Kind::toolSet ? folders.toolSets : folders.songs);

    if (unpacker.getStatus().failed())
        return failure (Outcome::fileError, unpacker.getStatus().getErrorMessage());

    const auto unpacked = unpack ? unpack (unpacker) : unpacker.run();

    if (unpacked.failed())
        return unpacker.stopped() ? failure (Outcome::cancelled, {})
                                  : failure (Outcome::invalidPackage, unpacked.getErrorMessage());

    const auto work = unpacker.getFolder();
    Transaction transaction (trash, folders.toolSets);
    Result result;

    // Names the framework would read as paths ("~name") never reach a user folder.
    juce::Array<juce::File> unpackedFiles;
    for (const auto* sub : { toolSetsFolder, songFolder, rhythmFolder })
        unpackedFiles.addArray (filesIn (work.getChildFile (sub), "*"));

    for (const auto& f : unpackedFiles)
        if (! Project::isPlainFileName (f.getFileName()))
            return failure (Outcome::invalidPackage,
                            package.getFullPathName() + ": \"" + f.getFileName() + "\" is not a plain file name");

    if (kind == Kind::toolSet)
    {
        const auto documents = filesIn (work.getChildFile (toolSetsFolder), "*.xml");

        if (documents.isEmpty())
            return failure (Outcome::noToolSet, package.getFullPathName() + ": the package holds no Tool Set");

        for (const auto& document : documents)
        {
            auto target = folders.toolSets.getChildFile (document.getFileName());

            if ((target.exists() || isLink (target)) && ! resolveClash (questions, target))
                return failure (Outcome::cancelled, {});

            transaction.add (document, target, false);
            const auto folder = document.getSiblingFile (document.getFileNameWithoutExtension());

            if (folder.exists() || isLink (folder))
            {
                if (! isRealFolder (folder))
                    return failure (Outcome::invalidPackage,
                                    package.getFullPathName() + ": \"" + folder.getFileName() + "\" is not a folder");

                transaction.add (folder, target.getSiblingFile (target.getFileNameWithoutExtension()), true);
            }

            result.imported = target;
        }
    }

    const auto songs = filesIn (work.getChildFile (songFolder), "*.xml");

    if (kind == Kind::rhythm && songs.isEmpty())
        return failure (Outcome::noSong, package.getFullPathName() + ": the package holds no song");

    for (const auto& song : songs)
    {
        auto target = folders.songs.getChildFile (song.getFileName());

        if (target.exists() || isLink (target))
        {
            // A Tool Set's song that the user already has stays as it is, and so do the songs after it.
            if (kind == Kind::toolSet)
                break;

            if (! resolveClash (questions, target))
                return failure (Outcome::cancelled, {});
        }

        transaction.add (song, target, false);
        result.songsImported.addIfNotAlreadyThere (target);

        if (kind == Kind::rhythm)
            result.imported = target;
    }

    const auto patterns = work.getChildFile (rhythmFolder);

    for (const auto& description : filesIn (patterns, "*.xml"))
    {
        // A description whose MIDI file lies outside the rhythm folder is refused with the package.
        YXMLDocument xml (description);
        RhythmPattern pattern;

        if (pattern.ReadXML (xml.getRoot()) && pattern.fileName.isNotEmpty()
            && ! RhythmPattern::isPlainFileName (pattern.fileName))
            return failure (Outcome::invalidPackage, package.getFullPathName() + ": the pattern \""
                                                         + description.getFileName() + "\" names the MIDI file \""
                                                         + pattern.fileName + "\" outside its folder");

        transaction.add (description, folders.rhythm.getChildFile (description.getFileName()), false);
    }

    for (const auto& midi : filesIn (patterns, "*.mid"))
        transaction.add (midi, folders.rhythm.getChildFile (midi.getFileName()), false);

    if (const auto committed = transaction.commit(); committed.failed())
        return failure (Outcome::fileError, committed.getErrorMessage());

    return result;
}

void setCommitInterruption (std::function<bool (int)> afterRename) { commitInterruption = std::move (afterRename); }

int recoverInterruptedImports (const Folders& folders, Trash* trash)
{
    int finished = 0;

    for (const auto& journal : folders.toolSets.findChildFiles (juce::File::findFiles, false,
                                                                juce::String (journalPrefix) + "*.xml"))
    {
        const auto root = juce::XmlDocument::parse (journal);

        if (root == nullptr || ! root->hasTagName (journalTag))
        {
            juce::Logger::writeToLog ("Package import: left " + journal.getFullPathName()
                                      + " alone: it is not the journal of an import.");
            continue;
        }

        juce::StringArray done, problems;
        juce::Array<Placement> placements;

        for (auto* e : root->getChildWithTagNameIterator ("Placement"))
        {
            Placement p;
            const auto target = e->getStringAttribute ("target");
            p.target = juce::File::isAbsolutePath (target) ? juce::File (target) : juce::File();
            p.staged = juce::File (e->getStringAttribute ("staged"));
            p.setAside = juce::File (e->getStringAttribute ("setAside"));
            p.fresh = juce::File (e->getStringAttribute ("fresh"));

            // Only names beside their targets, as the import makes them.
            const auto beside = [&p] (const juce::File& f)
            { return f == juce::File() || f.getParentDirectory() == p.target.getParentDirectory(); };

            if (p.target == juce::File() || ! beside (p.staged) || ! beside (p.setAside) || ! beside (p.fresh))
                continue;

            placements.add (p);
        }

        // The new file or folder goes into its place; what stands there is the one it replaces.
        const auto stepAside = [] (Placement& p)
        {
            if (! p.target.exists() && ! isLink (p.target))
                return true;

            if (p.setAside.exists() || isLink (p.setAside))
                p.setAside = hiddenSibling (p.target, "replaced");

            return p.target.moveFileTo (p.setAside);
        };

        for (auto& p : placements)
        {
            const auto& waiting = p.staged.exists() || isLink (p.staged) ? p.staged : p.fresh;

            if (! waiting.exists() && ! isLink (waiting))
            {
                if (! p.target.exists() && (p.setAside.exists() || isLink (p.setAside)) && p.setAside.moveFileTo (p.target))
                    problems.add (p.target.getFullPathName() + " was not imported (its copy is missing): the one it "
                                                               "was to replace is back");
                continue;
            }

            if (stepAside (p) && waiting.moveFileTo (p.target))
                done.add (p.target.getFullPathName());
            else
                problems.add ("cannot put " + waiting.getFullPathName() + " at " + p.target.getFullPathName());
        }

        for (auto& p : placements)
        {
            if (! p.setAside.exists() && ! isLink (p.setAside))
                continue;

            const auto trashed = trash != nullptr ? trash->moveToTrash (p.setAside) : juce::Result::fail ("no trash");

            if (trashed.failed())
                problems.add ("kept the replaced " + p.target.getFileName() + " as " + p.setAside.getFullPathName() + " ("
                              + trashed.getErrorMessage() + ")");
        }

        if (problems.isEmpty())
            journal.deleteFile();

        ++finished;
        juce::Logger::writeToLog ("Package import: finished an import that was interrupted ("
                                  + journal.getFullPathName() + "): "
                                  + (done.isEmpty() ? juce::String ("everything was in place") : "put in place " + done.joinIntoString (", "))
                                  + (problems.isEmpty() ? juce::String() : "; " + problems.joinIntoString ("; "))
                                  + ".");
    }

    return finished;
}
} // namespace ToolSetPackage
} // namespace K390
