// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MidiControlMap.h"

namespace K390
{
namespace
{
// Holds the MIDI triggers that start commands and reads and writes them as XML settings. A
// MidiTrigger names a note, controller or program change by channel, number and an optional port;
// each mapping pairs a trigger with a tap command, a hold command, a toggle flag and a threshold.
// find() resolves incoming MIDI to a mapping and prefers one bound to the exact port over a
// port-less one. learn(), removeAction() and setToggle() edit the list: learning a hold clears
// toggle, turning toggle on clears the hold command, and a mapping left with no command is
// removed. read() rebuilds the list from settings, keeping at most maxMappings entries and
// skipping any out of range.
constexpr struct
{
    MidiTrigger::Kind kind;
    const char* name;
} kindNames[] = {
    { MidiTrigger::Kind::note, "note" },
    { MidiTrigger::Kind::controller, "cc" },
    { MidiTrigger::Kind::programChange, "program" },
};

// The lookup ignores case; `kind` is written only on a match, so an unknown name leaves it as the
// caller set it.
bool kindFromName (const juce::String& name, MidiTrigger::Kind& kind)
{
    for (const auto& k : kindNames)
    {
        if (name.equalsIgnoreCase (k.name))
        {
            kind = k.kind;
            return true;
        }
    }

    return false;
}

bool inRange (int value, int low, int high) noexcept { return value >= low && value <= high; }
} // namespace

//==============================================================================
bool MidiTrigger::sameAs (const MidiTrigger& other) const noexcept
{
    // Equality includes the port, so an empty port is distinct from a named one; learn() uses this
    // to decide between updating and adding.
    return kind == other.kind && channel == other.channel && number == other.number && port == other.port;
}

bool MidiTrigger::matches (const juce::String& fromPort, Kind k, int ch, int n) const noexcept
{
    // An empty port matches any incoming port; kind, channel and number must match exactly.
    return kind == k && channel == ch && number == n && (port.isEmpty() || port == fromPort);
}

juce::String MidiTrigger::describe() const
{
    const auto ch = " (ch " + juce::String (channel) + ")";

    switch (kind)
    {
        case Kind::note:
        {
            static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
            // Example: number 60 gives names[0] and octave 60 / 12 - 1 = 4, so channel 1 reads
            // "Note C4 (ch 1)"; numbers outside 0-127 are clamped first.
            const int n = juce::jlimit (0, 127, number);
            return "Note " + juce::String (names[n % 12]) + juce::String (n / 12 - 1) + ch;
        }
        case Kind::controller:
            return "CC " + juce::String (number) + ch;
        case Kind::programChange:
            return "Program " + juce::String (number) + ch;
    }

    // Reached only for a kind value outside the enumerators.
    return {};
}

//==============================================================================
const char* MidiControlMap::kindName (MidiTrigger::Kind kind) noexcept
{
    for (const auto& k : kindNames)
        if (k.kind == kind)
            return k.name;

    // An empty name for a kind not in the table.
    return "";
}

int MidiControlMap::find (const juce::String& port, MidiTrigger::Kind kind, int channel, int number) const noexcept
{
    int anyPort = -1;

    for (int i = 0; i < (int) mappings.size(); ++i)
    {
        const auto& t = mappings[(size_t) i].trigger;

        if (! t.matches (port, kind, channel, number))
            continue;

        // A match bound to this port wins at once; only the first port-less match is remembered.
        // Example: a port-less match at 0 and a port match at 3 answer 3.
        if (t.port.isNotEmpty())
            return i;

        if (anyPort < 0)
            anyPort = i;
    }

    return anyPort;
}

int MidiControlMap::learn (const MidiTrigger& trigger, int command, bool hold)
{
    int index = -1;

    // There is no break, so if duplicates exist the last one is updated.
    for (int i = 0; i < (int) mappings.size(); ++i)
        if (mappings[(size_t) i].trigger.sameAs (trigger))
            index = i;

    if (index < 0)
    {
        // A new trigger is refused with -1 once the list is full, but an existing one can still be
        // updated.
        if ((int) mappings.size() >= maxMappings)
            return -1;

        MidiMapping added;
        added.trigger = trigger;
        mappings.push_back (added);
        index = (int) mappings.size() - 1;
    }

    // Only the chosen slot is overwritten; the other command of an existing mapping stays.
    auto& m = mappings[(size_t) index];
    (hold ? m.holdCommand : m.tapCommand) = command;

    // A hold needs a switch that can be held.
    if (hold)
        m.toggle = false;

    return index;
}

void MidiControlMap::remove (int index)
{
    if (juce::isPositiveAndBelow (index, (int) mappings.size()))
        mappings.erase (mappings.begin() + index);
}

void MidiControlMap::removeAction (int index, bool hold)
{
    if (! juce::isPositiveAndBelow (index, (int) mappings.size()))
        return;

    auto& m = mappings[(size_t) index];
    (hold ? m.holdCommand : m.tapCommand) = 0;

    // A mapping with neither command is removed, which read() would also reject, so the index no
    // longer refers to it.
    if (m.tapCommand == 0 && m.holdCommand == 0)
        remove (index);
}

void MidiControlMap::setToggle (int index, bool toggle)
{
    if (! juce::isPositiveAndBelow (index, (int) mappings.size()))
        return;

    auto& m = mappings[(size_t) index];

    // Only controllers can toggle; other kinds ignore the request.
    if (m.trigger.kind != MidiTrigger::Kind::controller)
        return;

    m.toggle = toggle;

    // Turning toggle on drops the hold command, as learn() drops toggle when a hold is learned.
    if (toggle)
        m.holdCommand = 0;
}

//==============================================================================
void MidiControlMap::read (const juce::XmlElement& settings)
{
    // The old mappings are discarded even when the settings have no element for them.
    mappings.clear();

    const auto* parent = settings.getChildByName (tag);

    if (parent == nullptr)
        return;

    for (const auto* e : parent->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase (mapTag))
            continue;

        if ((int) mappings.size() >= maxMappings)
        {
            juce::Logger::writeToLog ("MIDI control: only the first " + juce::String (maxMappings)
                                      + " mappings of the settings were kept.");
            break;
        }

        MidiMapping m;

        // An entry with an unknown kind is skipped before any other attribute is read.
        if (! kindFromName (e->getStringAttribute ("kind"), m.trigger.kind))
            continue;

        // Port names are cut to 256 characters.
        m.trigger.port = e->getStringAttribute ("port").substring (0, 256);
        m.trigger.channel = e->getIntAttribute ("channel", 0);
        m.trigger.number = e->getIntAttribute ("number", -1);
        m.toggle = m.trigger.kind == MidiTrigger::Kind::controller && e->getIntAttribute ("toggle", 0) != 0;
        m.threshold = e->getIntAttribute ("threshold", defaultThreshold);
        m.tapCommand = e->getIntAttribute ("tap", 0);
        // canHold() is asked only after kind and toggle are set; when it answers false, any stored
        // hold is dropped.
        m.holdCommand = m.canHold() ? e->getIntAttribute ("hold", 0) : 0;

        // A missing channel reads 0 and a missing number reads -1, both outside their ranges, so
        // such entries are skipped, as are negative commands and entries with no command.
        if (! inRange (m.trigger.channel, 1, 16) || ! inRange (m.trigger.number, 0, 127)
            || ! inRange (m.threshold, 1, 127) || m.tapCommand < 0 || m.holdCommand < 0
            || (m.tapCommand == 0 && m.holdCommand == 0))
            continue;

        mappings.push_back (m);
    }
}

void MidiControlMap::write (juce::XmlElement& parent) const
{
    // Prepended from the last: the framework's append walks every earlier sibling.
    for (auto it = mappings.rbegin(); it != mappings.rend(); ++it)
    {
        // Walking the list backwards while prepending leaves the elements in the list's own order;
        // prependChildElement takes ownership of each one.
        auto* e = new juce::XmlElement (mapTag);
        e->setAttribute ("port", it->trigger.port);
        e->setAttribute ("kind", kindName (it->trigger.kind));
        e->setAttribute ("channel", it->trigger.channel);
        e->setAttribute ("number", it->trigger.number);
        e->setAttribute ("toggle", it->toggle ? 1 : 0);
        e->setAttribute ("threshold", it->threshold);
        e->setAttribute ("tap", it->tapCommand);
        e->setAttribute ("hold", it->holdCommand);
        parent.prependChildElement (e);
    }
}

} // namespace K390
