// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The application's Open and Save dialogs: the framework's file browser in a dialog box, with
    the keyboard focus in its name field once the dialog is the active window (so that typing a
    name and pressing Return opens or saves it). Saving proposes a file: its name is in the field
    with the name (without its extension) selected. Message thread. */
class FileBox
{
public:
    enum class Mode
    {
        open,
        save
    };

    /** A dialog titled `title` for files ending in `extension` (an open box: or in any of a list
        "wav;flac;mp3"). It starts in the folder of
        `proposed` (or in `proposed` when that is a folder); saving proposes its name. A saved
        file always ends in `extension`, and an existing one is only replaced after a warning. */
    FileBox (Mode mode, const juce::String& title, const juce::File& proposed, const juce::String& extension);
    ~FileBox();

    /** Runs the dialog modally; true, with `chosen` set, when the user chose a file. */
    bool run (juce::File& chosen);

    /** The file the dialog would open or save now (saving: with the extension). */
    juce::File getChosenFile() const;

    /** Selects the name in the name field without its extension (done before the dialog shows). */
    void selectName();

    /** Gives the name field the keyboard focus with the name selected. */
    void focusName();

    /** The dialog window and its name field (for tests). */
    juce::FileChooserDialogBox& getDialog() noexcept { return *dialog; }
    juce::TextEditor* getNameField() const;

private:
    Mode mode;
    juce::String extension;
    juce::WildcardFileFilter filter;
    std::unique_ptr<juce::FileBrowserComponent> browser;
    std::unique_ptr<juce::FileChooserDialogBox> dialog;

    JUCE_DECLARE_NON_COPYABLE (FileBox)
};
