// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>

namespace K390
{

/** A short MIDI message as the MIDI control reads it: when it arrived, from which port, and its
    three bytes. Fixed size, so that the MIDI input thread hands it over without allocating. */
struct MidiControlEvent
{
    juce::uint32 timeMs = 0; // the clock's milliseconds when it arrived
    juce::uint16 port = 0;   // the port's index in the MIDI control's table
    juce::uint8 status = 0, data1 = 0, data2 = 0;

    int channel() const noexcept { return (status & 0x0f) + 1; }
    int type() const noexcept { return status & 0xf0; }
    bool sameAs (const MidiControlEvent& o) const noexcept
    {
        return port == o.port && status == o.status && data1 == o.data1 && data2 == o.data2;
    }

    static constexpr int noteOff = 0x80, noteOn = 0x90, controller = 0xb0, programChange = 0xc0;
};

/** The hand-over from one MIDI input thread to the message thread: a preallocated lock-free ring
    (juce::AbstractFifo) of MidiControlEvent.

    push() runs on the producing thread (one at a time: each producer has a queue of its own);
    it never allocates, locks or waits, and drops the message, counting it, when the ring is full.
    Only notes, controllers and program changes are taken: system-exclusive messages (the pedal's
    editing traffic), clocks and the rest are refused. pop() runs on the message thread. */
class MidiControlQueue
{
public:
    static constexpr int capacity = 2048;

    /** A clock of milliseconds (juce::Time::getMillisecondCounter by default); tests set their own.
        A plain function, so reading it on the MIDI thread costs nothing. */
    using Clock = juce::uint32 (*)();

    /** Producer: queues `message` from port `port`. False when it is not a kind the MIDI control
        reads, or was dropped for want of room. */
    bool push (juce::uint16 port, const juce::MidiMessage& message) noexcept;

    /** Producer: queues `event` as it is (its time included). False when dropped. */
    bool push (const MidiControlEvent& event) noexcept;

    /** Consumer: the oldest event, false when there is none. */
    bool pop (MidiControlEvent& event) noexcept;

    /** Consumer: how many events wait. */
    int waiting() const noexcept { return fifo.getNumReady(); }

    /** Messages dropped because the ring was full, since the last call (which resets it). */
    int takeOverflowCount() noexcept { return overflow.exchange (0); }

    void setClock (Clock c) noexcept { clock.store (c); }
    juce::uint32 now() const noexcept { return clock.load()(); }

private:
    static juce::uint32 systemClock() noexcept { return juce::Time::getMillisecondCounter(); }

    juce::AbstractFifo fifo{ capacity };
    std::array<MidiControlEvent, (size_t) capacity> ring{};
    std::atomic<int> overflow{ 0 };
    std::atomic<Clock> clock{ &systemClock };
};

} // namespace K390
