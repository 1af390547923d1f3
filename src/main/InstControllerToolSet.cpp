// The controller's Tool Set file handling: loading, saving, the menu procedures and the tidying of
// recorder files no longer referred to.

#include "InstController.h"

#include "../audio/DspMain.h"
#include "../audio/MidiMain.h"
#include "../audio/Recorder.h"
#include "../audio/RecorderStatus.h"
#include "../lib/AppInfo.h"
#include "../lib/Dialogs.h"
#include "../lib/FileKeeping.h"
#include "../lib/Utilities.h"
#include "../lib/YException.h"
#include "../lib/YXMLDocument.h"
#include "../platform/DesktopTrash.h"

namespace K390
{
namespace
{
/** The preset names of the demo Tool Sets. */
const char* const demoNames[] = {
    "1965 LIVERPOOL",          "1968 PSYCHEDELIC",        "1969 BRITISH HARD ROCK",  "1970 BLUES ROCK",
    "1970 HEAVY METAL",        "1972 BRITISH HARD ROCK",  "1975 ROCK OPERAS",        "1976 ROCK INSTRUMENTS",
    "1977 FUSION INSTRUMENTS", "1978 AMERICAN HARD ROCK", "1980 HEAVY METAL",        "1981 NEO ROCKABILLY",
    "1983 UK ROCK",            "1984 BLUES ROCK",         "1984 PROGRESSIVE INSTRUMENTS", "1987 L.A. METAL",
    "1987 ROCK INSTRUMENTS",   "1989 EUROPEAN HARD ROCK", "1991 HEAVY METAL",        "1999 LATIN ROCK",
};

/** The folder of the Tool Set whose document is `document`. */
juce::File folderOfDocument (const juce::File& document)
{
    return document.getParentDirectory().getChildFile (document.getFileNameWithoutExtension());
}

/** The folder inside a Tool Set's folder that takes what the desktop trash cannot. */
constexpr const char* toolSetTrashName = ".trash";

/** Recordings the recorder recovered or kept aside; the tidying never touches them. */
bool isRecovered (const juce::File& f) { return f.getFileName().startsWith (Recorder::recoveredPrefix); }

/** Whether `setting` is a recorder setting the recorder can read (one it could not read is never
    tidied away, nor its folder of takes). */
bool isReadableRecorderSetting (const juce::File& setting)
{
    YXMLDocument xml (setting);
    RecorderStatus status;
    return status.ReadXML (xml.getRoot());
}

/** "a, b and c" */
juce::String listed (const juce::StringArray& items)
{
    if (items.size() < 2)
        return items.joinIntoString ({});

    juce::StringArray head (items);
    head.remove (head.size() - 1);
    return head.joinIntoString (", ") + " and " + items[items.size() - 1];
}

/** The recorder settings in `folder` that `listed` does not name, in the natural order of their
    names. A recorder writes its setting (and then its takes) as soon as it is added to a Tool Set
    that has a folder, while the document lists it only at the next save: these are the recorders
    of a session that ended without saving. Settings that cannot be read are left out. */
juce::StringArray unlistedRecorderSettings (const juce::File& folder, const juce::StringArray& listed)
{
    juce::StringArray found;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false,
                                                juce::String (Recorder::settingPrefix) + "*" + Recorder::settingSuffix))
    {
        const auto name = f.getFileName();

        if (! listed.contains (name) && Project::isPlainFileName (name) && ! f.isSymbolicLink()
            && isReadableRecorderSetting (f))
            found.add (name);
    }

    found.sortNatural();
    return found;
}

/** Why `document` cannot be opened as a Tool Set, in words for the user. */
juce::String whyNotAToolSet (const juce::File& document)
{
    if (! document.existsAsFile())
        return "there is no such file";

    juce::XmlDocument xml (document);

    if (xml.getDocumentElement() == nullptr)
        return "it is not a document the application can read (" + xml.getLastParseError() + ")";

    return "it is not a Tool Set of this pedal";
}

/** Reads the document of the Tool Set with folder `folder` into `into` (a copy of the current
    Tool Set); false when it is missing, unreadable or made for another device. */
bool readToolSetDocument (const juce::File& folder, Project& into)
{
    const auto document = Project::documentOf (folder);

    if (! document.existsAsFile())
        return false;

    YXMLDocument xml (document);
    return into.ReadXML (xml.getRoot());
}
} // namespace

//==============================================================================
Project* InstController::CreateMemento() { return new Project (_copyOfProject()); }

void InstController::RestoreMemento (Project* m)
{
    std::unique_ptr<Project> snapshot (m);

    if (snapshot == nullptr)
        return;

    const juce::ScopedLock sl (project.editBuf.getLock());
    project.New();
    project = *snapshot;
}

bool InstController::_askIfEdited()
{
    if (! project.edited)
        return true;

    return Utilities::YMessageBoxOkCancel (askEditedText);
}

void InstController::_postUpdate (int state) { RequestMessage (new InstContUpdateUI (state)); }

void InstController::_stopJam()
{
    if (mainView != nullptr)
        mainView->stopUpdatingJamSection();
}

void InstController::_startJam()
{
    if (mainView != nullptr)
        mainView->startUpdatingJamSection();
}

//==============================================================================
juce::String InstController::_startupProjectFolder() const
{
    // Only the last component of the stored path is used, absolute or relative, so that a path
    // from another machine finds the Tool Set of the same name here, and a relative entry cannot
    // lead outside the user Tool Set folder.
    const auto& stored = settings.CurrentProject;

    if (stored.isEmpty())
        return {};

    const auto name = stored.trimCharactersAtEnd ("/").fromLastOccurrenceOf ("/", false, false);

    if (! Project::isPlainFileName (name))
        return {};

    return AppInfo::getProjectPath (false) + juce::File::getSeparatorString() + name;
}

Project InstController::_copyOfProject() const
{
    const juce::ScopedLock sl (project.editBuf.getLock());
    return project;
}

bool InstController::_readProject (const juce::String& folderPath, Project& into) const
{
    if (folderPath.isEmpty())
        return false;

    into = _copyOfProject();

    if (! readToolSetDocument (juce::File (folderPath), into))
        return false;

    // Recorders the document does not list yet (added in a session that ended without a save)
    // are taken in, so that what they recorded is there to be seen, played and saved.
    const auto unlisted = unlistedRecorderSettings (juce::File (folderPath), into.RecorderFile);

    for (const auto& name : unlisted)
    {
        into.RecorderFile.add (name);
        juce::Logger::writeToLog ("The Tool Set " + Project::documentOf (juce::File (folderPath)).getFullPathName()
                                  + " did not list the recorder " + juce::File (folderPath).getChildFile (name).getFullPathName()
                                  + " (added since the Tool Set was last saved): it is opened with the others.");
    }

    into.edited = ! unlisted.isEmpty();

    // Every recorder holds its modules, buffers and take in memory: a document naming thousands
    // would exhaust it.
    if (into.RecorderFile.size() > maxRecorders)
    {
        juce::Logger::writeToLog ("The Tool Set " + Project::documentOf (juce::File (folderPath)).getFullPathName()
                                  + " names " + juce::String (into.RecorderFile.size()) + " recorders; only the first "
                                  + juce::String (maxRecorders) + " are opened, the others are left as they are.");
        into.RecorderFile.removeRange (maxRecorders, into.RecorderFile.size());
    }

    return true;
}

void InstController::_takeLoadedProject (const juce::String& folderPath, const Project& loaded)
{
    {
        const juce::ScopedLock sl (project.editBuf.getLock());
        project = loaded;
    }

    if (history != nullptr)
    {
        history->Clear();

        // A Tool Set that took in recorders its document did not list stays edited, so that the
        // next save lists them.
        project.edited = loaded.edited;
    }

    settings.CurrentProject = juce::File (folderPath).getFullPathName();
    dsp->updateByProject (project);
    midi->sendEditBuf (&project.editBuf); // the pedal takes the Tool Set's patch
    _postUpdate (UpdateAll);
}

bool InstController::_loadProject (const juce::String& folderPath)
{
    Project loaded;

    if (! _readProject (folderPath, loaded))
        return false;

    _takeLoadedProject (folderPath, loaded);
    return true;
}

bool InstController::_saveProject (const juce::String& folderPath)
{
    if (folderPath.isEmpty())
        return false;

    const juce::File folder (folderPath);
    const auto document = Project::documentOf (folder);

    if (! folder.isDirectory())
    {
        if (const auto made = folder.createDirectory(); made.failed())
        {
            YException ("File error: " + folder.getFullPathName() + " could not be made (" + made.getErrorMessage()
                        + "). The Tool Set was not saved.")
                .showErrorDialog();
            return false;
        }
    }

    // What could not be written is told once, with the reason, after everything was tried.
    juce::Array<juce::File> unwritten;
    const auto snapshot = dsp->copyJamArray();

    if (auto* rhythm = snapshot->getRhythmItem())
    {
        if (rhythm->writeSetting (folderPath))
        {
            // A rhythm machine added before the Tool Set had a folder gets its file now.
            if (project.SongFile.isEmpty())
                project.SongFile.add ({});

            project.SongFile.set (0, rhythm->getSettingFileName());
        }
        else
        {
            unwritten.add (folder.getChildFile (rhythm->getSettingFileName()));
        }
    }

    for (int i = 0; i < snapshot->getNumRecorders(); ++i)
    {
        auto* recorder = snapshot->getRecorder (i);

        if (recorder->writeSetting (folderPath))
        {
            while (project.RecorderFile.size() <= i)
                project.RecorderFile.add ({});

            project.RecorderFile.set (i, recorder->getSettingFileName());
        }
        else
        {
            const auto name = recorder->getSettingFileName();
            unwritten.add (name.isNotEmpty() ? folder.getChildFile (name) : folder);
        }
    }

    juce::XmlElement root (Project::rootTag);

    {
        const juce::ScopedLock sl (project.editBuf.getLock());
        project.WriteXML (&root);
    }

    const bool written = Utilities::writeXmlAtomically (document, root);

    if (! written)
        unwritten.add (document);

    if (! unwritten.isEmpty())
        _reportUnwritten (unwritten, written);

    if (! written)
        return false;

    settings.CurrentProject = folder.getFullPathName();
    dsp->updateByProject (project);

    if (history != nullptr)
        history->Clear();

    project.edited = false;
    return true;
}

void InstController::_reportUnwritten (const juce::Array<juce::File>& files, bool documentWritten)
{
    // Grouped by folder: "a.xml and b.xml in /x/Jam, and /x/Jam.xml".
    juce::StringArray folders, groups;

    for (const auto& f : files)
        folders.addIfNotAlreadyThere (f.getParentDirectory().getFullPathName());

    for (const auto& folder : folders)
    {
        juce::StringArray names;

        for (const auto& f : files)
            if (f.getParentDirectory().getFullPathName() == folder)
                names.addIfNotAlreadyThere (f.getFileName());

        groups.add (listed (names) + " in " + folder);
    }

    // The first reason that says more than that the write failed.
    juce::String why (FileKeeping::unknownWriteFailure);

    for (const auto& f : files)
        if (why == FileKeeping::unknownWriteFailure)
            why = FileKeeping::whyNotWritable (f);

    YException ("File error: could not write " + listed (groups) + " (" + why + "). "
                + (documentWritten ? "The rest of the Tool Set was saved." : "The Tool Set was not saved."))
        .showErrorDialog();
}

void InstController::_openProjectFromMenu (const juce::File& document)
{
    // Read and check the document before anything is cleared, so a bad file leaves the current
    // Tool Set and its jam items as they were.
    if (! _replaceProjectWith (folderOfDocument (document)))
        _postUpdate (UpdateAll);
}

bool InstController::_replaceProjectWith (const juce::File& folder)
{
    Project loaded;

    if (! _readProject (folder.getFullPathName(), loaded))
    {
        juce::Logger::writeToLog (logToolSetRead);
        const auto document = Project::documentOf (folder);
        YExceptionInvalidProjData (document.getFullPathName() + ": " + whyNotAToolSet (document)).showErrorDialog();
        return false;
    }

    clearJamItems();
    _takeLoadedProject (folder.getFullPathName(), loaded);
    return true;
}

//==============================================================================
void InstController::clearJamItems()
{
    if (DirectCall (HasRhythmMachine, 0, 0, 0, nullptr) != 0)
        DirectCall (RemoveJamItem, PlayableItem::RhythmMachine, 0, 0, nullptr);

    for (int i = project.RecorderFile.size(); --i >= 0;)
        DirectCall (RemoveJamItem, PlayableItem::RecorderItem, 0, 0, nullptr);

    dsp->updateByProject (project);
}

void InstController::newProject()
{
    if (! _askIfEdited())
        return;

    _stopJam();
    dsp->stopAll();

    juce::String chosen;
    const auto proposed =
        AppInfo::getProjectPath (false) + juce::File::getSeparatorString() + newToolSetFileName + ".xml";

    if (Utilities::SFileDialogSave (proposed, "xml", chosen))
    {
        const juce::File document (chosen);

        clearJamItems();

        {
            const juce::ScopedLock sl (project.editBuf.getLock());
            project.New();
            project.Name = Project::filterName (document.getFileNameWithoutExtension());
        }

        dsp->updateByProject (project);

        if (history != nullptr)
            history->Clear();

        project.edited = false;

        const auto folder = folderOfDocument (document).getFullPathName();

        if (_saveProject (folder))
        {
            midi->sendEditBuf (&project.editBuf); // the pedal's patch becomes the default patch
            settings.CurrentProject = folder;
        }

        _postUpdate (UpdateAll);
    }

    _startJam();
}

void InstController::openProject()
{
    if (! _askIfEdited())
        return;

    _stopJam();
    dsp->stopAll();

    juce::String chosen;

    // The dialog starts beside the current Tool Set, or in the Tool Set folder.
    const auto start = settings.CurrentProject.isNotEmpty() ? settings.CurrentProject + ".xml"
                                                             : AppInfo::getProjectPath (true);

    if (Utilities::SFileDialogOpen (start, "xml", chosen))
        _openProjectFromMenu (juce::File (chosen));

    _startJam();
}

void InstController::saveProject()
{
    if (settings.CurrentProject.isEmpty())
    {
        saveProjectAs();
        return;
    }

    _stopJam();
    dsp->stopAll();

    const auto historyFiles = _collectHistoryRecorderFiles();

    if (_saveProject (settings.CurrentProject))
        _cleanupRecorders (historyFiles);

    _startJam();
}

juce::String InstController::_proposedDocument() const
{
    if (settings.CurrentProject.isNotEmpty())
        return settings.CurrentProject + ".xml";

    // A Tool Set never saved is proposed under its name, as far as a file name may hold it.
    auto name = Project::filterName (project.Name).trim();

    if (name.isEmpty() || ! Project::isPlainFileName (name + ".xml"))
        name = newToolSetFileName;

    return AppInfo::getProjectPath (false) + juce::File::getSeparatorString() + name + ".xml";
}

void InstController::saveProjectAs()
{
    _stopJam();
    dsp->stopAll();

    juce::String chosen;

    if (Utilities::SFileDialogSave (_proposedDocument(), "xml", chosen))
        _saveProjectAs (juce::File (chosen));

    _startJam();
}

bool InstController::_saveProjectAs (const juce::File& chosenDocument)
{
    const auto current = settings.CurrentProject;
    const auto target = folderOfDocument (chosenDocument);
    const auto document = Project::documentOf (target);
    const juce::File currentFolder (current);
    const bool moving = current.isEmpty() || target != currentFolder;

    const auto refuse = [&] (const juce::String& why)
    {
        YException ("File error: the Tool Set could not be saved as " + document.getFullPathName() + " (" + why + ")."
                    + (current.isNotEmpty() ? " " + currentFolder.getFileName() + " is still the current Tool Set."
                                            : juce::String()))
            .showErrorDialog();
        return false;
    };

    // A Tool Set cannot be saved inside its own folder (the copy would contain itself), nor over
    // a folder that holds it.
    if (current.isNotEmpty() && (target.isAChildOf (currentFolder) || currentFolder.isAChildOf (target)))
    {
        juce::Logger::writeToLog ("Refused to save a toolset inside its own folder: " + target.getFullPathName());
        YExceptionAccessDenied().showErrorDialog();
        return false;
    }

    if (moving && target.exists() && ! (target.isDirectory() && document.existsAsFile()))
        return refuse (target.getFullPathName() + " exists already and is not a Tool Set's folder");

    if (moving)
    {
        // The folder is copied whole beside the target first (so the recordings and the song
        // setting come along), and only a complete copy takes the target's place.
        const auto partial =
            target.getSiblingFile ("." + target.getFileName() + ".partial-"
                                   + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        auto copied = juce::Result::ok();

        if (current.isNotEmpty() && currentFolder.isDirectory())
            copied = FileKeeping::copyFolder (currentFolder, partial,
                                              [] (const juce::File& f) { return f.getFileName() == toolSetTrashName; });
        else
            copied = partial.createDirectory();

        // The Tool Set saved over (the user agreed to replace its document) goes to the trash,
        // folder and document, so that its recordings can still be had back.
        if (copied.wasOk() && target.exists())
        {
            copied = _moveToTrash (target, target.getParentDirectory());

            if (copied.wasOk() && document.existsAsFile())
                copied = _moveToTrash (document, target.getParentDirectory());
        }

        if (copied.wasOk() && ! partial.moveFileTo (target))
            copied = juce::Result::fail ("cannot rename " + partial.getFullPathName() + " to " + target.getFileName());

        if (copied.failed())
        {
            if (partial.isDirectory())
                partial.deleteRecursively (false); // only the copy made here

            return refuse (copied.getErrorMessage());
        }
    }

    const auto before = _copyOfProject();
    const auto historyFiles = _collectHistoryRecorderFiles();

    // Saved under a new name, the Tool Set is called by it (as "New" names it).
    if (moving)
    {
        const juce::ScopedLock sl (project.editBuf.getLock());
        project.Name = Project::filterName (chosenDocument.getFileNameWithoutExtension());
    }

    if (! _saveProject (target.getFullPathName()))
    {
        // The items follow the Tool Set that stays current again.
        {
            const juce::ScopedLock sl (project.editBuf.getLock());
            project = before;
        }

        if (current.isNotEmpty())
            dsp->updateByProject (project);

        return false;
    }

    _cleanupRecorders (historyFiles);
    _postUpdate (UpdateAll);
    return true;
}

void InstController::loadDemoProject (const juce::File& document)
{
    if (! _askIfEdited())
        return;

    _stopJam();
    dsp->stopAll();

    _replaceProjectWith (
        juce::File (AppInfo::getProjectPath (true)).getChildFile (document.getFileNameWithoutExtension()));
    _startJam();
}

juce::Array<juce::File> InstController::findDemoProjects()
{
    juce::Array<juce::File> demos;
    const juce::File folder (AppInfo::getProjectPath (false));

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        bool isDemo = false;

        for (auto* name : demoNames)
            isDemo = isDemo || file.getFileNameWithoutExtension() == name;

        if (! isDemo)
        {
            YXMLDocument xml (file);
            Project candidate;
            isDemo = candidate.ReadXML (xml.getRoot()) && candidate.demo;
        }

        if (isDemo)
            demos.add (file);
    }

    demos.sort();
    return demos;
}

//==============================================================================
juce::StringArray InstController::_collectHistoryRecorderFiles() const
{
    juce::StringArray names;

    if (history != nullptr)
        history->forEachSnapshot ([&names] (const Project& snapshot)
        {
            for (const auto& n : snapshot.RecorderFile)
                if (n.isNotEmpty())
                    names.addIfNotAlreadyThere (n);
        });

    return names;
}

juce::Result InstController::_moveToTrash (const juce::File& item, const juce::File& toolSetFolder)
{
    auto moved = trash->moveToTrash (item);

    if (moved.failed())
    {
        // Not on the same file system as the user's trash, or no trash: a trash folder of the
        // Tool Set's own, which a file manager shows as well.
        DesktopTrash beside (toolSetFolder.getChildFile (toolSetTrashName));
        const auto besideMoved = beside.moveToTrash (item);

        if (besideMoved.wasOk())
        {
            juce::Logger::writeToLog ("Moved " + item.getFullPathName() + " to " + beside.getFolder().getFullPathName()
                                      + " (the trash did not take it: " + moved.getErrorMessage() + ").");
            return besideMoved;
        }

        juce::Logger::writeToLog ("Left " + item.getFullPathName() + " in place: " + moved.getErrorMessage() + "; "
                                  + besideMoved.getErrorMessage() + ".");
        return moved;
    }

    juce::Logger::writeToLog ("Moved " + item.getFullPathName() + " to the trash.");
    return moved;
}

void InstController::_sweepTakeFolder (const juce::File& takes, const juce::File& toolSetFolder)
{
    juce::Array<juce::File> others;
    bool holdsRecovered = false;

    for (const auto& entry : juce::RangedDirectoryIterator (takes, false, "*", juce::File::findFilesAndDirectories))
    {
        if (isRecovered (entry.getFile()))
            holdsRecovered = true;
        else
            others.add (entry.getFile());
    }

    if (! holdsRecovered)
    {
        _moveToTrash (takes, toolSetFolder);
        return;
    }

    // The recovered recordings stay where the recorder put them and where the log said they are.
    for (const auto& f : others)
        _moveToTrash (f, toolSetFolder);
}

void InstController::_cleanupRecorders (const juce::StringArray& names)
{
    const juce::File folder (settings.CurrentProject);

    if (settings.CurrentProject.isEmpty() || ! folder.isDirectory())
        return;

    const auto jam = dsp->copyJamArray();
    juce::StringArray inUse;

    for (int i = 0; i < jam->getNumRecorders(); ++i)
        inUse.add (jam->getRecorder (i)->getSettingFileName());

    // Recorders the Tool Set had and no longer has: their settings and takes go to the trash.
    for (const auto& name : names)
    {
        if (project.RecorderFile.contains (name) || inUse.contains (name) || ! Project::isPlainFileName (name))
            continue;

        const auto setting = folder.getChildFile (name);
        const auto takes = folder.getChildFile (setting.getFileNameWithoutExtension());

        if (! setting.isAChildOf (folder) || ! takes.isAChildOf (folder))
            continue;

        // A setting that could not be read keeps whatever its takes are worth to the user.
        if (setting.exists() && ! isReadableRecorderSetting (setting))
        {
            juce::Logger::writeToLog ("Kept the recorder setting " + setting.getFullPathName()
                                      + " and its folder: it could not be read.");
            continue;
        }

        if (setting.existsAsFile())
            _moveToTrash (setting, folder);

        if (takes.isDirectory())
            _sweepTakeFolder (takes, folder);
    }

    // WAV files in each recorder's folder that neither its take nor its take history (nor its
    // recording in progress) refers to.
    for (int i = 0; i < jam->getNumRecorders(); ++i)
    {
        const auto* recorder = dynamic_cast<const Recorder*> (jam->getRecorder (i));

        if (recorder == nullptr || recorder->getDataFolder().isEmpty())
            continue;

        const juce::File takes (recorder->getDataFolder());

        if (! takes.isAChildOf (folder))
            continue;

        const auto referenced = recorder->getReferencedFiles();
        juce::Array<juce::File> unreferenced;

        for (const auto& entry : juce::RangedDirectoryIterator (takes, false, "*.wav", juce::File::findFiles))
            if (! referenced.contains (entry.getFile().getFileName()) && ! isRecovered (entry.getFile()))
                unreferenced.add (entry.getFile());

        for (const auto& f : unreferenced)
            _moveToTrash (f, folder);
    }
}

//==============================================================================
bool InstController::_holdsTake (const Recorder& recorder)
{
    if (recorder.getDataFolder().isEmpty())
        return false;

    const juce::File takes (recorder.getDataFolder());

    for (const auto& name : recorder.getReferencedFiles())
        if (name != Recorder::recordFileName && takes.getChildFile (name).existsAsFile())
            return true;

    return false;
}

bool InstController::closeRecorder (int index)
{
    const auto jam = dsp->copyJamArray();
    const Recorder::Ptr recorder (dynamic_cast<Recorder*> (jam->getRecorder (index)));

    if (recorder == nullptr)
        return DirectCall (RemoveJamItem, PlayableItem::RecorderItem, index, 0, nullptr) != 0;

    if (_holdsTake (*recorder)
        && ! Utilities::YMessageBoxOkCancel ("Close " + recorder->getName() + " and move its takes to the trash?"))
        return false;

    return DirectCall (RemoveJamItem, PlayableItem::RecorderItem, index, 0, nullptr) != 0;
}

bool InstController::recPressed (Recorder& recorder, bool on)
{
    const Recorder::Ptr keep (&recorder);

    // A recording is kept in the Tool Set's folder: a Tool Set never saved has none yet.
    if (on && settings.CurrentProject.isEmpty())
    {
        if (! Utilities::YMessageBoxOkCancel (recorder.getName()
                                              + " records into the Tool Set's folder, and this Tool "
                                                "Set has not been saved yet. Save it now?"))
        {
            Utilities::YMessageBox (notRecordedText, false);
            return false;
        }

        saveProjectAs();

        if (settings.CurrentProject.isEmpty())
        {
            Utilities::YMessageBox (notRecordedText, false);
            return false;
        }
    }

    try
    {
        recorder.RecPressed (on);
    }
    catch (const YException& e)
    {
        e.showErrorDialog();
        return false;
    }

    if (on)
        DirectCall (RecorderExcludingControl, 0, 0, 0, static_cast<PlayableItem*> (&recorder));

    return recorder.getRecordingState() != Recorder::Idle;
}

} // namespace K390
