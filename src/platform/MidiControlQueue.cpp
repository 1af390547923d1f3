// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MidiControlQueue.h"

namespace K390
{

bool MidiControlQueue::push (juce::uint16 port, const juce::MidiMessage& message) noexcept
{
    // Note-off, note-on and controller messages are three bytes and a program change is two. Any
    // other size is refused before the bytes are read, so bytes[1] below always exists.
    if (message.getRawDataSize() < 2 || message.getRawDataSize() > 3)
        return false;

    const auto* bytes = message.getRawData();
    // Masking off the low four bits drops the channel: 0x93 (note-on, channel 4) gives 0x90.
    const int type = bytes[0] & 0xf0;

    if (type != MidiControlEvent::noteOff && type != MidiControlEvent::noteOn && type != MidiControlEvent::controller
        && type != MidiControlEvent::programChange)
        return false;

    MidiControlEvent event;
    event.timeMs = now();
    event.port = port;
    event.status = bytes[0];
    event.data1 = (juce::uint8) (bytes[1] & 0x7f);
    // A two-byte program change has no second data byte, so its data2 stays 0.
    event.data2 = message.getRawDataSize() > 2 ? (juce::uint8) (bytes[2] & 0x7f) : 0;
    return push (event);
}

bool MidiControlQueue::push (const MidiControlEvent& event) noexcept
{
    // The ScopedWrite commits the slot only when it is destroyed, after the event has been copied
    // in, so pop() never sees a slot that is half written.
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 < 1)
    {
        overflow.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    ring[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = event;
    return true;
}

bool MidiControlQueue::pop (MidiControlEvent& event) noexcept
{
    const auto scope = fifo.read (1);

    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;

    // The slot is released only after this copy, when the ScopedRead is destroyed, so the producer
    // cannot overwrite it during the copy.
    event = ring[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    return true;
}

} // namespace K390
