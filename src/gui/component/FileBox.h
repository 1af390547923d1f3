#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The application's Save dialog: the framework's file browser in a dialog box, opened with the
    proposed file's name in its name field, the name without its extension selected and the
    keyboard focus there, so that typing a name and pressing Return saves under that name.
    Message thread. */
class SaveFileBox
{
public:
    /** A dialog titled `title` that starts in the folder of `proposed` and proposes its name; the
        chosen file always ends in `extension`. An existing file is only replaced after a warning. */
    SaveFileBox (const juce::String& title, const juce::File& proposed, const juce::String& extension);
    ~SaveFileBox();

    /** Runs the dialog modally; true, with `chosen` set, when the user saved. */
    bool run (juce::File& chosen);

    /** The file the dialog would save to now, with the extension. */
    juce::File getChosenFile() const;

    /** Gives the name field the keyboard focus and selects the name in it without its extension.
        Done when the dialog appears. */
    void focusName();

    /** The dialog window and its name field (for tests). */
    juce::FileChooserDialogBox& getDialog() noexcept { return *dialog; }
    juce::TextEditor* getNameField() const;

private:
    juce::String extension;
    juce::WildcardFileFilter filter;
    std::unique_ptr<juce::FileBrowserComponent> browser;
    std::unique_ptr<juce::FileChooserDialogBox> dialog;

    JUCE_DECLARE_NON_COPYABLE (SaveFileBox)
};
