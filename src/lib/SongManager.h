#pragma once

#include "Song.h"

namespace K390
{

/** The song library: every song file ("*.xml") of the user's song folder, loaded at start, plus
    the song files that packages and downloads import later. Owns its songs. Message thread. */
class SongManager
{
public:
    /** The log line for a song file that cannot be read. */
    static constexpr const char* logReadFailed = "Failed reading song setting.";

    SongManager() = default;
    virtual ~SongManager() = default;

    /** (Re)builds the list from the song folder (created from the presets on first use). */
    void init();

    /** (Re)builds the list from `folder` instead. */
    void initFrom (const juce::File& folder);

    /** The songs, in folder listing order. The caller does not own them. */
    juce::OwnedArray<Song>& getList() noexcept { return songs; }

    /** Adds one song file; true when it is in the list afterwards (also when it already was). */
    bool songListImport (const juce::File& file);

    /** The song named `name` (exact, then ignoring case), or null. */
    Song* findByName (const juce::String& name) const;

private:
    juce::OwnedArray<Song> songs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongManager)
};

} // namespace K390
