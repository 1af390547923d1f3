// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// A song that crowds its notes into blocks, played through the drum-and-bass instrument on the
// audio thread: the blocks that carry the most notes allocate nothing, neither through operator
// new nor by growing a buffer (the MIDI buffers and the framework's VST2 event list keep the room
// prepared for them, and a block sends no more than that).

#include "audio/DspLoader.h"
#include "audio/DspMain.h"
#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "support/AllocationCounter.h"
#include "support/MallocCounter.h"
#include "support/SmfBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <thread>

using namespace K390;
using QelTest::SmfBytes;

TEST (AudioThread, ACrowdedSongNeverAllocatesInTheCallback)
{
    QelTest::TempFolders folders;
    const auto rhythm = folders.documents().getChildFile ("rhythm");
    rhythm.createDirectory();

    // 128 notes at one time (the most a pattern may hold), released a tick later; 40 of these
    // patterns in a row put 10,240 events into less than a second.
    std::vector<SmfBytes::Bytes> events;

    for (int k = 0; k < 64; ++k)
        events.push_back (SmfBytes::event (0, { 0x99, 30 + k, 100 }));

    for (int k = 0; k < 64; ++k)
        events.push_back (SmfBytes::event (0, { 0x90, 30 + k, 100 }));

    for (int k = 0; k < 64; ++k)
        events.push_back (SmfBytes::event (k == 0 ? 1 : 0, { 0x89, 30 + k, 0 }));

    for (int k = 0; k < 64; ++k)
        events.push_back (SmfBytes::event (0, { 0x80, 30 + k, 0 }));

    events.push_back (SmfBytes::endOfTrack (1));
    const auto midi = SmfBytes::file (events);
    rhythm.getChildFile ("Crowd.mid").replaceWithData (midi.data(), midi.size());
    rhythm.getChildFile ("Crowd.xml")
        .replaceWithText ("<RhythmPattern><ID>Crowd</ID><FileName>Crowd.mid</FileName><TimeSig>4/4</TimeSig>"
                          "<BarLen>0</BarLen><Root>C</Root></RhythmPattern>");

    juce::String songEvents;

    for (int i = 0; i < 40; ++i)
        songEvents << "<SongEv><Type>0</Type><Position>" << i << "</Position><Prm>Crowd</Prm></SongEv>";

    const auto song = folders.documents().getChildFile ("Crowded.xml");
    song.replaceWithText ("<Song><SongName>Crowded</SongName><BPM>120</BPM><RhythmLv>100</RhythmLv><BassLv>100</BassLv>"
                          "<Repeat>1</Repeat><Events>"
                          + songEvents + "</Events></Song>");

    DspMain::s_isConnected = true;
    DspMain::s_sampleRate = 44100.0;
    constexpr int block = 512;
    Rhythmer::Ptr r (new Rhythmer (nullptr, juce::File (QEL_TEST_RESOURCES_DIR).getChildFile ("rhythmmachine.so")));
    ASSERT_TRUE (r->hasDrumInstance() && r->hasBassInstance());
    r->setRhythmFolder (rhythm);
    r->prepare (44100.0, block);
    ASSERT_TRUE (r->readSetting (song.getFullPathName(), {})) << r->getLastError();
    r->setRepeat (true);
    r->Start();

    int allocations = -1, mallocs = -1;

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> in (2, block), out (2, block);
            in.clear();
            const float* inputs[2] = { in.getReadPointer (0), in.getReadPointer (1) };
            float* outputs[2] = { out.getWritePointer (0), out.getWritePointer (1) };

            auto play = [&] (int blocks)
            {
                for (int i = 0; i < blocks; ++i)
                {
                    const juce::ScopedLock sl (g_cLocateLock);
                    r->process (inputs, outputs, block);
                    Synchronizer::getInstance()->Forward (block);
                }
            };

            // From the first block on: a buffer that grew on the first crowded block would keep its
            // room, so only the first round shows whether anything grows.
            QelTest::AllocationCounter::Scope scope;
            QelTest::MallocCounter::Scope blocks;
            play (400);
            allocations = scope.allocations();
            mallocs = blocks.allocations();
        });

    audio.join();
    r->StopImmediately();
    EXPECT_EQ (allocations, 0);

    if (QelTest::MallocCounter::available())
    {
        EXPECT_EQ (mallocs, 0) << "a buffer grew on the audio thread";
    }

    r = nullptr;
    DspMain::s_isConnected = false;
    DspLoader::deleteInstance();
}
