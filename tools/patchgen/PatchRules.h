// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/EditBuf.h"

/** What makes a patch of the preset patch groups sound as its editor shows it: every value is
    one the effects editor can show for the effect chosen (the effects content's table), not
    merely one that fits the pedal's field. Used by the generator of the preset groups and by the
    tests of the generated content. */
namespace PatchRules
{
/** Why `patch` is not valid for the module catalogue, or an empty text. */
juce::String check (const K390::EditBuf& patch);

/** The highest patch level and expression pedal target the pedal-assign strip shows. */
constexpr int maxLevel = 49;
constexpr int maxAssignTarget = 5;

/** A tooltip for `patch`: the effects it switches on, in signal order. */
juce::String describe (const K390::EditBuf& patch);
} // namespace PatchRules
