// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "UserData.h"

namespace K390
{

/** The description of one rhythm pattern, a small XML file beside its Standard MIDI file in the
    rhythm folder: "ID" (what song events name), "FileName" (the MIDI file in the same folder),
    "TimeSig" ("4/4"; read also as "Timesig"), "BarLen" (bars) and "Root" (key of the bass line,
    "C" to "B" with sharps). */
class RhythmPattern : public UserData
{
public:
    /** The longest pattern the rhythm machine plays, in bars, and the most beats a bar may have. */
    static constexpr int maxBars = 256;
    static constexpr int maxBeatsPerBar = 16;

    bool ReadXML (juce::XmlElement* e) override;
    bool WriteXML (juce::XmlElement* e) override;

    /** Beats per bar: the number before "/" of the time signature, at least 1. */
    int getBeatsPerBar() const;

    /** The root as a semitone, C = 0 ... B = 11; any other text counts as 0. */
    int getRootIndex() const;

    /** Whether `name` is a plain file name inside the pattern's folder: not empty, no path
        separator, no "..", not absolute. */
    static bool isPlainFileName (const juce::String& name);

    /** Why the rhythm machine cannot play this description (a file name leading out of its
        folder, more than maxBars bars or maxBeatsPerBar beats a bar), or an empty text. */
    juce::String checkLimits() const;

    juce::String id, fileName, timeSig, root;
    int barLen = 0;
};

} // namespace K390
