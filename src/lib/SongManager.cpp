#include "SongManager.h"

#include "AppInfo.h"
#include "YXMLDocument.h"

namespace K390
{

void SongManager::init() { initFrom (juce::File (AppInfo::getPresetSongPath (true))); }

void SongManager::initFrom (const juce::File& folder)
{
    songs.clear();

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        YXMLDocument document (file);
        auto* root = document.getRoot();

        if (root == nullptr)
        {
            juce::Logger::writeToLog (logReadFailed);
            continue;
        }

        auto song = std::make_unique<Song>();

        if (!song->ReadXML (root))
        {
            juce::Logger::writeToLog (logReadFailed);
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

    YXMLDocument document (file);
    auto* root = document.getRoot();

    if (root == nullptr || !root->getTagName().equalsIgnoreCase (Song::rootTag))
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
