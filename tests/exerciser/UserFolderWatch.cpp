// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "UserFolderWatch.h"

namespace QelExercise
{
namespace
{
juce::String hashOf (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    // FNV-1a over the bytes: enough to tell a moved file from another one of the same size.
    juce::uint64 h = 1469598103934665603ull;
    char buffer[65536];

    for (;;)
    {
        const int got = in.read (buffer, (int) sizeof (buffer));

        if (got <= 0)
            break;

        for (int i = 0; i < got; ++i)
            h = (h ^ (juce::uint8) buffer[i]) * 1099511628211ull;
    }

    return juce::String::toHexString ((juce::int64) h);
}

/** Whether `file` holds a document that parses as XML (an empty or missing file counts as none). */
juce::String xmlProblem (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0)
        return {};

    juce::XmlDocument document (file);

    if (document.getDocumentElement() == nullptr)
        return file.getFullPathName() + " does not parse: " + document.getLastParseError();

    return {};
}
} // namespace

UserFolderWatch::UserFolderWatch (juce::File root, juce::File trash)
    : userRoot (std::move (root)),
      trashFolder (std::move (trash))
{
}

void UserFolderWatch::start() { last = look (userRoot, {}); }

bool UserFolderWatch::isTemporary (const juce::File& file)
{
    const auto name = file.getFileName();

    // The application's temporaries: hidden files being written (".NAME.tmp-HEX", ".NAME.part"),
    // a recording in progress, the lock and the log's rotation.
    return (name.startsWith (".") && (name.contains (".tmp") || name.contains (".part") || name.contains (".import-")
                                      || name.contains (".replaced-")))
           || name == "temp.wav" || name.endsWith (".lock");
}

UserFolderWatch::Snapshot UserFolderWatch::look (const juce::File& root, const Snapshot& previous) const
{
    Snapshot now;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
    {
        const auto& file = entry.getFile();

        if (isTemporary (file) || file.isSymbolicLink())
            continue;

        Entry e;
        e.size = entry.getFileSize();
        e.modified = entry.getModificationTime().toMilliseconds();
        const auto path = file.getFullPathName();
        const auto before = previous.find (path);

        if (before != previous.end() && before->second.size == e.size && before->second.modified == e.modified)
            e.hash = before->second.hash;
        else
            e.hash = hashOf (file);

        now[path] = e;
    }

    return now;
}

bool UserFolderWatch::inTrashInfo (const juce::String& path) const
{
    for (const auto& info : trashFolder.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "*.trashinfo"))
    {
        juce::StringArray lines;
        info.readLines (lines);

        for (const auto& line : lines)
            if (line.startsWith ("Path="))
            {
                const auto trashed = juce::URL::removeEscapeChars (line.fromFirstOccurrenceOf ("=", false, false).trim());

                if (path == trashed || path.startsWith (trashed + "/"))
                    return true;
            }
    }

    return false;
}

juce::StringArray UserFolderWatch::check()
{
    juce::StringArray problems;
    auto now = look (userRoot, last);

    // Content that appeared anywhere it may go: the user folder, and the trash's files.
    std::multimap<juce::String, juce::int64> arrived;

    for (const auto& [path, e] : now)
        arrived.emplace (e.hash, e.size);

    if (trashFolder.isDirectory())
        for (const auto& [path, e] : look (trashFolder.getChildFile ("files"), {}))
            arrived.emplace (e.hash, e.size);

    for (const auto& [path, e] : last)
    {
        if (now.count (path) != 0 || inTrashInfo (path))
            continue;

        bool moved = false;
        const auto range = arrived.equal_range (e.hash);

        for (auto i = range.first; i != range.second; ++i)
            moved = moved || i->second == e.size;

        if (! moved)
            problems.add (path + " vanished, and is not in the trash");
    }

    // The settings file and every Tool Set document still parse.
    const auto settings = userRoot.getChildFile ("setting").getChildFile ("QelToolsP4v.xml");

    if (const auto p = xmlProblem (settings); p.isNotEmpty())
        problems.add (p);

    for (const auto& document : userRoot.getChildFile ("toolsets").findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (const auto p = xmlProblem (document); p.isNotEmpty())
            problems.add (p);

    last = std::move (now);
    return problems;
}

} // namespace QelExercise
