// The controller's Tool Set file handling: loading, saving, the menu procedures and the tidying of
// recorder files no longer referred to.

#include "InstController.h"

#include "../audio/DspMain.h"
#include "../audio/MidiMain.h"
#include "../audio/Recorder.h"
#include "../lib/AppInfo.h"
#include "../lib/Dialogs.h"
#include "../lib/Utilities.h"
#include "../lib/YException.h"
#include "../lib/YXMLDocument.h"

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
    return readToolSetDocument (juce::File (folderPath), into);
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
        project.edited = false;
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

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        YExceptionAccessDenied().showErrorDialog();
        return false;
    }

    const auto snapshot = dsp->copyJamArray();

    if (auto* rhythm = snapshot->getRhythmItem(); rhythm != nullptr && ! rhythm->writeSetting (folderPath))
        YExceptionSongFileWrite().showErrorDialog();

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
            YExceptionRecorderFileWrite().showErrorDialog();
        }
    }

    juce::XmlElement root (Project::rootTag);

    {
        const juce::ScopedLock sl (project.editBuf.getLock());
        project.WriteXML (&root);
    }

    if (! Utilities::writeXmlAtomically (Project::documentOf (folder), root))
    {
        YExceptionAccessDenied().showErrorDialog();
        return false;
    }

    settings.CurrentProject = folder.getFullPathName();
    dsp->updateByProject (project);

    if (history != nullptr)
        history->Clear();

    project.edited = false;
    return true;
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
        YExceptionInvalidProjData().showErrorDialog();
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
    const auto proposed = AppInfo::getProjectPath (false) + juce::File::getSeparatorString() + "NewToolSet.xml";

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

    if (Utilities::SFileDialogOpen (settings.CurrentProject + ".xml", "xml", chosen))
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

void InstController::saveProjectAs()
{
    _stopJam();
    dsp->stopAll();

    const auto current = settings.CurrentProject;
    const auto proposed = current.isNotEmpty() ? current + ".xml"
                                               : AppInfo::getProjectPath (false) + juce::File::getSeparatorString();
    juce::String chosen;

    if (Utilities::SFileDialogSave (proposed, "xml", chosen))
    {
        const auto target = folderOfDocument (juce::File (chosen));
        const juce::File currentFolder (current);

        if (current.isNotEmpty() && target.isAChildOf (currentFolder))
        {
            // A Tool Set cannot be saved inside its own folder: the copy would contain itself.
            juce::Logger::writeToLog ("Refused to save a toolset inside its own folder: " + target.getFullPathName());
            YExceptionAccessDenied().showErrorDialog();
        }
        else
        {
            if (current.isNotEmpty() && target != currentFolder && currentFolder.isDirectory())
                currentFolder.copyDirectoryTo (target);

            const auto historyFiles = _collectHistoryRecorderFiles();

            if (_saveProject (target.getFullPathName()))
            {
                _cleanupRecorders (historyFiles);
                _postUpdate (UpdateAll);
            }
        }
    }

    _startJam();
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

void InstController::_cleanupRecorders (const juce::StringArray& names)
{
    const juce::File folder (settings.CurrentProject);

    if (settings.CurrentProject.isEmpty() || ! folder.isDirectory())
        return;

    for (const auto& name : names)
    {
        if (project.RecorderFile.contains (name) || ! Project::isPlainFileName (name))
            continue;

        const auto setting = folder.getChildFile (name);
        const auto takes = folder.getChildFile (setting.getFileNameWithoutExtension());

        if (setting.isAChildOf (folder))
            setting.deleteFile();

        if (takes.isAChildOf (folder) && takes != folder)
            takes.deleteRecursively();
    }

    // WAV files in each recorder's folder that neither its take nor its take history (nor its
    // recording in progress) refers to.
    const auto jam = dsp->copyJamArray();

    for (int i = 0; i < jam->getNumRecorders(); ++i)
    {
        const auto* recorder = dynamic_cast<const Recorder*> (jam->getRecorder (i));

        if (recorder == nullptr || recorder->getDataFolder().isEmpty())
            continue;

        const juce::File takes (recorder->getDataFolder());

        if (! takes.isAChildOf (folder))
            continue;

        const auto referenced = recorder->getReferencedFiles();

        for (const auto& entry : juce::RangedDirectoryIterator (takes, false, "*.wav", juce::File::findFiles))
            if (! referenced.contains (entry.getFile().getFileName()))
                entry.getFile().deleteFile();
    }
}

} // namespace K390
