// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PatchManager.h"

#include "AppInfo.h"
#include "Interruption.h"
#include "Utilities.h"
#include "YException.h"
#include "YXMLDocument.h"

#include <algorithm>

namespace K390
{

// Example: "/p/Rock.xml" with the reason "more than 100 patches" gives: Failed reading the patch
// group "Rock" (/p/Rock.xml): more than 100 patches.
juce::String PatchManager::describeReadFailure (const juce::File& file, const juce::String& reason)
{
    return juce::String (logReadFailed) + " \"" + file.getFileNameWithoutExtension() + "\" (" + file.getFullPathName()
           + "): " + reason + ".";
}

// Example: 7 gives "New Patch Group 007".
juce::String PatchManager::newGroupName (int number)
{
    return juce::String (newGroupBaseName) + " " + juce::String (number).paddedLeft ('0', 3);
}

juce::File PatchManager::currentFolder() const
{
    return folder == juce::File() ? juce::File (AppInfo::getPatchSetPath (true)) : folder;
}

void PatchManager::init() { initFrom (juce::File (AppInfo::getPatchSetPath (true))); }

void PatchManager::initFrom (const juce::File& groupFolder)
{
    folder = groupFolder;
    // Clearing deletes every group held, so no pointer to one may be kept across a call.
    list.clear();

    auto files =
        folder.findChildFiles (juce::File::findFiles, false, juce::String ("*.") + PatchFormat::groupExtension);

    // The file system lists files in no particular order: groups the order file does not name
    // follow in the order of their file names.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareNatural (b.getFileName()) < 0; });

    const auto orderFile = folder.getChildFile (PatchFormat::orderFileName);

    for (const auto& file : files)
    {
        // The order file has the group extension too, so it must be skipped.
        if (file == orderFile)
            continue;

        // Groups read so far stay, and the order file is still applied to them.
        if (Interruption::requested())
            break;

        auto group = std::make_unique<PatchSet>();

        if (juce::String reason; ! group->readFromFile (file, &reason))
        {
            juce::Logger::writeToLog (describeReadFailure (file, reason));
            continue;
        }

        // Set after the read, which leaves the field alone; the order pass and findGroup compare
        // this full path.
        group->file = file.getFullPathName();
        list.add (group.release());
    }

    if (! orderFile.existsAsFile())
        return;

    YXMLDocument order (orderFile);
    juce::StringArray paths;

    // Each Path holds a file name, joined to the folder so it can equal a group's full path; a
    // name matching no group read is ignored.
    if (auto* root = order.getRoot())
        if (auto* pathList = YXMLLib::search (root, PatchFormat::orderListTag))
            for (auto* path : pathList->getChildIterator())
                if (path->getTagName().equalsIgnoreCase (PatchFormat::orderPathTag))
                    paths.add (folder.getFullPathName() + juce::File::getSeparatorString() + path->getAllSubText());

    // From the last named group to the first, each goes to the front: the named groups end up
    // first, in the order file's order.
    for (int i = paths.size(); --i >= 0;)
    {
        for (int g = 0; g < list.size(); ++g)
        {
            if (list[g]->file == paths[i])
            {
                // Example: with the order file naming B then A and the list A, B, C, A goes to the
                // front first (A, B, C), then B (B, A, C).
                list.move (g, 0);
                break;
            }
        }
    }
}

PatchSet* PatchManager::findGroup (const juce::String& file) const
{
    if (file.isEmpty())
        return nullptr;

    // Example: "Rock.xml" has no separator and matches the first group whose file name is
    // Rock.xml; "/p/Rock.xml" must equal the full path.
    const bool nameOnly = ! file.containsChar (juce::File::getSeparatorChar());

    for (auto* group : list)
        if (group->file == file || (nameOnly && juce::File (group->file).getFileName() == file))
            return group;

    return nullptr;
}

bool PatchManager::patchListNew()
{
    const auto groupFolder = currentFolder();
    auto group = std::make_unique<PatchSet>();
    group->New();

    // Numbers are tried from 1, so a freed number is used again: with 001 and 003 on disk the new
    // group gets 002; any existing file counts, in the list or not.
    for (int n = 1; n <= lastNewGroupNumber; ++n)
    {
        const auto name = newGroupName (n);
        const auto file = groupFolder.getChildFile (name + "." + PatchFormat::groupExtension);

        if (file.exists())
            continue;

        group->name = name;
        group->file = file.getFullPathName();

        // A failed write gives up rather than trying the next number; the unique_ptr frees the
        // group.
        if (! group->writeToFile (file))
            break;

        list.add (group.release());
        return true;
    }

    // Reached when all 999 names are taken and when the write failed.
    YExceptionPatchListWrite().showErrorDialog();
    return false;
}

bool PatchManager::patchListImport (const juce::File& f)
{
    if (! f.existsAsFile())
        return false;

    // Only a patch group of this pedal joins the library: anything else would show as a group
    // of default patches.
    auto group = std::make_unique<PatchSet>();

    if (juce::String reason; ! group->readFromFile (f, &reason))
    {
        juce::Logger::writeToLog (describeReadFailure (f, reason));
        return false;
    }

    group->file = f.getFullPathName();
    list.add (group.release());
    saveOrder();
    return true;
}

bool PatchManager::patchListInsert (int from, int to)
{
    if (! juce::isPositiveAndBelow (from, list.size()) || ! juce::isPositiveAndBelow (to, list.size()))
        return false;

    list.move (from, to);
    return saveOrder();
}

bool PatchManager::patchListDelete (PatchSet* g)
{
    // Success is judged by the size alone, which covers both a group not in the list and a file
    // that could not go to the trash.
    const int before = list.size();
    const int index = list.indexOf (g);

    if (index >= 0)
    {
        // A group whose file is already gone (deleted outside the application) goes too.
        const juce::File file (g->file);
        // A symbolic link counts as present even when its target is gone, so it still goes through
        // the trash.
        const bool gone = ! file.exists() && ! file.isSymbolicLink();
        const auto moved = gone    ? juce::Result::ok()
                           : trash ? trash (file)
                                   : juce::Result::fail ("there is no trash to move it to");

        if (moved.wasOk())
            list.remove (index);
        else
            juce::Logger::writeToLog ("The patch group file " + file.getFullPathName()
                                      + " was not deleted: " + moved.getErrorMessage() + ".");
    }

    if (list.size() == before)
    {
        YExceptionPatchListWrite().showErrorDialog();
        return false;
    }

    return true;
}

bool PatchManager::saveOrder()
{
    juce::XmlElement root (PatchFormat::orderRoot);
    YXMLLib::Appender paths (root.createNewChildElement (PatchFormat::orderListTag));

    // Only file names are written; initFrom joins them back to the folder.
    for (auto* group : list)
        paths.addTagAndText (PatchFormat::orderPathTag, juce::File (group->file).getFileName());

    paths.flush();
    return Utilities::writeXmlAtomically (currentFolder().getChildFile (PatchFormat::orderFileName), root);
}

} // namespace K390
