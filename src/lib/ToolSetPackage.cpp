#include "ToolSetPackage.h"

#include "AppInfo.h"
#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "FileKeeping.h"
#include "OutputFile.h"
#include "RhythmPattern.h"
#include "YXMLDocument.h"
#include "../platform/DesktopTrash.h"

#include <cstdlib>
#include <sys/stat.h>

namespace K390
{
namespace
{
/** The prefix of every private unpacking folder in the system's temporary folder. */
constexpr const char* workFolderPrefix = "Qel Tools Temporary-";

/** Makes a folder only this user can enter, under a name no other process has. */
juce::File makePrivateFolder (juce::Result& status)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto pattern = base.getChildFile (juce::String (workFolderPrefix) + "XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
    {
        status = juce::Result::fail ("cannot make a temporary folder in " + base.getFullPathName() + ": "
                                     + juce::String (std::strerror (errno)));
        return {};
    }

    return juce::File (juce::String::fromUTF8 (pattern.c_str()));
}

/** Whether `file` is a symbolic link (never follows it). */
bool isLink (const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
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

juce::String randomSuffix()
{
    return juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16);
}

/** A hidden sibling of `target` that nothing else uses: ".NAME.<what>-XXXXXXXXXXXXXXXX". */
juce::File hiddenSibling (const juce::File& target, const char* what)
{
    return target.getSiblingFile ("." + target.getFileName() + "." + what + "-" + randomSuffix());
}

ToolSetPackage::Result failure (ToolSetPackage::Outcome outcome, const juce::String& error)
{
    ToolSetPackage::Result r;
    r.outcome = outcome;
    r.error = error;
    return r;
}

//==============================================================================
/** One file or folder of the package on its way to its place in the user folders. */
struct Placement
{
    juce::File source, target;
    bool isFolder = false;
    juce::File staged, setAside;
};

/** Copies every placement beside its target, then renames them into place; on any failure the
    targets are put back as they were. */
class Transaction
{
public:
    explicit Transaction (Trash* trashToUse) : trash (trashToUse) {}

    ~Transaction()
    {
        for (auto& p : placements)
            if (p.staged != juce::File())
                p.staged.deleteRecursively (false);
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
        for (auto& p : placements)
        {
            if (auto made = p.target.getParentDirectory().createDirectory(); made.failed())
                return juce::Result::fail (p.target.getParentDirectory().getFullPathName() + ": "
                                           + made.getErrorMessage());

            p.staged = hiddenSibling (p.target, "import");
            const auto copied = p.isFolder ? FileKeeping::copyFolder (p.source, p.staged)
                                           : FileKeeping::copyRegularFile (p.source, p.staged);

            if (copied.failed())
                return juce::Result::fail (p.target.getFullPathName() + ": " + copied.getErrorMessage());
        }

        // Everything is beside its place: now the targets change, each by renames only.
        for (int i = 0; i < placements.size(); ++i)
        {
            auto& p = placements.getReference (i);
            bool moved = true;

            if (p.target.exists() || isLink (p.target))
            {
                p.setAside = hiddenSibling (p.target, "replaced");
                moved = p.target.moveFileTo (p.setAside);

                if (! moved)
                    p.setAside = juce::File();
            }

            if (moved && p.staged.moveFileTo (p.target))
            {
                p.staged = juce::File();
                continue;
            }

            rollBack (i);
            return juce::Result::fail ("cannot put " + p.target.getFullPathName()
                                       + " in place: " + FileKeeping::whyNotWritable (p.target));
        }

        // What was replaced goes to the trash, where the user can still get it back.
        for (auto& p : placements)
            if (p.setAside != juce::File())
                trashReplaced (p);

        return juce::Result::ok();
    }

private:
    /** Moves the file or folder `p` replaced to the trash from its own place, so that the trash
        knows it by its name and can put it back there: the new one steps aside for a moment.
        When the trash cannot take it, it stays beside its place as a hidden file. */
    void trashReplaced (Placement& p)
    {
        const auto fresh = hiddenSibling (p.target, "import");
        auto trashed = juce::Result::fail ("the new one could not step aside");

        if (p.target.moveFileTo (fresh))
        {
            if (p.setAside.moveFileTo (p.target))
            {
                trashed = trash != nullptr ? trash->moveToTrash (p.target) : juce::Result::fail ("no trash");

                if (trashed.failed())
                    p.target.moveFileTo (p.setAside);
            }

            if (! fresh.moveFileTo (p.target))
                juce::Logger::writeToLog ("Package import: " + p.target.getFullPathName() + " is left as "
                                          + fresh.getFullPathName());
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
                p.target.moveFileTo (p.staged = hiddenSibling (p.target, "import"));

            if (p.setAside != juce::File())
                p.setAside.moveFileTo (p.target);
        }
    }

    Trash* trash;
    juce::Array<Placement> placements;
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
    folder = makePrivateFolder (status);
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
    {
        if (container)
        {
            entriesTotal.store (1);
            result = ArchiveReader::extractAll (package, folder)
                         ? juce::Result::ok()
                         : juce::Result::fail (package.getFullPathName() + ": not a readable Tool Set package");
            entriesDone.store (1);
        }
        else
        {
            result = unpackZip();
        }
    }

    finished.store (true);
    return result;
}

juce::Result PackageUnpacker::unpackZip()
{
    if (const auto regular = FileKeeping::checkRegularFile (package); regular.failed())
        return juce::Result::fail (package.getFullPathName() + ": " + regular.getErrorMessage());

    juce::ZipFile zip (package);
    const int n = zip.getNumEntries();
    entriesTotal.store (n);

    // Every name is checked before anything is written.
    for (int i = 0; i < n; ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (entry->isSymbolicLink)
            return juce::Result::fail (package.getFullPathName() + ": the entry \"" + entry->filename
                                       + "\" is a symbolic link");

        if (const auto why = checkEntryName (entry->filename); why.isNotEmpty())
            return juce::Result::fail (package.getFullPathName() + ": " + why);
    }

    // An entry is written up to the size it declares, so what the entries declare must fit on the
    // disk with room to spare: a package claiming more (a "zip bomb") is refused before anything
    // is written, instead of filling the disk that recordings and settings are written to.
    juce::int64 declared = 0;

    for (int i = 0; i < n; ++i)
        declared += juce::jmax ((juce::int64) 0, zip.getEntry (i)->uncompressedSize);

    if (const auto free = folder.getBytesFreeOnVolume(); free > 0 && declared > free - spareDiskBytes)
        return juce::Result::fail (package.getFullPathName() + ": it unpacks to " + juce::String (declared / (1024 * 1024))
                                   + " MB, more than the disk has free (" + juce::String (free / (1024 * 1024))
                                   + " MB, of which " + juce::String (spareDiskBytes / (1024 * 1024))
                                   + " MB are kept free)");

    for (int i = 0; i < n; ++i)
    {
        if (stopRequested.load())
        {
            stoppedEarly.store (true);
            return juce::Result::fail (stoppedText);
        }

        const auto* entry = zip.getEntry (i);
        const auto target = folder.getChildFile (entry->filename);

        // Compared as text: the framework's isAChildOf() walks up parent by parent and never ends
        // on some paths a hostile name makes.
        if (! target.getFullPathName().startsWith (folder.getFullPathName() + "/"))
            return juce::Result::fail (package.getFullPathName() + ": \"" + entry->filename
                                       + "\" leads outside the package's folder");

        if (entry->filename.endsWithChar ('/'))
        {
            if (isLink (target) || (target.exists() && ! target.isDirectory()))
                return juce::Result::fail (package.getFullPathName() + ": \"" + entry->filename
                                           + "\" is in the package twice");

            if (auto made = target.createDirectory(); made.failed())
                return juce::Result::fail (target.getFullPathName() + ": " + made.getErrorMessage());
        }
        else
        {
            if (target.exists() || isLink (target))
                return juce::Result::fail (package.getFullPathName() + ": \"" + entry->filename
                                           + "\" is in the package twice");

            // Every folder on the way is one this unpacking made (no links can be in it).
            if (auto made = target.getParentDirectory().createDirectory(); made.failed())
                return juce::Result::fail (target.getFullPathName() + ": " + made.getErrorMessage());

            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));

            if (in == nullptr)
                return juce::Result::fail (package.getFullPathName() + ": the entry \"" + entry->filename
                                           + "\" cannot be read");

            const auto written = OutputFile::write (target,
                                                    [&] (juce::OutputStream& out)
                                                    {
                                                        const auto size = entry->uncompressedSize;
                                                        return out.writeFromInputStream (*in, size) == size;
                                                    });

            if (written.failed())
                return juce::Result::fail (written.getErrorMessage() == OutputFile::contentNotMade
                                               ? package.getFullPathName() + ": the entry \"" + entry->filename
                                                     + "\" is damaged"
                                               : target.getFullPathName() + ": " + written.getErrorMessage());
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
    const auto work = makePrivateFolder (made);

    if (made.failed())
        return failure (Outcome::fileError, made.getErrorMessage());

    struct Remover
    {
        juce::File f;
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
        return failure (Outcome::fileError,
                        target.getFullPathName() + ": " + (why.isNotEmpty() ? why : FileKeeping::whyNotWritable (target)));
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

    if (unpacker.getStatus().failed())
        return failure (Outcome::fileError, unpacker.getStatus().getErrorMessage());

    const auto unpacked = unpack ? unpack (unpacker) : unpacker.run();

    if (unpacked.failed())
        return unpacker.stopped() ? failure (Outcome::cancelled, {})
                                  : failure (Outcome::invalidPackage, unpacked.getErrorMessage());

    const auto work = unpacker.getFolder();
    Transaction transaction (trash);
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
} // namespace ToolSetPackage
} // namespace K390
