#include "GuiDialogService.h"

#include "SaveFileBox.h"
#include "YDialog.h"

namespace
{
constexpr const char* dialogTitle = "Qel Tools";

juce::String wildcardFor (const juce::String& extension) { return "*." + extension.trimCharactersAtStart ("."); }
} // namespace

void GuiDialogService::messageBox (const juce::String& text, bool error)
{
    runMessageBox (text, error ? YDialogError : YDialogInfo);
}

bool GuiDialogService::okCancel (const juce::String& text) { return runMessageBox (text, YDialogQuestion) == 1; }

int GuiDialogService::okCancelRename (const juce::String& text) { return runMessageBox (text, YDialogQuestionRename); }

bool GuiDialogService::openFile (const juce::String& file, const juce::String& extension, juce::String& result,
                                 juce::Component*)
{
    const juce::File start (file);
    juce::FileChooser chooser (dialogTitle, start.isDirectory() ? start : start.getParentDirectory(),
                               wildcardFor (extension));

    if (! chooser.browseForFileToOpen())
        return false;

    result = chooser.getResult().getFullPathName();
    return true;
}

bool GuiDialogService::saveFile (const juce::String& file, const juce::String& extension, juce::String& result,
                                 juce::Component*)
{
    // The application's own box: it opens with the proposed name selected and the focus in it.
    SaveFileBox box (dialogTitle, juce::File (file), extension);
    juce::File chosen;

    if (! box.run (chosen))
        return false;

    result = chosen.getFullPathName();
    return true;
}

bool GuiDialogService::chooseFolder (const juce::String& folder, juce::String& result)
{
    juce::FileChooser chooser (dialogTitle, juce::File (folder));

    if (! chooser.browseForDirectory())
        return false;

    result = chooser.getResult().getFullPathName();
    return true;
}
