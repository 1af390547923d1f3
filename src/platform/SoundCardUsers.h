// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace K390
{

/** Who holds a sound card: the processes that have its PCM streams open, as the kernel lists them
    under /proc/asound (the status file of each of a card's PCM substreams names the owner of an
    open one), and their names from /proc/PID/comm.

    What these files hold is read as outside input: each read is bounded, folders are walked to a
    bounded depth and count, and a file that is missing, unreadable or not as expected reads as
    "unknown" rather than failing. Any thread; nothing is kept between calls.
*/
namespace SoundCardUsers
{
/** A process holding a card's stream. */
struct User
{
    int pid = 0;

    /** The process's name (from /proc/PID/comm), or empty when it cannot be read. */
    juce::String name;

    bool operator== (const User& other) const { return pid == other.pid && name == other.name; }
};

/** The numbers of the cards listed in `procAsound`/cards whose name matches `wanted` by the rule
    the audio device names follow (AudioDeviceMatch::nameMatches). */
juce::Array<int> findCards (const juce::File& procAsound, const juce::String& wanted);

/** The processes holding card `card`'s open PCM streams, each once, in the order found. Their
    names are read from `proc` (/proc). */
std::vector<User> usersOfCard (const juce::File& procAsound, int card, const juce::File& proc);

/** The processes holding any card that matches `wanted`. */
std::vector<User> usersOfCards (const juce::File& procAsound, const juce::String& wanted, const juce::File& proc);

/** "pipewire (process 812)", or "process 812" when the name is unknown. */
juce::String describe (const User& user);

constexpr const char* defaultProcAsound = "/proc/asound";
constexpr const char* defaultProc = "/proc";
} // namespace SoundCardUsers

} // namespace K390
