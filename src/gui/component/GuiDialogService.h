// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "gui/component/DesktopLauncher.h"
#include "lib/Dialogs.h"

#include <map>

/** The application's dialogs with real windows: the message boxes of YDialog, the Open and Save
    boxes of FileBox and the framework's folder chooser. */
class GuiDialogService : public DialogService
{
public:
    void messageBox (const juce::String& text, bool error) override;
    bool okCancel (const juce::String& text) override;
    int okCancelRename (const juce::String& text) override;
    int saveChanges (const juce::String& text) override;

    /** OK, or "Show in Folder", which opens the file's folder through `desktop`. */
    bool doneWithFile (const juce::String& text, const juce::File& file) override;
    bool openFile (const juce::String& file, const juce::String& extension, juce::String& result,
                   juce::Component* parent) override;
    bool saveFile (const juce::String& file, const juce::String& extension, juce::String& result,
                   juce::Component* parent) override;
    bool chooseFolder (const juce::String& folder, juce::String& result) override;

private:
    /** Where an Open dialog given no file starts: the folder the last one for the same kind of
        file opened from, else the user's documents folder (never the process's working folder). */
    juce::File startFolderFor (const juce::String& extension) const;

    std::map<juce::String, juce::File> lastOpenedFolders;
    K390::DesktopLauncher desktop;
};
