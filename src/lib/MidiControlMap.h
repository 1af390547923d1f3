// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace K390
{

/** The MIDI message a mapping answers: a note, a controller or a program change on one channel,
    from one input port or from any. */
struct MidiTrigger
{
    enum class Kind
    {
        note,
        controller,
        programChange
    };

    /** The input port's name as the system lists it; empty for any port. */
    juce::String port;
    Kind kind = Kind::note;
    int channel = 1; // 1 to 16
    int number = 0;  // note, controller or program number, 0 to 127

    /** Whether `other` is the same message on the same port (an empty port matches only another
        empty one). */
    bool sameAs (const MidiTrigger& other) const noexcept;

    /** Whether a message of `kind`, `channel` and `number` from the port `fromPort` is this one. */
    bool matches (const juce::String& fromPort, Kind kind, int channel, int number) const noexcept;

    /** The message in a few words: "Note C4 (ch 1)" (middle C is C4), "CC 64 (ch 1)", "Program 5 (ch 1)". */
    juce::String describe() const;
};

/** One mapping: a MIDI message and the commands it carries out. A tap (or any press of a switch
    without a hold command) carries out `tapCommand`; a note or momentary controller held for
    MidiControlMap::holdMs carries out `holdCommand` instead. Command identifiers are the
    application's menu commands; 0 stands for none. */
struct MidiMapping
{
    MidiTrigger trigger;

    /** A controller read as a latching switch: every change across the threshold (on and off)
        carries out the tap command; such a mapping has no hold. */
    bool toggle = false;

    /** Controller values from here up count as pressed. */
    int threshold = 64;

    int tapCommand = 0;
    int holdCommand = 0;

    /** Whether a press can be held (a note, or a controller read as momentary). */
    bool canHold() const noexcept
    {
        return trigger.kind == MidiTrigger::Kind::note || (trigger.kind == MidiTrigger::Kind::controller && ! toggle);
    }
};

/** The MIDI control's mappings, as the application settings keep them: one element
    <MidiControl> holding a <Map> per mapping, e.g.

        <MidiControl>
          <Map port="FS-2 MIDI 1" kind="cc" channel="1" number="64" toggle="0" threshold="64"
               tap="8272" hold="8275"/>
        </MidiControl>

    Message thread. */
class MidiControlMap
{
public:
    /** How long a press must be held to count as a hold, in milliseconds. */
    static constexpr int holdMs = 600;
    static constexpr int defaultThreshold = 64;

    /** The most mappings kept; a settings file naming more keeps the first ones. */
    static constexpr int maxMappings = 256;

    static constexpr const char* tag = "MidiControl";
    static constexpr const char* mapTag = "Map";

    const std::vector<MidiMapping>& getMappings() const noexcept { return mappings; }
    bool isEmpty() const noexcept { return mappings.empty(); }

    /** The mapping a message from `port` answers: one naming that port before one for any port;
        -1 when none. */
    int find (const juce::String& port, MidiTrigger::Kind kind, int channel, int number) const noexcept;

    /** Maps `trigger` to `command`, as its tap or as its hold; the mapping of the same trigger is
        changed when there is one, else a new one is added (at most maxMappings). Answers its
        index, or -1 when there is no room. */
    int learn (const MidiTrigger& trigger, int command, bool hold);

    void remove (int index);

    /** Forgets the tap or the hold of mapping `index`; the mapping goes when it has neither. */
    void removeAction (int index, bool hold);
    void setToggle (int index, bool toggle);
    void clear() { mappings.clear(); }

    /** Replaces the mappings by those of the <MidiControl> element among `settings`' children;
        none when there is no such element. Entries that make no sense (no command, a kind not
        known, numbers out of range) are skipped. */
    void read (const juce::XmlElement& settings);

    /** Adds a <Map> per mapping to `element` (the <MidiControl> element). */
    void write (juce::XmlElement& element) const;

    static const char* kindName (MidiTrigger::Kind kind) noexcept;

private:
    std::vector<MidiMapping> mappings;
};

} // namespace K390
