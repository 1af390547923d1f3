// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DL_ContentIndex.h"

#include "DL_Core.h"
#include "OutputFile.h"
#include "PatchSet.h"
#include "RhythmPattern.h"
#include "Song.h"
#include "Utilities.h"
#include "YXMLDocument.h"

#include <functional>
#include <map>

namespace
{
// Lists the direct children of `folder` of kind `what` (files or folders) that match `pattern`,
// leaving out any name that starts with '.'. It sorts them by file name, so the index lists items
// in the same order whatever order the file system returns them in.
juce::Array<juce::File> visibleChildren (const juce::File& folder, int what, const juce::String& pattern = "*")
{
    juce::Array<juce::File> found;

    for (const auto& f : folder.findChildFiles (what, false, pattern))
        if (! f.getFileName().startsWithChar ('.'))
            found.add (f);

    // Sorting here makes rhythm numbering in build() reproducible: on each run the same folders,
    // taken in name order, get the same numbers.
    std::sort (found.begin(), found.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return found;
}

juce::String commentFrom (const juce::File& file)
{
    // An optional comment file. A missing file gives an empty string, which build() treats as no
    // comment. An existing one is read with a 64 KiB limit and trimmed of surrounding white space.
    return file.existsAsFile() ? Utilities::loadTextFile (file, 64 * 1024).trim() : juce::String();
}

/** The XML root of `file` when its tag is `tag`, or null. */
std::unique_ptr<juce::XmlElement> rootOf (const juce::File& file, const char* tag, juce::String& error)
{
    // A load error, if any, goes to `error` for the caller, who prefers it in the message over a
    // song's own read error.
    YXMLDocument document (Utilities::loadTextFile (file, YXMLDocument::maxFileSize, &error));
    auto* root = document.getRoot();

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (tag))
        return nullptr;

    // The root is copied into an element of its own because `document`, which holds the parsed
    // tree, is destroyed when this returns.
    return std::make_unique<juce::XmlElement> (*root);
}

/** What the index lists of a rhythm folder: its files and its one song. */
struct RhythmFolder
{
    // Every servable file of the folder in name order, the song file included but comment.txt left
    // out. build() turns each one into a Url.
    juce::Array<juce::File> files;
    // The one file whose root tag is the song's. build() marks its Url with song="true".
    juce::File songFile;
    // The song as read from songFile. build() takes the item's display name and fallback comment
    // from it.
    K390::Song song;
};

using Refuse = std::function<void (const juce::File&, const juce::String&)>;

/** Reads the rhythm folder `rhythm` into `into`: every file must have a servable name, the folder
    one song, every pattern one the rhythm machine can play with its MIDI file beside it, and the
    song may play only the folder's patterns. What is wrong goes to `refuse`; false when the folder
    cannot be listed. */
bool readRhythmFolder (const juce::File& rhythm, const Refuse& refuse, RhythmFolder& into)
{
    juce::Array<juce::File> songs;
    auto& files = into.files;
    // Patterns keyed by their id. A later file with the same id replaces the earlier entry. The
    // map only serves to check that each pattern the song plays exists.
    std::map<juce::String, K390::RhythmPattern> patterns;
    // Stays true unless a file or pattern was refused. The loop goes on after a refusal, so one
    // run reports every problem of the folder, not just the first.
    bool readable = true;

    for (const auto& file : visibleChildren (rhythm, juce::File::findFiles))
    {
        // build() reads comment.txt itself as the rhythm's comment, so it is neither checked here
        // nor listed as a file to download.
        if (file.getFileName() == "comment.txt")
            continue;

        if (! DL_ContentIndex::isServableName (file.getFileName()))
        {
            refuse (file, "the name cannot be served as it stands (use letters, digits and ._-+())");
            readable = false;
            continue;
        }

        files.add (file);

        // Only .xml files are parsed. MIDI and any other servable file is listed as it stands.
        if (! file.hasFileExtension ("xml"))
            continue;

        juce::String error;

        // Each .xml is tried as a song first, then as a pattern. One with neither root tag is
        // still listed but otherwise ignored.
        if (rootOf (file, K390::Song::rootTag, error) != nullptr)
            songs.add (file);
        else if (auto pattern = rootOf (file, "RhythmPattern", error))
        {
            K390::RhythmPattern description;
            description.ReadXML (pattern.get());

            if (const auto limits = description.checkLimits(); limits.isNotEmpty())
            {
                refuse (file, "a pattern the rhythm machine cannot play: " + limits);
                readable = false;
            }
            else if (! rhythm.getChildFile (description.fileName).existsAsFile())
            {
                refuse (file, "its MIDI file " + description.fileName + " is missing");
                readable = false;
            }

            // The pattern is recorded even when it was refused, so a song that plays it is not
            // reported a second time as lacking it.
            patterns[description.id] = description;
        }
    }

    // With zero or several song files there is no way to choose the song, so build() lists nothing
    // for this folder.
    if (songs.size() != 1)
    {
        refuse (rhythm, "holds " + juce::String (songs.size()) + " song files, not one");
        return false;
    }

    juce::String error;
    auto songRoot = rootOf (songs[0], K390::Song::rootTag, error);
    auto& song = into.song;

    // songRoot was found with the same tag above, so here it is null only if the file no longer
    // reads as a song.
    if (songRoot == nullptr || ! song.ReadXML (songRoot.get()))
    {
        refuse (songs[0], "not a song: " + (error.isNotEmpty() ? error : song.getReadError()));
        return false;
    }

    // Each pattern event's prm must match the id of a pattern read above. Only the first missing
    // one is reported, which keeps it to one line per song.
    for (auto* ev : song.events)
        if (ev->type == K390::SongEv::PatternEvent && patterns.find (ev->prm) == patterns.end())
        {
            refuse (songs[0], "plays the pattern \"" + ev->prm + "\", which the folder lacks");
            readable = false;
            break;
        }

    // Set even when `readable` is false, but build() skips the folder on false, so the value is
    // then unused.
    into.songFile = songs[0];
    return readable;
}
} // namespace

// Servable means non-empty, not hidden, and made only of letters, digits and "._-+()", so a URL
// carries the name without escapes. It must also pass DL_Core::checkFileName, the same test a
// downloading client applies to every name it receives.
bool DL_ContentIndex::isServableName (const juce::String& name)
{
    return name.isNotEmpty() && ! name.startsWithChar ('.')
           && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+()")
           && DL_Core::checkFileName (name).wasOk();
}

juce::Result DL_ContentIndex::build (const juce::File& folder, const juce::String& baseUrl,
                                     juce::StringArray& summary) const
{
    // Refusals from every section collect here. build() still walks every item so that one run
    // reports them all, and it writes nothing if any were found.
    juce::StringArray problems;

    if (auto checked = DL_Core::checkUrl (baseUrl.trim()); checked.failed())
        return juce::Result::fail (baseUrl + ": " + checked.getErrorMessage());

    if (! folder.isDirectory())
        return juce::Result::fail (folder.getFullPathName() + ": not a folder");

    const auto groupsFolder = folder.getChildFile ("patchgroups");
    const auto rhythmsFolder = folder.getChildFile ("rhythms");

    // Only one of the two subfolders needs to exist.
    if (! groupsFolder.isDirectory() && ! rhythmsFolder.isDirectory())
        return juce::Result::fail (folder.getFullPathName() + ": holds neither patchgroups/ nor rhythms/");

    // Trailing slashes are dropped, so "BASE/" and "BASE" give the same URLs, each joined with
    // exactly one '/'.
    auto base = baseUrl.trim();

    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);

    auto refuse = [&problems] (const juce::File& f, const juce::String& why)
    { problems.add (f.getFullPathName() + ": " + why); };

    auto root = std::make_unique<juce::XmlElement> ("DownloadInfo");
    // A publishTime of 0 ms, the member's default, stands for now. A set time gives a LastTime
    // that repeats from run to run, in the 19-character form DL_Core::parseLastTime reads back.
    const auto time = publishTime.toMilliseconds() != 0 ? publishTime : juce::Time::getCurrentTime();
    root->createNewChildElement ("LastTime")->addTextElement (time.formatted ("%Y-%m-%d %H:%M:%S"));
    auto* patchsets = root->createNewChildElement ("Patchsets");
    auto* rhythms = root->createNewChildElement ("Rhythms");

    auto addItem =
        [this] (juce::XmlElement* list, const juce::String& name, const juce::String& key, const juce::String& comment)
    {
        auto* item = list->createNewChildElement ("Item");
        item->setAttribute ("name", name);
        // An item is new when newItems holds either its display name or its file or folder name.
        // For example, a group shown as "Pads" and stored as Pads2.xml matches "Pads" or "Pads2".
        item->setAttribute ("new", newItems.contains (name) || newItems.contains (key) ? "true" : "false");
        item->createNewChildElement ("Comment")->addTextElement (comment);
        return item;
    };

    for (const auto& file : visibleChildren (groupsFolder, juce::File::findFiles, "*.xml"))
    {
        if (! isServableName (file.getFileName()))
        {
            refuse (file, "the name cannot be served as it stands (use letters, digits and ._-+())");
            continue;
        }

        K390::PatchSet group;

        if (juce::String reason; ! group.readFromFile (file, &reason))
        {
            refuse (file, "not a patch group: " + reason);
            continue;
        }

        // The group's own name is shown when it has one; otherwise the file name without ".xml" is
        // shown.
        const auto name = group.name.isNotEmpty() ? group.name : file.getFileNameWithoutExtension();
        auto* item =
            addItem (patchsets, name, file.getFileNameWithoutExtension(), commentFrom (file.withFileExtension ("txt")));
        // The URL mirrors where the file lies under FOLDER, so Pads.xml becomes
        // BASE/patchgroups/Pads.xml.
        item->createNewChildElement ("Urls")->createNewChildElement ("Url")->addTextElement (base + "/patchgroups/"
                                                                                             + file.getFileName());
        summary.add ("patchgroup\t" + name);
    }

    // Counts only rhythms actually listed. A refused folder takes no number, so the numbers run 1,
    // 2, 3 without gaps.
    int number = 0;

    for (const auto& rhythm : visibleChildren (rhythmsFolder, juce::File::findDirectories))
    {
        if (! isServableName (rhythm.getFileName()))
        {
            refuse (rhythm, "the name cannot be served as it stands (use letters, digits and ._-+())");
            continue;
        }

        RhythmFolder folderRead;

        // readRhythmFolder has already passed its reasons to `refuse`. The folder is skipped and
        // the run goes on, so later folders are still checked.
        if (! readRhythmFolder (rhythm, refuse, folderRead))
            continue;

        const auto& song = folderRead.song;
        const auto& files = folderRead.files;
        const auto& songFile = folderRead.songFile;
        const auto name = song.songName.isNotEmpty() ? song.songName : rhythm.getFileName();
        auto comment = commentFrom (rhythm.getChildFile ("comment.txt"));
        // comment.txt wins over the song's own comment, and the display name falls back to the
        // folder name when the song has none.
        auto* item = addItem (rhythms, name, rhythm.getFileName(), comment.isNotEmpty() ? comment : song.comment);
        item->setAttribute ("rhythm", ++number);
        auto* urls = item->createNewChildElement ("Urls");

        for (const auto& file : files)
        {
            auto* url = urls->createNewChildElement ("Url");
            url->addTextElement (base + "/rhythms/" + rhythm.getFileName() + "/" + file.getFileName());

            // The song flag is how a client tells which of the rhythm's files is the song
            // (DL_Core's readItem reads it into songFile).
            if (file == songFile)
                url->setAttribute ("song", "true");
        }

        summary.add ("rhythm\t" + name);
    }

    // With any refusal nothing is written, so the index never describes part of a tree.
    if (! problems.isEmpty())
        return juce::Result::fail (problems.joinIntoString ("\n"));

    // indexPath is appended directly to a base URL in DL_Core::indexUrlFor. Its first character is
    // dropped here so the rest names the index file relative to FOLDER.
    const auto target = folder.getChildFile (juce::String (DL_Core::indexPath).substring (1));
    return K390::OutputFile::writeXml (target, *root);
}
