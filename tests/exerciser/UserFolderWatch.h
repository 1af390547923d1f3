// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace QelExercise
{

/** Watches that nothing under the user folder is lost: between two looks, every file that
    vanished must have gone to the desktop trash (its path, or a folder above it, in one of the
    trash's info files) or reappeared elsewhere with the same content (renamed or moved aside).
    Temporaries of the application's own naming are left out. Also checks that the settings file
    and the Tool Set documents still parse. */
class UserFolderWatch
{
public:
    UserFolderWatch (juce::File userRoot, juce::File trashFolder);

    /** Takes the first look. */
    void start();

    /** Looks again; answers what was lost or broken since the last look (empty when nothing). */
    juce::StringArray check();

private:
    struct Entry
    {
        juce::int64 size = 0, modified = 0;
        juce::String hash;
    };

    using Snapshot = std::map<juce::String, Entry>;

    Snapshot look (const juce::File& root, const Snapshot& previous) const;
    bool inTrashInfo (const juce::String& path) const;
    static bool isTemporary (const juce::File& file);

    juce::File userRoot, trashFolder;
    Snapshot last;
};

} // namespace QelExercise
