// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SongManager.h"

#include "AppInfo.h"
#include "Interruption.h"
#include "Utilities.h"
#include "YXMLDocument.h"

#include <algorithm>

namespace K390
{

juce::String SongManager::describeReadFailure (const juce::File& file, const juce::String& reason)
{
    return juce::String (logReadFailed) + " " + file.getFullPathName() + ": " + reason + ".";
}

void SongManager::init() { initFrom (juce::File (AppInfo::getPresetSongPath (true))); }

void SongManager::initFrom (const juce::File& folder)
{
    songs.clear();

    // In the order of their names, so that the library (and the search's ties) run the same on
    // every machine rather than in the file system's listing order.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareNatural (b.getFileName()) < 0; });

    for (const auto& file : files)
    {
        if (Interruption::requested())
            break;

        // Read here rather than by the document, so that a refused file makes one line, not two.
        juce::String error;
        const auto text = Utilities::loadTextFile (file, Song::maxFileSize, &error);

        if (error.isNotEmpty())
        {
            juce::Logger::writeToLog (describeReadFailure (file, error));
            continue;
        }

        YXMLDocument document (text);
        auto* root = document.getRoot();

        if (root == nullptr)
        {
            juce::Logger::writeToLog (describeReadFailure (file, document.getLastParseError()));
            continue;
        }

        auto song = std::make_unique<Song>();

        if (!song->ReadXML (root))
        {
            juce::Logger::writeToLog (describeReadFailure (file, song->getReadError()));
            continue;
        }

        song->filePath = file.getFullPathName();
        songs.add (song.release());
    }
}

bool SongManager::songListImport (const juce::File& file)
{
    if (!file.existsAsFile())
        return false;

    const auto path = file.getFullPathName();

    for (auto* s : songs)
        if (s->filePath == path)
            return true;

    juce::String error;
    YXMLDocument document (Utilities::loadTextFile (file, Song::maxFileSize, &error));
    auto* root = document.getRoot();

    if (error.isNotEmpty() || root == nullptr || ! root->getTagName().equalsIgnoreCase (Song::rootTag))
        return false;

    auto song = std::make_unique<Song>();

    if (!song->ReadXML (root))
        return false;

    song->filePath = path;
    songs.add (song.release());
    return true;
}

Song* SongManager::findByName (const juce::String& name) const
{
    for (auto* s : songs)
        if (s->songName == name)
            return s;

    for (auto* s : songs)
        if (s->songName.equalsIgnoreCase (name))
            return s;

    return nullptr;
}

} // namespace K390
