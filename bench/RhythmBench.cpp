// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The rhythm machine's costs, with the installed content and instrument of the build tree:
//
//     qel-bench-rhythm [SECONDS]
//
// 1. Playing: the song "8 Beat Rock" through both instrument instances at 256-frame blocks, as
//    the audio callback runs it (transport, scan, both instances, level stages), for SECONDS of
//    audio (default 60); prints the mean and the worst block as a fraction of the block's time
//    budget at 44100 Hz (goal: mean at most 3 %).
// 2. Loading: reading every installed song with its patterns (ms per song).
// 3. Parsing: Standard MIDI file throughput of the reader over the installed patterns (MB/s and
//    notes/s).
// 4. Crowded notes: 2,000, 10,000 and 40,000 notes at one time once a bar, for 8 bars at 120 BPM
//    in 256-frame blocks. "Before" is what handing every one of them to the instrument's MIDI
//    buffer with MidiBuffer::addEvent() costs (the buffer searched from its start for each note,
//    as the rhythm machine once queued them); "now" is the whole rhythm machine playing such a
//    song (patterns of 128 notes at once, the most a pattern may hold, stacked two ticks apart),
//    instrument included, with the worst block as a fraction of the block's time budget.

#include "audio/DspLoader.h"
#include "audio/DspMain.h"
#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "lib/AppInfo.h"
#include "lib/SMFParser.h"
#include "lib/SongManager.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace K390;

namespace
{
constexpr int blockSize = 256;

juce::File installed (const juce::String& folder) { return juce::File (AppInfo::getContentsRoot() + folder); }

double seconds (juce::int64 ticks) { return juce::Time::highResolutionTicksToSeconds (ticks); }

void benchPlaying (const juce::File& song, double audioSeconds)
{
    Rhythmer::Ptr r (new Rhythmer (nullptr));
    r->setRhythmFolder (installed ("rhythm"));
    r->prepare (44100.0, blockSize);

    if (!r->readSetting (song.getFullPathName(), {}))
    {
        std::printf ("playing: cannot read %s\n", song.getFullPathName().toRawUTF8());
        return;
    }

    const bool instrument = r->hasDrumInstance() && r->hasBassInstance();
    r->setRepeat (true);
    r->Start();

    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    in.clear();
    const float* inputs[2] = {in.getReadPointer (0), in.getReadPointer (1)};
    float* outputs[2] = {out.getWritePointer (0), out.getWritePointer (1)};

    const int blocks = (int) (audioSeconds * 44100.0 / blockSize);
    std::vector<double> costs;
    costs.reserve ((size_t) blocks);

    for (int i = 0; i < blocks + 100; ++i)
    {
        const auto start = juce::Time::getHighResolutionTicks();

        {
            const juce::ScopedLock sl (g_cLocateLock);
            r->process (inputs, outputs, blockSize);
            Synchronizer::getInstance()->Forward (blockSize);
        }

        if (i >= 100)
            costs.push_back (seconds (juce::Time::getHighResolutionTicks() - start));
    }

    r->StopImmediately();
    const double budget = blockSize / 44100.0;
    double sum = 0.0;

    for (auto c : costs)
        sum += c;

    std::sort (costs.begin(), costs.end());
    std::printf ("playing \"%s\" at %d frames%s: mean %.4f %% of the block budget, 99th percentile %.4f %%, worst %.4f "
                 "%% (%d blocks)\n",
                 r->getSong().GetName().toRawUTF8(), blockSize,
                 instrument ? " with both instrument instances" : " WITHOUT the instrument (not installed)",
                 100.0 * sum / (double) costs.size() / budget, 100.0 * costs[costs.size() * 99 / 100] / budget,
                 100.0 * costs.back() / budget, (int) costs.size());
}

void benchLoading()
{
    SongManager library;
    library.initFrom (installed ("song"));
    Rhythmer::Ptr r (new Rhythmer (nullptr));
    r->setRhythmFolder (installed ("rhythm"));
    r->prepare (44100.0, blockSize);

    const int rounds = 20;
    const auto start = juce::Time::getHighResolutionTicks();

    for (int i = 0; i < rounds; ++i)
        for (auto* song : library.getList())
            r->readSetting (song->filePath, {});

    const double each =
        seconds (juce::Time::getHighResolutionTicks() - start) / (rounds * juce::jmax (1, library.getList().size()));
    std::printf ("loading: %.3f ms per song with its patterns (%d songs, %d rounds)\n", each * 1e3,
                 library.getList().size(), rounds);
}

void benchParsing()
{
    auto files = installed ("rhythm").findChildFiles (juce::File::findFiles, false, "*.mid");
    files.sort();
    std::vector<juce::MemoryBlock> data;
    size_t bytes = 0;

    for (const auto& f : files)
    {
        data.emplace_back();
        f.loadFileAsData (data.back());
        bytes += data.back().getSize();
    }

    SMFParser parser;
    size_t notes = 0;
    const int rounds = 2000;
    const auto start = juce::Time::getHighResolutionTicks();

    for (int i = 0; i < rounds; ++i)
    {
        for (const auto& d : data)
        {
            juce::OwnedArray<Note> parsed;
            parser.loadData (d.getData(), d.getSize());
            parser.executeParse (parsed);
            notes += (size_t) parsed.size();
        }
    }

    const double s = seconds (juce::Time::getHighResolutionTicks() - start);
    std::printf ("parsing: %.1f MB/s, %.2f million notes/s (%d files, %zu bytes, %d rounds)\n",
                 (double) bytes * rounds / s / 1e6, (double) notes / s / 1e6, (int) data.size(), bytes, rounds);
}
/** A song whose every bar starts with `notes` notes at one time (note ons, their offs a tick later). */
juce::File writeCrowdedSong (const juce::File& folder, int notes)
{
    const auto rhythm = folder.getChildFile ("rhythm");
    rhythm.createDirectory();

    auto vlq = [] (juce::MemoryOutputStream& out, juce::uint32 n)
    {
        juce::uint8 bytes[5];
        int count = 0;
        bytes[count++] = (juce::uint8) (n & 0x7f);

        while ((n >>= 7) != 0)
            bytes[count++] = (juce::uint8) ((n & 0x7f) | 0x80);

        while (count > 0)
            out.writeByte ((char) bytes[--count]);
    };

    // One pattern: 64 drum and 64 bass notes at once, released a tick later, two ticks long; at
    // the finest division, so that all the patterns of the crowd fall into a block or two.
    juce::MemoryOutputStream track;

    for (int pass = 0; pass < 4; ++pass)
    {
        for (int k = 0; k < 64; ++k)
        {
            vlq (track, pass == 2 && k == 0 ? 1u : 0u);
            const int status = (pass % 2 == 0 ? 0x99 : 0x90) - (pass >= 2 ? 0x10 : 0);
            track.writeByte ((char) status);
            track.writeByte ((char) (30 + k));
            track.writeByte ((char) (pass >= 2 ? 0 : 100));
        }
    }

    vlq (track, 1);
    track.writeByte ((char) 0xff);
    track.writeByte ((char) 0x2f);
    track.writeByte (0);

    juce::MemoryOutputStream file;
    file.write ("MThd", 4);
    file.writeIntBigEndian (6);
    file.writeShortBigEndian (0);
    file.writeShortBigEndian (1);
    file.writeShortBigEndian (0x7fff);
    file.write ("MTrk", 4);
    file.writeIntBigEndian ((int) track.getDataSize());
    file << track.getMemoryBlock();
    rhythm.getChildFile ("Crowd.mid").replaceWithData (file.getData(), file.getDataSize());
    rhythm.getChildFile ("Crowd.xml")
        .replaceWithText ("<RhythmPattern><ID>Crowd</ID><FileName>Crowd.mid</FileName><TimeSig>4/4</TimeSig>"
                          "<BarLen>0</BarLen><Root>C</Root></RhythmPattern>");

    // A bar of silence after the crowd.
    juce::MemoryOutputStream rest;
    rest.write ("MThd", 4);
    rest.writeIntBigEndian (6);
    rest.writeShortBigEndian (0);
    rest.writeShortBigEndian (1);
    rest.writeShortBigEndian (480);
    rest.write ("MTrk", 4);
    rest.writeIntBigEndian (4);
    rest.writeByte (0);
    rest.writeByte ((char) 0xff);
    rest.writeByte ((char) 0x2f);
    rest.writeByte (0);
    rhythm.getChildFile ("Rest.mid").replaceWithData (rest.getData(), rest.getDataSize());
    rhythm.getChildFile ("Rest.xml")
        .replaceWithText ("<RhythmPattern><ID>Rest</ID><FileName>Rest.mid</FileName><TimeSig>4/4</TimeSig>"
                          "<BarLen>1</BarLen><Root>C</Root></RhythmPattern>");

    juce::String events;

    for (int i = 0; i < notes / 128; ++i)
        events << "<SongEv><Type>0</Type><Position>" << i << "</Position><Prm>Crowd</Prm></SongEv>";

    events << "<SongEv><Type>0</Type><Position>0</Position><Prm>Rest</Prm></SongEv>";
    const auto song = folder.getChildFile ("Crowded" + juce::String (notes) + ".xml");
    song.replaceWithText ("<Song><SongName>Crowded</SongName><BPM>120</BPM><RhythmLv>100</RhythmLv><BassLv>100</BassLv>"
                          "<Repeat>1</Repeat><Events>"
                          + events + "</Events></Song>");
    return song;
}

void benchCrowdedNotes()
{
    const auto folder = juce::File::createTempFile ("qel-bench-crowd");
    folder.createDirectory();
    const double budget = blockSize / 44100.0;
    const int blocks = (int) (8 * 2.0 * 44100.0 / blockSize); // 8 bars of 4/4 at 120 BPM

    for (const int notes : { 2000, 10000, 40000 })
    {
        // Before: every note through MidiBuffer::addEvent into the one block it falls in.
        double before = 0.0;

        {
            juce::MidiBuffer midi;
            const juce::uint8 bytes[] = { 0x99, 36, 100 };
            const auto start = juce::Time::getHighResolutionTicks();

            for (int bar = 0; bar < 8; ++bar)
            {
                midi.clear();

                for (int i = 0; i < notes; ++i)
                    midi.addEvent (bytes, 3, 17);
            }

            before = seconds (juce::Time::getHighResolutionTicks() - start);
        }

        // Now: the rhythm machine plays the song, instrument and all.
        Rhythmer::Ptr r (new Rhythmer (nullptr));
        r->setRhythmFolder (folder.getChildFile ("rhythm"));
        r->prepare (44100.0, blockSize);

        if (! r->readSetting (writeCrowdedSong (folder, notes).getFullPathName(), {}))
        {
            std::printf ("crowded notes: cannot read the song (%s)\n", r->getLastError().toRawUTF8());
            continue;
        }

        r->setRepeat (true);
        r->Start();
        juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
        in.clear();
        const float* inputs[2] = { in.getReadPointer (0), in.getReadPointer (1) };
        float* outputs[2] = { out.getWritePointer (0), out.getWritePointer (1) };
        double total = 0.0, worst = 0.0;

        for (int i = 0; i < blocks; ++i)
        {
            const auto start = juce::Time::getHighResolutionTicks();

            {
                const juce::ScopedLock sl (g_cLocateLock);
                r->process (inputs, outputs, blockSize);
                Synchronizer::getInstance()->Forward (blockSize);
            }

            const double s = seconds (juce::Time::getHighResolutionTicks() - start);
            total += s;
            worst = juce::jmax (worst, s);
        }

        r->StopImmediately();
        std::printf (
            "crowded notes: %5d at one time, 8 bars: before %.3f s in MidiBuffer::addEvent alone; now %.3f s for "
            "the whole rhythm machine (%d notes), worst block %.1f %% of its budget\n",
            notes, before, total, notes / 128 * 128, 100.0 * worst / budget);
    }

    folder.deleteRecursively();
}
} // namespace

int main (int argc, char** argv)
{
    const double audioSeconds = argc > 1 ? juce::jmax (1.0, atof (argv[1])) : 60.0;
    juce::ScopedJuceInitialiser_GUI juce;
    DspMain::s_isConnected = true;
    DspMain::s_sampleRate = 44100.0;

    benchPlaying (installed ("song").getChildFile ("Song_8beat.xml"), audioSeconds);
    benchLoading();
    benchParsing();
    benchCrowdedNotes();

    DspMain::s_isConnected = false;
    DspLoader::deleteInstance();
    Synchronizer::deleteInstance();
    return 0;
}
