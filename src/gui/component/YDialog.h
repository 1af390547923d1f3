// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The kinds of message box: 0 information (OK), 1 question (OK, Cancel), 2 error (OK with the
    error icon), 3 question with rename (OK, Cancel, Rename). */
enum YDialogType
{
    YDialogInfo = 0,
    YDialogQuestion = 1,
    YDialogError = 2,
    YDialogQuestionRename = 3,
    YDialogSaveChanges = 4,   // Save (1), Don't Save (2), Cancel (0)
    YDialogDoneShowFolder = 5 // OK (1), Show in Folder (2)
};

/** The content of a message box: the message, an icon and up to three image buttons. A button
    sets the result (OK 1, Rename 2, Cancel leaves 0) and ends the enclosing dialog's modal state;
    it takes the keyboard focus when shown, so Return and Escape answer it. */
class YDialog : public juce::Component
{
public:
    YDialog (const juce::String& message, YDialogType type);

    void paint (juce::Graphics& g) override;

    /** Return answers with the default button (OK), Escape with Cancel (or OK where it is the only
        button). */
    bool keyPressed (const juce::KeyPress& key) override;

    int getResult() const noexcept { return result; }
    YDialogType getType() const noexcept { return type; }

    juce::ImageButton okButton, cancelButton, renameButton;
    juce::TextButton saveButton{ "Save" }, discardButton{ "Don't Save" }, cancelTextButton{ "Cancel" };
    juce::TextButton showFolderButton{ "Show in Folder" };

private:
    void finish (int newResult);

    juce::String message;
    YDialogType type;
    juce::Image background, questionIcon, errorIcon;
    int result = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YDialog)
};

/** The window of every message box and hosted dialog: always on top, out of the task bar; its
    close button hides it and ends its modal state. */
class YDialogWindow : public juce::DialogWindow
{
public:
    YDialogWindow (const juce::String& title, bool escapeCloses);

    void closeButtonPressed() override;
    int getDesktopWindowStyleFlags() const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YDialogWindow)
};

/** Runs `content` (not owned) in a modal YDialogWindow titled `title`, centred and not resizable.
    Escape and the close button close it only when `closeButton` is true (otherwise the title bar
    has no buttons). With `below` (a window on the desktop), the dialog stands just below it, or
    above it when the screen has no room below. Answers the modal result. */
int YShowModalDialog (const juce::String& title, juce::Component* content, bool closeButton,
                      juce::Component* below = nullptr);

/** As YShowModalDialog with an empty title and a close button, placed with its top-left at (x, y). */
int YShowModalDialogAt (juce::Component* content, int x, int y);

/** Runs `content` (not owned) modally in the framework's plain dialog window titled `title`, on
    black, centred on `parent`, not resizable; Escape and the close button close it. */
void YRunPlainDialog (const juce::String& title, juce::Component& content, juce::Component* parent);

/** Runs a message box of `type` with `message`; answers the dialog's result. */
int runMessageBox (const juce::String& message, YDialogType type);
