// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MidiControl.h"

#include "CommandIds.h"
#include "audio/MidiMain.h"

#include <algorithm>

namespace K390
{
namespace
{
juce::uint32 systemClock() { return juce::Time::getMillisecondCounter(); }

/** The key of a controller's pressed state: port, channel and controller number. */
juce::uint32 controllerKey (const MidiControlEvent& e) noexcept
{
    // Port in bits 16 and up, channel nibble in bits 8 to 11, controller number in the low byte:
    // port 3, status 0xB5, controller 64 give 0x030540.
    return ((juce::uint32) e.port << 16) | ((juce::uint32) (e.status & 0x0f) << 8) | e.data1;
}

constexpr int kindOf (MidiTrigger::Kind k) noexcept { return (int) k; }
} // namespace

MidiControl::MidiControl (MidiControlMap& m, std::unique_ptr<MidiControlPorts> p, const juce::String& pedal)
    : map (m),
      ports (std::move (p)),
      pedalPortName (pedal)
{
    // The pedal's name goes in first so that its index is 0, matching pedalPort, before any scan
    // appends other inputs.
    portNames.add (pedalPortName);
    setClock (&systemClock);
    rescanPorts();
    // 2000 / 10 gives 200 ticks between rescans.
    ticksToRescan = rescanMs / drainMs;
    startTimer (drainMs);
}

MidiControl::~MidiControl()
{
    stopTimer();
    // Detaches the pedal handler so it stops pushing into pedalQueue before that queue is
    // destroyed with this object.
    listenToPedal (nullptr);

    if (ports != nullptr)
        for (const auto& name : getOpenPorts())
            ports->close (name);

    openPorts.clear();
}

void MidiControl::setClock (MidiControlQueue::Clock c) noexcept
{
    // One clock for both queues and the holds, so event stamps and the hold timing compare against
    // each other.
    clock = c;
    pedalQueue.setClock (c);
    portQueue.setClock (c);
}

void MidiControl::listenToPedal (MidiMain* midi)
{
    // The old handler is cut off from pedalQueue before a new one is attached, so only one handler
    // feeds the queue at a time.
    if (pedalMidi != nullptr)
        pedalMidi->setControlQueue (nullptr);

    pedalMidi = midi;

    if (pedalMidi != nullptr)
        pedalMidi->setControlQueue (&pedalQueue, pedalPort);
}

//==============================================================================
void MidiControl::learn (int commandId, bool hold)
{
    learning = commandId;
    learningHold = hold;
    sendChangeMessage();
}

void MidiControl::cancelLearn()
{
    // Nothing pending: no change message.
    if (learning == 0)
        return;

    learning = 0;
    learningHold = false;
    sendChangeMessage();
}

void MidiControl::removeMapping (int index)
{
    // A Press stores a mapping index, which an edit of the map can make point at another mapping,
    // so pending presses are forgotten first.
    presses.clear();
    map.remove (index);
    mappingsChanged();
}

void MidiControl::removeAction (int index, bool hold)
{
    presses.clear();
    map.removeAction (index, hold);
    mappingsChanged();
}

void MidiControl::setToggle (int index, bool toggle)
{
    presses.clear();
    map.setToggle (index, toggle);
    mappingsChanged();
}

void MidiControl::mappingsChanged()
{
    if (onMappingsChanged)
        onMappingsChanged();

    sendChangeMessage();
}

//==============================================================================
juce::String MidiControl::portName (juce::uint16 index) const { return portNames[(int) index]; }

juce::uint16 MidiControl::portIndex (const juce::String& name)
{
    // Known names keep their index; a new one is appended, so with only the pedal's name a first
    // input gets 1.
    const int found = portNames.indexOf (name);

    if (found >= 0)
        return (juce::uint16) found;

    portNames.add (name);
    return (juce::uint16) (portNames.size() - 1);
}

juce::StringArray MidiControl::getOpenPorts() const
{
    juce::StringArray names;

    for (const auto& [name, reader] : openPorts)
        names.add (name);

    return names;
}

void MidiControl::rescanPorts()
{
    if (ports == nullptr)
        return;

    juce::StringArray present;

    for (const auto& name : ports->getInputNames())
        if (pedalPortName.isEmpty() || ! name.containsIgnoreCase (pedalPortName))
            present.add (name);

    // Iterates a copy of the names, because closing erases from openPorts during the loop.
    for (const auto& name : getOpenPorts())
    {
        if (present.contains (name))
            continue;

        ports->close (name);
        openPorts.erase (name);
        juce::Logger::writeToLog ("MIDI control: closed the input \"" + name + "\", which went away.");
    }

    for (const auto& name : present)
    {
        // Stops appending at 0xffff names so that every index still fits the 16-bit port field of
        // an event.
        if (openPorts.count (name) != 0 || portNames.size() >= 0xffff)
            continue;

        // A port seen before gets its old index back. A reader whose open fails is destroyed here,
        // and the port is tried again on the next scan.
        auto reader = std::make_unique<PortReader> (portQueue, portIndex (name));

        if (ports->open (name, *reader))
        {
            openPorts[name] = std::move (reader);
            juce::Logger::writeToLog ("MIDI control: listening to the input \"" + name + "\".");
        }
    }
}

//==============================================================================
void MidiControl::timerCallback()
{
    drain();

    if (--ticksToRescan <= 0)
    {
        ticksToRescan = rescanMs / drainMs;
        rescanPorts();
    }
}

void MidiControl::drain()
{
    std::vector<int> fired;

    // The pedal first: its queue is fed by another thread than the other ports'.
    int budget = maxPerDrain;
    // Both queues share one budget of 64: if the pedal's queue yields 50 events, the other ports
    // get 14 this tick.
    budget -= drainQueue (pedalQueue, budget, fired);
    drainQueue (portQueue, budget, fired);

    // What a flood left beyond this tick's share is dropped rather than carried over, so the
    // next tick starts from what arrives now.
    for (auto* queue : { &pedalQueue, &portQueue })
    {
        MidiControlEvent skipped;

        // Each event left after the budget counts as dropped, as do the pushes that found the
        // queue full.
        while (queue->pop (skipped))
            ++dropped;

        dropped += queue->takeOverflowCount();
    }

    const auto now = clock();

    for (auto& press : presses)
    {
        // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond
        // counter; `held` makes a hold fire only once per press.
        if (press.held || now - press.pressedAt < (juce::uint32) MidiControlMap::holdMs)
            continue;

        press.held = true;

        // The stored index is checked against the current map size before it is used.
        if (juce::isPositiveAndBelow (press.mapping, (int) map.getMappings().size()))
            fire (map.getMappings()[(size_t) press.mapping].holdCommand, fired);
    }

    // Logs at most once per dropLogIntervalMs, and only when the count grew since the last report.
    if (dropped != droppedLogged && now - lastDropLog >= (juce::uint32) dropLogIntervalMs)
    {
        juce::Logger::writeToLog ("MIDI control: dropped " + juce::String (dropped - droppedLogged)
                                  + " MIDI messages that came faster than they can be acted on.");
        droppedLogged = dropped;
        lastDropLog = now;
    }
}

int MidiControl::drainQueue (MidiControlQueue& queue, int budget, std::vector<int>& fired)
{
    int taken = 0;
    MidiControlEvent event, previous;
    bool hasPrevious = false;

    while (taken < budget && queue.pop (event))
    {
        ++taken;

        // A controller repeating itself (a pedal sweeping back and forth, a flood) says nothing new.
        if (hasPrevious && event.type() == MidiControlEvent::controller && event.sameAs (previous))
            continue;

        previous = event;
        hasPrevious = true;
        handle (event, fired);
    }

    return taken;
}

void MidiControl::handle (const MidiControlEvent& event, std::vector<int>& fired)
{
    using Kind = MidiTrigger::Kind;
    const int type = event.type();

    // A program change has no release: it is either learnt or fires its tap at once.
    if (type == MidiControlEvent::programChange)
    {
        if (learning != 0)
        {
            learnFrom (event, Kind::programChange, event.data1);
            return;
        }

        const int index = map.find (portName (event.port), Kind::programChange, event.channel(), event.data1);

        if (index >= 0)
            fire (map.getMappings()[(size_t) index].tapCommand, fired);

        return;
    }

    if (type == MidiControlEvent::controller)
    {
        const int index = map.find (portName (event.port), Kind::controller, event.channel(), event.data1);
        const int threshold =
            index >= 0 ? map.getMappings()[(size_t) index].threshold : MidiControlMap::defaultThreshold;
        // With a threshold of 64, a value of 64 reads as down and 63 as up; an unmapped controller
        // uses the default threshold.
        const bool down = event.data2 >= threshold;
        // The first sight of a key inserts false, so a first value below the threshold changes
        // nothing.
        auto& wasDown = controllerDown[controllerKey (event)];

        // Only a crossing of the threshold counts; values moving on the same side are ignored.
        if (down == wasDown)
            return;

        wasDown = down;

        if (learning != 0)
        {
            // Learning takes the rising edge; the falling edge is consumed without effect.
            if (down)
                learnFrom (event, Kind::controller, event.data1);

            return;
        }

        if (index < 0)
            return;

        // A toggle mapping fires its tap on both edges, so each crossing switches once.
        if (map.getMappings()[(size_t) index].toggle)
            fire (map.getMappings()[(size_t) index].tapCommand, fired);
        else if (down)
            pressed (event, kindOf (Kind::controller), index, fired);
        else
            released (event, kindOf (Kind::controller), fired);

        return;
    }

    // A note on with velocity 0 counts as a note off.
    const bool noteOn = type == MidiControlEvent::noteOn && event.data2 > 0;

    if (type != MidiControlEvent::noteOn && type != MidiControlEvent::noteOff)
        return;

    if (learning != 0)
    {
        if (noteOn)
            learnFrom (event, Kind::note, event.data1);

        return;
    }

    // Releases are handled even for unmapped notes; takePress then finds nothing.
    if (! noteOn)
    {
        released (event, kindOf (Kind::note), fired);
        return;
    }

    if (const int index = map.find (portName (event.port), Kind::note, event.channel(), event.data1); index >= 0)
        pressed (event, kindOf (Kind::note), index, fired);
}

bool MidiControl::learnFrom (const MidiControlEvent& event, MidiTrigger::Kind kind, int number)
{
    // A hold needs a release, which a program change never sends, so the learn stays pending and
    // waits for another message.
    if (learningHold && kind == MidiTrigger::Kind::programChange)
        return false;

    MidiTrigger trigger;
    trigger.port = portName (event.port);
    trigger.kind = kind;
    trigger.channel = event.channel();
    trigger.number = number;

    // The pending learn is copied and cleared before the map changes, so the same message cannot
    // be learnt twice.
    const int command = learning;
    const bool hold = learningHold;
    learning = 0;
    learningHold = false;

    presses.clear();

    if (map.learn (trigger, command, hold) < 0)
        juce::Logger::writeToLog ("MIDI control: no room for another mapping; remove one first.");
    else
        juce::Logger::writeToLog ("MIDI control: " + trigger.describe() + " from \"" + trigger.port + "\" learnt"
                                  + (hold ? " (hold)." : "."));

    // The press that was learnt acts only from the next one on: its release is not a tap.
    Press learnt{ event.port, kindOf (kind), event.channel(), number, clock(), -1, true };

    // No entry is kept for a program change. For notes and controllers the entry, with held set,
    // makes released() ignore the release that follows.
    if (kind != MidiTrigger::Kind::programChange)
        presses.push_back (learnt);

    mappingsChanged();
    return true;
}

void MidiControl::pressed (const MidiControlEvent& event, int kind, int index, std::vector<int>& fired)
{
    const auto& mapping = map.getMappings()[(size_t) index];

    // Without a usable hold command, the tap fires as soon as the switch goes down.
    if (mapping.holdCommand == 0 || ! mapping.canHold())
    {
        fire (mapping.tapCommand, fired);
        return;
    }

    // A second press of a switch already down (a note on twice) starts over.
    takePress (event, kind);
    // Stamped with the event's own time, not the drain time, so queueing delay does not shorten
    // the hold.
    presses.push_back ({ event.port, kind, event.channel(), event.data1, event.timeMs, index, false });
}

void MidiControl::released (const MidiControlEvent& event, int kind, std::vector<int>& fired)
{
    const auto press = takePress (event, kind);

    // A press whose hold already fired ends silently on release.
    if (! press.has_value() || press->held
        || ! juce::isPositiveAndBelow (press->mapping, (int) map.getMappings().size()))
        return;

    // Released before the hold was seen (both arrived in one tick): the time between them decides.
    const auto& mapping = map.getMappings()[(size_t) press->mapping];
    // Pressed at 1000 and released at 1000 + holdMs or later counts as a hold; one millisecond
    // sooner is a tap.
    const bool hold = event.timeMs - press->pressedAt >= (juce::uint32) MidiControlMap::holdMs;
    fire (hold ? mapping.holdCommand : mapping.tapCommand, fired);
}

std::optional<MidiControl::Press> MidiControl::takePress (const MidiControlEvent& event, int kind)
{
    // The first entry matching port, kind, channel and number is taken.
    const auto it = std::find_if (presses.begin(), presses.end(),
                                  [&] (const Press& p) {
                                      return p.port == event.port && p.kind == kind && p.channel == event.channel()
                                             && p.number == event.data1;
                                  });

    if (it == presses.end())
        return std::nullopt;

    const auto press = *it;
    presses.erase (it);
    return press;
}

void MidiControl::fire (int command, std::vector<int>& fired)
{
    // Only the transport's commands; at most once a tick each.
    if (! CommandIds::isTransport (command) || std::find (fired.begin(), fired.end(), command) != fired.end())
        return;

    // Recorded before onCommand runs, so a repeat in the same tick is caught.
    fired.push_back (command);

    if (onCommand)
        onCommand (command);
}

} // namespace K390
