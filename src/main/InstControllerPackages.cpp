// The controller's Tool Set packages: the Import and Export commands, the package written from the
// current Tool Set and the package read into the user folders.

#include "InstController.h"

#include "../audio/DspMain.h"
#include "../audio/Rhythmer.h"
#include "../lib/AppInfo.h"
#include "../lib/Dialogs.h"
#include "../lib/InstContMes.h"
#include "../lib/ToolSetPackage.h"
#include "../lib/YException.h"

namespace K390
{
namespace
{
/** The questions of an import, asked in the application's dialogs. */
class DialogQuestions : public ToolSetPackage::Questions
{
public:
    // The dialog's answer 1 overwrites and 2 renames; any other answer, closing the box included,
    // cancels.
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

    // False when the save dialog is dismissed, leaving chosen untouched; an empty result is not
    // checked for here.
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

// Builds the export source: the folder only when the Tool Set has been saved, a locked copy of the
// project, and the song list and rhythm song by pointer. Returns false after the user has been
// told why.
bool InstController::_exportYtsFile (const juce::File& target)
{
    ToolSetPackage::ExportSource source;

    if (settings.CurrentProject.isNotEmpty())
        source.folder = juce::File (settings.CurrentProject);

    source.project = _copyOfProject();
    source.songs = &songs.getList();

    // The song the rhythm machine plays, as it stands now (it may not have been saved yet).
    const auto jam = dsp->copyJamArray();
    // A rhythm item that is not a Rhythmer contributes no song.
    const auto* rhythmer = jam != nullptr ? dynamic_cast<const Rhythmer*> (jam->getRhythmItem()) : nullptr;

    if (rhythmer != nullptr)
        source.rhythmSong = &rhythmer->getSong();

    const auto result = ToolSetPackage::exportPackage (source, juce::File (AppInfo::getRhythmPath (false)), target);

    // A missing folder has its own dialog and is tested before the general failure case.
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

// On success, name receives the full path of what was imported; importToolSet opens it from there.
bool InstController::_importZipFile (const juce::File& package, ToolSetPackage::Kind kind, juce::String& name)
{
    DialogQuestions questions;

    // The unpacking runs on its own thread under a progress window; closing the window asks it to
    // stop between entries and waits for it.
    const auto unpack = [this] (PackageUnpacker& unpacker)
    {
        // The thread is started before the progress window runs so the window has work to follow.
        PackageUnpackThread thread (unpacker);
        thread.startThread();
        ui.runProgress (thread, false);

        if (! thread.isProgressEnd())
            thread.cancelProgressWindow();

        return thread.getResult();
    };

    // The package is unpacked into the user folders; overwrite and rename questions go to the
    // dialogs and replaced files to the trash.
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

        // Any other outcome is logged and shown with its reason.
        default:
            juce::Logger::writeToLog ("Package import failed: " + result.error);
            Utilities::YMessageBox ("The package could not be imported; nothing was changed.\n" + result.error, true);
            return false;
    }

    // Songs are added to the song list only once the whole import has succeeded.
    for (const auto& song : result.songsImported)
        songs.songListImport (song);

    // An imported Tool Set may be a demo, so the demo list and the menu ids derived from it are
    // rebuilt.
    if (kind == ToolSetPackage::Kind::toolSet)
    {
        rebuildDemoList();

        if (mainView != nullptr)
            mainView->commandsChanged();
    }

    name = result.imported.getFullPathName();
    return true;
}

// Declining to drop unsaved edits returns before the jam display is stopped; past that point every
// path restarts it.
void InstController::importToolSet (bool rhythm)
{
    if (! _askIfEdited())
        return;

    _stopJam();
    dsp->stopAll();

    juce::String chosen, name;
    const auto kind = rhythm ? ToolSetPackage::Kind::rhythm : ToolSetPackage::Kind::toolSet;

    // The import runs only when a file was chosen in the dialog.
    if (Utilities::SFileDialogOpen ({}, rhythm ? ToolSetPackage::rhythmExtension : ToolSetPackage::toolSetExtension,
                                    chosen)
        && _importZipFile (juce::File (chosen), kind, name))
    {
        // A rhythm package's path goes to ReadSong, which reads it as a juce::String; a Tool Set's
        // path is opened like a document chosen in Open, its folder derived from the document's
        // name.
        if (rhythm)
            DirectCall (ReadSong, 0, 0, 0, &name);
        else
            _openProjectFromMenu (juce::File (name));

        _postUpdate (UpdateAll);
        RequestMessage (new InstContRepaintUI (RepaintAll));
    }

    _startJam();
}

void InstController::exportToolSet()
{
    _stopJam();
    dsp->stopAll();

    // A Tool Set never saved is proposed as "Default"; otherwise its filtered, trimmed name is
    // used, falling back to "Default" when that is empty or not a plain file name.
    auto name = settings.CurrentProject.isEmpty() ? juce::String() : Project::filterName (project.Name).trim();

    if (name.isEmpty() || ! Project::isPlainFileName (name))
        name = "Default";

    const auto proposal =
        juce::File (AppInfo::getExportPath()).getChildFile (name + "." + ToolSetPackage::toolSetExtension);
    juce::String chosen;

    // The result is not used: _exportYtsFile has already shown any failure.
    if (Utilities::SFileDialogSave (proposal.getFullPathName(), ToolSetPackage::toolSetExtension, chosen))
        _exportYtsFile (juce::File (chosen));

    _startJam();
}

} // namespace K390
