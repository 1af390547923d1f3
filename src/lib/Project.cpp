// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Project.h"

#include "YXMLLib.h"

#include <limits>
#include <unordered_map>
#include <vector>

namespace K390
{
namespace
{
/** Paths are stored by their last component only; other texts unchanged. */
juce::String fileNameIfAbsolute (const juce::String& text)
{
    // "/home/x/a.mid" becomes "a.mid"; relative text such as "sub/a.mid" is stored unchanged.
    return juce::File::isAbsolutePath (text) ? juce::File (text).getFileName() : text;
}

/** The texts of the query "RecorderFile,idx=<i>" for i = 0, 1, 2, ... up to the first empty one, in
    one pass over the children: for each i, the first RecorderFile whose idx is the text of i, or an
    earlier one without idx (which meets every condition). */
juce::StringArray recorderFilesOf (const juce::XmlElement& e)
{
    constexpr const char* tag = "RecorderFile";
    constexpr const char* idx = "idx";

    // emplace keeps the first child for each idx text, so later children with the same idx are
    // never chosen.
    std::unordered_map<juce::String, int> firstWithIdx; // index among the RecorderFile children
    std::vector<const juce::XmlElement*> elements;
    // The maximum int stands for "none"; the jmin calls below leave it past the end of elements.
    int firstWithoutIdx = std::numeric_limits<int>::max();

    for (auto* child : e.getChildIterator())
    {
        if (!child->getTagName().equalsIgnoreCase (tag))
            continue;

        const int position = (int) elements.size();
        elements.push_back (child);

        if (!child->hasAttribute (idx))
            firstWithoutIdx = juce::jmin (firstWithoutIdx, position);
        else
            firstWithIdx.emplace (child->getStringAttribute (idx), position);
    }

    juce::StringArray files;

    // There can be no more entries than elements (an element without idx answers every i).
    for (int i = 0; i < (int) elements.size(); ++i)
    {
        // The earlier of the first child without idx and the first child with idx i is chosen. For
        // children [idx=1 "b", no idx "c", idx=0 "a"]: i=0 gives min(1,2)=1, "c"; i=1 gives
        // min(1,0)=0, "b"; i=2 gives 1, "c"; the list is c, b, c.
        int position = firstWithoutIdx;

        if (const auto found = firstWithIdx.find (juce::String (i)); found != firstWithIdx.end())
            position = juce::jmin (position, found->second);

        // No child answers this index, so the list ends.
        if (position >= (int) elements.size())
            break;

        const auto text = elements[(size_t) position]->getAllSubText();

        // An empty text ends the list even when higher indices have text.
        if (text.isEmpty())
            break;

        files.add (text);
    }

    return files;
}
} // namespace

Project::Project() { New(); }

// The UserData base is default-constructed here, not copied from other; the fields come from
// operator=.
Project::Project (const Project& other) : UserData() { *this = other; }

Project& Project::operator= (const Project& other)
{
    Name = other.Name;
    CurrentPatchSet = other.CurrentPatchSet;
    CurrentPatchIdx = other.CurrentPatchIdx;
    editBuf = other.editBuf;
    SongFile = other.SongFile;
    RecorderFile = other.RecorderFile;
    PreCount = other.PreCount;
    VersionInfo = other.VersionInfo;
    edited = other.edited;
    demo = other.demo;
    return *this;
}

void Project::New()
{
    Name = newName;
    CurrentPatchSet.clear();
    CurrentPatchIdx = 0;
    editBuf.New();
    SongFile.clear();
    // One empty entry rather than none: WriteXML writes it as a RecorderFile with idx 0 and empty
    // text, which recorderFilesOf reads back as no entries.
    RecorderFile = juce::StringArray ({ juce::String() });
    PreCount = 0;
    VersionInfo = deviceModel;
    edited = false;
    demo = false;
}

bool Project::ReadXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    // A missing VersionInfo is accepted; any other model is rejected before a single field
    // changes.
    const auto version = YXMLLib::searchGetString (e, "VersionInfo");

    if (version.isNotEmpty() && version != deviceModel)
        return false;

    VersionInfo = version;
    Name = YXMLLib::searchGetString (e, "Name");
    CurrentPatchSet = YXMLLib::searchGetString (e, "CurrentPatchSet");
    CurrentPatchIdx = YXMLLib::searchGetInt (e, "CurrentPatchIdx", 0);
    PreCount = YXMLLib::searchGetInt (e, "PreCount", 0);

    SongFile.clear();

    // Only the first SongFile is read; a rejected name is logged, cut to 200 characters.
    if (const auto song = YXMLLib::searchGetString (e, "SongFile"); song.isNotEmpty())
    {
        if (isPlainFileName (song))
            SongFile.add (song);
        else
            juce::Logger::writeToLog ("Skipped a song file that is not a plain file name: " + song.substring (0, 200));
    }

    RecorderFile.clear();
    int skipped = 0;
    juce::String firstSkipped;

    // Names that are not plain are dropped and the rest keep their order; the result of ReadXML
    // comes from editBuf alone, so dropped names never fail the read.
    for (const auto& file : recorderFilesOf (*e))
    {
        if (isPlainFileName (file))
            RecorderFile.add (file);
        else if (skipped++ == 0)
            firstSkipped = file;
    }

    // One line however many there are.
    if (skipped > 0)
    {
        const auto first = firstSkipped.substring (0, 200);
        juce::Logger::writeToLog (skipped == 1
                                      ? "Skipped a recorder file that is not a plain file name: " + first
                                      : "Skipped " + juce::String (skipped) +
                                            " recorder files that are not plain file names, the first: " + first);
    }

    demo = YXMLLib::searchGetInt (e, "Demo", 0) != 0;
    return editBuf.ReadXML (e);
}

bool Project::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    {
        // The project's tags are appended in this block, which closes before editBuf writes its
        // own into the same element.
        YXMLLib::Appender appender (e);
        appender.addTagAndText ("Name", Name);
        // Absolute paths are cut to file names, so what is written can pass isPlainFileName when
        // read back.
        appender.addTagAndText ("CurrentPatchSet", fileNameIfAbsolute (CurrentPatchSet));
        appender.addTagAndText ("CurrentPatchIdx", juce::String (CurrentPatchIdx));
        appender.addTagAndText ("PreCount", juce::String (PreCount));

        if (!SongFile.isEmpty())
            appender.addTagAndText ("SongFile", fileNameIfAbsolute (SongFile[0]));

        // Each entry gets idx i, the text recorderFilesOf looks up for index i.
        for (int i = 0; i < RecorderFile.size(); ++i)
            appender.addTagTextAndAttribute ("RecorderFile", fileNameIfAbsolute (RecorderFile[i]), "idx", i);

        // The device model is written whatever VersionInfo holds, so files read without a version
        // gain one.
        appender.addTagAndText ("VersionInfo", deviceModel);
    }

    return editBuf.WriteXML (e);
}

// Characters outside allowedNameCharacters are removed; the result can be empty.
juce::String Project::filterName (const juce::String& name) { return name.retainCharacters (allowedNameCharacters); }

// Accepts a single path component only: empty text, ".", "..", separators, NUL and absolute paths
// are refused.
bool Project::isPlainFileName (const juce::String& name)
{
    // The framework takes a name starting with '~' for a path in a home folder.
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsAnyOf ("/\\") && !name.containsChar (0) &&
           !juce::File::isAbsolutePath (name);
}

// "/a/b/Song" gives "/a/b/Song.xml": the document lies beside the folder, not inside it.
juce::File Project::documentOf (const juce::File& folder)
{
    return folder.getParentDirectory().getChildFile (folder.getFileName() + ".xml");
}

} // namespace K390
