// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The Tool Set as files: the document and its folder, the menu's file commands, packages and the
// mixdown, and the tidying of recorder files the Tool Set no longer refers to.

#include "ToolSetFiles.h"

#include "InstController.h"
#include "JamControl.h"
#include "PedalLink.h"
#include "audio/DspMain.h"
#include "audio/MidiMain.h"
#include "audio/Recorder.h"
#include "audio/RecorderStatus.h"
#include "audio/Rhythmer.h"
#include "lib/AppInfo.h"
#include "lib/DemoToolSets.h"
#include "lib/Dialogs.h"
#include "lib/FileKeeping.h"
#include "lib/InstContMes.h"
#include "lib/Utilities.h"
#include "lib/YException.h"
#include "lib/YXMLDocument.h"
#include "platform/DesktopTrash.h"

namespace K390
{
namespace
{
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
ToolSetFiles::ToolSetFiles (InstController& c)
    : controller (c),
      project (c.getProject()),
      settings (c.getSettings()),
      trash (std::make_unique<DesktopTrash> (DesktopTrash::homeTrashFolder()))
{
}

ToolSetFiles::~ToolSetFiles() = default;

MementoCareTaker<Project>* ToolSetFiles::history() const { return controller.getHistory(); }

DspMain* ToolSetFiles::dsp() const { return controller.getDspMain(); }

void ToolSetFiles::useTrash (std::unique_ptr<Trash> trashToUse) { trash = std::move (trashToUse); }

void ToolSetFiles::rebuildDemoList() { demoList = DemoToolSets::find(); }

//==============================================================================
juce::String ToolSetFiles::startupFolder() const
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

bool ToolSetFiles::read (const juce::String& folderPath, Project& into) const
{
    if (folderPath.isEmpty())
        return false;

    into = controller.copyOfProject();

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
    if (into.RecorderFile.size() > InstController::maxRecorders)
    {
        juce::Logger::writeToLog ("The Tool Set " + Project::documentOf (juce::File (folderPath)).getFullPathName()
                                  + " names " + juce::String (into.RecorderFile.size()) + " recorders; only the first "
                                  + juce::String (InstController::maxRecorders) + " are opened, the others are left as they are.");
        into.RecorderFile.removeRange (InstController::maxRecorders, into.RecorderFile.size());
    }

    return true;
}

void ToolSetFiles::take (const juce::String& folderPath, const Project& loaded)
{
    {
        const juce::ScopedLock sl (project.editBuf.getLock());
        project = loaded;
    }

    if (history() != nullptr)
    {
        history()->Clear();

        // A Tool Set that took in recorders its document did not list stays edited, so that the
        // next save lists them.
        project.edited = loaded.edited;
    }

    settings.CurrentProject = juce::File (folderPath).getFullPathName();
    dsp()->updateByProject (project);
    controller.pedal().sendEditBuf (&project.editBuf); // the pedal takes the Tool Set's patch
    controller.postUpdate (UpdateAll);
}

bool ToolSetFiles::load (const juce::String& folderPath)
{
    Project loaded;

    if (! read (folderPath, loaded))
        return false;

    take (folderPath, loaded);
    return true;
}

bool ToolSetFiles::saveInto (const juce::String& folderPath)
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
    const auto snapshot = dsp()->copyJamArray();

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
        reportUnwritten (unwritten, written);

    if (! written)
        return false;

    settings.CurrentProject = folder.getFullPathName();
    dsp()->updateByProject (project);

    if (history() != nullptr)
        history()->Clear();

    project.edited = false;
    return true;
}

void ToolSetFiles::reportUnwritten (const juce::Array<juce::File>& files, bool documentWritten)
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

void ToolSetFiles::openDocument (const juce::File& document)
{
    // Read and check the document before anything is cleared, so a bad file leaves the current
    // Tool Set and its jam items as they were.
    if (! replaceWith (folderOfDocument (document)))
        controller.postUpdate (UpdateAll);
}

bool ToolSetFiles::replaceWith (const juce::File& folder)
{
    Project loaded;

    if (! read (folder.getFullPathName(), loaded))
    {
        juce::Logger::writeToLog (InstController::logToolSetRead);
        const auto document = Project::documentOf (folder);
        YExceptionInvalidProjData (document.getFullPathName() + ": " + whyNotAToolSet (document)).showErrorDialog();
        return false;
    }

    controller.jam().clearItems();
    take (folder.getFullPathName(), loaded);
    return true;
}

//==============================================================================
void ToolSetFiles::newToolSet()
{
    if (! controller.askIfEdited())
        return;

    controller.pauseJamSection();
    dsp()->stopAll();

    juce::String chosen;
    const auto proposed =
        AppInfo::getProjectPath (false) + juce::File::getSeparatorString() + InstController::newToolSetFileName + ".xml";

    if (Utilities::SFileDialogSave (proposed, "xml", chosen))
    {
        const juce::File document (chosen);

        controller.jam().clearItems();

        {
            const juce::ScopedLock sl (project.editBuf.getLock());
            project.New();
            project.Name = Project::filterName (document.getFileNameWithoutExtension());
        }

        dsp()->updateByProject (project);

        if (history() != nullptr)
            history()->Clear();

        project.edited = false;

        const auto folder = folderOfDocument (document).getFullPathName();

        if (saveInto (folder))
        {
            controller.pedal().sendEditBuf (&project.editBuf); // the pedal's patch becomes the default patch
            settings.CurrentProject = folder;
        }

        controller.postUpdate (UpdateAll);
    }

    controller.resumeJamSection();
}

void ToolSetFiles::open()
{
    if (! controller.askIfEdited())
        return;

    controller.pauseJamSection();
    dsp()->stopAll();

    juce::String chosen;

    // The dialog starts beside the current Tool Set, or in the Tool Set folder.
    const auto start = settings.CurrentProject.isNotEmpty() ? settings.CurrentProject + ".xml"
                                                             : AppInfo::getProjectPath (true);

    if (Utilities::SFileDialogOpen (start, "xml", chosen))
        openDocument (juce::File (chosen));

    controller.resumeJamSection();
}

void ToolSetFiles::save()
{
    if (settings.CurrentProject.isEmpty())
    {
        saveAs();
        return;
    }

    controller.pauseJamSection();
    dsp()->stopAll();

    const auto historyFiles = collectHistoryRecorderFiles();

    if (saveInto (settings.CurrentProject))
        cleanupRecorders (historyFiles);

    controller.resumeJamSection();
}

juce::String ToolSetFiles::proposedDocument() const
{
    if (settings.CurrentProject.isNotEmpty())
        return settings.CurrentProject + ".xml";

    // A Tool Set never saved is proposed under its name, as far as a file name may hold it.
    auto name = Project::filterName (project.Name).trim();

    if (name.isEmpty() || ! Project::isPlainFileName (name + ".xml"))
        name = InstController::newToolSetFileName;

    return AppInfo::getProjectPath (false) + juce::File::getSeparatorString() + name + ".xml";
}

void ToolSetFiles::saveAs()
{
    controller.pauseJamSection();
    dsp()->stopAll();

    juce::String chosen;

    if (Utilities::SFileDialogSave (proposedDocument(), "xml", chosen))
        saveAsDocument (juce::File (chosen));

    controller.resumeJamSection();
}

bool ToolSetFiles::saveAsDocument (const juce::File& chosenDocument)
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
            copied = moveToTrash (target, target.getParentDirectory());

            if (copied.wasOk() && document.existsAsFile())
                copied = moveToTrash (document, target.getParentDirectory());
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

    const auto before = controller.copyOfProject();
    const auto historyFiles = collectHistoryRecorderFiles();

    // Saved under a new name, the Tool Set is called by it (as "New" names it).
    if (moving)
    {
        const juce::ScopedLock sl (project.editBuf.getLock());
        project.Name = Project::filterName (chosenDocument.getFileNameWithoutExtension());
    }

    if (! saveInto (target.getFullPathName()))
    {
        // The items follow the Tool Set that stays current again.
        {
            const juce::ScopedLock sl (project.editBuf.getLock());
            project = before;
        }

        if (current.isNotEmpty())
            dsp()->updateByProject (project);

        return false;
    }

    cleanupRecorders (historyFiles);
    controller.postUpdate (UpdateAll);
    return true;
}

void ToolSetFiles::openDemo (const juce::File& document)
{
    if (! controller.askIfEdited())
        return;

    controller.pauseJamSection();
    dsp()->stopAll();

    replaceWith (
        juce::File (AppInfo::getProjectPath (true)).getChildFile (document.getFileNameWithoutExtension()));
    controller.resumeJamSection();
}

//==============================================================================
juce::StringArray ToolSetFiles::collectHistoryRecorderFiles() const
{
    juce::StringArray names;

    if (history() != nullptr)
        history()->forEachSnapshot ([&names] (const Project& snapshot)
        {
            for (const auto& n : snapshot.RecorderFile)
                if (n.isNotEmpty())
                    names.addIfNotAlreadyThere (n);
        });

    return names;
}

juce::Result ToolSetFiles::moveToTrash (const juce::File& item, const juce::File& toolSetFolder)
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

void ToolSetFiles::sweepTakeFolder (const juce::File& takes, const juce::File& toolSetFolder)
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
        moveToTrash (takes, toolSetFolder);
        return;
    }

    // The recovered recordings stay where the recorder put them and where the log said they are.
    for (const auto& f : others)
        moveToTrash (f, toolSetFolder);
}

void ToolSetFiles::cleanupRecorders (const juce::StringArray& names)
{
    const juce::File folder (settings.CurrentProject);

    if (settings.CurrentProject.isEmpty() || ! folder.isDirectory())
        return;

    const auto jam = dsp()->copyJamArray();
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
            moveToTrash (setting, folder);

        if (takes.isDirectory())
            sweepTakeFolder (takes, folder);
    }

    // WAV files in each recorder's folder that neither its take nor its take history() (nor its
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
            moveToTrash (f, folder);
    }
}

//==============================================================================

namespace
{
/** The questions of an import, asked in the application's dialogs. */
class DialogQuestions : public ToolSetPackage::Questions
{
public:
    Answer askOverwrite (const juce::File&, const juce::String& text) override
    {
        switch (Utilities::YMessageBoxOkCancelRename (text))
        {
            case 1:
                return overwrite;
            case 2:
                return rename;
            default:
                return cancel;
        }
    }

    bool chooseName (const juce::File& proposal, juce::File& chosen) override
    {
        juce::String result;

        if (! Utilities::SFileDialogSave (proposal.getFullPathName(), "xml", result))
            return false;

        chosen = juce::File (result);
        return true;
    }
};
} // namespace

bool ToolSetFiles::exportTo (const juce::File& target)
{
    ToolSetPackage::ExportSource source;

    if (settings.CurrentProject.isNotEmpty())
        source.folder = juce::File (settings.CurrentProject);

    source.project = controller.copyOfProject();
    source.songs = &controller.getSongManager().getList();

    // The song the rhythm machine plays, as it stands now (it may not have been saved yet).
    const auto jam = dsp()->copyJamArray();
    const auto* rhythmer = jam != nullptr ? dynamic_cast<const Rhythmer*> (jam->getRhythmItem()) : nullptr;

    if (rhythmer != nullptr)
        source.rhythmSong = &rhythmer->getSong();

    const auto result = ToolSetPackage::exportPackage (source, juce::File (AppInfo::getRhythmPath (false)), target);

    if (result.outcome == ToolSetPackage::Outcome::noToolSetFolder)
    {
        YExceptionProjectFolderNeeded().showErrorDialog();
        return false;
    }

    if (! result.ok())
    {
        juce::Logger::writeToLog ("Package export failed: " + result.error);
        Utilities::YMessageBox ("The Tool Set could not be exported.\n" + result.error, true);
        return false;
    }

    return true;
}

bool ToolSetFiles::importFrom (const juce::File& package, ToolSetPackage::Kind kind, juce::String& name)
{
    DialogQuestions questions;

    // The unpacking runs on its own thread under a progress window; closing the window asks it to
    // stop between entries and waits for it.
    const auto unpack = [this] (PackageUnpacker& unpacker)
    {
        PackageUnpackThread thread (unpacker);
        thread.startThread();
        controller.getUi().runProgress (thread, false);

        if (! thread.isProgressEnd())
            thread.cancelProgressWindow();

        return thread.getResult();
    };

    const auto result =
        ToolSetPackage::importPackage (package, kind, ToolSetPackage::Folders::user(), questions, trash.get(), unpack);

    switch (result.outcome)
    {
        case ToolSetPackage::Outcome::done:
            break;

        case ToolSetPackage::Outcome::cancelled:
        case ToolSetPackage::Outcome::missingPackage: // in the log only
            return false;

        // The file and the reason, in the message box as in the log.
        case ToolSetPackage::Outcome::noToolSet:
            YExceptionZipImpNoToolSet (result.error).showErrorDialog();
            return false;

        case ToolSetPackage::Outcome::noSong:
            YExceptionZipImpNoSong (result.error).showErrorDialog();
            return false;

        case ToolSetPackage::Outcome::invalidPackage:
            YExceptionInvalidProjData ("Package import refused: " + result.error).showErrorDialog();
            return false;

        default:
            juce::Logger::writeToLog ("Package import failed: " + result.error);
            Utilities::YMessageBox ("The package could not be imported; nothing was changed.\n" + result.error, true);
            return false;
    }

    for (const auto& song : result.songsImported)
        controller.getSongManager().songListImport (song);

    if (kind == ToolSetPackage::Kind::toolSet)
    {
        rebuildDemoList();

        if (controller.getMainView() != nullptr)
            controller.getMainView()->commandsChanged();
    }

    name = result.imported.getFullPathName();
    return true;
}

void ToolSetFiles::importPackage (bool rhythm)
{
    if (! controller.askIfEdited())
        return;

    controller.pauseJamSection();
    dsp()->stopAll();

    juce::String chosen, name;
    const auto kind = rhythm ? ToolSetPackage::Kind::rhythm : ToolSetPackage::Kind::toolSet;

    if (Utilities::SFileDialogOpen ({}, rhythm ? ToolSetPackage::rhythmExtension : ToolSetPackage::toolSetExtension,
                                    chosen)
        && importFrom (juce::File (chosen), kind, name))
    {
        if (rhythm)
            controller.jam().readSong (name);
        else
            openDocument (juce::File (name));

        controller.postUpdate (UpdateAll);
        controller.RequestMessage (new InstContRepaintUI (RepaintAll));
    }

    controller.resumeJamSection();
}

void ToolSetFiles::exportPackage()
{
    controller.pauseJamSection();
    dsp()->stopAll();

    auto name = settings.CurrentProject.isEmpty() ? juce::String() : Project::filterName (project.Name).trim();

    if (name.isEmpty() || ! Project::isPlainFileName (name))
        name = "Default";

    const auto proposal =
        juce::File (AppInfo::getExportPath()).getChildFile (name + "." + ToolSetPackage::toolSetExtension);
    juce::String chosen;

    if (Utilities::SFileDialogSave (proposal.getFullPathName(), ToolSetPackage::toolSetExtension, chosen)
        && exportTo (juce::File (chosen)))
        Utilities::YMessageBoxDoneWithFile ("The Tool Set is exported: " + juce::File (chosen).getFileName(),
                                            juce::File (chosen));

    controller.resumeJamSection();
}



juce::File ToolSetFiles::proposedMixDownFile()
{
    // The user's documents folder: the one that holds "Yosk/Qel Tools".
    const auto documents = juce::File (AppInfo::getUserRoot()).getParentDirectory().getParentDirectory();
    return documents.getChildFile (juce::String (mixDownDefaultName) + ".wav");
}

void ToolSetFiles::mixDown()
{
    if (controller.jam().isSongPreviewActive() || ! DspMain::s_isConnected.load())
        return;

    dsp()->stopAll();

    juce::String chosen;

    if (! Utilities::SFileDialogSave (proposedMixDownFile().getFullPathName(), "wav", chosen) || chosen.isEmpty())
        return;

    juce::File target (chosen);

    if (! target.hasFileExtension ("wav"))
        target = target.withFileExtension ("wav");

    controller.pauseJamSection();

    // The render runs the engine's callback itself; the device must not run it meanwhile, and gets
    // it back only once the render (and the clean-up of a cancelled one) has ended.
    auto& thread = dsp()->getMixDown();
    bool started = false;

    controller.pedal().withoutAudioCallback ([&]
    {
        started = dsp()->startMixDown (target);

        if (started)
        {
            controller.getUi().runProgress (thread, false);

            if (! thread.isProgressEnd())
                thread.cancelProgressWindow();

            thread.waitUntilEnded();
        }
    });

    controller.resumeJamSection();
    controller.postUpdate (UpdateJam);

    if (! started)
    {
        YExceptionWavWrite ("A mixdown is still running.").showErrorDialog();
        return;
    }

    const auto outcome = thread.getOutcome();

    if (outcome.status == MixDown::Outcome::failed)
        YExceptionWavWrite (outcome.error).showErrorDialog();
    else if (outcome.status == MixDown::Outcome::written)
        Utilities::YMessageBoxDoneWithFile ("The mixdown is done: " + target.getFileName(), target);
}

} // namespace K390
