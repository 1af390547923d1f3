// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{

/** The demo Tool Sets: documents in the user Tool Set folder named after one of the presets, or
    marked as demos. */
namespace DemoToolSets
{
/** Their documents, in name order. */
juce::Array<juce::File> find();

/** Whether `document`'s name is one of the presets' names. */
bool isPresetName (const juce::File& document);
} // namespace DemoToolSets

} // namespace K390
