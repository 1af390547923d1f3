// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Song.h"

namespace K390
{

/** The song library: every song file ("*.xml") of the user's song folder, loaded at start, plus
    the song files that packages and downloads import later. Owns its songs. Message thread. */
class SongManager
{
public:
    /** The log line for a song file that cannot be read; the file and the reason follow it. */
    static constexpr const char* logReadFailed = "Failed reading song setting.";

    /** The log line for a song that cannot be read: logReadFailed, the file and why. */
    static juce::String describeReadFailure (const juce::File& file, const juce::String& reason);

    SongManager() = default;
    virtual ~SongManager() = default;

    /** (Re)builds the list from the song folder (created from the presets on first use). */
    void init();

    /** (Re)builds the list from `folder` instead, in the order of the file names. Each file that
        cannot be read is skipped with one log line naming it and the reason. A quit asked for meanwhile ends the scan early. */
    void initFrom (const juce::File& folder);

    /** The songs: the folder's in the order of their file names, then those imported since. The
        caller does not own them. */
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
