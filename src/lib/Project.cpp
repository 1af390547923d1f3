#include "Project.h"

#include "YXMLLib.h"

namespace K390
{
namespace
{
/** Paths are stored by their last component only; other texts unchanged. */
juce::String fileNameIfAbsolute (const juce::String& text)
{
    return juce::File::isAbsolutePath (text) ? juce::File (text).getFileName() : text;
}
} // namespace

Project::Project() { New(); }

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

    const auto version = YXMLLib::searchGetString (e, "VersionInfo");

    if (version.isNotEmpty() && version != deviceModel)
        return false;

    VersionInfo = version;
    Name = YXMLLib::searchGetString (e, "Name");
    CurrentPatchSet = YXMLLib::searchGetString (e, "CurrentPatchSet");
    CurrentPatchIdx = YXMLLib::searchGetInt (e, "CurrentPatchIdx", 0);
    PreCount = YXMLLib::searchGetInt (e, "PreCount", 0);

    SongFile.clear();

    if (const auto song = YXMLLib::searchGetString (e, "SongFile"); song.isNotEmpty())
        SongFile.add (song);

    RecorderFile.clear();

    // Entries are looked up by their idx attribute, so there can be no more of them than there are
    // elements (an element without idx answers every lookup; the bound keeps that finite).
    int elements = 0;

    for (auto* child : e->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("RecorderFile"))
            ++elements;

    for (int i = 0; i < elements; ++i)
    {
        const auto file = YXMLLib::searchQueryGetString (e, "RecorderFile,idx=" + juce::String (i));

        if (file.isEmpty())
            break;

        if (! isPlainFileName (file))
        {
            juce::Logger::writeToLog ("Skipped a recorder file that is not a plain file name: " + file);
            continue;
        }

        RecorderFile.add (file);
    }

    demo = YXMLLib::searchGetInt (e, "Demo", 0) != 0;
    return editBuf.ReadXML (e);
}

bool Project::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    YXMLLib::addTagAndText (e, "Name", Name);
    YXMLLib::addTagAndText (e, "CurrentPatchSet", fileNameIfAbsolute (CurrentPatchSet));
    YXMLLib::addTagAndText (e, "CurrentPatchIdx", juce::String (CurrentPatchIdx));
    YXMLLib::addTagAndText (e, "PreCount", juce::String (PreCount));

    if (! SongFile.isEmpty())
        YXMLLib::addTagAndText (e, "SongFile", fileNameIfAbsolute (SongFile[0]));

    for (int i = 0; i < RecorderFile.size(); ++i)
        YXMLLib::addTagTextAndAttribute (e, "RecorderFile", fileNameIfAbsolute (RecorderFile[i]), "idx", i);

    YXMLLib::addTagAndText (e, "VersionInfo", deviceModel);
    return editBuf.WriteXML (e);
}

juce::String Project::filterName (const juce::String& name) { return name.retainCharacters (allowedNameCharacters); }

bool Project::isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\")
        && ! name.containsChar (0);
}

juce::File Project::documentOf (const juce::File& folder)
{
    return folder.getParentDirectory().getChildFile (folder.getFileName() + ".xml");
}

} // namespace K390
