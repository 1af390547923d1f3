// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The librarian's backup of the pedal's memory and its previewed restore.

#include "SectionLibrarian.h"

#include "RestorePreviewWindow.h"
#include "SL_ModalWindow.h"
#include "audio/BackupProgress.h"
#include "lib/AppInfo.h"
#include "lib/Dialogs.h"
#include "lib/PatchManager.h"
#include "lib/YException.h"

namespace K390
{
namespace
{
using Codes = DirectCallCodes;
} // namespace

void SectionLibrarian::PushedPatchsetRestore()
{
    const int choice = runChooser (Chooser::backupRestore);

    if (choice == SL_ModalWindow::secondResult)
    {
        if (auto* group = GetCurrentPatchset(); group != nullptr && controller != nullptr)
            _restoreWithPreview (*group);
    }
    else if (choice == SL_ModalWindow::firstResult && controller != nullptr)
    {
        const auto name = GetAvailableBackupName();
        const auto path = AppInfo::getPatchSetPath (true) + juce::File::getSeparatorString() + name + "."
                          + PatchFormat::groupExtension;

        auto fresh = std::make_unique<PatchSet>();
        fresh->New();
        PedalRun run;
        run.group = fresh.get();

        if (controller->DirectCall (Codes::StartBackup, 0, PedalRun::tag, 0, &run) != 0)
        {
            fresh->name = name;

            if (fresh->writeToFile (juce::File (path)))
                Utilities::YMessageBox ("Backup \"" + name + "\": " + run.resultLine + ".", false);
            else
                YExceptionPatchListWrite().showErrorDialog();

            if (controller != nullptr)
                controller->RequestMessage (new InstContUpdateUI (UpdateTab));
        }

        _rereadLibrary();
    }
}

juce::String SectionLibrarian::beforeRestoreName (juce::Time when)
{
    return juce::String (beforeRestorePrefix) + " " + GetAvailableBackupName (when);
}

std::unique_ptr<RestorePreviewWindow> SectionLibrarian::_previewOf (const PatchSet& group, PatchSet& pedal,
                                                                    PedalRun& read)
{
    // What the pedal holds: a reading of the last minutes, or read now (the worker and its
    // progress window; the message thread does not wait on the pedal).
    pedal.New();
    read = {};
    read.group = &pedal;
    read.recentMs = recentReadingMs;

    if (controller == nullptr || controller->DirectCall (Codes::StartBackup, 0, PedalRun::tag, 0, &read) == 0)
        return nullptr;

    std::vector<EditBuf> memory;

    for (int i = 0; i < juce::jlimit (0, PatchSet::numPatches, read.pedalCount); ++i)
        memory.push_back (pedal.getPatch (i).patch);

    const int limit = juce::jlimit (0, PatchSet::numPatches, group.count);
    return std::make_unique<RestorePreviewWindow> (RestorePreview::compare (memory, group, limit), group.name,
                                                   read.fromRecent);
}

std::unique_ptr<RestorePreviewWindow> SectionLibrarian::previewRestoreOfChosenGroup()
{
    auto* group = GetCurrentPatchset();

    if (group == nullptr)
        return nullptr;

    PatchSet pedal;
    PedalRun read;
    return _previewOf (*group, pedal, read);
}

void SectionLibrarian::_restoreWithPreview (PatchSet& chosen)
{
    // The group may go while the runs pump the message loop (a refresh reads the library again):
    // the runs work on a copy of it.
    PatchSet group;
    group.name = chosen.name;
    group.count = chosen.count;

    for (int i = 0; i < PatchSet::numPatches; ++i)
        group.getPatch (i).patch = chosen.getPatch (i).patch;

    PatchSet pedal;
    PedalRun read;
    auto window = _previewOf (group, pedal, read);

    if (window == nullptr)
        return;

    const int limit = juce::jlimit (0, PatchSet::numPatches, group.count);
    const int choice = runDialog ? runDialog (*window, RestorePreviewWindow::title) : RestorePreviewWindow::cancel;

    if (choice != RestorePreviewWindow::restoreAll && choice != RestorePreviewWindow::restoreChanged)
        return;

    const auto places = window->getPreview().changedPlaces();

    if (choice == RestorePreviewWindow::restoreChanged && places.empty())
        return;

    // Before anything is written, the pedal's memory as it is now goes into a group of its own,
    // so that restoring that group undoes this restore. Without it nothing is written.
    if (read.fromRecent)
    {
        pedal.New();
        read.recentMs = 0;

        if (controller->DirectCall (Codes::StartBackup, 0, PedalRun::tag, 0, &read) == 0)
            return;
    }

    const auto folder = library != nullptr ? library->getFolder() : juce::File (AppInfo::getPatchSetPath (true));
    auto backupFile = folder.getChildFile (beforeRestoreName() + "." + PatchFormat::groupExtension);

    for (int n = 2; backupFile.exists() || backupFile.isSymbolicLink(); ++n)
        backupFile =
            folder.getChildFile (beforeRestoreName() + " " + juce::String (n) + "." + PatchFormat::groupExtension);

    pedal.name = backupFile.getFileNameWithoutExtension();

    if (! pedal.writeToFile (backupFile))
    {
        Utilities::YMessageBox ("The pedal's memory could not be backed up to " + backupFile.getFullPathName()
                                    + ", so nothing was restored.",
                                true);
        return;
    }

    _rereadLibrary();

    PedalRun write;
    write.group = &group;
    write.limit = limit;

    if (choice == RestorePreviewWindow::restoreChanged)
        write.places = places;

    if (controller->DirectCall (Codes::StartRestore, limit, PedalRun::tag, 0, &write) != 0)
        Utilities::YMessageBox ("Restore of \"" + group.name + "\": " + write.resultLine + ". The pedal's memory "
                                    + "before it is kept as \"" + pedal.name + "\".",
                                false);
}

} // namespace K390
