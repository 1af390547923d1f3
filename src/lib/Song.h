// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SearchTarget.h"

namespace K390
{

/** One event of a song's time line. Type 0 names a rhythm pattern by its ID in `Prm`; the rhythm
    machine ignores events of other types. Stored as "Type", "Position" and "Prm". */
class SongEv : public UserData
{
public:
    enum Type
    {
        PatternEvent = 0
    };

    bool ReadXML (juce::XmlElement* e) override;
    bool WriteXML (juce::XmlElement* e) override;

    int type = PatternEvent;
    int position = 0;
    juce::String prm;
};

/** A rhythm song: tempo, drum and bass settings, the pattern events in play order, the chord
    text for display and search information. The document's root element is "Song"; every field
    is a child element whose text is the value. Reading checks no range of the values (the rhythm
    machine clamps what it uses) but refuses a song beyond what any song needs: more than
    maxEvents events or a chord text longer than maxChordText characters. Keywords are read, never
    written. Message thread. */
class Song : public SearchTarget
{
public:
    /** The document's root element. */
    static constexpr const char* rootTag = "Song";

    /** The largest song file read: room for the most events and the longest chord text below. */
    static constexpr juce::int64 maxFileSize = 1024 * 1024;

    /** The most events a song may have (the songs that come with the application have four). */
    static constexpr int maxEvents = 1024;

    /** The longest chord text, in characters (one per eighth note: a song of 4,096 bars of 4/4). */
    static constexpr int maxChordText = 32768;

    Song() = default;
    Song (const Song& other);
    Song& operator= (const Song& other);

    /** Reads the song; false for a null element, and for a song beyond the limits above (nothing
        is read then, and getReadError() says why). */
    bool ReadXML (juce::XmlElement* e) override;
    bool WriteXML (juce::XmlElement* e) override;
    juce::String GetName() const override { return songName; }

    /** Why the last ReadXML() refused the song; empty after a success. */
    const juce::String& getReadError() const noexcept { return readError; }
    void SetName (const juce::String& newName) override { songName = newName; }

    juce::String songName, comment;
    int bpm = 0;
    int rhythmLv = 0, rhythmMute = 0, rhythmVoice = 0;
    int bassLv = 0, bassMute = 0, bassVoice = 0;
    juce::String dispChord;
    juce::OwnedArray<SongEv> events;
    int repeat = 0;
    int onOff = 1;
    int rootChord = 0;

    /** Full path of the file the song was read from (not stored). */
    juce::String filePath;

private:
    juce::String readError;

    JUCE_LEAK_DETECTOR (Song)
};

} // namespace K390
