// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{
class InstController;

/** The jam a new user meets with --demo-jam: a rhythm machine playing its song on repeat and two
    recorders ready to record, added to the current Tool Set as the add strip would add them
    (nothing is added that the jam already has). In a demo Tool Set the first recorder, when it holds no take,
    is given a short take of plucked strings, so that its panel shows a waveform; a Tool Set of
    the user's own never gets one. Message thread; answers whether the rhythm machine plays. */
bool openDemoJam (InstController& controller);

/** Presses Rec on the first recorder of the jam, as its panel would. Answers an empty text, or
    why it does not record (e.g. the Tool Set has never been saved). Message thread. */
juce::String recordOnFirstRecorder (InstController& controller);

} // namespace K390
