// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SpeedTrainer.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace K390
{

/** A named A-B range of a recorder's take, e.g. "intro" or "solo bar 9-12". */
struct NamedLoop
{
    juce::String name;
    juce::uint32 start = 0;
    juce::uint32 end = 0;

    bool operator== (const NamedLoop& other) const noexcept
    {
        return name == other.name && start == other.start && end == other.end;
    }
};

/** A recorder's practice settings: the speed trainer of its loop and its list of named loops.

    Stored in the recorder's setting as one child "Practice" of the "Recorder" document, which
    readers that do not know it pass over:
        <Practice>
          <Trainer><On/><Start/><Step/><Passes/><Target/></Trainer>
          <Loops><Loop><Title/><StartPoint/><EndPoint/></Loop> ...</Loops>
          <CountIn/>
        </Practice>
    CountIn ("1" or "0", off when missing) asks for a bar of count-in before every loop pass.
    A setting comes from the user's files, so what is read is bounded: at most maxLoops loops,
    names of at most maxNameLength characters, and only ranges whose end lies after their start.

    Plain value; message thread.
*/
struct RecorderPractice
{
    static constexpr const char* tag = "Practice";
    static constexpr int maxLoops = 256;
    static constexpr int maxNameLength = 64;

    SpeedTrainerSettings trainer;
    std::vector<NamedLoop> loops;
    /** A bar of count-in before every pass of the loop. */
    bool countIn = false;

    /** Reads the "Practice" child of the recorder document `recorder`; without one, the defaults
        (no trainer, no loops). */
    void readFrom (const juce::XmlElement& recorder);

    /** Adds the "Practice" child to the recorder document `recorder`. */
    void writeTo (juce::XmlElement& recorder) const;

    /** `name` as a loop name: trimmed, line breaks made spaces, at most maxNameLength characters. */
    static juce::String cleanName (const juce::String& name);

    /** Keeps the range start-end as a loop named `name` (cleaned as cleanName() does); answers
        its index, or -1 when the name is empty, the range is none or the list is full. */
    int addLoop (const juce::String& name, juce::uint32 start, juce::uint32 end);

    /** Renames loop `index`; false for an index out of range or an empty name. */
    bool renameLoop (int index, const juce::String& name);

    /** Takes loop `index` out of the list; false for an index out of range. */
    bool deleteLoop (int index);

    /** Loop `index`, or null for an index out of range. */
    const NamedLoop* getLoop (int index) const;
};

} // namespace K390
