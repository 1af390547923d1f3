// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "GuiDialogService.h"

#include "FileBox.h"
#include "lib/AppInfo.h"
#include "YDialog.h"

namespace
{
// The one title shown by every message box, Open and Save box and folder chooser made here.
constexpr const char* dialogTitle = "Qel Tools";

} // namespace

void GuiDialogService::messageBox (const juce::String& text, bool error)
{
    // The box's result is dropped: the `error` flag only chooses between the error and the
    // information kind.
    runMessageBox (text, error ? YDialogError : YDialogInfo);
}

// Only a result of 1 counts as OK; any other result of the box is taken as a cancel.
bool GuiDialogService::okCancel (const juce::String& text) { return runMessageBox (text, YDialogQuestion) == 1; }

// The box's result is passed back unchanged, so the caller reads the meaning of each number.
int GuiDialogService::okCancelRename (const juce::String& text) { return runMessageBox (text, YDialogQuestionRename); }

int GuiDialogService::saveChanges (const juce::String& text) { return runMessageBox (text, YDialogSaveChanges); }

bool GuiDialogService::doneWithFile (const juce::String& text, const juce::File& file)
{
    // Only result 2, the "Show in Folder" choice, opens anything; any other result returns false
    // and leaves the desktop alone.
    if (runMessageBox (text, YDialogDoneShowFolder) != 2)
        return false;

    // Opens the folder that holds the file, not the file itself.
    desktop.open (file.getParentDirectory());
    return true;
}

juce::File GuiDialogService::startFolderFor (const juce::String& extension) const
{
    // The remembered folder is used only while it is still a directory, so a folder removed since
    // falls back to the export path. The key is the extension string exactly as given.
    if (const auto last = lastOpenedFolders.find (extension); last != lastOpenedFolders.end() && last->second.isDirectory())
        return last->second;

    return juce::File (AppInfo::getExportPath());
}

bool GuiDialogService::openFile (const juce::String& file, const juce::String& extension, juce::String& result,
                                 juce::Component*)
{
    // A name that is empty or relative is not used as the start: for "take1.wav" the box starts in
    // the folder remembered for `extension`.
    const auto start = file.isNotEmpty() && juce::File::isAbsolutePath (file) ? juce::File (file) : startFolderFor (extension);
    FileBox box (FileBox::Mode::open, dialogTitle, start, extension);
    juce::File chosen;

    if (! box.run (chosen))
        return false;

    // Only a completed Open updates the remembered folder; Save and cancelled boxes leave it as it
    // was.
    lastOpenedFolders[extension] = chosen.getParentDirectory();
    result = chosen.getFullPathName();
    return true;
}

bool GuiDialogService::saveFile (const juce::String& file, const juce::String& extension, juce::String& result,
                                 juce::Component*)
{
    // The application's own box: it opens with the proposed name selected and the focus in it.
    FileBox box (FileBox::Mode::save, dialogTitle, juce::File (file), extension);
    juce::File chosen;

    if (! box.run (chosen))
        return false;

    result = chosen.getFullPathName();
    return true;
}

bool GuiDialogService::chooseFolder (const juce::String& folder, juce::String& result)
{
    juce::FileChooser chooser (dialogTitle, juce::File (folder));

    // False when the chooser ends without a folder, and `result` is then left untouched.
    if (! chooser.browseForDirectory())
        return false;

    result = chooser.getResult().getFullPathName();
    return true;
}
