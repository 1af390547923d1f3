// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Pattern and count-in files come from the user's rhythm folder and from downloads: reading one
// must stay inside its bytes and end, every note it gives carries MIDI-sized values, and no file
// gives more notes, or later ones, than a pattern may hold.

#include "lib/SMFParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::OwnedArray<Note> notes;
    SMFParser parser;
    parser.loadData (data, size);
    const bool ended = parser.executeParse (notes);

    if (notes.size() > SMFParser::maxNotes + 1)
        __builtin_trap();

    for (auto* n : notes)
        if (n->getNoteNumber() < 0 || n->getNoteNumber() > 127 || n->getVelocity() < 0 || n->getVelocity() > 127
            || n->getTimbreType() < 0 || n->getTimbreType() > 15 || ! (n->getPointPlay() >= 0.0f)
            || n->getPointPlay() > (float) SMFParser::maxBeats * 60.0f)
            __builtin_trap();

    if (ended && (notes.isEmpty() || notes.getLast()->getTimbreType() != Note::endMarkerChannel))
        __builtin_trap();

    return 0;
}
