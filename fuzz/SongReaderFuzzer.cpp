// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Song files and pattern descriptions come from the user's folders, packages and downloads:
// reading one must never crash, and a song must survive being written and read again.

#include "lib/RhythmPattern.h"
#include "lib/Song.h"
#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    YXMLDocument document (Utilities::decodeText (data, size));
    auto* root = document.getRoot();

    K390::RhythmPattern pattern;
    pattern.ReadXML (root);
    const int beats = pattern.getBeatsPerBar();
    const int key = pattern.getRootIndex();

    if (beats < 1 || key < 0 || key > 11)
        __builtin_trap();

    juce::ignoreUnused (K390::RhythmPattern::isPlainFileName (pattern.fileName));

    K390::Song song;

    if (!song.ReadXML (root))
        return 0;

    if (song.events.size() > K390::Song::maxEvents || song.dispChord.length() > K390::Song::maxChordText)
        __builtin_trap();

    juce::XmlElement written (K390::Song::rootTag);
    song.WriteXML (&written);

    YXMLDocument again (written.toString());
    K390::Song back;

    if (!back.ReadXML (again.getRoot()) || back.songName != song.songName || back.bpm != song.bpm ||
        back.events.size() != song.events.size() || back.dispChord != song.dispChord || back.onOff != song.onOff)
        __builtin_trap();

    for (int i = 0; i < song.events.size(); ++i)
        if (back.events[i]->prm != song.events[i]->prm || back.events[i]->position != song.events[i]->position)
            __builtin_trap();

    return 0;
}
