// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{

/** Where the application puts files it tidies away, so that the user can still get them back.
    Message thread (or any one thread at a time). */
class Trash
{
public:
    virtual ~Trash() = default;

    /** Moves the file or folder `item` into the trash; a failed move leaves `item` where it was and
        says why. */
    virtual juce::Result moveToTrash (const juce::File& item) = 0;
};

/** A trash folder laid out as freedesktop.org desktops keep their trash, so that file
    managers list what is in it and can restore it: each item is renamed into `files/` under a
    name not used there yet ("Audio.wav", then "Audio.2.wav" ...), beside a
    `info/<name>.trashinfo` that holds its original path and the time it was trashed:

        [Trash Info]
        Path=/home/me/Documents/Yosk/Qel%20Tools/toolsets/Jam/RecorderSetting2
        DeletionDate=2024-05-01T20:15:42

    Items are renamed, never copied: an item on another file system than the trash cannot be moved
    (the result says so) and stays where it is.
*/
class DesktopTrash : public Trash
{
public:
    /** The trash in `folder` (its `files` and `info` folders are made when missing, private to the
        user). */
    explicit DesktopTrash (const juce::File& folder);

    /** The user's home trash: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash. */
    static juce::File homeTrashFolder();

    juce::Result moveToTrash (const juce::File& item) override;

    const juce::File& getFolder() const noexcept { return folder; }

    /** `path` as the trash info's Path key writes it: UTF-8, each byte other than letters, digits,
        "-._~" and "/" percent-encoded. */
    static juce::String escapePath (const juce::String& path);

private:
    juce::File folder;
};

} // namespace K390
