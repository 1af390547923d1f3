// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SoundCardUsers.h"

#include "AudioDeviceMatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace K390::SoundCardUsers
{
namespace
{
/** The most read of one file: the card list of a machine with many cards fits, as does a stream's
    status. */
constexpr size_t maxFileBytes = 16 * 1024;

/** The most streams looked at per card (folders "pcm0p", "pcm0c", ... and their "sub0", ...). */
constexpr int maxStreamFolders = 64;
constexpr int maxSubstreams = 64;

/** The largest process id Linux hands out. */
constexpr int maxPid = 4194304;

/** The start of `file`, at most `maxBytes`; empty when it is not a regular file or cannot be
    read. Opened without blocking, so a pipe standing in its place does not wait. */
juce::String readStart (const juce::File& file, size_t maxBytes = maxFileBytes)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return {};

    struct stat info = {};
    juce::MemoryBlock data;

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
    {
        data.setSize (maxBytes);
        size_t filled = 0;

        while (filled < maxBytes)
        {
            const auto got = ::read (fd, static_cast<char*> (data.getData()) + filled, maxBytes - filled);

            if (got <= 0)
                break;

            filled += (size_t) got;
        }

        data.setSize (filled);
    }

    ::close (fd);
    return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
}

/** The whole of `text` (white space around it allowed) as a number within [0, limit]; -1 when it
    is anything else. */
int parseNumber (const juce::String& text, int limit)
{
    const auto t = text.trim();

    if (t.isEmpty() || t.length() > 9 || ! t.containsOnly ("0123456789"))
        return -1;

    const int value = t.getIntValue();
    return value <= limit ? value : -1;
}

/** The number after `prefix` in a folder name such as "pcm0" or "sub0"; -1 when the name is not
    the prefix followed by digits only. */
int numberAfter (const juce::String& name, const juce::String& prefix)
{
    return name.startsWith (prefix) && name.length() > prefix.length()
               ? parseNumber (name.substring (prefix.length()), 9999)
               : -1;
}

/** The sub-folders of `folder` whose names pass `accept`, sorted, at most `limit`. */
template <typename Accept>
juce::Array<juce::File> subFolders (const juce::File& folder, Accept accept, int limit)
{
    juce::Array<juce::File> found;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
    {
        if (accept (entry.getFile().getFileName()))
            found.add (entry.getFile());

        if (found.size() >= limit)
            break;
    }

    found.sort();
    return found;
}

/** The owner's process id in a stream's status ("owner_pid   : 812"); 0 when the stream is
    closed or the line is missing or odd. */
int ownerOf (const juce::String& status)
{
    for (const auto& line : juce::StringArray::fromLines (status))
    {
        if (! line.trimStart().startsWith ("owner_pid"))
            continue;

        if (! line.contains (":"))
            return 0;

        return juce::jmax (0, parseNumber (line.fromFirstOccurrenceOf (":", false, false), maxPid));
    }

    return 0;
}

/** A process's name as the kernel keeps it (at most 15 characters), printable characters only. */
juce::String processName (const juce::File& proc, int pid)
{
    const auto text = readStart (proc.getChildFile (juce::String (pid)).getChildFile ("comm"), 64).trim();
    juce::String name;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && name.length() < 16; ++p)
        if (const auto c = *p; c >= 0x20 && c != 0x7f)
            name += juce::String::charToString (c);

    return name;
}
} // namespace

juce::Array<int> findCards (const juce::File& procAsound, const juce::String& wanted)
{
    juce::Array<int> cards;

    // Each card is two lines; the first reads " 1 [CODEC          ]: USB-Audio - USB Audio CODEC".
    for (const auto& line : juce::StringArray::fromLines (readStart (procAsound.getChildFile ("cards"))))
    {
        const int card = parseNumber (line.upToFirstOccurrenceOf ("[", false, false), 9999);

        if (card < 0 || ! line.contains ("]:"))
            continue;

        const auto afterId = line.fromFirstOccurrenceOf ("]:", false, false);

        if (! afterId.contains (" - "))
            continue;

        if (AudioDeviceMatch::nameMatches (afterId.fromFirstOccurrenceOf (" - ", false, false), wanted))
            cards.addIfNotAlreadyThere (card);
    }

    return cards;
}

std::vector<User> usersOfCard (const juce::File& procAsound, int card, const juce::File& proc)
{
    std::vector<User> users;
    const auto cardFolder = procAsound.getChildFile ("card" + juce::String (card));

    const auto isStream = [] (const juce::String& name)
    {
        // "pcm0p" (playback) or "pcm0c" (capture).
        return name.length() > 4 && (name.endsWithChar ('p') || name.endsWithChar ('c'))
               && numberAfter (name.dropLastCharacters (1), "pcm") >= 0;
    };

    for (const auto& stream : subFolders (cardFolder, isStream, maxStreamFolders))
    {
        const auto isSubstream = [] (const juce::String& name) { return numberAfter (name, "sub") >= 0; };

        for (const auto& sub : subFolders (stream, isSubstream, maxSubstreams))
        {
            const int pid = ownerOf (readStart (sub.getChildFile ("status")));

            if (pid == 0)
                continue;

            const User user{ pid, processName (proc, pid) };

            if (std::find (users.begin(), users.end(), user) == users.end())
                users.push_back (user);
        }
    }

    return users;
}

std::vector<User> usersOfCards (const juce::File& procAsound, const juce::String& wanted, const juce::File& proc)
{
    std::vector<User> users;

    for (const int card : findCards (procAsound, wanted))
        for (const auto& user : usersOfCard (procAsound, card, proc))
            if (std::find (users.begin(), users.end(), user) == users.end())
                users.push_back (user);

    return users;
}

juce::String describe (const User& user)
{
    const auto process = "process " + juce::String (user.pid);
    return user.name.isEmpty() ? process : user.name + " (" + process + ")";
}

} // namespace K390::SoundCardUsers
