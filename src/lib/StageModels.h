// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The meshes of the stage's two characters: the archive each lives in, and the file of every
    animation frame of every body part, in the order the characters index them. Shared by the
    characters, which load them, and by the generator that builds them. */
namespace StageModels
{
/** One body part: its frames' file names inside the character's archive. */
using Part = std::vector<juce::String>;

inline constexpr const char* drummerArchive = "Drummer.archived";
inline constexpr const char* bassistArchive = "Bassist.archived";

namespace detail
{
inline void addFrames (Part& part, const juce::String& pattern, int first, int last)
{
    for (int i = first; i <= last; ++i)
        part.push_back (pattern.replace ("%d", juce::String (i)));
}
} // namespace detail

/** Parts 0-10: right arm (hi-hat closed, hi-hat open, cymbal, count-in: 12 frames each), left arm
    (snare, count-in), cymbal (10 frames of its swing), hi-hat (closed, open), then the bass drum,
    chair, snare, body, legs and head, one frame each (the head is a part of its own so that it is
    drawn in its own colour). */
inline std::vector<Part> drummerParts()
{
    std::vector<Part> parts (11);
    detail::addFrames (parts[0], "drumo_move(hihat_close)_%d.yx", 0, 11);
    detail::addFrames (parts[0], "drumo_move(hihat_open)_%d.yx", 0, 11);
    detail::addFrames (parts[0], "drumo_move(cymbal)_%d.yx", 0, 11);
    detail::addFrames (parts[0], "drumo_Count_Right_%d.yx", 0, 11);
    detail::addFrames (parts[1], "drumo_move(snear)_%d.yx", 0, 11);
    detail::addFrames (parts[1], "drumo_Count_Left_%d.yx", 0, 11);
    detail::addFrames (parts[2], "cymbal_move_%d.yx", 5, 14);
    parts[3] = { "hihat_close.yx", "hihat_open.yx" };
    parts[4] = { "bassdrum.yx" };
    parts[5] = { "chair.yx" };
    parts[6] = { "snear.yx" };
    parts[7] = { "drumo_body.yx" };
    parts[8] = { "drumo_LeftLeg.yx" };
    parts[9] = { "drumo_RightLeg.yx" };
    parts[10] = { "drumo_head.yx" };
    return parts;
}

/** Parts 0-2: the body (45 frames of a four-beat sway), the fretting hand (5 places on the neck;
    the hand position of a note picks one through BassistMotion::fretMesh), and the bass, one
    frame (a part of its own so that it is drawn in its own colour). */
inline std::vector<Part> bassistParts()
{
    std::vector<Part> parts (3);
    detail::addFrames (parts[0], "lumo_move_%d.yx", 0, 44);
    detail::addFrames (parts[1], "lumo_lefthand%d.yx", 0, 4);
    parts[2] = { "lumo_bass.yx" };
    return parts;
}
} // namespace StageModels
