// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class Component;
}

/** The application's dialogs, as a service the engine can call without knowing about windows.

    The application installs the real, windowed implementation; tests install one that answers
    from a script. All calls run on the message thread and return when the user has answered.
*/
class DialogService
{
public:
    virtual ~DialogService() = default;

    /** Information (OK) or error (OK with the error icon). */
    virtual void messageBox (const juce::String& text, bool error) = 0;

    /** OK/Cancel: true only when OK was pressed. */
    virtual bool okCancel (const juce::String& text) = 0;

    /** OK/Cancel/Rename: 1 OK, 2 Rename, 0 Cancel (or closed). */
    virtual int okCancelRename (const juce::String& text) = 0;

    /** Save/Don't Save/Cancel, asked before unsaved changes would go: 1 Save, 2 Don't Save,
        0 Cancel (or closed). */
    virtual int saveChanges (const juce::String& text) = 0;

    /** Something was written to `file`: the message with OK and "Show in Folder"; true when the
        user asked to see the file in its folder. */
    virtual bool doneWithFile (const juce::String& text, const juce::File& file) = 0;

    /** Open and save panels for one file of type `extension`, starting in the folder of `file`
        (the save panel proposes `file`'s name). True and `result` set when a file was chosen. */
    virtual bool openFile (const juce::String& file, const juce::String& extension, juce::String& result,
                           juce::Component* parent) = 0;
    virtual bool saveFile (const juce::String& file, const juce::String& extension, juce::String& result,
                           juce::Component* parent) = 0;

    /** A folder chooser starting at `folder`. */
    virtual bool chooseFolder (const juce::String& folder, juce::String& result) = 0;

    /** The service in use; null until one is installed. */
    static DialogService* getCurrent() noexcept;

    /** Installs `service` (not owned; null removes it). */
    static void setCurrent (DialogService* service) noexcept;
};

/** The message boxes and file dialogs every part of the application uses. Without an installed
    service the boxes answer as if cancelled. */
namespace Utilities
{
void YMessageBox (const juce::String& text, bool error);
bool YMessageBoxOkCancel (const juce::String& text);
int YMessageBoxOkCancelRename (const juce::String& text);

/** Save/Don't Save/Cancel: 1 Save, 2 Don't Save, 0 Cancel (also without a service). */
int YMessageBoxSaveChanges (const juce::String& text);

/** Tells that `file` was written, offering "Show in Folder", and opens its folder in the
    desktop's file manager when the user asks (false without a service). */
bool YMessageBoxDoneWithFile (const juce::String& text, const juce::File& file);

bool SFileDialogOpen (const juce::String& file, const juce::String& extension, juce::String& result,
                      juce::Component* parent = nullptr);
bool SFileDialogSave (const juce::String& file, const juce::String& extension, juce::String& result,
                      juce::Component* parent = nullptr);
bool SFileDialogFolder (const juce::String& folder, juce::String& result);
} // namespace Utilities
