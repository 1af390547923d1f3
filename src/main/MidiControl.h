// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/MidiControlMap.h"
#include "platform/MidiControlPorts.h"
#include "platform/MidiControlQueue.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace K390
{
class MidiMain;

/** The jam driven from a foot switch or any MIDI controller: MIDI learn, and the mapped messages
    turned into the application's transport commands.

    It listens to every MIDI input but the pedal's (opened through MidiControlPorts, rescanned
    every rescanMs so that a port plugged in later is opened and a vanished one closed) and to the
    pedal's own notes, controllers and program changes (handed over by MidiMain; the pedal's
    system-exclusive editing traffic never arrives here, so it can be neither learnt nor mapped).

    The MIDI input threads only push fixed-size events into preallocated lock-free queues (one
    per producing thread). A timer on the message thread drains them every drainMs, at most
    maxPerDrain events a tick; what waits beyond that is dropped and counted in the log, so a
    flood neither stalls the message thread nor grows without bound. A controller repeating the
    value it had is ignored, and a command is carried out at most once a tick.

    A press of a mapping with a hold command waits: released before MidiControlMap::holdMs it
    carries out the tap command, held that long the hold command (once, at that moment).

    Message thread only, apart from what the queues take on the MIDI input threads.
*/
class MidiControl : public juce::ChangeBroadcaster, private juce::Timer
{
public:
    static constexpr int drainMs = 10;
    static constexpr int rescanMs = 2000;
    static constexpr int maxPerDrain = 64;
    static constexpr int dropLogIntervalMs = 1000;

    /** `map` (the settings' mappings; not owned) must outlive this object. The ports are
        scanned at once and then every rescanMs; `pedalPortName` names the pedal's port (its
        messages come through MidiMain, and any input whose name contains it is left alone). */
    MidiControl (MidiControlMap& map, std::unique_ptr<MidiControlPorts> ports, const juce::String& pedalPortName);
    ~MidiControl() override;

    /** Hands the pedal's messages here through `midi` (null: none). The queue outlives the
        handler: call with null only once `midi` can deliver nothing more. */
    void listenToPedal (MidiMain* midi);

    /** Carries out a command (message thread). Set by the screens: they invoke it through the
        application's command manager, as its key does. */
    std::function<void (int commandId)> onCommand;

    /** The mappings changed (learnt, removed, switched); the owner writes the settings. */
    std::function<void()> onMappingsChanged;

    //==============================================================================
    /** The next learnable message (a note on, a controller at or over the threshold, a program
        change; for a hold, no program change) from any port is mapped to `commandId`, as the tap
        or as the hold. Replaces a learn pending. Change listeners hear of it. */
    void learn (int commandId, bool hold);
    void cancelLearn();

    /** The command waiting for a message to be learnt, 0 when none. */
    int getLearningCommand() const noexcept { return learning; }
    bool isLearningHold() const noexcept { return learningHold; }

    const MidiControlMap& getMap() const noexcept { return map; }
    void removeMapping (int index);

    /** Forgets the tap or the hold of mapping `index` (the mapping goes when it has neither). */
    void removeAction (int index, bool hold);
    void setToggle (int index, bool toggle);

    //==============================================================================
    /** Opens the inputs that appeared since the last scan and closes those that went. */
    void rescanPorts();

    /** The inputs open now (the pedal's not among them). */
    juce::StringArray getOpenPorts() const;

    /** What the timer does each tick: drains the queues and fires the holds that are due. */
    void drain();

    /** Messages dropped so far (queues full, or past maxPerDrain in a tick). */
    juce::int64 getDroppedCount() const noexcept { return dropped; }

    /** The clock of the queues and of the holds; tests set their own. */
    void setClock (MidiControlQueue::Clock clock) noexcept;

    /** The queue the other ports feed (one thread delivers for all of them). For tests. */
    MidiControlQueue& getPortQueue() noexcept { return portQueue; }
    MidiControlQueue& getPedalQueue() noexcept { return pedalQueue; }

    /** Index 0 in the port table: the pedal. */
    static constexpr juce::uint16 pedalPort = 0;

private:
    /** Pushes one port's messages into the ports' queue, stamped with the port's index. */
    class PortReader : public juce::MidiInputCallback
    {
    public:
        PortReader (MidiControlQueue& q, juce::uint16 i) : queue (q), index (i) {}
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            queue.push (index, message);
        }

    private:
        MidiControlQueue& queue;
        const juce::uint16 index;
    };

    /** A switch held down on a mapping with a hold command. */
    struct Press
    {
        juce::uint16 port;
        int kind, channel, number;
        juce::uint32 pressedAt;
        int mapping;
        bool held; // the hold command was carried out
    };

    void timerCallback() override;
    int drainQueue (MidiControlQueue& queue, int budget, std::vector<int>& fired);
    void handle (const MidiControlEvent& event, std::vector<int>& fired);
    bool learnFrom (const MidiControlEvent& event, MidiTrigger::Kind kind, int number);
    void pressed (const MidiControlEvent& event, int kind, int mappingIndex, std::vector<int>& fired);
    void released (const MidiControlEvent& event, int kind, std::vector<int>& fired);

    /** Takes the press of the switch `event` speaks of off the list. */
    std::optional<Press> takePress (const MidiControlEvent& event, int kind);
    void fire (int command, std::vector<int>& fired);
    void mappingsChanged();
    juce::String portName (juce::uint16 index) const;
    juce::uint16 portIndex (const juce::String& name);

    MidiControlMap& map;
    std::unique_ptr<MidiControlPorts> ports;
    const juce::String pedalPortName;

    MidiControlQueue pedalQueue, portQueue;
    MidiMain* pedalMidi = nullptr;

    /** Port names by index (0 the pedal); only ever appended to, so an index stays meaningful
        for the events still queued after its port closed. */
    juce::StringArray portNames;
    std::map<juce::String, std::unique_ptr<PortReader>> openPorts;

    /** Whether each (port, channel, controller) reads as pressed now. */
    std::map<juce::uint32, bool> controllerDown;
    std::vector<Press> presses;

    int learning = 0;
    bool learningHold = false;

    juce::int64 dropped = 0;
    juce::int64 droppedLogged = 0;
    juce::uint32 lastDropLog = 0;
    int ticksToRescan = 0;
    MidiControlQueue::Clock clock = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControl)
};

} // namespace K390
