// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/Memento.h"
#include "lib/Project.h"
#include "lib/ToolSetPackage.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace K390
{
class AppSetting;
class DspMain;
class InstController;
class Recorder;
class Trash;

/** The Tool Set as files: the document and the folder of item settings and takes beside it.
    Opening, saving, saving as, new, the demos, packages (import and export) and the mixdown, and
    the tidying of recorder files the Tool Set no longer refers to (into the trash, never deleted).

    Message thread only. Owned by the controller.
*/
class ToolSetFiles
{
public:
    explicit ToolSetFiles (InstController& controller);
    ~ToolSetFiles();

    //==============================================================================
    // The menu's commands. Each asks what it needs (a file, whether unsaved edits may go) and
    // shows what went wrong.

    /** "New": asks where to save a fresh Tool Set and starts it there. */
    void newToolSet();

    /** "Open": asks for a Tool Set document and opens it. */
    void open();

    /** "Save" (or "Save As" when the Tool Set has no folder yet). */
    void save();

    /** "Save As": asks for a new document; the folder's recordings and settings come along. */
    void saveAs();

    /** Loads the demo Tool Set whose document is `document` (one of the demo list). */
    void openDemo (const juce::File& document);

    /** "Import > Tool Set" (or "Import > Rhythm" when `rhythm`): asks for a package, imports it and
        opens the Tool Set (or loads the song into the rhythm machine). */
    void importPackage (bool rhythm);

    /** "Export > Tool Set": asks where, then writes the package of the current Tool Set. */
    void exportPackage();

    /** "Mix Down": asks for a WAV file and renders the jam into it on the mixdown thread, with a
        progress window that can cancel it (a cancelled or failed render leaves no file). The audio
        callback is off the device until the render has ended. */
    void mixDown();

    //==============================================================================
    // The files.

    /** Loads the Tool Set with folder path `folder`; false (nothing changed) when its document is
        missing, unreadable or made for another device. */
    bool load (const juce::String& folder);

    /** Reads the Tool Set with folder path `folder` into `into`, which starts as a copy of the
        current one; false when its document is missing, unreadable or made for another device.
        Recorders the document does not list yet (added in a session that ended without a save)
        are taken in, and `into` is then edited. */
    bool read (const juce::String& folder, Project& into) const;

    /** `loaded` (read from folder path `folder`) becomes the current Tool Set: the history starts
        again, the items follow it, the pedal takes its patch and every section updates. */
    void take (const juce::String& folder, const Project& loaded);

    /** Saves the current Tool Set into folder path `folder`, its document beside it. */
    bool saveInto (const juce::String& folder);

    /** "Save As" once the user chose `document`: the Tool Set's folder is copied whole, then saved
        there and named after the document. A failed copy or save is shown and leaves the Tool Set
        that was current as it was. */
    bool saveAsDocument (const juce::File& document);

    /** Opens the Tool Set whose document is `document`; a document that cannot be read is reported
        and leaves the current Tool Set and its jam items as they were. */
    void openDocument (const juce::File& document);

    /** Writes the current Tool Set (as it stands in memory) with its rhythm song and patterns as a
        package to `target`. A Tool Set without a folder, and every failure, is shown; nothing is
        left at `target` then. True when the package was written. */
    bool exportTo (const juce::File& target);

    /** Imports `package` into the user folders, asking about names that are taken; the unpacking
        runs under a progress window. A refused or failed import is shown (a missing package only
        logged) and changes nothing. On success `name` is the imported Tool Set document (or, for
        a rhythm package, song file), the songs are in the song library and the demo list is
        rebuilt. */
    bool importFrom (const juce::File& package, ToolSetPackage::Kind kind, juce::String& name);

    /** The Tool Set folder named by the settings at start-up, inside the user Tool Set folder. */
    juce::String startupFolder() const;

    //==============================================================================
    /** Where tidied recorder files go (the user's desktop trash unless a test hands in another);
        one that cannot take a file is backed by a trash folder inside the Tool Set's folder. */
    void useTrash (std::unique_ptr<Trash> trashToUse);
    Trash* getTrash() const noexcept { return trash.get(); }

    /** Moves `item` to the trash, or to the trash folder inside `toolSetFolder` when the trash
        cannot take it; when neither can, it stays where it is. Logged either way. */
    juce::Result moveToTrash (const juce::File& item, const juce::File& toolSetFolder);

    /** Finds the demo Tool Sets again (at start-up, and after a Tool Set package import). */
    void rebuildDemoList();

    /** The demo Tool Sets of the menu, in menu order. */
    const juce::Array<juce::File>& getDemoList() const noexcept { return demoList; }

    /** The file name the mixdown's save dialog proposes, in the documents folder. */
    static constexpr const char* mixDownDefaultName = "Default";

private:
    /** Clears the jam items and loads the Tool Set with folder `folder`, after reading and checking
        its document; a document that cannot be read is reported and changes nothing. */
    bool replaceWith (const juce::File& folder);

    /** Recorder files named only by the history, collected before a save clears it. */
    juce::StringArray collectHistoryRecorderFiles() const;

    /** Moves to the trash the recorder setting files and take folders in `names` that the current
        Tool Set no longer refers to, and the WAV files its recorders no longer refer to, inside its
        own folder only. Settings that cannot be read, and recordings the recorder recovered, stay. */
    void cleanupRecorders (const juce::StringArray& names);

    /** A removed recorder's folder of takes into the trash, except the recordings recovered in it. */
    void sweepTakeFolder (const juce::File& takes, const juce::File& toolSetFolder);

    /** The document the Save As dialog proposes: the current one, or for a Tool Set never saved one
        named after the Tool Set in the user Tool Set folder. */
    juce::String proposedDocument() const;

    /** One error message for the files a save could not write, with the reason. */
    void reportUnwritten (const juce::Array<juce::File>& files, bool documentWritten);

    static juce::File proposedMixDownFile();

    /** The controller's Tool Set history (null early in the start-up) and engine. */
    MementoCareTaker<Project>* history() const;
    DspMain* dsp() const;

    InstController& controller;
    Project& project;
    AppSetting& settings;
    std::unique_ptr<Trash> trash;
    juce::Array<juce::File> demoList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolSetFiles)
};

} // namespace K390
