// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ModuleFiles.h"
#include "SmfBytes.h"
#include "TempFolders.h"
#include "TransportRig.h"
#include "audio/Rhythmer.h"

#include <dlfcn.h>

#include <tuple>
#include <vector>

namespace QelTest
{

/** The log of the fixture instrument (tests/fixtures/FixtureInstrument.cpp), read through the
    functions it exports from the same loaded file. */
struct InstrumentLog
{
    struct Event
    {
        int instance;
        long long sample;
        int status, key, velocity;

        bool operator== (const Event& o) const
        {
            return std::tie (sample, status, key, velocity) == std::tie (o.sample, o.status, o.key, o.velocity);
        }
    };

    static juce::File file() { return juce::File (QEL_TEST_FIXTURE_DIR).getChildFile ("FixtureInstrument.so"); }

    /** The log of the instrument loaded from `loaded` (a copy is a library of its own). */
    explicit InstrumentLog (const juce::File& loaded = file())
    {
        handle = dlopen (loaded.getFullPathName().toRawUTF8(), RTLD_NOW);
        count = (int (*)()) dlsym (handle, "fixtureInstrumentEventCount");
        event = (void (*) (int, int*, long long*, int*)) dlsym (handle, "fixtureInstrumentEvent");
        clearLog = (void (*)()) dlsym (handle, "fixtureInstrumentClear");
        program = (int (*) (int)) dlsym (handle, "fixtureInstrumentProgram");
        clear();
    }

    ~InstrumentLog()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    void clear() { clearLog(); }

    std::vector<Event> events() const
    {
        std::vector<Event> all;

        for (int i = 0; i < count(); ++i)
        {
            Event e{};
            int bytes[3];
            event (i, &e.instance, &e.sample, bytes);
            e.status = bytes[0];
            e.key = bytes[1];
            e.velocity = bytes[2];
            all.push_back (e);
        }

        return all;
    }

    void* handle = nullptr;
    int (*count)() = nullptr;
    void (*event) (int, int*, long long*, int*) = nullptr;
    void (*clearLog)() = nullptr;
    int (*program) (int) = nullptr;
};

/** Private folders with rhythm patterns and songs written by the test, the transport driven by
    hand, and a rhythm machine on the fixture instrument. */
struct RhythmFixture
{
    RhythmFixture() { folders.createUserFolders(); }

    juce::File rhythm() const { return folders.userFolder ("rhythm"); }
    juce::File songs() const { return folders.userFolder ("song"); }

    /** Writes a pattern description and its MIDI file into the rhythm folder. */
    void pattern (const juce::String& id, const SmfBytes::Bytes& midi, int bars = 1, const juce::String& root = "C",
                  const juce::String& fileName = {}, const juce::String& timeSig = "4/4")
    {
        const auto name = fileName.isNotEmpty() ? fileName : id + ".mid";
        rhythm()
            .getChildFile (id + ".xml")
            .replaceWithText ("<RhythmPattern><ID>" + id + "</ID><FileName>" + name + "</FileName><TimeSig>" + timeSig +
                              "</TimeSig><BarLen>" + juce::String (bars) + "</BarLen><Root>" + root +
                              "</Root></RhythmPattern>");

        if (!name.contains ("/") && !name.contains (".."))
            rhythm().getChildFile (name).replaceWithData (midi.data(), midi.size());
    }

    /** Writes a song naming `patternIds` in order; answers its file. */
    juce::File song (const juce::String& name, const juce::StringArray& patternIds, int bpm = 120, int repeat = 0,
                     const juce::String& extra = {})
    {
        juce::String events;

        for (int i = 0; i < patternIds.size(); ++i)
            events << "<SongEv><Type>0</Type><Position>" << i << "</Position><Prm>" << patternIds[i]
                   << "</Prm></SongEv>";

        const auto file = songs().getChildFile (name + ".xml");
        file.replaceWithText ("<Song><SongName>" + name + "</SongName><BPM>" + juce::String (bpm) +
                              "</BPM><RhythmLv>100</RhythmLv><BassLv>100</BassLv><Repeat>" + juce::String (repeat) +
                              "</Repeat>" + extra + "<Events>" + events + "</Events></Song>");
        return file;
    }

    /** One bar of 4/4 at division 480: kick on every beat (channel 10), bass C2 on beats 1 and 3
        (channel 1) ending exactly at the bar's end. */
    static SmfBytes::Bytes oneBar()
    {
        return SmfBytes::file ({SmfBytes::event (0, {0x99, 36, 100}), SmfBytes::event (0, {0x90, 36, 90}),
                                SmfBytes::event (120, {0x89, 36, 0}), SmfBytes::event (360, {0x99, 36, 100}),
                                SmfBytes::event (120, {0x89, 36, 0}), SmfBytes::event (240, {0x80, 36, 0}),
                                SmfBytes::event (120, {0x99, 38, 110}), SmfBytes::event (0, {0x90, 43, 90}),
                                SmfBytes::event (120, {0x89, 38, 0}), SmfBytes::event (360, {0x99, 36, 100}),
                                SmfBytes::event (120, {0x89, 36, 0}), SmfBytes::event (360, {0x80, 43, 0}),
                                SmfBytes::endOfTrack()});
    }

    K390::Rhythmer::Ptr makeRhythmer (K390::EngineOwner* owner, int blockSize = 512)
    {
        K390::Rhythmer::Ptr r (new K390::Rhythmer (owner, InstrumentLog::file()));
        r->prepare (44100.0, blockSize);
        return r;
    }

    TempFolders folders;
    FreshDspLoader loader;
};

/** The one-bar song most jam tests play: pattern "A" (`midi`, `bars` bars of 4/4 with its bass in
    `key`) in the rhythm folder and the song `songFile`, called `songName`, playing it at `bpm` in
    the song folder (repeating unless `repeat` is 0; `extra` goes into the song before its events),
    both below one root: the application's contents or the user's folder. */
struct OneBarSong
{
    SmfBytes::Bytes midi = RhythmFixture::oneBar();
    juce::String key = "E";
    int bars = 1;
    juce::String songFile = "Song_8beat.xml";
    juce::String songName = "Eight";
    int bpm = 120;
    int repeat = 1;
    juce::String extra;

    /** Writes the pattern and the song below `root`; answers the song's file. */
    juce::File writeInto (const juce::File& root) const
    {
        const auto rhythm = root.getChildFile ("rhythm");
        rhythm.createDirectory();
        rhythm.getChildFile ("A.mid").replaceWithData (midi.data(), midi.size());
        rhythm.getChildFile ("A.xml").replaceWithText (
            "<RhythmPattern><ID>A</ID><FileName>A.mid</FileName><TimeSig>4/4</TimeSig><BarLen>" + juce::String (bars)
            + "</BarLen><Root>" + key + "</Root></RhythmPattern>");

        const auto song = root.getChildFile ("song").getChildFile (songFile);
        song.getParentDirectory().createDirectory();
        song.replaceWithText ("<Song><SongName>" + songName + "</SongName><BPM>" + juce::String (bpm)
                              + "</BPM><RhythmLv>100</RhythmLv><BassLv>100</BassLv><Repeat>" + juce::String (repeat)
                              + "</Repeat>" + extra
                              + "<Events><SongEv><Type>0</Type><Position>0</Position><Prm>A</Prm></SongEv></Events>"
                                "</Song>");
        return song;
    }
};

} // namespace QelTest
