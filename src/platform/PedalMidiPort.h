// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MidiPorts.h"

namespace K390
{

/** Finding the pedal's MIDI ports by name, as the application and qel-pedal both do: port
    identifiers change whenever the pedal is plugged in again, names do not. */
namespace PedalMidiPort
{
/** Enables the input named `name`, or else the first input whose name contains `name` (letter
    case ignored) that can be enabled; delivers its messages to `callback` (removed from every input
    first) and opens the output of the same name as the default output. Answers the input's name,
    empty when no such input could be enabled. */
juce::String connect (MidiPorts& ports, const juce::String& name, juce::MidiInputCallback* callback);

/** Disables the first enabled input whose name contains `name`; false when there is none. A port
    of the same name that could not be enabled comes earlier in the list and must not hide the one
    in use. */
bool disableInput (MidiPorts& ports, const juce::String& name);
} // namespace PedalMidiPort

} // namespace K390
