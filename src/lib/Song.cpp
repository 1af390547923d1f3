// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Song.h"

#include "RhythmPattern.h"
#include "YXMLLib.h"

namespace K390
{
namespace
{
/** The elements of the song document, in the order they are written. */
struct SongTags
{
    // WriteXML emits these tags in the order listed, from SongName to RootChord, then Events, then
    // Tooltip; Keywords and Keyword are only looked up by ReadXML.
    static constexpr const char* songName = "SongName";
    static constexpr const char* comment = "Comment";
    static constexpr const char* bpm = "BPM";
    static constexpr const char* rhythmLv = "RhythmLv";
    static constexpr const char* rhythmMute = "RhythmMute";
    static constexpr const char* rhythmVoice = "RhythmVoice";
    static constexpr const char* bassLv = "BassLv";
    static constexpr const char* bassMute = "BassMute";
    static constexpr const char* bassVoice = "BassVoice";
    static constexpr const char* dispChord = "DispChord";
    static constexpr const char* repeat = "Repeat";
    static constexpr const char* onOff = "OnOff";
    static constexpr const char* rootChord = "RootChord";
    static constexpr const char* events = "Events";
    static constexpr const char* songEv = "SongEv";
    static constexpr const char* tooltip = "Tooltip";
    static constexpr const char* keywords = "Keywords";
    static constexpr const char* keyword = "Keyword";
    // Type, Position and Prm are children of each SongEv element, not of the song element.
    static constexpr const char* evType = "Type";
    static constexpr const char* evPosition = "Position";
    static constexpr const char* evPrm = "Prm";
};

struct PatternTags
{
    static constexpr const char* id = "ID";
    static constexpr const char* fileName = "FileName";
    static constexpr const char* timeSig = "TimeSig";
    // WriteXML writes the time signature under this spelling, while ReadXML looks it up under
    // timeSig.
    static constexpr const char* timeSigWritten = "Timesig";
    static constexpr const char* barLen = "BarLen";
    static constexpr const char* root = "Root";
};

// Writes `value` as a child element whose text is its decimal form, e.g. 120 becomes the text
// "120".
void addInt (juce::XmlElement* e, const char* tag, int value) { YXMLLib::addTagAndText (e, tag, juce::String (value)); }
} // namespace

//==============================================================================
bool SongEv::ReadXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    // A missing child falls back to its default, so an event with no Type reads as type 0, a
    // pattern event.
    type = YXMLLib::searchGetInt (e, SongTags::evType, 0);
    position = YXMLLib::searchGetInt (e, SongTags::evPosition, 0);
    prm = YXMLLib::searchGetString (e, SongTags::evPrm);
    return true;
}

bool SongEv::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    addInt (e, SongTags::evType, type);
    addInt (e, SongTags::evPosition, position);
    YXMLLib::addTagAndText (e, SongTags::evPrm, prm);
    return true;
}

//==============================================================================
Song::Song (const Song& other)
    : SearchTarget (other)
{
    *this = other;
}

// The SearchTarget fields are copied here as well, so assignment carries the keywords, tooltip,
// score and list row; readError is not copied.
Song& Song::operator= (const Song& other)
{
    // Without this guard, events.clear() would delete the source's own events before they were
    // copied.
    if (this == &other)
        return *this;

    keywords = other.keywords;
    tooltip = other.tooltip;
    score = other.score;
    listIndex = other.listIndex;
    songName = other.songName;
    comment = other.comment;
    bpm = other.bpm;
    rhythmLv = other.rhythmLv;
    rhythmMute = other.rhythmMute;
    rhythmVoice = other.rhythmVoice;
    bassLv = other.bassLv;
    bassMute = other.bassMute;
    bassVoice = other.bassVoice;
    dispChord = other.dispChord;
    repeat = other.repeat;
    onOff = other.onOff;
    rootChord = other.rootChord;
    filePath = other.filePath;
    // The OwnedArray deletes the old events, and each event of `other` is copied into a new SongEv
    // that this song owns.
    events.clear();

    for (auto* ev : other.events)
        events.add (new SongEv (*ev));

    return *this;
}

bool Song::ReadXML (juce::XmlElement* e)
{
    // Cleared first so that a successful read leaves getReadError() empty.
    readError.clear();

    if (e == nullptr)
        return false;

    // The limits are checked before anything is read, so a refused song leaves this one as it was.
    auto* eventList = YXMLLib::search (e, SongTags::events);
    // Counts element children only, skipping text nodes; with 1025 events the loop stops at the
    // 1025th. The count also sizes the storage reserved below.
    int eventCount = 0;

    if (eventList != nullptr)
        for (auto* child : eventList->getChildIterator())
            if (! child->isTextElement() && ++eventCount > maxEvents)
            {
                readError = "more than " + juce::String (maxEvents) + " events";
                return false;
            }

    // The length is counted in characters, so a chord text of 32769 characters is refused and one
    // of 32768 is accepted.
    if (const auto chords = YXMLLib::searchGetString (e, SongTags::dispChord); chords.length() > maxChordText)
    {
        readError = "a chord text longer than " + juce::String (maxChordText) + " characters";
        return false;
    }

    songName = YXMLLib::searchGetString (e, SongTags::songName);
    comment = YXMLLib::searchGetString (e, SongTags::comment);
    bpm = YXMLLib::searchGetInt (e, SongTags::bpm, 0);
    rhythmLv = YXMLLib::searchGetInt (e, SongTags::rhythmLv, 0);
    rhythmMute = YXMLLib::searchGetInt (e, SongTags::rhythmMute, 0);
    rhythmVoice = YXMLLib::searchGetInt (e, SongTags::rhythmVoice, 0);
    bassLv = YXMLLib::searchGetInt (e, SongTags::bassLv, 0);
    bassMute = YXMLLib::searchGetInt (e, SongTags::bassMute, 0);
    bassVoice = YXMLLib::searchGetInt (e, SongTags::bassVoice, 0);
    dispChord = YXMLLib::searchGetString (e, SongTags::dispChord);
    repeat = YXMLLib::searchGetInt (e, SongTags::repeat, 0);
    // On/off defaults to 1 when missing, unlike the other numbers, which default to 0.
    onOff = YXMLLib::searchGetInt (e, SongTags::onOff, 1);
    rootChord = YXMLLib::searchGetInt (e, SongTags::rootChord, 0);
    tooltip = YXMLLib::searchGetString (e, SongTags::tooltip);

    // Only reached once both limits have passed, so a refused song keeps its old events.
    events.clear();
    events.ensureStorageAllocated (eventCount);

    if (auto* list = eventList)
    {
        for (auto* child : list->getChildIterator())
        {
            if (child->isTextElement())
                continue;

            // The child is never null here, so the event's ReadXML always succeeds and its result
            // is not checked.
            auto ev = std::make_unique<SongEv>();
            ev->ReadXML (child);
            events.add (ev.release());
        }
    }

    keywords.clear();

    // Children before the first element tagged Keyword (in any case) are skipped; from then on
    // every element child adds its non-empty text, whatever its tag. For example, Other "a",
    // Keyword "b", Foo "c" gives the keywords "b" and "c".
    if (auto* list = YXMLLib::search (e, SongTags::keywords))
    {
        bool started = false;

        for (auto* child : list->getChildIterator())
        {
            if (child->isTextElement())
                continue;

            started = started || child->getTagName().equalsIgnoreCase (SongTags::keyword);

            if (started)
                if (const auto text = child->getAllSubText(); text.isNotEmpty())
                    keywords.add (text);
        }
    }

    return true;
}

bool Song::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    // Appends to `e` without clearing it, so writing into the same element twice repeats every
    // child; keywords and filePath are not written.
    YXMLLib::addTagAndText (e, SongTags::songName, songName);
    YXMLLib::addTagAndText (e, SongTags::comment, comment);
    addInt (e, SongTags::bpm, bpm);
    addInt (e, SongTags::rhythmLv, rhythmLv);
    addInt (e, SongTags::rhythmMute, rhythmMute);
    addInt (e, SongTags::rhythmVoice, rhythmVoice);
    addInt (e, SongTags::bassLv, bassLv);
    addInt (e, SongTags::bassMute, bassMute);
    addInt (e, SongTags::bassVoice, bassVoice);
    YXMLLib::addTagAndText (e, SongTags::dispChord, dispChord);
    addInt (e, SongTags::repeat, repeat);
    addInt (e, SongTags::onOff, onOff);
    addInt (e, SongTags::rootChord, rootChord);

    // Prepending from the last keeps writing linear in the number of events.
    auto* list = e->createNewChildElement (SongTags::events);

    // Walking from the last index down and prepending each keeps the events in their original
    // order: with three events, event 2 goes in first, then 1 before it, then 0 at the front.
    for (int i = events.size(); --i >= 0;)
    {
        auto* ev = new juce::XmlElement (SongTags::songEv);
        events.getUnchecked (i)->WriteXML (ev);
        list->prependChildElement (ev);
    }

    YXMLLib::addTagAndText (e, SongTags::tooltip, tooltip);
    return true;
}

//==============================================================================
bool RhythmPattern::ReadXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    id = YXMLLib::searchGetString (e, PatternTags::id);
    fileName = YXMLLib::searchGetString (e, PatternTags::fileName);
    timeSig = YXMLLib::searchGetString (e, PatternTags::timeSig);
    barLen = YXMLLib::searchGetInt (e, PatternTags::barLen, 0);
    root = YXMLLib::searchGetString (e, PatternTags::root);
    return true;
}

bool RhythmPattern::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    YXMLLib::addTagAndText (e, PatternTags::id, id);
    YXMLLib::addTagAndText (e, PatternTags::fileName, fileName);
    YXMLLib::addTagAndText (e, PatternTags::timeSigWritten, timeSig);
    addInt (e, PatternTags::barLen, barLen);
    YXMLLib::addTagAndText (e, PatternTags::root, root);
    return true;
}

int RhythmPattern::getBeatsPerBar() const
{
    // Takes the text before the first "/", parses it with parseLeadingInt and raises anything
    // below 1 to 1, so "6/8" gives 6 and an empty time signature gives 1.
    return juce::jmax (1, YXMLLib::parseLeadingInt (timeSig.upToFirstOccurrenceOf ("/", false, false)));
}

int RhythmPattern::getRootIndex() const
{
    // The names are in semitone order from C, so the index is the root's semitone; the match is
    // exact and case-sensitive.
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

    for (int i = 0; i < 12; ++i)
        if (root == names[i])
            return i;

    // An unknown or flat name, such as "Db", falls back to 0, the same as C.
    return 0;
}

bool RhythmPattern::isPlainFileName (const juce::String& name)
{
    // Refuses an empty name, any slash or backslash, any "..", an absolute path and ".";
    // "a..b.mid" is refused because it contains "..".
    return name.isNotEmpty() && !name.containsAnyOf ("/\\") && !name.contains ("..") &&
           !juce::File::isAbsolutePath (name) && name != ".";
}

juce::String RhythmPattern::checkLimits() const
{
    // The checks run in this order and the first one that fails gives the message; an empty string
    // means the pattern is within every limit.
    if (fileName.isEmpty())
        return "no MIDI file named";

    if (! isPlainFileName (fileName))
        return "the file name \"" + fileName + "\" leads out of the rhythm folder";

    if (barLen > maxBars)
        return "more than " + juce::String (maxBars) + " bars";

    // Uses the parsed value without the raise to 1 that getBeatsPerBar applies, so a count of 0 or
    // less passes this check.
    if (YXMLLib::parseLeadingInt (timeSig.upToFirstOccurrenceOf ("/", false, false)) > maxBeatsPerBar)
        return "more than " + juce::String (maxBeatsPerBar) + " beats a bar";

    return {};
}

} // namespace K390
